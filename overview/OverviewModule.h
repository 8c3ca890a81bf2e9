/*
 * Declares the object behind the OverviewApi interface for the overview folder's pages. It hands
 * out the overview, zone configuration and faceplate widgets, and keeps four ZoneChoiceModel
 * instances built with indices 0 to 3. It also keeps one ZoneChoice per page and the ZoneChoiceBar
 * widgets created for each page. The per-page members are four-element arrays indexed by page
 * number, so pages run from 0 to 3. The operator-press handlers are public but outside the
 * interface, and the accessors near the end expose the three widgets and the models to tests and
 * the bench.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <vector>

#include "mainwindow/OverviewApi.h"
#include "overview/ZoneChoiceModel.h"

// Only pointers to these widgets appear here, so forward declarations are enough and their headers
// stay out of every file that includes this one.
class ZoneChoiceBar;
class ZoneConfigView;
class ZoneFaceplate;
class ZoneOverview;

// The overview folder behind its interface: the overview page, the zone
// configuration page, the faceplate, the zone choices of the four
// zone-choosing pages, and what the main window's messages change in them.
class OverviewModule final : public QObject, public OverviewApi {
    Q_OBJECT
public:
    OverviewModule();
    ~OverviewModule() override;

    // ---- pages ----------------------------------------------------------------
    QWidget* OverviewPage() override;
    QWidget* ZoneConfigPage() override;
    QWidget* FaceplatePage() override;
    QWidget* CreateZoneChoiceBar(int page, QWidget* parent) override;
    void SetHelpPage(QWidget* pages) override;

    // ---- values -----------------------------------------------------------------
    void RefreshValues() override;
    void tmrZoneFaceplateRefresh_Timer() override;
    void SetFaceplateEnabled(bool enabled) override;
    QString FaceplateTitle() const override;
    void SetTuningVisible(bool visible) override;
    void DisplayZoneValue(int16_t zone, int16_t what, QLabel* label) override;

    // ---- construction -------------------------------------------------------------
    void OnZoneCount(int16_t zoneCount) override;
    void SortZonesByGroups() override;
    void SetZonesPosition(int16_t previousTab) override;

    // ---- zone choice ----------------------------------------------------------------
    const ZoneChoice& ZoneSelection(int page) override;
    void CheckSelectedZones(int page) override;
    void CheckDiagZonesSelection() override;
    QString SelectionText(int page) override;
    ZoneChoiceBoxes ZoneChoiceState(int page) const override;
    void SetZoneChoiceBox(int page, int box, int32_t value) override;
    void ShowSingleZone(int16_t zone) override;
    void ShowSingleGroup(uint8_t group) override;

    // ---- zone configuration ------------------------------------------------------------
    void Synchronize(int16_t mode) override;
    void drawsspZones() override;
    int16_t AktMarker() const override;
    void SetAktMarker(int16_t marker) override;
    void SelectZoneNameView(int16_t view) override;

    // ---- messages ------------------------------------------------------------------------
    void OnZoneColors() override;
    void OnGroupColors(int16_t first, int16_t last) override;
    void OnGroupNames(int16_t group) override;
    void OnGroupUse(int16_t group) override;
    void OnZoneNames() override;
    void OnTemperatureUnit(int32_t unit) override;
    void OnLanguage() override;

    // ---- the operator's presses on the choice bars and the faceplate arrows ------------
    void GroupBoxClick(int page, int box, int32_t newValue);
    void GroupBoxDoubleClick(int page, int box);
    void SingleZoneRelease(int page, bool checked);
    void cmdScrZone_Click(int index);

    // Seen by tests and the bench.
    ZoneOverview* Overview() const { return overview_; }
    ZoneFaceplate* Faceplate() const { return faceplate_; }
    ZoneConfigView* Config() const { return config_; }
    // Indexes the std::array without a range check, so page must be 0 to 3.
    const ZoneChoiceModel& Choice(int page) const { return choice_[size_t(page)]; }

private:
    void syncBars(int page);
    void refreshZonePageChoice();
    void refreshAfterGroupBox(int page, int box);
    void RefreshZoneFaceplate();
    void showValueOnLabel(int16_t zone, int16_t what, QLabel* label);

    // These three start as null, and Overview(), Faceplate() and Config() return whatever they
    // hold, including null.
    ZoneOverview* overview_ = nullptr;
    ZoneFaceplate* faceplate_ = nullptr;
    ZoneConfigView* config_ = nullptr;
    // Each model is built with its own page index, so element i belongs to page i.
    std::array<ZoneChoiceModel, 4> choice_{ZoneChoiceModel(0), ZoneChoiceModel(1), ZoneChoiceModel(2), ZoneChoiceModel(3)};
    // One current selection per page, value-initialised.
    std::array<ZoneChoice, 4> selection_{};
    // The bars created for each page. A QPointer turns null when its bar is destroyed, so an entry
    // for a deleted bar can be detected instead of dangling.
    std::array<std::vector<QPointer<ZoneChoiceBar>>, 4> bars_{};
    bool faceplateRefreshing_ = false;
};
