/*
 * Helpers for outside programs, windows, power requests and window fades. Every wait
 * (ShellExecute, waitForPid, runFade) runs a local QEventLoop when an application object exists
 * and otherwise simply blocks. Power requests go through the control picked by
 * CurrentPowerControl: an installed one, else the systemctl one for the station's own executable,
 * else one that refuses. The public calls run their work inside ErrPtnr::Proc steps. FadeIn and
 * FadeOut first build the alpha list with FadeSteps and then play it with runFade at the pause
 * held in g_fadeInterval.
 */
#include "platform/System.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cmath>
#include <csignal>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Empty until SetWindowFinder is called; GetWinHandle then finds only this process's own windows.
System::WindowFinder g_finder;
// Not owned; nullptr lets CurrentPowerControl pick the default.
System::PowerControl* g_power = nullptr;
// Milliseconds between two fade steps; 0 or less plays them back to back.
int g_fadeInterval = 10;

// Each call fills error, logs a warning and reports the request as not taken, so PC_Shutdown hands
// the text on to its caller.
class RefusingPowerControl : public System::PowerControl {
public:
    bool PowerOff(bool, QString& error) override {
        error = QStringLiteral("only KVZ3 may switch the machine off");
        qWarning("Shut-down refused: %s.", qPrintable(error));
        return false;
    }
    bool Reboot(bool, QString& error) override {
        error = QStringLiteral("only KVZ3 may restart the machine");
        qWarning("Restart refused: %s.", qPrintable(error));
        return false;
    }
};

class SystemctlPowerControl : public System::PowerControl {
public:
    bool PowerOff(bool force, QString& error) override { return run(QStringLiteral("poweroff"), force, error); }
    bool Reboot(bool force, QString& error) override { return run(QStringLiteral("reboot"), force, error); }

private:
    // systemctl answers once the request is queued or refused (no right to
    // it, no systemd); the machine goes down afterwards.
    static bool run(const QString& verb, bool force, QString& error) {
        QStringList args{verb};
        if (force)
            args << QStringLiteral("--check-inhibitors=no");
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("systemctl"), args);
        const QString command = QStringLiteral("systemctl ") + verb;
        // The process waits block the calling thread without serving events: up to 5 s to start
        // and 30 s for an answer. A systemctl that hangs is killed and reported as giving no
        // answer.
        if (!p.waitForStarted(5000)) {
            error = command + QStringLiteral(": ") + p.errorString();
            return false;
        }
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(1000);
            error = command + QStringLiteral(": no answer");
            return false;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        // MergedChannels put systemctl's error output into the same stream, so its own refusal
        // text becomes the error; when it printed nothing, the exit code is given instead.
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        error = command + QStringLiteral(": ") +
                (said.isEmpty() ? QStringLiteral("exit code %1").arg(p.exitCode()) : said);
        return false;
    }
};

// Compares only the executable's file name, not its folder; without an application object the
// answer is false.
bool isStationProgram() {
    return QCoreApplication::instance() &&
           QFileInfo(QCoreApplication::applicationFilePath()).fileName() == QLatin1String("KVZ3");
}

// Waits for a process that may not be ours: its pid descriptor becomes
// readable when it ends.
void waitForPid(pid_t pid) {
    // Any failure other than ENOSYS ends the wait at once, e.g. ESRCH for a pid that is already
    // gone.
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        if (errno != ENOSYS)
            return;  // no such process: the wait ends at once
        // Old kernels: look again on a timer (or a plain pause, with no
        // events to serve).
        if (!QCoreApplication::instance()) {
            // kill with signal 0 sends nothing and only tests whether the process exists. EPERM
            // (another user's process) still counts as alive, so only ESRCH ends the loop, checked
            // every 50 ms.
            while (::kill(pid, 0) == 0 || errno != ESRCH)
                ::usleep(50000);
            return;
        }
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (::kill(pid, 0) != 0 && errno == ESRCH)
                loop.quit();
        });
        poll.start(50);
        // Checked once before exec, so a process that has already ended costs no first 50 ms tick.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            loop.exec();
        return;
    }
    if (!QCoreApplication::instance()) {
        // No events to serve: block until the descriptor says it ended.
        struct pollfd p {fd, POLLIN, 0};
        // Repeats only when a signal interrupts the poll; a readable descriptor or any other error
        // ends the wait.
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(fd);
        return;
    }
    QEventLoop loop;
    // The descriptor becomes readable once the process has ended; it is closed only after the loop
    // has returned.
    QSocketNotifier ended(fd, QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec();
    ::close(fd);
}

int64_t ownWindow(const QString& className) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The object name and the C++ class name both count, and the first match in Qt's list
        // wins; winId makes a native window when the widget has none yet.
        if (w->objectName() == className || QLatin1String(w->metaObject()->className()) == className)
            return int64_t(w->winId());
    }
    return -1;
}

