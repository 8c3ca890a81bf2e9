// Figures of the whole program on the simulator's default station (270
// zones on 18 controllers, the station starting the simulator itself):
//
// 1. start: from the process start to the main window shown with its 270
//    zones identified. The start runs in this process, as the program's
//    entry runs it (mMain::Main), so that the moment the window is shown can
//    be seen; the time before main() (loading the program and its libraries)
//    is read from the process's start time and added.
// 2. idle: the CPU time of the real program (a copy of KVZ3 beside links to
//    the library, the simulator and the DRIVER folder) while it shows the
//    overview and nothing is touched, as a share of one core: once the zones
//    have settled at their setpoints, and again while their readings move
//    as real zones' do (every zone's temperature nudged by up to 1.5 K about
//    every two seconds through the simulator's control channel). Each is
//    split into the program's own thread (drawing, main cycle, clock) and
//    its other threads (above all the bus library's scan).
// 3. the price of a wake-up here: the CPU of a bare thread that only sleeps
//    and wakes as often as the program's other threads did. The scan's pace
//    is fixed (a 5 ms tick and a 5 ms wait before every request), so on a
//    machine where a wake-up is dear this is the floor under figure 2.
//
// usage: mainwindow_start_bench [--idle-seconds N] [--settle-limit N]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Field 22 of /proc/<pid>/stat: the start time in clock ticks after boot.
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

