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
    // Leaves the editor (onOff false): with force false it asks to save
    // first. False when the operator chose to stay in the editor.
    virtual bool SetConfig(bool /*onOff*/, bool /*force*/) { return true; }
    virtual bool ViewEditMode() const { return false; }

    // The value labels of the view on show, for the live refresh.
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
    // One step of the page's slide animations; true while one still moves.
    virtual bool Animate() { return false; }
};

inline ViewsApi& Views() { return PageSlot<ViewsApi>::Get(); }
inline void SetViews(ViewsApi* api) { PageSlot<ViewsApi>::Set(api); }
