#pragma once

#include <QString>
#include <cstdint>

// What the main timer and the outputs display write: the status bar's items
// (lblStatusbar), its two icons and its timer mark, and the few things of the
// main window the cycle asks for. The main window's status bar answers in
// the program; tests record.
class StatusSink {
public:
    virtual ~StatusSink() = default;

    // Items 0..8: caption and background colour (0x00BBGGRR, or a system
    // colour with the top bit set).
    virtual QString ItemText(int item) const = 0;
    virtual void SetItemText(int item, const QString& text) = 0;
    virtual int32_t ItemColour(int item) const = 0;
    virtual void SetItemColour(int item, int32_t colour) = 0;

    // imgKVZVeriegelt and imgKVZwatchdog.
    virtual void ShowLockIcon(bool shown) = 0;
    virtual void ShowWatchdogIcon(bool shown) = 0;
    virtual bool WatchdogIconShown() const = 0;
    // shpMainTimerActive: inverted on every tick of the main timer.
    virtual void ToggleTimerMark() = 0;

    // The main tab shown (tabMain.Tab).
    virtual int16_t MainTab() const = 0;
    // TimerCheckHintList on.
    virtual void StartHintTimer() = 0;
    // main_form.RefreshValues: the values of the visible page.
    virtual void RefreshValues() = 0;
    // main_form.SetSB_OUTPUTS_State.
    virtual void SetSB_OUTPUTS_State() = 0;
};

// Status item numbers.
enum StatusItem : int {
    ItemClock = 0,
    ItemAction = 1,
    ItemAlarm = 2,
    ItemOutputs = 3,
    ItemLevel = 4,
    ItemSnapperFrame = 5,
    ItemUser = 6,
    ItemBoost = 7,
    ItemStandby = 8,
};

namespace StatusColours {
constexpr int32_t ButtonFace = static_cast<int32_t>(0x8000000F);
constexpr int32_t Boost = 0x0080C0FF;
constexpr int32_t Standby = 0x00FFC0C0;
constexpr int32_t Diagnosis = 0x0080FFFF;
constexpr int32_t OutputsOn = 0x0060C08F;
constexpr int32_t OutputsOff = 0x0090A0FF;
constexpr int32_t Offline = 0x0000FF00;
}  // namespace StatusColours

namespace OutputsDisplay {

// SetSB_OUTPUTS_State: online, the parameter page's outputs button and
// item 3 ("on" only while the watchdog icon is hidden); offline, item 3
// reads "OFFLINE" and the button keeps its look. Captions and colours are
// written only when they differ.
void Show(StatusSink& sink);

}  // namespace OutputsDisplay
