#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

#include "mainwindow/PageSlot.h"

class QLabel;
class QWidget;

// One value label of the view on show: the zone (0: none) and what it
// shows (0 actual value, 1 setpoint, 2 output level, 3 heater current).
struct ViewValueBinding {
    int16_t zone = 0;
    int16_t what = 0;
};

// Process views and the view editor (main tab 1). Installed by the views
// folder.
class ViewsApi {
public:
    virtual ~ViewsApi() = default;

    virtual QWidget* Page() { return nullptr; }  // main tab 1

    // The main window's load and end (editor panels, no focused element).
    virtual void Init() {}
    virtual void Unload() {}

    // Builds view "nnn" of the active tool ("000" the main view).
    virtual void LoadBild(const QString& /*number*/) {}
    // Enters (onOff true) or leaves the editor; with force false nothing
    // happens when the mode is already the asked one, and leaving asks
    // whether to save the changes. Leaving always ends in run mode (true).
    // The main window calls (false, true) at its load and (false, false)
    // when tab 1 is left.
    virtual bool SetConfig(bool /*onOff*/, bool /*force*/) { return true; }
    virtual bool ViewEditMode() const { return false; }

    // The live values of the view on show (the views tab of the main
    // window's value refresh): outside edit mode each value label shows its
    // zone's value through Overview().DisplayZoneValue, "N/A" for a zone
    // outside 1..ZoneCount. Call it while tab 1 is shown.
    virtual void RefreshValues() {}

    // The value labels of the view on show and their bindings. ValueLabel(k)
    // is the label a zone display writes into (caption by setText, colours
    // as its palette's Window and WindowText, bold by its font); the view
    // shows it from the next RefreshValues on.
    virtual int ViewValueCount() const { return 0; }
    virtual ViewValueBinding Binding(int /*k*/) const { return {}; }
    virtual QLabel* ValueLabel(int /*k*/) { return nullptr; }

    // Titles of bound zones (MsgZoneColors, MsgGroupColors, MsgZoneNames).
    virtual void OnZoneColors() {}
    virtual void OnGroupColors(int16_t /*first*/, int16_t /*last*/) {}
    virtual void OnZoneNames() {}
    virtual void OnLanguage() {}

    // The picture of the view on show (previews of other pages).
    virtual QImage CurrentPicture() const { return {}; }
    // One tick of the 45 ms animation timer (TmrAnimate) for the page's
    // slide steps; true while something still moves. The page starts the
    // timer through Host().StartAnimation() when a slide begins.
    virtual bool Animate() { return false; }
};

inline ViewsApi& Views() { return PageSlot<ViewsApi>::Get(); }
inline void SetViews(ViewsApi* api) { PageSlot<ViewsApi>::Set(api); }
