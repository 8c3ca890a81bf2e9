// Two figures of the whole program on the simulator's default station
// (270 zones on 18 controllers, the station starting the simulator itself):
//
// 1. start: from the process start to the main window shown with its 270
//    zones identified. The start runs in this process, as the program's
//    entry runs it (mMain::Main), so that the moment the window is shown can
//    be seen; the time before main() (loading the program and its libraries)
//    is read from the process's start time and added.
// 2. idle: the CPU time of the real program (a copy of KVZ3 beside links to
//    the library, the simulator and the DRIVER folder) while it shows the
//    overview and nothing is touched, as a share of one core.
//
// usage: mainwindow_start_bench [--idle-seconds N]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/MainFormApi.h"
#include "frame/ProgramState.h"
#include "frame/modHinweis.h"
#include "station/mMain.h"

namespace {

double uptimeSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Field 22 of /proc/<pid>/stat: the start time in clock ticks after boot;
// fields 14 and 15: user and system CPU time in ticks.
QList<QByteArray> statFields(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return line.mid(close + 2).split(' ');  // from field 3 on
}

double processAgeMs(qint64 pid) {
    const QList<QByteArray> f = statFields(pid);
    if (f.size() < 20)
        return 0;
    const double started = f[19].toDouble() / double(sysconf(_SC_CLK_TCK));
    return (uptimeSeconds() - started) * 1000.0;
}

double cpuSeconds(qint64 pid) {
    const QList<QByteArray> f = statFields(pid);
    if (f.size() < 13)
        return 0;
    return (f[11].toDouble() + f[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

bool link(const QString& bin, const QString& dir, const char* name) {
    return QFile::link(bin + QLatin1Char('/') + QLatin1String(name), dir + QLatin1Char('/') + QLatin1String(name));
}

// A work directory whose tool knows the simulator's zones already, so that
// the identification asks nothing.
void prepareWork(const QString& work) {
    QDir().mkpath(work + QStringLiteral("/TOOLS/STANDARD"));
    QFile kvz(work + QStringLiteral("/kvz.ini"));
    kvz.open(QIODevice::WriteOnly);
    kvz.write("[SERIAL]\r\nCOMTYPE=3\r\nONLINE=1\r\n[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n");
    QFile tool(work + QStringLiteral("/TOOLS/STANDARD/SETTINGS.INI"));
    tool.open(QIODevice::WriteOnly);
    int zone = 0;
    for (int d = 1; d <= 18; ++d)
        for (int c = 1; c <= 15; ++c)
            tool.write(QStringLiteral("[ZONE_%1]\r\n485ADR=%2\r\n485ZON=%3\r\n")
                           .arg(++zone, 3, 10, QLatin1Char('0'))
                           .arg(d)
                           .arg(c)
                           .toLatin1());
}

void prepareProgram(const QString& bin, const QString& program, const QString& work) {
    for (const char* name : {"libKVZ485.so", "libKVZ485.so.2", "VORirezov.uve", "DRIVER"})
        link(bin, program, name);
    QFile ini(program + QStringLiteral("/workdir.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(("[Options]\r\nWorkDirPath=" + work + "\r\n").toUtf8());
}

double idleShare(const QString& bin, int seconds) {
    QTemporaryDir program, work, runtime;
    QFile::copy(bin + QStringLiteral("/KVZ3"), program.path() + QStringLiteral("/KVZ3"));
    QFile::setPermissions(program.path() + QStringLiteral("/KVZ3"), QFile::ReadOwner | QFile::ExeOwner);
    prepareProgram(bin, program.path(), work.path());
    prepareWork(work.path());
    QProcess kvz3;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kvz3.setProcessEnvironment(env);
    kvz3.setWorkingDirectory(work.path());
    kvz3.setProcessChannelMode(QProcess::ForwardedChannels);
    kvz3.start(program.path() + QStringLiteral("/KVZ3"), {});
    if (!kvz3.waitForStarted(5000))
        return -1;
    // Settle: the start, the first day-file housekeeping, the first cycles.
    QThread::sleep(8);
    const double before = cpuSeconds(kvz3.processId());
    QElapsedTimer clock;
    clock.start();
    QThread::sleep(seconds);
    const double used = cpuSeconds(kvz3.processId()) - before;
    const double share = used / (double(clock.elapsed()) / 1000.0) * 100.0;
    kvz3.terminate();
    kvz3.waitForFinished(10000);
    return share;
}

}  // namespace

int main(int argc, char** argv) {
    const double beforeMain = processAgeMs(getpid());
    QElapsedTimer sinceMain;
    sinceMain.start();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const qint64 appMs = sinceMain.elapsed();
    int idleSeconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--idle-seconds")
            idleSeconds = QByteArray(argv[i + 1]).toInt();
    const QString bin = QCoreApplication::applicationDirPath();

    // The start in this process.
    QTemporaryDir program, work, runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    prepareProgram(bin, program.path(), work.path());
    prepareWork(work.path());
    mMain::SetProgramFolder(program.path());
    int exitCode = -1;
    mMain::SetProcessExit([&](int code) { exitCode = code; });
    int questions = 0;
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest&) {
        ++questions;
        return int16_t(2);
    });
    QElapsedTimer start;
    start.start();
    const bool started = mMain::Main();
    MainFormApi* form = main_form();
    const bool shown = started && form && form->Form() && form->Form()->isVisible();
    const double startMs = beforeMain + double(appMs) + double(start.elapsed());
    std::printf("start to main window shown: %.0f ms (%s, %d zones, %d questions; before main %.0f ms)\n", startMs,
                shown ? "shown" : "NOT shown", int(ZoneCount), questions, beforeMain);
    // A few seconds of the running cycle, then the orderly end.
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    mMain::ProgrammEnde();

    const double idle = idleShare(bin, idleSeconds);
    std::printf("idle CPU of KVZ3 on the overview: %.2f %% of one core over %d s\n", idle, idleSeconds);
    std::fflush(stdout);
    return shown && exitCode == 0 ? 0 : 1;
}
