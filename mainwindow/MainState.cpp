/*
 * Defines the main window's shared globals with their start values; Reset puts every one back to
 * them.
 */
#include "mainwindow/MainState.h"

uint8_t BlinkPhase = 0;
QDateTime StationNow;
int16_t PreviousMainTab = 0;
bool OutputsOn = false;
bool DiagnoseRunning = false;

namespace MainState {

void Reset() {
    BlinkPhase = 0;
    StationNow = QDateTime();
    PreviousMainTab = 0;
    OutputsOn = false;
    DiagnoseRunning = false;
}

}  // namespace MainState
