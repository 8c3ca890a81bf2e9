// Figures of the tool management (a timing program):
//   lists  filling the drive and tool lists from 5 volumes with 200 tools;
//   copy   copying a tool with 10 full day files (2.8 GB) to another folder,
//          against cp of the same files.
// For each, the longest stretch the user-interface thread could not serve
// its events (a 1 ms timer's largest gap).
//
//   tools_bench [lists|copy|all] [folder for the copy, default /tmp]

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
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Runs the work on this thread with a 1 ms timer beside it: the time the
// work took and the longest gap between two timer events.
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
        std::printf("lists (%s): %d volumes, %d tools: %.1f ms (target <= 200), longest block %.1f ms (target <= 50); "
                    "%d tools listed, %d shown\n",
                    pass, int(table.size()), n, r.ms, r.longestBlockMs, model.lvwDetailDrives.Count(),
                    model.lvwTools.Count());
    }
    Volumes::SetTable(std::nullopt);
}

void copy(const QString& where) {
    QTemporaryDir dir(where + "/kvz-copy-bench-XXXXXX");
    const QString source = dir.path() + "/TOOL/";
    QDir().mkpath(source + "LOGFILES");
    // A full day file: a presence byte per second, then 86,400 records of 270
    // zone entries of 12 bytes; the missing value everywhere.
    const qint64 size = 86400 + qint64(86400) * 270 * 12;
    QByteArray chunk(1 << 20, char(0xD8));
    qint64 total = 0;
    for (int d = 1; d <= 10; ++d) {
        QFile f(source + QString("LOGFILES/202401%1.CDB").arg(d, 2, 10, QChar('0')));
        f.open(QIODevice::WriteOnly);
        for (qint64 left = size; left > 0; left -= chunk.size())
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        total += size;
    }
    QProcess::execute("sync", {});

    // cp before and after ours, each into a fresh folder; the faster of its
    // two runs counts.
    double cpMs = 1e18, cpSyncMs = 1e18;
    auto cp = [&](const QString& target) {
        QElapsedTimer clock;
        clock.start();
        QProcess::execute("cp", {"-r", "--sparse=never", source + "LOGFILES", target});
        cpMs = std::min(cpMs, clock.nsecsElapsed() / 1e6);
        QProcess::execute("sync", {});
        cpSyncMs = std::min(cpSyncMs, clock.nsecsElapsed() / 1e6);
    };
    cp(dir.path() + "/CP1/");
    int32_t result = -1;
    const Run ours = measure([&] { result = FileJobs::Copy(source + "*.*", dir.path() + "/OURS/"); });
    QProcess::execute("sync", {});
    cp(dir.path() + "/CP2/");
    const double gb = total / 1e9;
    std::printf("copy: %.2f GB, result %d: ours %.0f ms (%.0f MB/s, every file synced), longest block %.1f ms at %.0f ms "
                "(target <= 50); cp %.0f ms (%.0f MB/s), cp + sync %.0f ms (%.0f MB/s); "
                "ours / cp %.2f, ours / (cp + sync) %.2f (target >= 0.8)\n",
                gb, result, ours.ms, total / 1e3 / ours.ms, ours.longestBlockMs, ours.longestAtMs, cpMs, total / 1e3 / cpMs, cpSyncMs,
                total / 1e3 / cpSyncMs, cpMs / ours.ms, cpSyncMs / ours.ms);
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
    const QString what = argc > 1 ? QString(argv[1]) : QString("all");
    const QString where = argc > 2 ? QString(argv[2]) : QString("/tmp");
    if (what == "lists" || what == "all")
        lists();
    if (what == "copy" || what == "all")
        copy(where);
    return 0;
}
