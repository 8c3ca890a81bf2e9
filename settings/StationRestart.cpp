#include "settings/StationRestart.h"

#include "devices/OnlineMode.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/MainFormApi.h"
#include "frame/SplashWindow.h"
#include "frame/StationHooks.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace StationRestart {

MainWindowBack::~MainWindowBack() {
    if (armed_)
        Now();
}

void MainWindowBack::Now() {
    armed_ = false;
    if (MainFormApi* form = main_form()) {
        if (form->Form())
            form->Form()->show();
        if (form->mainTimer())
            form->mainTimer()->start();
    }
    frmSplash::Unload();
}

void ShowSplash(int textId) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    frmSplash& splash = frmSplash::Get();
    splash.show();
    if (textId)
        splash.SetAction(LNG_Main::GetText(textId));
}

void OrderlyStop() {
    Functions::Stop_Tool(false);
    kvzDatabase::SetDB_Path(QString());
}

void RestartTool() {
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("RestartTool"));
    MainWindowBack back;
    if (!ep.Step(1, [&] {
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
    ep.Step(6, [&] { back.Now(); });
}

}  // namespace StationRestart
