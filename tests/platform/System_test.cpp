/*
 * Tests the System layer: starting programs and waiting for them while timers keep running,
 * passing arguments without a shell, and waiting on a process id. It also covers shutdown through
 * a replaceable power-control interface and finding windows by process and object name. Finally it
 * checks the fade step lists and opacity changes of ExtWindowStyle. The fake power control and
 * custom window finder are installed and removed within their tests, so later tests get the
 * defaults back.
 */
#include "support/TestSupport.h"

#include "platform/System.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

class SystemTest : public kvztest::WorkDirFixture {};

// true means only that the program started and ended, and the exit code is ignored. A missing
// path, an unknown name on PATH and an empty command all give false, and none of them adds a
// report or a message.
TEST_F(SystemTest, ShellExecuteReturnsAfterTheProgramEndedAndFalseWhenNotStarted) {
    EXPECT_TRUE(System::ShellExecute("/bin/true"));
    EXPECT_TRUE(System::ShellExecute("/bin/false"));  // started and ended: that is all it tells
    EXPECT_FALSE(System::ShellExecute("/no/such/program --flag"));
    EXPECT_FALSE(System::ShellExecute("kvz-no-such-program-on-path"));
    EXPECT_FALSE(System::ShellExecute(QString()));
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(messages.empty());
}

// The 0.4 s sleep takes at least 350 ms, and a 20 ms timer must tick at least 5 times within it.
// Both echo forms, an argument list and a quoted command line, must leave the marker uncreated, so
// the ";" never runs touch.
TEST_F(SystemTest, TheWaitServesEventsAndArgumentsNeverPassAShell) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(System::ShellExecute("/bin/sleep", {"0.4"}));
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_GE(ticks, 5);  // timers ran inside the wait

    // A text that a shell would act on is one plain argument.
    const QString marker = root + "injected";
    EXPECT_TRUE(System::ShellExecute("/bin/echo", {"x; touch " + marker}));
    EXPECT_TRUE(System::ShellExecute("/bin/echo \"x; touch " + marker + "\""));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(SystemTest, ProcessWaitOnAnyProcess) {
    const int64_t pid = System::Shell("/bin/sleep", {"0.3"});
    ASSERT_GT(pid, 0);
    QElapsedTimer clock;
    clock.start();
    System::ProcessWait(double(pid));
    EXPECT_GE(clock.elapsed(), 200);
    clock.restart();
    // An id of no running process and an id of 0 both return without waiting. Shell gives 0 when
    // the program cannot be started.
    System::ProcessWait(999999999.0);  // no such process: at once
    System::ProcessWait(0);
    EXPECT_LT(clock.elapsed(), 200);
    EXPECT_EQ(System::Shell("/no/such/program", {}), 0);
}

// Records each call as "off" or "reboot" followed by the force flag, which arg renders as 1. When
// take is false it fills the error text and refuses.
struct FakePower : System::PowerControl {
    QStringList calls;
    bool take = true;
    bool PowerOff(bool force, QString& error) override { return answer(QString("off %1").arg(force), error); }
    bool Reboot(bool force, QString& error) override { return answer(QString("reboot %1").arg(force), error); }
    bool answer(const QString& call, QString& error) {
        calls << call;
        if (!take)
            error = "Access denied";
        return take;
    }
};

// Code 1 calls PowerOff forced and code 2 calls Reboot forced. Code 7 answers false without any
// call, which is why the calls list has three entries. A successful call leaves the reason empty.
TEST_F(SystemTest, ShutDownGoesThroughTheOneInterfaceAndTellsWhetherItWasTaken) {
    // Without a control of its own a test program gets the refusing one.
    EXPECT_NE(&System::CurrentPowerControl(), &System::SystemdPowerControl());
    QString reason;
    EXPECT_FALSE(System::PC_Shutdown(1, &reason));
    EXPECT_FALSE(reason.isEmpty());

    FakePower fake;
    System::SetPowerControl(&fake);
    EXPECT_TRUE(System::PC_Shutdown(1, &reason));
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_TRUE(System::PC_Shutdown(2));
    EXPECT_FALSE(System::PC_Shutdown(7));
    fake.take = false;
    EXPECT_FALSE(System::PC_Shutdown(2, &reason));
    EXPECT_EQ(reason, "Access denied");
    System::SetPowerControl(nullptr);
    EXPECT_EQ(fake.calls, (QStringList{"off 1", "reboot 1", "reboot 1"}));
}

