/*
 * Carries out the dialog's restarts of the station as numbered ErrPtnr steps, each ending the run
 * early when it reports false. MainWindowBack makes sure such an early end still shows the main
 * window, starts its timer and closes the splash. StopAndPowerDown chains the orderly stop and the
 * system's shut-down or restart request, and brings the station back when that request is refused.
 */
#include "settings/StationRestart.h"

#include "devices/OnlineMode.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/MainFormApi.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/StationHooks.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "platform/System.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace StationRestart {

MainWindowBack::~MainWindowBack() {
    // Only an armed guard acts; Now disarms it first, so one guard never shows the window twice.
    if (armed_)
        Now();
}

void MainWindowBack::Now() {
    armed_ = false;
    // Without a main form, only the splash is closed.
    if (MainFormApi* form = main_form()) {
        if (form->Form())
            form->Form()->show();
        if (form->mainTimer())
            form->mainTimer()->start();
    }
    frmSplash::Unload();
}

void ShowSplash(int textId) {
    // Without a widget application, such as under a core application, no splash is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    frmSplash& splash = frmSplash::Get();
    splash.show();
    // Text id 0 leaves the splash's action line as it is.
    if (textId)
        splash.SetAction(LNG_Main::GetText(textId));
}

void OrderlyStop() {
    Functions::Stop_Tool(false);
    // An empty path makes the event database let go of its file.
    kvzDatabase::SetDB_Path(QString());
}

void RestartTool() {
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("RestartTool"));
    MainWindowBack back;
    if (!ep.Step(1, [&] {
            // Armed before the stop, so a failure in any later step still brings the main window
            // back when the scope ends.
            back.Arm();
            Functions::Stop_Tool(false);
        }))
        return;
    if (!ep.Step(2, [] { ShowSplash(); }))
        return;
    if (!ep.Step(3, [] { Functions::SetActiveToolDirectorys(); }))
        return;
    if (!ep.Step(4, [] { Functions::SetOnlineBetrieb(true); }))
        return;
    if (!ep.Step(5, [] { Functions::LoadActiveTool(); }))
        return;
    // Shown explicitly on success; the destructor then does nothing.
    ep.Step(6, [&] { back.Now(); });
}

void ResumeTool() {
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("ResumeTool"));
    MainWindowBack back;
    // Armed at once, because the stop came before this call.
    back.Arm();
    if (!ep.Step(1, [] { ShowSplash(); }))
        return;
    if (!ep.Step(2, [] { Functions::SetActiveToolDirectorys(); }))
        return;
    if (!ep.Step(3, [] { Functions::LoadActiveTool(); }))
        return;
    if (!ep.Step(4, [] { Host().InitForms(); }))
        return;
    // The scan resumes only while the station is online; offline this step is skipped and the full
    // refresh still runs.
    if (IsOnline && !ep.Step(5, [] { Functions::ResumeScan(); }))
        return;
    if (!ep.Step(6, [] { Host().SendFullRefresh(); }))
        return;
    ep.Step(7, [&] { back.Now(); });
}

bool StopAndPowerDown(int mode, const std::function<void()>& orderlyStop) {
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("StopAndPowerDown"));
    // The day log, the scan and the event database end in order first.
    if (!ep.Step(1, [&] {
            if (orderlyStop)
                orderlyStop();
            else
                OrderlyStop();
        })) {
        // A failed stop can leave the station half-stopped, so it is brought back before false is
        // returned.
        ResumeTool();
        return false;
    }
    bool taken = false;
    QString reason;
    ep.Step(2, [&] { taken = System::PC_Shutdown(mode, &reason); });
    // Accepted: the station stays stopped, because the machine is going down.
    if (taken)
        return true;
    // A machine that stays up must not keep a stopped, hidden station.
    ep.Step(3, [] { ResumeTool(); });
    ep.Step(4, [&] {
        // The message includes the reason PC_Shutdown returned.
        modHinweis::ShowMsg(System::PowerDownRefusedText(mode, reason), QString(), QStringLiteral("OK"), QString(), 3);
    });
    return false;
}

}  // namespace StationRestart
