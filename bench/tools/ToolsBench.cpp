// Figures of the tool management (a timing program):
//   lists     filling the drive and tool lists from 5 volumes with 200 tools;
//   copy      the tool copy of a tool with 2,000 files of 8 KB, side by side
//             with cp -a + sync of the same folder;
//   copy-big  copying a tool with 10 full day files (2.8 GB) the same way
//             (not part of "all": it writes 2.8 GB three times a round);
//   flush     how one copy makes its files durable: one sync of the file
//             system against an fsync of each file.
// For each, the longest stretch the user-interface thread could not serve
// its events (a 1 ms timer's largest gap).
//
//   tools_bench [lists|copy|copy-big|flush|all] [--in folder of the source,
//               default /tmp] [--to folder of the copies, default the same]
//               [--rounds n, default 5]

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "platform/FileOperations.h"
#include "platform/Volumes.h"
#include "tools/FileJobs.h"
#include "tools/ToolsModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the work on this thread with a 1 ms timer beside it: the time the
// work took and the longest gap between two timer events.
void figure(const QString& name, const QString& value, const char* unit, const char* goal, const QString& note) {
    std::printf("KVZ-FIGURE|%s|%s|%s|%s|%s\n", qPrintable(name), qPrintable(value), unit, goal, qPrintable(note));
    std::fflush(stdout);
}

struct Run {
    double ms = 0;
    double longestBlockMs = 0;
    double longestAtMs = 0;  // when the longest block ended
};

Run measure(const std::function<void()>& work) {
    QElapsedTimer clock, gap;
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    double at = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double g = gap.nsecsElapsed() / 1e6;
        if (g > longest) {
            longest = g;
            at = clock.nsecsElapsed() / 1e6;
        }
        gap.restart();
    });
    tick.setTimerType(Qt::PreciseTimer);
    tick.start();
    QCoreApplication::processEvents();
    gap.start();
    clock.start();
    work();
    const double total = clock.nsecsElapsed() / 1e6;
    if (gap.nsecsElapsed() / 1e6 > longest) {  // the stretch after the last event
        longest = gap.nsecsElapsed() / 1e6;
        at = total;
    }
    tick.stop();
    return {total, longest, at};
}

void lists() {
    QTemporaryDir dir;
    const QString base = dir.path() + "/";
    const struct {
        const char* name;
        VolumeKind kind;
    } volumes[] = {{"sys", VolumeKind::Fixed},        {"data", VolumeKind::Fixed},   {"stick1", VolumeKind::Removable},
                   {"stick2", VolumeKind::Removable}, {"share", VolumeKind::Network}};
    QList<Volume> table;
    for (const auto& v : volumes)
        table << Volume{base + v.name + "/", "/dev/x", "ext4", v.kind};
    Volumes::SetTable(table);
    Functions::SetWorkDir(base + "sys/Tolvex 2");
    int n = 0;
    for (const auto& v : volumes) {
        const QString tools = QString(v.name) == "sys" ? base + "sys/Tolvex 2/TOOLS/" : base + v.name + "/Tolvex 2/Tools/";
        for (int i = 0; i < 40; ++i, ++n) {
            const QString tool = tools + QString("TOOL %1").arg(n, 3, 10, QChar('0'));
            QDir().mkpath(tool + "/parameter");
            for (int r = 0; r < 3; ++r)
                QFile(tool + QString("/parameter/R%1.rzp").arg(r)).open(QIODevice::WriteOnly);
            if (i % 4 == 0)
                QDir().mkpath(tool + "/Wartung");
        }
    }
    ActiveToolPath = base + "sys/Tolvex 2/TOOLS/";
    ActiveToolName = "TOOL 007";
    ActiveToolDir = ActiveToolPath + ActiveToolName + "/";
    ToolsModel model;
    model.PrepareLists();
    for (const char* pass : {"first", "again"}) {
        const Run r = measure([&] { model.SearchLogicalDrives(); });
        const QString what = QString("tools: drive and tool lists, %1 volumes and %2 tools (%3)").arg(table.size()).arg(n).arg(pass);
        const QString note = QString("%1 tools listed, %2 shown").arg(model.lvwDetailDrives.Count()).arg(model.lvwTools.Count());
        figure(what, QString::number(r.ms, 'f', 1), "ms", "<=200", note);
        figure(what + ": longest user-interface block", QString::number(r.longestBlockMs, 'f', 1), "ms", "<=50", {});
    }
    Volumes::SetTable(std::nullopt);
}

