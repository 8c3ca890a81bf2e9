#pragma once

#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

// The geometry of the overview's two views as plain functions of the zone
// count, in twips (15 per pixel) relative to each control's container: the
// tiles of the total view (one per zone, 15 a row), the plates of the
// detail view (at most 75: 5 rows of 15) with their row captions, and the
// detail view's scroll range; and the display order of the zones.
namespace OverviewGeometry {

constexpr int kColumns = 15;
constexpr int kMaxPlates = 75;
constexpr int kMaxPlateRows = 5;
// Up to this count a tile shows two value lines.
constexpr int kTwoLineLimit = 150;

// The overview tabs (tabOverview).
enum OverviewTab : int16_t { TabHelp = 0, TabDetailGroups = 1, TabTotalGroups = 2, TabDetailZones = 3, TabTotalZones = 4 };

struct Layout {
    int tiles = 0;
    bool twoLines = true;       // dispW1 exists
    int tileHeight = 900;
    int plates = 0;             // min(75, n)
    int captionRows = 0;        // rows of plates with their five captions
    int scrollMaximum = 0;
    int16_t firstTab = TabTotalGroups;
    bool manyZonesSelector = false;  // SSTab1(0) shown (one-line tiles), else SSTab1(1)
    bool operator==(const Layout&) const = default;
};
Layout ForZoneCount(int n);

// ⌈n / 15⌉ − 5 above 75 zones (taken as round(n / 15 − 4.51), at least 1), else 0.
int ScrollMaximum(int n);

// The tile grid: template place (735, 150), 30 twips between tiles across,
// 15 down (150 up to 150 zones). Position p is 1-based.
QRect TileRect(int position, int n);

// Template sizes of a tile's parts.
constexpr int kTileWidth = 840;
constexpr QRect kTileName{0, 0, 840, 195};
constexpr QRect kTileValue1{0, 195, 840, 315};
constexpr QRect kTileValue2{0, 525, 840, 315};

// Plate k (1..75) in the detail view; its parts relative to the plate.
QRect PlateRect(int k);
constexpr int kPlateRowPitch = 2175;
constexpr QRect kPlateValue[4] = {{30, 255, 690, 315}, {30, 600, 690, 315}, {30, 945, 690, 315}, {30, 1290, 690, 315}};
constexpr QRect kPlateFrame{720, 255, 90, 1350};
constexpr QRect kPlateGroupStrip{15, 1650, 780, 210};
constexpr int kPlateCaptionHeight = 255;

// The five captions of plate row r (1..5): X, W, Y, I, GRP.
QRect RowCaptionRect(int row, int which);

// The detail view's scroll bar and the template panels.
constexpr QRect kScrollBar{13290, 90, 495, 10545};
constexpr QRect kPanel{0, 0, 13875, 10740};
constexpr QRect kSelector{75, 60, 615, 10620};

// Which display position plate k shows at the offset; 0 when beyond n.
int PlatePosition(int offset, int k, int n);
// Plates that a refresh pass fills: those whose position lies within n.
int FilledPlates(int plateCount, int offset, int n);

// The group order: the zones of groups 1 to 8 in rising zone number, then
// those without a group (a group not in use counts as none). groupOf(z)
// is the zone's group 0..8. Entry p-1 is the zone at display position p.
std::vector<int16_t> SortZonesByGroups(int n, const std::function<int(int)>& groupOf);
std::vector<int16_t> ZoneOrder(int n);

}  // namespace OverviewGeometry
