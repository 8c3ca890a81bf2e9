#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The commands of the zone page to the zones chosen there (ZoneSelection 3):
// value entry (setpoint, output level, alternative leading zone), operating
// mode, tuning on and off, tuning-error acknowledge, the outputs switch and
// one zone parameter for all chosen zones. Each runs on the multi-zone
// command rule (ZoneCommandEngine.h).
class ZoneCommands {
public:
    // What the commands need of the page they sit on.
    struct PageHooks {
        std::function<void()> focusLeftMenu;   // focus to tabLeftMenuParameter
        std::function<void()> compareRecipes;  // CompareRecipes
        std::function<void()> fillTables;      // FillValuesParameterTable
    };

    explicit ZoneCommands(PageHooks hooks) : hooks_(std::move(hooks)) {}

    // 1 setpoint, 2 output level, 4 alternative leading zone; others nothing.
    void sendparam(int16_t kind);
    // 0 off, 1 manual, 2 control; others nothing.
    void SetZoneMode(int16_t mode);
    // chkTune_MouseUp: 1 start, 0 stop.
    void SetTuning(int16_t index);
    // cmdTuneAck_Click.
    void AcknowledgeTuning();
    // cmdON_Click.
    void SwitchOutputs();
    // The zone parameter of that number for every chosen zone
    // (ClickGridParameter; the number is column 0 of the touched row).
    void ClickGridParameter(int paramNumber);

    // The keypad's prompt behind the command's text: the faceplate's title.
    static QString ZoneNamesCaption();

private:
    PageHooks hooks_;
};

// The zone page's choice (ZoneSelection 3).
bool ChosenOnZonePage(int zone);
int ChosenCountOnZonePage();

// Holds the zone page while a command writes (rule step 2) and gives it
// back on every way out: focus to the left menu, the faceplate panel
// disabled, the faceplate timer off.
class PageHold {
public:
    PageHold(const std::function<void()>& focusLeftMenu, bool focus, bool panel, bool timer);
    ~PageHold();
    PageHold(const PageHold&) = delete;
    PageHold& operator=(const PageHold&) = delete;

    // Puts the faceplate timer (and panel) back now rather than at the end.
    void Release();

private:
    bool panel_;
    bool timer_;
    bool released_ = false;
};
