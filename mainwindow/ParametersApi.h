#pragma once

#include <QString>
#include <cstdint>

#include "mainwindow/PageSlot.h"

class QWidget;

// Zone commands, the parameter page (main tab 4: recipe, global parameters,
// zone parameter table, faceplate) and recipes. Installed by the parameters
// folder.
class ParametersApi {
public:
    virtual ~ParametersApi() = default;

    virtual QWidget* Page() { return nullptr; }  // main tab 4

    // ---- zone commands (the faceplate's presses) --------------------------------
    // 1 setpoint, 2 output level, 4 alternative leading zone: keypad, level
    // check, every zone of ZoneSelection(3), one message at the end.
    virtual void sendparam(int16_t /*kind*/) {}
    // 0 off, 1 manual, 2 control.
    virtual void SetZoneMode(int16_t /*mode*/) {}
    // chkTune_MouseUp: tuning on (1) or off (0) for the chosen zones.
    virtual void SetTuning(int16_t /*on*/) {}
    // cmdTuneAck_Click.
    virtual void AcknowledgeTuning() {}
    // cmdON_Click: the outputs switch.
    virtual void SwitchOutputs() {}
    // The outputs button's look (SetSB_OUTPUTS_State): on, off.
    virtual void ShowOutputsState(bool /*on*/) {}

    // ---- the page's left menu (tabLeftMenuParameter) ----------------------------
    // 0 recipe, 1 global parameters, 2 zone parameter table, 3 faceplate.
    virtual int16_t LeftTab() const { return 0; }
    // Setting it raises the page switch.
    virtual void SetLeftTab(int16_t /*tab*/) {}
    // Tag of the left menu: empty until the first switch.
    virtual QString LeftTabTag() const { return {}; }
    // The page switch called directly (tabLeftMenuParameter_Click).
    virtual void tabLeftMenuParameter_Click(int16_t /*previousTab*/) {}
    // TimerRefresh: one refresh of the shown left page after the interval.
    virtual void ArmTimerRefresh(int /*ms*/) {}

    // ---- values and tables ----------------------------------------------------
    virtual void FillValuesParameterTable() {}
    virtual void RefreshValues_ParameterTable() {}
    // True while the recipe values differ from the controllers' (title mark,
    // cmdSend enabled).
    virtual bool CompareRecipes() { return false; }
    virtual void InitParameterTables() {}
    virtual void LoadGlobalParameter() {}
    // Zone names in the header row of the zone table (MsgZoneNames).
    virtual void OnZoneNames() {}
    virtual void OnLanguage() {}
    // User level changed (MsgUserLogin): the global grid's lock picture.
    virtual void OnUserLogin() {}
    // The printouts of the global parameter table and the zone parameter
    // table (the page's print button, by its left tab).
    virtual void PrintGrid_GlobalParam() {}
    virtual void PrintGrid_ZonenParameter() {}

    // ---- recipes ----------------------------------------------------------------
    virtual QString LatestRecipeName() const { return {}; }
    // Stores the name, posts MsgToolChanged, sets the title for a name.
    virtual void SetLatestRecipeName(const QString& /*name*/) {}
    // Reads the recipe file into the recipe values of all parameters.
    virtual void doLoadRecipe(const QString& /*name*/, const QString& /*path*/) {}
    // Every recipe value NoValue (no standard recipe).
    virtual void ClearRecipeValues() {}
};

inline ParametersApi& Parameters() { return PageSlot<ParametersApi>::Get(); }
inline void SetParameters(ParametersApi* api) { PageSlot<ParametersApi>::Set(api); }
