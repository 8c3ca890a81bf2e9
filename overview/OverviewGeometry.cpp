/*
 * Computes placements in twips from the zone count alone; no state is kept between calls. TileRect
 * calls ForZoneCount again for each tile, so tile sizes always follow the count that is passed in.
 * SortZonesByGroups is a counting sort over the nine group values.
 */
#include "overview/OverviewGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace OverviewGeometry {

// 91 zones: 91/15 − 4.51 = 1.56, which rounds to 2, the same as ⌈91/15⌉ − 5.
int ScrollMaximum(int n) {
    if (n <= kMaxPlates)
        return 0;
    // The fraction never lies at one half within 76..270.
    return std::max(1, int(std::lround(double(n) / 15.0 - 4.51)));
}

Layout ForZoneCount(int n) {
    Layout l;
    l.tiles = std::max(0, n);
    l.twoLines = n <= kTwoLineLimit;
    // Two value lines give a tile height of 525+315+60 = 900; one line gives 195+315+60 = 570.
    l.tileHeight = l.twoLines ? kTileValue2.top() + kTileValue1.height() + 60 : kTileValue1.top() + kTileValue1.height() + 60;
    l.plates = std::clamp(n, 0, kMaxPlates);
    // Rounded up: 20 plates need 2 caption rows.
    l.captionRows = (l.plates + kColumns - 1) / kColumns;
    l.scrollMaximum = ScrollMaximum(n);
    l.firstTab = n <= kMaxPlates ? TabTotalGroups : TabDetailZones;
    l.manyZonesSelector = n > kTwoLineLimit;
    return l;
}

QRect TileRect(int position, int n) {
    const Layout l = ForZoneCount(n);
    const int dx = kTileWidth + 30;
    // Up to 150 zones the row pitch is 900+15+135 = 1050, so position 16 lies at (735, 1200).
    const int dy = l.tileHeight + 15 + (n <= kTwoLineLimit ? 135 : 0);
    const int row = (position - 1) / kColumns;
    const int column = (position - 1) % kColumns;
    return QRect(735 + column * dx, 150 + row * dy, kTileWidth, l.tileHeight);
}

QRect PlateRect(int k) {
    const int row = (k - 1) / kColumns;
    const int column = (k - 1) % kColumns;
    // Plates step 840 across and 2175 down: plate 16 is at (690, 2250).
    return QRect(690 + column * (825 + 15), 75 + row * kPlateRowPitch, 825, 1890);
}

QRect RowCaptionRect(int row, int which) {
    const int top = (row - 1) * kPlateRowPitch + 360 + which * 342;
    return QRect(90, top, 585, which == 4 ? 270 : 285);
}

int PlatePosition(int offset, int k, int n) {
    const int p = offset + k;
    return p <= n ? p : 0;
}

int FilledPlates(int plateCount, int offset, int n) {
    // 75 plates at offset 15 with 80 zones fill 80 − 15 = 65.
    return std::max(0, offset + plateCount < n ? plateCount : n - offset);
}

std::vector<int16_t> SortZonesByGroups(int n, const std::function<int(int)>& groupOf) {
    // One counting pass and one placing pass, stable in zone number.
    std::array<int32_t, 9> count{};
    std::vector<uint8_t> group(size_t(std::max(0, n)) + 1, 0);
    for (int z = 1; z <= n; ++z) {
        const int g = groupOf(z);
        // Any group outside 0..8 is counted as no group.
        group[size_t(z)] = uint8_t(g >= 0 && g <= 8 ? g : 0);
        ++count[group[size_t(z)]];
    }
    std::array<int32_t, 9> start{};
    for (int g = 2; g <= 8; ++g)
        start[size_t(g)] = start[size_t(g - 1)] + count[size_t(g - 1)];
    // Groups 1–8 come first, so the ungrouped zones start after group 8.
    start[0] = start[8] + count[8];
    std::vector<int16_t> order(size_t(std::max(0, n)), 0);
    // Placing from the highest zone down into each group's last free slot keeps rising zone order:
    // groups 2, 0, 1, 2 for zones 1–4 give 3, 1, 4, 2.
    for (int z = n; z >= 1; --z) {
        const uint8_t g = group[size_t(z)];
        order[size_t(start[g] + count[g] - 1)] = int16_t(z);
        --count[g];
    }
    return order;
}

std::vector<int16_t> ZoneOrder(int n) {
    std::vector<int16_t> order(size_t(std::max(0, n)));
    for (int p = 1; p <= n; ++p)
        order[size_t(p - 1)] = int16_t(p);
    return order;
}

}  // namespace OverviewGeometry
