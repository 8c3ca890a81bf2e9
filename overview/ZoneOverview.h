#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "overview/ZoneLabel.h"

class QScrollBar;
class VerticalTabs;

// A plate of the detail view: a raised panel with the zone's name on top.
class PlatePanel : public ZoneLabel {
    Q_OBJECT
public:
    explicit PlatePanel(QWidget* parent);
    // The zone shown, as its Tag holds it.
    int16_t tag = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The overview page (main tab 0): the tab strip tabOverview (0 help,
// 1 detail by groups, 2 total by groups, 3 detail by zones, 4 total by
// zones), the total view with one tile per zone and its two value
// selectors, and the detail view with up to 75 plates, their row captions
// and the scroll bar. Tiles and plates are built once per zone count; a
// refresh writes only the labels whose look changed.
class ZoneOverview : public QWidget {
    Q_OBJECT
public:
    struct Tile {
        ZoneLabel* frame = nullptr;  // fraZone: its background is the group colour
        ZoneLabel* name = nullptr;   // lblZonename
        ZoneLabel* x = nullptr;      // dispX1
        ZoneLabel* w = nullptr;      // dispW1 (two-line tiles only)
    };
    struct Plate {
        PlatePanel* panel = nullptr;                 // pnlFacePlate
        std::array<ZoneLabel*, 4> value{};           // dispX2, dispW2, dispY2, dispI2
        ZoneLabel* frame = nullptr;                  // picFrame
        ZoneLabel* bar = nullptr;                    // picDiff
        ZoneLabel* group = nullptr;                  // lblGrpColor
    };

    explicit ZoneOverview(QWidget* parent = nullptr);

    // Runs the whole refresh of the visible page (RefreshValues).
    void SetRefreshAll(std::function<void()> refresh) { refreshAll_ = std::move(refresh); }
    // The help pages of tab 0 (the main window's).
    void SetHelpPage(QWidget* pages);

    // loadfrmOverview: tiles, plates and row captions for n zones, the
    // scroll range, the first overview tab and the value selector.
    void Build(int n);
    // A new zone count: the order list anew (identity, or by groups while a
    // group tab is shown), then the views for it.
    void OnZoneCount(int n);

    void SortZonesByGroups();
    void SetZonesPosition(int previousTab);
    void SetPositionFramesTotalView();
    void RefreshZonenames_DetailView();
    void updScroll();
    void DoScrollDetailZone();

    // The overview pass of RefreshValues (the caller checks the main tab).
    void RefreshValues();

    // What the main window's messages change here.
    void OnZoneColors();
    void OnGroupColors(int first, int last);
    void OnGroupUse();
    void OnZoneNames();
    void OnTemperatureUnit(int32_t unit);
    void OnLanguage();

    // Seen by tests and the bench.
    int ZoneCount() const { return n_; }
    int TileCount() const { return int(tiles_.size()) - 1; }
    int PlateCount() const { return int(plates_.size()) - 1; }
    int CaptionRows() const { return int(rows_.size()) - 1; }
    const Tile& TileOf(int z) const { return tiles_[size_t(z)]; }
    const Plate& PlateOf(int k) const { return plates_[size_t(k)]; }
    ZoneLabel* RowCaption(int row, int which) const { return rows_[size_t(row)][size_t(which)]; }
    // Zone at display position p (1-based); 0 before the list is filled.
    int16_t DisplayOrder(int p) const { return p >= 1 && p <= int(order_.size()) ? order_[size_t(p - 1)] : 0; }
    int DetailPlateOffset() const { return offset_; }
    VerticalTabs* Tabs() const { return tabOverview_; }
    VerticalTabs* Selector(int i) const { return selector_[size_t(i)]; }
    QScrollBar* ScrollBar() const { return scroll_; }
    QWidget* TotalView() const { return total_; }
    QWidget* DetailView() const { return detail_; }

signals:
    void zoneClicked(int zone);
    void groupClicked(int group);

protected:
    // The panels keep their size; the tab strip takes the width left of them.
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();
    void tabOverview_Click(int previousTab);
    void createTile(int z);
    void removeTile(int z);
    void createPlate(int k);
    void removePlate(int k);
    void createCaptionRow(int r);
    void removeCaptionRow(int r);
    void plateClicked(int k);
    void groupStripClicked(int k);
    void totalPass();
    void detailPass();
    void captionsForUnit();

    std::function<void()> refreshAll_;
    VerticalTabs* tabOverview_ = nullptr;
    QWidget* help_ = nullptr;
    QWidget* total_ = nullptr;   // sspTotalView
    QWidget* detail_ = nullptr;  // sspDetailView
    std::array<VerticalTabs*, 2> selector_{};  // SSTab1(0), SSTab1(1)
    QScrollBar* scroll_ = nullptr;             // scrBereich

    int n_ = 0;
    std::vector<int16_t> order_;  // ZoneDisplayOrder, position p at p - 1
    int offset_ = 0;              // DetailPlateOffset
    std::vector<Tile> tiles_{1};  // index 0 unused (the template of the original)
    std::vector<Plate> plates_{1};
    std::vector<std::array<ZoneLabel*, 5>> rows_{1};
    QString xCaption_;  // the row captions a new row takes
    QString wCaption_;
};