// The opacity of one step: a half goes to the even neighbour.
int alphaOf(int64_t i) {
    // i is a per-cent step where 100 is fully transparent. i = 50 gives 127.5, which nearbyint
    // rounds to 128; i = 0 gives 255. Steps outside 0..100 give values outside 0..255 and raise an
    // overflow error.
    const double a = std::nearbyint((1.0 - double(i) / 100.0) * 255.0);
    if (a < 0.0 || a > 255.0)
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    return int(a);
}

void runFade(QWidget* window, const QList<int>& steps) {
    if (steps.isEmpty())
        return;  // a percent below 0 runs no step
    // window may be null, and apply then changes nothing while the steps still take their time.
    auto apply = [window](int alpha) {
        if (window)
            window->setWindowOpacity(alpha / 255.0);
    };
    // With no application or no pause, every step runs at once; events are processed between steps
    // when there is an application to paint.
    if (!QCoreApplication::instance() || g_fadeInterval <= 0) {
        for (const int a : steps) {
            apply(a);
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
        }
        return;
    }
    // guard becomes null when the window is destroyed during the fade, and the next tick then ends
    // the loop.
    QPointer<QWidget> guard(window);
    QEventLoop loop;
    QTimer tick;
    qsizetype next = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (next >= steps.size() || (window && !guard)) {
            loop.quit();
            return;
        }
        apply(steps[next++]);
    });
    apply(steps[next++]);
    tick.start(g_fadeInterval);
    // A single step needs no loop because its alpha is already applied.
    if (next < steps.size())
        loop.exec();
}

}  // namespace

namespace System {

bool ShellExecute(const QString& program, const QStringList& arguments, int32_t windowStyle) {
    Q_UNUSED(windowStyle);
    try {
        if (program.isEmpty())
            return false;
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        // The child uses this process's standard streams, so nothing is read through pipes here.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        // Without an application object the call blocks with no time limit; it is true once the
        // program has started, whatever its exit code.
        if (!QCoreApplication::instance()) {
            process.start();
            if (!process.waitForStarted(-1))
                return false;
            process.waitForFinished(-1);
            return true;
        }
        // The wait serves the thread's events; it ends when the program has
        // ended or could not be started.
        QEventLoop loop;
        // Only a failed start ends the wait early; a crash still ends it through finished.
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        process.start();
        // When start has already failed, exec is skipped. The result is true for every program
        // that ran, whatever its exit code or status.
        if (process.error() != QProcess::FailedToStart)
            loop.exec();
        if (process.error() == QProcess::FailedToStart)
            return false;
        return true;
    } catch (...) {
        return false;  // errors are passed over
    }
}

bool ShellExecute(const QString& commandLine, int32_t windowStyle) {
    // An empty or blank line starts nothing; a program name with blanks must be quoted.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return ShellExecute(program, parts, windowStyle);
}

int64_t Shell(const QString& program, const QStringList& arguments) {
    qint64 pid = 0;
    // 0 both for an empty name and for a start that failed.
    if (program.isEmpty() || !QProcess::startDetached(program, arguments, QString(), &pid))
        return 0;
    return pid;
}

void ProcessWait(double processId) {
    ErrPtnr::Proc ep(QStringLiteral("System"), QStringLiteral("ProcessWait"));
    ep.Step(1, [&] {
        // Rounded to a whole id: 1234.4 waits for pid 1234, while 0.4 rounds to 0 and returns at
        // once.
        const double id = std::nearbyint(processId);
        if (id < 1.0 || id > 2147483647.0)
            return;  // no process has that id: the wait ends at once
        waitForPid(pid_t(id));
    });
}

void FormOnTop(QWidget* window, bool onTop) {
    ErrPtnr::Proc ep(QStringLiteral("System"), QStringLiteral("FormOnTop"));
    ep.Step(1, [&] {
        if (!window)
            return;
        // Read before the flag changes; a hidden window stays hidden but is still raised and
        // activated.
        const bool wasVisible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (wasVisible)
            window->show();  // changing the flags hides the window
        window->raise();
        window->activateWindow();
    });
}

void SetWindowFinder(WindowFinder finder) { g_finder = std::move(finder); }

int64_t GetWinHandle(int64_t processId, const QString& className) {
    ErrPtnr::Proc ep(QStringLiteral("System"), QStringLiteral("GetWinHandle"));
    int64_t handle = -1;
    ep.Step(1, [&] {
        // This process is searched only in a widgets application; otherwise, and for other
        // processes, the installed finder answers. Without a finder the result stays -1.
        if (processId == int64_t(::getpid()) && qobject_cast<QApplication*>(QCoreApplication::instance()))
            handle = ownWindow(className);
        else if (g_finder)
            handle = g_finder(processId, className);
    });
    return handle;
}

PowerControl& SystemdPowerControl() {
    // One systemctl control for the whole process, made on first use.
    static SystemctlPowerControl control;
    return control;
}

PowerControl& CurrentPowerControl() {
    static RefusingPowerControl refusing;
    // An installed control always wins, even in the station's program; the executable name is
    // checked again on each call.
    if (g_power)
        return *g_power;
    return isStationProgram() ? SystemdPowerControl() : refusing;
}

void SetPowerControl(PowerControl* control) { g_power = control; }

void AdjustToken() {
    ErrPtnr::Proc ep(QStringLiteral("System"), QStringLiteral("AdjustToken"));
    ep.Step(1, [] {});
}

QString PowerDownRefusedText(int mode, const QString& reason) {
    // Language id 2 gives English and any other id gives German. A reason follows after two CR LF
    // pairs.
    const bool english = LNG_Main::LngId() == 2;
    QString head;
    if (mode == 2)
        head = english ? QStringLiteral("The computer was not restarted.")
                       : QStringLiteral("Der Rechner wurde nicht neu gestartet.");
    else
        head = english ? QStringLiteral("The computer was not shut down.")
                       : QStringLiteral("Der Rechner wurde nicht heruntergefahren.");
    head += english ? QStringLiteral(" Tolvex goes on running.") : QStringLiteral(" Tolvex läuft weiter.");
    return reason.isEmpty() ? head : head + QStringLiteral("\r\n\r\n") + reason;
}

bool PC_Shutdown(int32_t mode, QString* reason) {
    ErrPtnr::Proc ep(QStringLiteral("System"), QStringLiteral("PC_Shutdown"));
    bool taken = false;
    QString error;
    // When step 1 fails, reason is left untouched and false is returned.
    if (!ep.Step(1, [] { AdjustToken(); }))
        return taken;
    ep.Step(2, [&] {
        // Both requests are forced. taken stays false if the step fails; reason then gets error,
        // which is empty if the control never filled it.
        if (mode == 1)
            taken = CurrentPowerControl().PowerOff(true, error);
        else if (mode == 2)
            taken = CurrentPowerControl().Reboot(true, error);
        else
            error = QStringLiteral("no such mode: %1").arg(mode);
    });
    if (reason)
        *reason = taken ? QString() : error;
    return taken;
}

}  // namespace System

