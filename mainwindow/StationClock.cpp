/*
 * Turns each tick of the clock timer into StationNow, cut to whole seconds. Only a new second
 * moves the blink phase and rewrites the clock item, and only a new date runs the day-file cleanup
 * and then the database compaction. The four hooks stand in for the system clock, the disk query,
 * the compaction and the file deletion. SetHooks fills any empty hook with the program's own, and
 * the constructor calls it, so every hook can be called after construction.
 */
#include "mainwindow/StationClock.h"

#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "mainwindow/StatusSink.h"
#include "platform/Dateisystem.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {
const QString kModule = QStringLiteral("main_form");
}  // namespace

StationClock::StationClock(StatusSink& sink) : sink_(sink) { SetHooks({}); }

void StationClock::SetHooks(Hooks hooks) {
    if (!hooks.now)
        hooks.now = [] { return QDateTime::currentDateTime(); };
    if (!hooks.diskFree)
        hooks.diskFree = [](const QString& path) { return Dateisystem::DiskFree(path); };
    if (!hooks.compact)
        hooks.compact = [] { kvzDatabase::DBCompact(1); };
    if (!hooks.remove)
        hooks.remove = [](const QString& path, QString* why) {
            QFile file(path);
            if (file.remove())
                return true;
            *why = file.errorString();
            return false;
        };
    hooks_ = std::move(hooks);
}

bool StationClock::IsDayFileName(const QString& name) {
    // Built once; "20240131.cdb" matches, while "2024013.CDB" and "log.cdb" do not.
    static const QRegularExpression dayFile(QStringLiteral("^[0-9]{8}\\.cdb$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return dayFile.match(name).hasMatch();
}

void StationClock::Tick() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("TmrDate_Timer"));
    bool newSecond = false;
    if (!ep.Step(1, [&] {
            QDateTime now = hooks_.now();
            // Dropping the milliseconds makes both ticks of one second compare equal, so the
            // second 500 ms tick stops at the newSecond check.
            now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
            StationNow = now;
            newSecond = StationNow != lastSecond_;
        }))
        return;
    if (!newSecond)
        return;
    if (!ep.Step(2, [&] {
            lastSecond_ = StationNow;
            // Cycles 1, 2, 3, 1; a phase of 0 moves to 1, and any value of 3 or more starts again
            // at 1.
            BlinkPhase = BlinkPhase >= 3 ? 1 : uint8_t(BlinkPhase + 1);
        }))
        return;
    if (!ep.Step(3, [&] {
            // The separator alternates between a colon and a blank from second to second.
            const bool blank = sink_.ItemText(ItemClock).indexOf(QLatin1Char(' '), 2) >= 0;
            sink_.SetItemText(ItemClock, StationNow.toString(blank ? QStringLiteral("HH:mm") : QStringLiteral("HH mm")));
        }))
        return;
    // lastDay_ starts as a null date, so the first second of the run also runs the housekeeping.
    if (StationNow.date() == lastDay_)
        return;
    if (!ep.Step(4, [&] { lastDay_ = StationNow.date(); }))
        return;
    if (!ep.Step(5, [&] { CheckLogFileLimit(); }))
        return;
    // Skipped when the cleanup step fails.
    ep.Step(6, [&] { hooks_.compact(); });
}

void StationClock::CheckLogFileLimit() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckLogFileLimit"));
    // File names are appended to this text directly, so the folder must end with its separator.
    const QString folder = LogFilesDir;
    if (folder.isEmpty())
        return;
    QStringList names;
    int n = 0;
    int64_t free = 0;
    if (!ep.Step(1, [&] {
            for (const QString& name : Dateisystem::AllFiles(folder + QStringLiteral("*.CDB")))
                if (IsDayFileName(name))
                    names << name;
            n = int(names.size());
        }))
        return;
    if (!ep.Step(2, [&] { free = hooks_.diskFree(folder); }))
        return;
    // With 12 files, files go until 10 are left; with 5 files and 300 MiB free, files go while
    // space stays short and more than one is left.
    auto mustDelete = [&] { return n > MostDayFiles || (free < LeastFreeBytes && n > 1); };
    if (!mustDelete())
        return;
    if (!ep.Step(3, [&] {
            // Eight digits of the date: the text order is the date order.
            std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
        }))
        return;
    // Today's file is passed over even when it is the oldest, so n can end above the limit.
    const QString today = StationNow.date().toString(QStringLiteral("yyyyMMdd"));
    for (const QString& name : names) {
        if (name.left(8) == today)
            continue;
        if (!ep.Step(4, [&] {
                QString why;
                if (!hooks_.remove(folder + name, &why))
                    ErrPtnr::Raise(ErrPtnr::ErrPathAccess, folder + name + QStringLiteral(": ") + why);
            }))
            return;
        // Counted only after a successful delete; the free space is read again because each
        // deletion changes it.
        --n;
        if (!ep.Step(5, [&] { free = hooks_.diskFree(folder); }))
            return;
        if (!mustDelete())
            return;
    }
}
