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

// The controls of one page's zone choice bar as they stand: the ten group
// boxes (0 zones without a group, 1..8 the groups, 9 the marked zones) with
// their captions, and the single-zone box with the zone it carries.
struct ZoneChoiceBoxes {
    std::array<bool, 10> Ticked{};
    std::array<QString, 10> Captions;
    bool SingleZoneDown = false;
    int16_t SingleZone = 0;
};

enum ZoneChoicePage : int { ChoiceTrend = 0, ChoiceAlarms = 1, ChoiceDiagnosis = 2, ChoiceZonePage = 3 };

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

    // ---- values ---------------------------------------------------------------
    // The values of the visible page (overview, process view, parameter table).
    virtual void RefreshValues() {}
    // One refresh of the faceplate (tmrZoneFaceplateRefresh_Timer).
    virtual void tmrZoneFaceplateRefresh_Timer() {}
    // The display rules applied to one label (DispX, DispW, DispY, DispI):
    // what 0 actual value, 1 setpoint, 2 output level, 3 heater current.
    virtual void DisplayZoneValue(int16_t /*zone*/, int16_t /*what*/, QLabel* /*label*/) {}

    // ---- construction on a new zone count (MsgZoneCount) ----------------------
    // Re-dimensions ZoneDisplayOrder (identity order, or by groups on the
    // group tabs), builds tiles and plates, scroll range, overview tab.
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
    // The boxes of the page's choice bar (the trend's lines and legend read
    // them).
    virtual ZoneChoiceBoxes ChoiceBoxes(int /*page*/) { return {}; }
    // Rebuilds the diagnosis choice, enables its start button, writes its text.
    virtual void CheckDiagZonesSelection() {}
    // The text of a page's choice (Functions.GetSelZoneText).
    virtual QString SelectionText(int /*page*/) { return {}; }
    // Opens the zone's faceplate (parameter tab, left tab 3).
    virtual void ShowSingleZone(int16_t /*zone*/) {}
    virtual void ShowSingleGroup(uint8_t /*group*/) {}

    // ---- zone configuration panel (µZoneSelect1) --------------------------------
    // 1 loads the working copy from the zones, 0 commits it (asks first).
    virtual void Synchronize(int16_t /*mode*/) {}
    virtual void drawsspZones() {}
    virtual int16_t AktMarker() const { return 9; }
    virtual void SetAktMarker(int16_t /*marker*/) {}
    // optZoneNameView: 0 generated names, 1 the tool's names.
    virtual void SelectZoneNameView(int16_t /*view*/) {}

    // ---- what the main window's messages change ---------------------------------
    virtual void OnZoneColors() {}                                  // 1025
    virtual void OnGroupColors(int16_t /*first*/, int16_t /*last*/) {}  // 1026
    virtual void OnGroupNames(int16_t /*group*/) {}                 // 1027
    virtual void OnGroupUse(int16_t /*group*/) {}                   // 1028
    virtual void OnZoneNames() {}                                   // 1032
    // ZoneAppearance.TemperatureUnit let (1033): captions of the unit.
    virtual void OnTemperatureUnit(int32_t /*unit*/) {}
    virtual void OnLanguage() {}                                    // captions
};

inline OverviewApi& Overview() { return PageSlot<OverviewApi>::Get(); }
inline void SetOverview(OverviewApi* api) { PageSlot<OverviewApi>::Set(api); }
