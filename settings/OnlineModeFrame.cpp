/*
 * Controls the online-mode frame of page 1, whose three texts and offline button follow IsOnline.
 * The online button runs LearnKVZ: when online it first asks for confirmation, and when offline it
 * needs user level 1 and a port that initialises. The offline button, when online and confirmed,
 * stops the tool and rebuilds the forms in offline mode. Each handler stops at its first failed
 * ErrPtnr step.
 */
#include "settings/OnlineModeFrame.h"

#include "devices/OnlineMode.h"
#include "devices/PortSetup.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/StationHooks.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "settings/StationRestart.h"
#include "users/UserAccount.h"

namespace {

const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

// The confirmations: Yes needs user level 1.
bool confirm(int textId) { return modHinweis::ShowMsgEx(2, t(textId), TextYes + QStringLiteral("1"), TextNo) == 1; }

}  // namespace

void OnlineModeFrame::SetLoadCaptions() {
    frame_ = t(823);
    online_ = t(824);
    emit changed();
}

void OnlineModeFrame::InitOnlinemodeDependingControls() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitOnlinemodeDependingControls"));
    ep.Step(1, [&] {
        // Each text takes its online or its offline id. The offline button is enabled only while
        // online.
        const bool online = IsOnline != 0;
        frame_ = t(online ? 731 : 734);
        online_ = t(online ? 732 : 735);
        learn_ = t(online ? 733 : 736);
        offlineEnabled_ = online;
        emit changed();
    });
}

void OnlineModeFrame::cmdOnlineMode_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdOnlineMode_Click"));
    bool go = false;
    if (IsOnline) {
        if (!ep.Step(1, [&] { go = confirm(682); }) || !go)
            return;
    } else {
        if (!ep.Step(2, [&] { go = UserAccount::CheckLevel(1); }) || !go)
            return;
        if (!ep.Step(3, [&] {
                // A port that does not initialise shows an error and clears go, so LearnKVZ is not
                // called.
                if (!Comport::InitComPort(0)) {
                    modHinweis::ShowMsg(t(683), QString(), QStringLiteral("OK"), QString(), 3);
                    go = false;
                }
            }) || !go)
            return;
    }
    ep.Step(4, [&] { Functions::LearnKVZ(owner_); });
}

void OnlineModeFrame::cmdOfflineMode_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdOfflineMode_Click"));
    if (!IsOnline)
        return;
    bool go = false;
    if (!ep.Step(2, [&] { go = confirm(737); }) || !go)
        return;
    // The window is armed before the tool stops and brought back by Now() only after the forms are
    // rebuilt, offline mode is set and a full refresh is sent. A step that fails ends the method
    // before Now().
    StationRestart::MainWindowBack back;
    if (!ep.Step(3, [&] {
            back.Arm();
            Functions::Stop_Tool(false);
        }))
        return;
    if (!ep.Step(4, [] { StationRestart::ShowSplash(); }))
        return;
    if (!ep.Step(5, [] { Host().InitForms(); }))
        return;
    if (!ep.Step(6, [] { Functions::SetOnlineBetrieb(false); }))
        return;
    if (!ep.Step(7, [] { Host().SendFullRefresh(); }))
        return;
    ep.Step(8, [&] { back.Now(); });
}