// ---- copies ----------------------------------------------------------------------

struct Where {
    QString in = QStringLiteral("/tmp");  // the source tool
    QString to;                           // the copies (default: beside the source)
    int rounds = 5;
};

// "ext4 on /dev/vda" for the folder's file system.
QString fileSystemOf(const QString& folder) {
    QProcess find;
    find.start("findmnt", {"-n", "-o", "FSTYPE,SOURCE", "-T", folder});
    find.waitForFinished();
    const QStringList parts = QString::fromUtf8(find.readAllStandardOutput()).simplified().split(' ');
    return parts.size() == 2 ? parts[0] + " on " + parts[1] : QString("?");
}

void removeTree(const QString& path) {
    QDir(path).removeRecursively();
    QProcess::execute("sync", {"-f", QFileInfo(path).absolutePath()});
}

// cp -a of the folder, then sync: the time in ms. Measured on the way:
// cp -a and a sync of the target's file system alone (what our copy syncs),
// a fairer comparison where other file systems hold data to write.
struct CpTimes {
    double cpSync = 0;
    double cpSyncTarget = 0;
};
CpTimes cpSync(const QString& from, const QString& to) {
    QElapsedTimer clock;
    clock.start();
    QProcess::execute("cp", {"-a", from, to});
    QProcess::execute("sync", {"-f", to});
    const double target = clock.nsecsElapsed() / 1e6;
    QProcess::execute("sync", {});
    return {clock.nsecsElapsed() / 1e6, target};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// One copy side by side with cp -a + sync, round after round (cp before and
// after ours, the faster cp counts); the ratio of throughputs and the
// longest time the user-interface thread could not serve its events.
void sideBySide(const QString& what, const QString& source, const QString& targets, int rounds, qint64 bytes,
                const std::function<bool(const QString& target)>& ours) {
    std::vector<double> ratios, targetRatios, oursMs, cpMs;
    double longestBlock = 0, longestIdle = 0;
    bool allOk = true;
    for (int r = 0; r < rounds; ++r) {
        const QString cp1 = targets + QString("/CP1-%1").arg(r), cp2 = targets + QString("/CP2-%1").arg(r);
        const QString mine = targets + QString("/OURS-%1").arg(r);
        const CpTimes before = cpSync(source, cp1);
        removeTree(cp1);
        bool ok = false;
        const Run run = measure([&] { ok = ours(mine); });
        // The same time with nothing to do: what the machine alone costs.
        const Run idle = measure([&] {
            QEventLoop wait;
            QTimer::singleShot(int(run.ms) + 1, &wait, &QEventLoop::quit);
            wait.exec();
        });
        longestIdle = std::max(longestIdle, idle.longestBlockMs);
        QProcess::execute("sync", {});
        removeTree(mine);
        const CpTimes after = cpSync(source, cp2);
        removeTree(cp2);
        const double cp = std::min(before.cpSync, after.cpSync);
        targetRatios.push_back(std::min(before.cpSyncTarget, after.cpSyncTarget) / run.ms);
        allOk = allOk && ok;
        ratios.push_back(cp / run.ms);
        oursMs.push_back(run.ms);
        cpMs.push_back(cp);
        longestBlock = std::max(longestBlock, run.longestBlockMs);
        std::printf("  %s round %d: ours %.0f ms (%.0f MB/s), cp -a + sync %.0f ms, ratio %.2f, longest block %.1f ms "
                    "at %.0f ms%s\n",
                    qPrintable(what), r + 1, run.ms, bytes / 1e3 / run.ms, cp, cp / run.ms, run.longestBlockMs,
                    run.longestAtMs, ok ? "" : " (COPY FAILED)");
        std::fflush(stdout);
    }
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    const QString where = fileSystemOf(targets);
    figure(QString("tools copy %1: throughput vs cp -a + sync").arg(what),
           allOk ? QString::number(median(ratios), 'f', 2) : QString("0"), "x", ">=0.8",
           QString("median of %1 rounds (%2..%3), ours %4 ms, cp -a + sync %5 ms, %6 MB to %7%8")
               .arg(rounds)
               .arg(*lo, 0, 'f', 2)
               .arg(*hi, 0, 'f', 2)
               .arg(median(oursMs), 0, 'f', 0)
               .arg(median(cpMs), 0, 'f', 0)
               .arg(bytes / 1e6, 0, 'f', 0)
               .arg(where)
               .arg(allOk ? "" : ", a copy FAILED"));
    figure(QString("tools copy %1: throughput vs cp -a + sync of the target only").arg(what),
           allOk ? QString::number(median(targetRatios), 'f', 2) : QString("0"), "x", "-",
           QString("median of %1 rounds; sync -f of the target's file system in place of sync").arg(rounds));
    figure(QString("tools copy %1: longest user-interface block").arg(what), QString::number(longestBlock, 'f', 1),
           "ms", "<=50",
           QString("largest of %1 rounds; %2 ms with no copy running for as long").arg(rounds).arg(longestIdle, 0, 'f', 1));
}

// 2,000 files of 8 KB as a tool holds them (recipes, pictures, maintenance
// pages, settings), copied by the tools page's tool copy.
void copySmall(const Where& w) {
    QTemporaryDir dir(w.in + "/kvz-copy-bench-XXXXXX");
    QTemporaryDir out((w.to.isEmpty() ? w.in : w.to) + "/kvz-copy-bench-XXXXXX");
    const QString source = dir.path() + "/TOOL";
    QByteArray content(8192, Qt::Uninitialized);
    const struct {
        const char* folder;
        const char* pattern;
        int count;
    } parts[] = {{"parameter", "R%1.RZP", 1000}, {"PICS", "BILD%1.BMP", 800}, {"Wartung", "P%1.HTM", 199}};
    int n = 0;
    for (const auto& p : parts) {
        QDir().mkpath(source + "/" + p.folder);
        for (int i = 0; i < p.count; ++i, ++n) {
            for (qsizetype b = 0; b < content.size(); ++b)
                content[b] = char('A' + (b * 7 + n) % 26);
            QFile f(source + "/" + p.folder + "/" + QString(p.pattern).arg(i, 3, 10, QChar('0')));
            f.open(QIODevice::WriteOnly);
            f.write(content);
        }
    }
    QFile settings(source + "/SETTINGS.INI");
    settings.open(QIODevice::WriteOnly);
    settings.write(content);
    settings.close();
    ++n;
    QProcess::execute("sync", {});
    ToolsModel model;
    sideBySide(QString("of %1 files of 8 KB").arg(n), source, out.path(), w.rounds, qint64(n) * 8192,
               [&](const QString& target) {
                   QDir().mkpath(target);
                   return model.DoCopyTool(source, target + "/", "TOOL");
               });
}

// The tool with 10 full day files (2.8 GB), copied as a folder.
void copyBig(const Where& w) {
    QTemporaryDir dir(w.in + "/kvz-copy-bench-XXXXXX");
    QTemporaryDir out((w.to.isEmpty() ? w.in : w.to) + "/kvz-copy-bench-XXXXXX");
    const QString source = dir.path() + "/TOOL";
    QDir().mkpath(source + "/LOGFILES");
    // A full day file: a presence byte per second, then 86,400 records of 270
    // zone entries of 12 bytes; the missing value everywhere.
    const qint64 size = 86400 + qint64(86400) * 270 * 12;
    QByteArray chunk(1 << 20, char(0xD8));
    qint64 total = 0;
    for (int d = 1; d <= 10; ++d) {
        QFile f(source + QString("/LOGFILES/202401%1.CDB").arg(d, 2, 10, QChar('0')));
        f.open(QIODevice::WriteOnly);
        for (qint64 left = size; left > 0; left -= chunk.size())
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        total += size;
    }
    QProcess::execute("sync", {});
    sideBySide("of the 2.8 GB tool", source, out.path(), w.rounds, total, [&](const QString& target) {
        return FileJobs::Copy(source, target) == FileOperations::Ok;
    });
}

// How one copy makes its files durable: the files written under temporary
// names, then one sync of their file system, or an fsync of each; and, for
// comparison, each file synced and renamed before the next (the copy as
// it was). Plain system calls, so that the choice can be checked anywhere.
void flushStrategies(const Where& w) {
    QTemporaryDir dir(w.in + "/kvz-copy-bench-XXXXXX");
    QTemporaryDir out((w.to.isEmpty() ? w.in : w.to) + "/kvz-copy-bench-XXXXXX");
    const int files = 2000;
    QByteArray content(8192, 'k');
    QStringList names;
    for (int i = 0; i < files; ++i) {
        names << QString("F%1.RZP").arg(i, 4, 10, QChar('0'));
        QFile f(dir.path() + "/" + names.back());
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    QProcess::execute("sync", {});
    auto write = [&](const QString& from, const QString& to) {
        QFile in(from), o(to);
        in.open(QIODevice::ReadOnly);
        o.open(QIODevice::WriteOnly);
        o.write(in.readAll());
        o.close();
    };
    auto fsyncPath = [](const QString& path, int flags) {
        const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
        ::fsync(fd);
        ::close(fd);
    };
    const struct {
        const char* name;
        int mode;
    } strategies[] = {{"one syncfs", 0}, {"fsync of each", 1}, {"each file synced and renamed in turn", 2}};
    std::vector<double> best(3, 1e18);
    const int rounds = std::min(w.rounds, 2);  // an fsync of each takes seconds a round
    for (int r = 0; r < rounds; ++r) {
        for (int s = 0; s < 3; ++s) {
            const QString target = out.path() + QString("/S%1-%2").arg(s).arg(r);
            QDir().mkpath(target);
            QProcess::execute("sync", {"-f", target});
            QElapsedTimer clock;
            clock.start();
            const int dfd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (const QString& n : names) {
                const QString temp = target + "/." + n + ".tmp";
                write(dir.path() + "/" + n, temp);
                if (strategies[s].mode == 2) {
                    fsyncPath(temp, O_RDONLY);
                    ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target + "/" + n).constData());
                }
            }
            if (strategies[s].mode == 0)
                ::syncfs(dfd);
            if (strategies[s].mode == 1)
                for (const QString& n : names)
                    fsyncPath(target + "/." + n + ".tmp", O_RDONLY);
            if (strategies[s].mode != 2)
                for (const QString& n : names)
                    ::rename(QFile::encodeName(target + "/." + n + ".tmp").constData(),
                             QFile::encodeName(target + "/" + n).constData());
            if (strategies[s].mode == 0)
                ::syncfs(dfd);
            else
                ::fsync(dfd);
            ::close(dfd);
            best[s] = std::min(best[s], clock.nsecsElapsed() / 1e6);
            removeTree(target);
        }
    }
    const QString where = fileSystemOf(out.path());
    for (int s = 0; s < 3; ++s)
        figure(QString("tools copy flush, %1 files of 8 KB: %2").arg(files).arg(strategies[s].name),
               QString::number(best[s], 'f', 0), "ms", "-",
               QString("best of %1 rounds, %2 (%3)").arg(rounds).arg(where, out.path()));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    LNG_Main::SetLngId(1);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report& r) {
        std::fprintf(stderr, "%s.%s #%d %s\n", qPrintable(r.module), qPrintable(r.procedure), r.statement,
                     qPrintable(r.description));
        return int16_t(ErrPtnr::Leave);
    });
    modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest&) { return int16_t(1); });
    const QStringList args = app.arguments().mid(1);
    QString what = "all";
    Where where;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--in" && i + 1 < args.size())
            where.in = args[++i];
        else if (args[i] == "--to" && i + 1 < args.size())
            where.to = args[++i];
        else if (args[i] == "--rounds" && i + 1 < args.size())
            where.rounds = std::max(1, args[++i].toInt());
        else if (!args[i].startsWith("--"))
            what = args[i];
    }
    if (what == "lists" || what == "all")
        lists();
    if (what == "copy" || what == "all")
        copySmall(where);
    if (what == "copy-big") {
        copyBig(where);
    } else if (what == "copy" || what == "all") {
        figure("tools copy of the 2.8 GB tool: throughput vs cp -a + sync", "n/a", "x", ">=0.8",
               "writes 2.8 GB three times a round: run \"tools_bench copy-big\"");
        figure("tools copy of the 2.8 GB tool: longest user-interface block", "n/a", "ms", "<=50",
               "run \"tools_bench copy-big\"");
    }
    if (what == "flush" || what == "all")
        flushStrategies(where);
    return 0;
}