namespace ExtWindowStyle {

void SetExtendedWindowStyle(QWidget* window) {
    ErrPtnr::Proc ep(QStringLiteral("ExtWindowStyle"), QStringLiteral("SetExtendedWindowStyle"));
    ep.Step(1, [&] {
        // Only marks the window with a dynamic property; the opacity itself is set by runFade.
        if (window)
            window->setProperty("kvzLayered", true);
    });
}

QList<int> FadeSteps(int32_t percent, int16_t step, bool fadeIn) {
    // A zero step would never end the loops below. A percent below 0 gives an empty list, and a
    // percent above 100 takes i below 0 and raises the overflow in alphaOf.
    if (step < 1)
        ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
    // 64 bits: no percent the caller hands in can make the counter wrap.
    QList<int> alphas;
    if (fadeIn) {
        // Example: percent 50 with step 25 fading in runs i = 100, 75, 50 and gives 0, 64, 128.
        // Fading out gives 128, 64, 0. With step 30 the fade in stops at i = 70, short of 50.
        for (int64_t i = 100; i >= 100 - int64_t(percent); i -= step)
            alphas << alphaOf(i);
    } else {
        for (int64_t i = 100 - int64_t(percent); i <= 100; i += step)
            alphas << alphaOf(i);
    }
    return alphas;
}

void FadeIn(QWidget* window, int32_t percent, int16_t step) {
    ErrPtnr::Proc ep(QStringLiteral("ExtWindowStyle"), QStringLiteral("FadeIn"));
    QList<int> steps;
    // When step 1 fails no steps exist and nothing runs.
    if (!ep.Step(1, [&] { steps = FadeSteps(percent, step, true); }))
        return;
    ep.Step(2, [&] { runFade(window, steps); });
}

void FadeOut(QWidget* window, int32_t percent, int16_t step) {
    ErrPtnr::Proc ep(QStringLiteral("ExtWindowStyle"), QStringLiteral("FadeOut"));
    QList<int> steps;
    if (!ep.Step(1, [&] { steps = FadeSteps(percent, step, false); }))
        return;
    ep.Step(2, [&] { runFade(window, steps); });
}

// runFade reads this value when each fade starts.
void SetStepInterval(int ms) { g_fadeInterval = ms; }

}  // namespace ExtWindowStyle
