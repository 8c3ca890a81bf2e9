#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "mainwindow/PageSlot.h"

class QLabel;
class QWidget;

// One page's zone choice (ZoneSelection(page)): 0 trend, 1 alarm list,
// 2 diagnosis, 3 zone page (faceplate and parameter tables).
struct ZoneChoice {
    int16_t Count = 0;
    // Index 0..ZoneCount; index 0 unused.
    std::vector<bool> Selected;
    bool IsSelected(int zone) const { return zone > 0 && zone < int(Selected.size()) && Selected[size_t(zone)]; }
};

enum ZoneChoicePage : int { ChoiceTrend = 0, ChoiceAlarms = 1, ChoiceDiagnosis = 2, ChoiceZonePage = 3 };

// The boxes of one page's zone choice as they stand: group boxes 0 (zones
// without a group), 1..8 (groups), 9 (zones marked on the configuration
// page), and the single-zone box with the zone it carries (its Tag).
struct ZoneChoiceBoxes {
    std::array<int32_t, 10> value{};  // 0 clear, 1 checked
    std::array<bool, 10> visible{};   // a group not in use hides its box
    bool single = false;              // the single-zone box is checked
    int32_t zone = 0;                 // its zone (0 none)
    std::array<QString, 10> caption;  // what each box says (group names)
};

// The zone overview and faceplates: the total and detail views (main tab 0),
// the zone configuration page (main tab 5), the faceplate (page 3 of the
// parameter page), the zone choice of the four zone-choosing pages and the
// display rules of zone values. Installed by the overview folder.
class OverviewApi {
public:
    virtual ~OverviewApi() = default;

    // ---- pages --------------------------------------------------------------
    virtual QWidget* OverviewPage() { return nullptr; }     // main tab 0
    virtual QWidget* ZoneConfigPage() { return nullptr; }   // main tab 5
    virtual QWidget* FaceplatePage() { return nullptr; }    // parameter page, left tab 3
    // The bar of one zone-choosing page: ten group boxes and the single-zone
    // box with its arrows, of the page's own look. After a change the bar
    // runs the page's refresh (through the page's interface).
    virtual QWidget* CreateZoneChoiceBar(int /*page*/, QWidget* /*parent*/) { return nullptr; }
    // The main window's load: the total view's two value selectors on their
    // first tabs, one place for both.
    virtual void Init() {}
    // The help tab of the overview (its tab 0) shows this widget of the main
    // window: the three help pages with the device search.
    virtual void SetHelpPage(QWidget* /*page*/) {}

    // ---- values ---------------------------------------------------------------
    // The values of the visible page (overview, process view, parameter table).
    virtual void RefreshValues() {}
    // One refresh of the faceplate (tmrZoneFaceplateRefresh_Timer).
    virtual void tmrZoneFaceplateRefresh_Timer() {}
    // sspZoneFaceplate: disabled while a zone command asks and writes.
    virtual void SetFaceplateEnabled(bool /*enabled*/) {}
    // lblZonenames: the faceplate's title, the words of the zone page's choice
    // (the keypad's prompt ends with it).
    virtual QString FaceplateTitle() const { return {}; }
    // fraTuning (tuning boxes and "T-Error ACK"): shown when the controllers'
    // description offers tuning.
    virtual void SetTuningVisible(bool /*visible*/) {}
    // The display rules applied to one label (DispX, DispW, DispY, DispI):
    // what 0 actual value, 1 setpoint, 2 output level, 3 heater current.
    virtual void DisplayZoneValue(int16_t /*zone*/, int16_t /*what*/, QLabel* /*label*/) {}

    // ---- construction on a new zone count (MsgZoneCount) ----------------------
    // After ZoneCount is stored: ends single-zone choices above the count
    // (their saved group boxes come back), rebuilds ZoneSelection 0..3,
    // re-dimensions ZoneDisplayOrder (identity order, or by groups on the
    // group tabs), builds tiles and plates, scroll range (bar back to the
    // top), overview tab. The caller's CheckSelectedZones 0..3 may come
    // before or be left out.
    virtual void OnZoneCount(int16_t /*zoneCount*/) {}
    virtual void SortZonesByGroups() {}
    virtual void SetZonesPosition(int16_t /*previousTab*/) {}

    // ---- zone choice of the pages ---------------------------------------------
    virtual const ZoneChoice& ZoneSelection(int page) {
        static ZoneChoice none;
        (void)page;
        return none;
    }
    // Rebuilds ZoneSelection(page) from the page's boxes.
    virtual void CheckSelectedZones(int /*page*/) {}
    // Rebuilds the diagnosis choice, enables its start button, writes its text.
    virtual void CheckDiagZonesSelection() {}
    // The text of a page's choice (Functions.GetSelZoneText).
    virtual QString SelectionText(int /*page*/) { return {}; }
    // The boxes of a page as they stand (the trend's lines and legend read
    // them).
    virtual ZoneChoiceBoxes ZoneChoiceState(int /*page*/) const { return {}; }
    // Sets a group box from code (0 or 1); no click follows (the trend's
    // start sets its boxes of the groups in use).
    virtual void SetZoneChoiceBox(int /*page*/, int /*box*/, int32_t /*value*/) {}
    // Opens the zone's faceplate (parameter tab, left tab 3).
    virtual void ShowSingleZone(int16_t /*zone*/) {}
    virtual void ShowSingleGroup(uint8_t /*group*/) {}

    // ---- zone configuration panel (µZoneSelect1) --------------------------------
    // 1 loads the working copy from the zones, 0 commits it (asks first).
    virtual void Synchronize(int16_t /*mode*/) {}
    virtual void drawsspZones() {}
    virtual int16_t AktMarker() const { return 9; }
    // Also selects the option box of the marker (µoptSelGrp).
    virtual void SetAktMarker(int16_t /*marker*/) {}
    // optZoneNameView: 0 generated names, 1 the tool's names.
    virtual void SelectZoneNameView(int16_t /*view*/) {}

    // ---- what the main window's messages change ---------------------------------
    // Each hook does every step of its message that concerns the overview's
    // controls and state; the main window adds the steps of the other pages
    // (process-view titles, trend lines, alarm filter, recipe grid header).
    // 1025: tile colours, plate strips, display order, the diagnosis choice.
    virtual void OnZoneColors() {}
    // 1026: the group's option and group boxes, tiles, plate strips.
    virtual void OnGroupColors(int16_t /*first*/, int16_t /*last*/) {}
    // 1027: captions of the group's option and group boxes.
    virtual void OnGroupNames(int16_t /*group*/) {}
    // 1028: boxes shown or hidden and cleared, AktMarker, tile colours,
    // display order, the diagnosis choice, the zone page's choice and title.
    virtual void OnGroupUse(int16_t /*group*/) {}
    // 1032: the configuration panel, tile names, plate captions.
    virtual void OnZoneNames() {}
    // 1033, after ZoneAppearance::SetTemperatureUnit: the captions that carry
    // the unit (also the trend's, through Trend().OnTemperatureUnit()).
    virtual void OnTemperatureUnit(int32_t /*unit*/) {}
    virtual void OnLanguage() {}                                    // captions
};

inline OverviewApi& Overview() { return PageSlot<OverviewApi>::Get(); }
inline void SetOverview(OverviewApi* api) { PageSlot<OverviewApi>::Set(api); }