// Fields 14 and 15 of a stat file: user and system CPU time in ticks.
double cpuOf(const QString& statFile) {
    QFile f(statFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The whole process, its first thread (the program's own: events, drawing,
// timers) and how often its other threads went to sleep.
struct Usage {
    double process = 0;
    double mainThread = 0;
    double otherSleeps = 0;
};

Usage usageOf(qint64 pid) {
    Usage u;
    u.process = cpuOf(QStringLiteral("/proc/%1/stat").arg(pid));
    u.mainThread = cpuOf(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == QString::number(pid))
            continue;
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                u.otherSleeps += line.mid(24).trimmed().toDouble();
    }
    return u;
}

// One line on the simulator's control channel and its reply; empty when it
// does not answer within two seconds.
class SimulatorControl {
public:
    explicit SimulatorControl(const QString& folder) : folder_(folder) {}
    ~SimulatorControl() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(me_.c_str());
        }
    }
    std::string Ask(const std::string& line) {
        if (fd_ < 0 && !open())
            return {};
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        const std::string target = (folder_ + QStringLiteral("CONTROL")).toStdString();
        std::strncpy(to.sun_path, target.c_str(), sizeof to.sun_path - 1);
        if (::sendto(fd_, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            return {};
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return {};
        char buf[4096];
        const ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        return got > 0 ? std::string(buf, size_t(got)) : std::string();
    }
    // The number after "key=" in a reply; NaN when it is missing.
    static double Field(const std::string& reply, const char* key) {
        const std::string k = std::string(" ") + key + "=";
        const auto at = reply.find(k);
        return at == std::string::npos ? std::nan("") : std::atof(reply.c_str() + at + k.size());
    }

private:
    bool open() {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un me{};
        me.sun_family = AF_UNIX;
        me_ = (folder_ + QStringLiteral("bench-control")).toStdString();
        ::unlink(me_.c_str());
        std::strncpy(me.sun_path, me_.c_str(), sizeof me.sun_path - 1);
        return ::bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0;
    }
    QString folder_;
    std::string me_;
    int fd_ = -1;
};

constexpr int Controllers = 18;
constexpr int ZonesPerController = 15;

// The largest distance of a zone's reading from its setpoint; -1 when a
// zone does not answer.
int worstDeviation(SimulatorControl& sim) {
    int worst = 0;
    for (int a = 1; a <= Controllers; ++a)
        for (int c = 1; c <= ZonesPerController; ++c) {
            const std::string r = sim.Ask("ZONE " + std::to_string(a) + " " + std::to_string(c));
            const double actual = SimulatorControl::Field(r, "actual"), setpoint = SimulatorControl::Field(r, "setpoint");
            if (std::isnan(actual) || std::isnan(setpoint))
                return -1;
            worst = std::max(worst, int(std::lround(std::fabs(actual - setpoint))));
        }
    return worst;
}

// Real zones' readings are never still: every zone's temperature moves by
// up to 1.5 K about every two seconds, a tenth of the zones at a time.
void nudgeZones(SimulatorControl& sim, std::mt19937& random, int round) {
    std::uniform_real_distribution<double> step(-1.5, 1.5);
    for (int z = round % 10; z < Controllers * ZonesPerController; z += 10) {
        const std::string where = std::to_string(z / ZonesPerController + 1) + " " + std::to_string(z % ZonesPerController + 1);
        const double temp = SimulatorControl::Field(sim.Ask("ZONE " + where), "temp");
        if (!std::isnan(temp))
            sim.Ask("SET " + where + " TEMP " + std::to_string(temp + step(random)));
    }
}

double share(double cpu, double wallSeconds) { return wallSeconds > 0 ? cpu / wallSeconds * 100.0 : 0; }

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

struct IdleWindow {
    double process = -1;  // percent of one core
    double mainThread = 0;
    double wakesPerSecond = 0;  // of the other threads
};

// Measures the program over the given seconds; with a simulator control, the
// zones' readings move meanwhile.
IdleWindow measure(qint64 pid, int seconds, SimulatorControl* moving) {
    const Usage before = usageOf(pid);
    QElapsedTimer clock;
    clock.start();
    std::mt19937 random(26);
    for (int round = 0; clock.elapsed() < qint64(seconds) * 1000; ++round) {
        QElapsedTimer step;
        step.start();
        if (moving)
            nudgeZones(*moving, random, round);
        QThread::msleep(std::max<qint64>(0, 200 - step.elapsed()));
    }
    const Usage after = usageOf(pid);
    const double wall = double(clock.elapsed()) / 1000.0;
    IdleWindow w;
    w.process = share(after.process - before.process, wall);
    w.mainThread = share(after.mainThread - before.mainThread, wall);
    w.wakesPerSecond = (after.otherSleeps - before.otherSleeps) / wall;
    return w;
}

// The CPU of a thread that does nothing but sleep and wake the given number
// of times a second, over a few seconds.
double bareWakeShare(double wakesPerSecond) {
    if (wakesPerSecond < 1)
        return 0;
    double cpu = 0;
    const auto interval = std::chrono::nanoseconds(int64_t(1e9 / wakesPerSecond));
    std::thread sleeper([&] {
        timespec t0{}, t1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(interval);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
        cpu = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
    });
    sleeper.join();
    return share(cpu, 10);
}

void printIdle(const char* name, const IdleWindow& w, int seconds, const QString& why) {
    if (w.process < 0) {
        std::printf("KVZ-FIGURE|%s|n/a|%%|<=3|%s\n", name, qPrintable(why));
        return;
    }
    std::printf("KVZ-FIGURE|%s|%.2f|%%|<=3|%d s; program thread %.2f %%, other threads %.2f %% (%.0f wake-ups/s)%s\n",
                name, w.process, seconds, w.mainThread, w.process - w.mainThread, w.wakesPerSecond, qPrintable(why));
}

void idleFigures(const QString& bin, int seconds, int settleLimit) {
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
    const char* settledName = "idle CPU of KVZ3 on the overview, zones settled";
    const char* movingName = "idle CPU of KVZ3 on the overview, readings moving";
    if (!kvz3.waitForStarted(5000)) {
        printIdle(settledName, {}, seconds, QStringLiteral("KVZ3 did not start"));
        printIdle(movingName, {}, seconds, QStringLiteral("KVZ3 did not start"));
        return;
    }
    // The zones heat up from the ambient temperature; the figure is taken
    // once every reading is within 2 K of its setpoint.
    SimulatorControl sim(runtime.path() + QStringLiteral("/KVZ_SIM/"));
    QElapsedTimer settling;
    settling.start();
    int worst = -1;
    QThread::sleep(8);
    while (settling.elapsed() < qint64(settleLimit) * 1000) {
        worst = worstDeviation(sim);
        if (worst >= 0 && worst <= 2)
            break;
        QThread::sleep(2);
    }
    const QString settledNote = worst >= 0 && worst <= 2
                                    ? QStringLiteral("; settled after %1 s").arg(settling.elapsed() / 1000)
                                    : QStringLiteral("; NOT settled after %1 s (worst %2 K)").arg(settleLimit).arg(worst);
    const IdleWindow settled = measure(kvz3.processId(), seconds, nullptr);
    printIdle(settledName, settled, seconds, settledNote);
    std::fflush(stdout);
    const IdleWindow moving = measure(kvz3.processId(), seconds, &sim);
    printIdle(movingName, moving, seconds, QString());
    std::fflush(stdout);
    kvz3.terminate();
    kvz3.waitForFinished(10000);
    std::printf("KVZ-FIGURE|CPU of a bare thread waking as often as KVZ3's other threads|%.2f|%%|-|%.0f wake-ups/s, "
                "this machine's price of the bus scan's pace\n",
                bareWakeShare(settled.wakesPerSecond), settled.wakesPerSecond);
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
    int idleSeconds = 60;
    int settleLimit = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--idle-seconds")
            idleSeconds = QByteArray(argv[i + 1]).toInt();
        else if (QByteArray(argv[i]) == "--settle-limit")
            settleLimit = QByteArray(argv[i + 1]).toInt();
    }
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
    std::printf("KVZ-FIGURE|start to main window shown|%.0f|ms|<=5000|%s, %d zones, %d questions; before main %.0f ms\n",
                startMs, shown ? "shown" : "NOT shown", int(ZoneCount), questions, beforeMain);
    std::fflush(stdout);
    // A few seconds of the running cycle, then the orderly end.
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    mMain::ProgrammEnde();

    idleFigures(bin, idleSeconds, settleLimit);
    std::fflush(stdout);
    return shown && exitCode == 0 ? 0 : 1;
}
