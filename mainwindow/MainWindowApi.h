#pragma once

#include <QRect>
#include <QString>
#include <cstdint>

#include "frame/MainFormApi.h"

class QWidget;

// What the pages use of the main window (the tab strip, the status bar, the
// title, the timers of the cycle). The main window implements it and
// installs itself when it loads; Host() answers with a do-nothing stand-in
// before that and in tests of a single page folder.
class MainWindowApi : public MainFormApi {
public:
    // ---- tab strip (tabMain) ------------------------------------------------
    virtual int16_t MainTab() const { return 0; }
    // Setting the tab raises the tab change at once (leave and enter steps).
    virtual void SetMainTab(int16_t /*tab*/) {}
    // LockDiagControl: the strip is disabled while a diagnosis runs.
    virtual void SetMainTabsEnabled(bool /*enabled*/) {}

    // ---- status bar (lblStatusbar 0..8) ---------------------------------------
    virtual QString StatusText(int /*item*/) const { return {}; }
    virtual void SetStatusText(int /*item*/, const QString& /*text*/) {}
    // Where an item sits on the screen (the alarm pop-up places itself over 2).
    virtual QRect StatusItemGeometry(int /*item*/) const { return {}; }
    // The outputs item and the parameter page's outputs button.
    virtual void SetSB_OUTPUTS_State() {}
    // The screenshot button is shown (the alarm pop-up opens only then).
    virtual bool SnapperVisible() const { return true; }

    // ---- page area ------------------------------------------------------------
    // Where a page widget sits in the main window (beside the tab strip).
    virtual QRect PageArea() const { return QRect(2, 1, 971, 716); }
    // The parameter page's Back button (cmdBack(0)) and "Parameter..." button
    // (cmdNewRecipe): their handlers belong to the main window.
    virtual void cmdBack_Click() {}
    virtual void cmdNewRecipe_Click() {}

    // ---- title ----------------------------------------------------------------
    virtual QString Caption() const { return {}; }
    virtual void SetCaption(const QString& /*text*/) {}

    // ---- timers ---------------------------------------------------------------
    // tmrZoneFaceplateRefresh: on while the parameter tab is shown online;
    // turning it on refreshes the faceplate once at once.
    virtual void Enable_tmrZoneFaceplateRefresh(bool /*on*/) {}
    virtual bool FaceplateTimerEnabled() const { return false; }
    // TmrAnimate (45 ms): runs while a slide animation of a page moves; a page
    // that starts one calls this, the timer stops when nothing moves.
    virtual void StartAnimation() {}

    // ---- restarts ---------------------------------------------------------------
    // Empties the tab captions and embeds and places the settings dialog.
    virtual void InitForms() {}
    // The full refresh of the window messages: MsgGroupUse 0, MsgZoneNames 0,
    // MsgGroupNames 0, MsgGroupColors 0..8, sent in this order.
    virtual void SendFullRefresh() {}

    // ---- MainFormApi: what the start and the controller model use ------------
    QWidget* Form() override { return nullptr; }
    QTimer* mainTimer() override { return nullptr; }
    QTimer* TimerCheckHintList() override { return nullptr; }
    void CheckActiveToolRecipe() override {}
    void LoadBild(const QString&) override {}
    void SearchToolProtocollFiles() override {}
    void ClearLstAblauf() override {}
    void SynchronizeZoneSelect(int16_t) override {}
    void RefreshValues() override {}
    void Load() override {}
    void Unload() override {}
};

// The loaded main window, or the stand-in.
MainWindowApi& Host();
// The main window installs itself at its load and removes itself at its end
// (nullptr puts the stand-in back). Also sets main_form().
void SetHost(MainWindowApi* host);
