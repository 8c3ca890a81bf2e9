#pragma once

#include <cstdint>

#include "mainwindow/PageSlot.h"

class QWidget;

// Trend, energy and export (main tab 2), and the trend options page of the
// settings dialog. Installed by the trend folder.
class TrendApi {
public:
    virtual ~TrendApi() = default;

    virtual QWidget* Page() { return nullptr; }          // main tab 2
    virtual QWidget* OptionsPage() { return nullptr; }   // settings dialog, page 8

    // The main window's load: trend and energy state, BACK.BMP written to the
    // work directory, the energy factors, the 30-minute span.
    virtual void Init() {}
    // The main window's end: the trend timer off, resources released.
    virtual void Unload() {}

    virtual void AssignLines() {}
    virtual void UpdateLines() {}
    virtual void LupeRefresh() {}
    // False: lines and magnifier; true: the energy bars.
    virtual void UpdateTrend(bool /*powerBars*/) {}
    // False stops the trend timer; true runs one step at once and starts it.
    virtual void Enable_TimerTrend(bool /*on*/) {}
    virtual void InitEnergyFactors() {}
    // 0..7 = 300, 600, 1800, 3600, 7200, 14400, 28800, 43200 s.
    virtual void SetTimeSpan(int16_t /*index*/) {}
    // Line and legend colours of group-coloured trends (MsgGroupColors).
    virtual void OnGroupColors(int16_t /*first*/, int16_t /*last*/) {}
    virtual void OnLanguage() {}
    // A group box of the trend's zone choice bar was clicked (after the bar
    // released its single-zone box): the lines anew, and the energy view
    // when it is shown.
    virtual void GroupBoxClicked(int16_t /*index*/) { UpdateLines(); }
    // The temperature unit changed: the caption of the temperature axis
    // frame and the axis title.
    virtual void OnTemperatureUnit() {}
    // One step of the page's slide animation; true while it still moves.
    virtual bool Animate() { return false; }
};

inline TrendApi& Trend() { return PageSlot<TrendApi>::Get(); }
inline void SetTrend(TrendApi* api) { PageSlot<TrendApi>::Set(api); }