// The object name serves as the class. An unknown name or another process gives -1. A finder set
// through SetWindowFinder replaces the lookup, and an empty one restores it.
TEST_F(SystemTest, WindowsOfTheProgramByClass) {
    QWidget window;
    window.setObjectName("Regler-Simulation");
    window.show();
    EXPECT_EQ(System::GetWinHandle(::getpid(), "Regler-Simulation"), int64_t(window.winId()));
    EXPECT_EQ(System::GetWinHandle(::getpid(), "NoSuchClass"), -1);
    EXPECT_EQ(System::GetWinHandle(::getpid() + 100000, "Regler-Simulation"), -1);
    System::SetWindowFinder([](int64_t pid, const QString&) { return pid == 4711 ? 42 : -1; });
    EXPECT_EQ(System::GetWinHandle(4711, "x"), 42);
    System::SetWindowFinder({});

    // Changing window flags hides a shown Qt widget, so the visibility check confirms that
    // FormOnTop shows the window again.
    System::FormOnTop(&window, true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    System::FormOnTop(&window, false);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
}

// The step lists are checked as given: 48 steps rising from 0 by 5 and ending at 240, and 23 steps
// falling from 230 to 5. A step count of 0 gives the single value 0, and a negative count gives
// none. FadeIn and FadeOut must leave the opacity at the last step.
TEST_F(SystemTest, FadeStepsAndOpacity) {
    const QList<int> in = ExtWindowStyle::FadeSteps(94, 2, true);
    ASSERT_EQ(in.size(), 48);
    EXPECT_EQ(in.mid(0, 4), (QList<int>{0, 5, 10, 15}));
    EXPECT_EQ(in.back(), 240);
    const QList<int> out = ExtWindowStyle::FadeSteps(90, 4, false);
    ASSERT_EQ(out.size(), 23);
    EXPECT_EQ(out.mid(0, 2), (QList<int>{230, 219}));
    EXPECT_EQ(out.back(), 5);  // left at 5, not 0
    EXPECT_EQ(ExtWindowStyle::FadeSteps(0, 2, true), QList<int>{0});
    EXPECT_EQ(ExtWindowStyle::FadeSteps(0, 2, false), QList<int>{0});
    EXPECT_TRUE(ExtWindowStyle::FadeSteps(-5, 2, true).isEmpty());  // no step at all
    EXPECT_TRUE(ExtWindowStyle::FadeSteps(-5, 2, false).isEmpty());

    QWidget popup;
    popup.show();
    ExtWindowStyle::SetExtendedWindowStyle(&popup);
    ExtWindowStyle::SetStepInterval(1);
    ExtWindowStyle::FadeIn(&popup, 94, 2);
    EXPECT_NEAR(popup.windowOpacity(), 240 / 255.0, 0.01);
    ExtWindowStyle::FadeOut(&popup, 90, 4);
    EXPECT_NEAR(popup.windowOpacity(), 5 / 255.0, 0.01);
    ExtWindowStyle::FadeIn(&popup, -5, 2);  // nothing to run: nothing changes
    ExtWindowStyle::FadeOut(&popup, -5, 2);
    EXPECT_NEAR(popup.windowOpacity(), 5 / 255.0, 0.01);
    EXPECT_TRUE(reports.empty());
    // With the interval back at 0, the out-of-range fade is reported as number 6 under FadeIn.
    ExtWindowStyle::SetStepInterval(0);
    ExtWindowStyle::FadeIn(&popup, 110, 2);  // beyond 255: reported, as before
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].procedure, "FadeIn");
    EXPECT_EQ(reports[0].number, 6);
}

}  // namespace
