#pragma once

#include <QDateTime>
#include <cstdint>

// Program-wide state of the main window that the pages read.

// Main tabs (tabMain).
enum MainTab : int16_t {
    TabOverview = 0,
    TabViews = 1,
    TabTrend = 2,
    TabAlarms = 3,
    TabParameters = 4,
    TabZoneConfig = 5,
    TabDiagnosis = 6,
    TabSettings = 7,
};

// Stepped 1, 2, 3 once per clock second; in phase 3 the zone displays show
// alarm codes and tuning markers. 0 before the clock first ran.
extern uint8_t BlinkPhase;
// The clock's current date and time, refreshed every 500 ms (the trend's
// live window ends here).
extern QDateTime StationNow;
// The main tab that the last tab change left (the Back buttons go there).
extern int16_t PreviousMainTab;
// The controllers' outputs are enabled (device phase of the main timer and
// the outputs switch).
extern bool OutputsOn;
// A diagnosis runs: the status bar shows it and the tab strip is locked.
extern bool DiagnoseRunning;

namespace MainState {
// Back to the start values (tests).
void Reset();
}  // namespace MainState
