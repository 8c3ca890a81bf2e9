/*
 * Places the trend magnifier over the chart, finds the values its lens covers, tests lines against
 * them and lays out the zone list beside it. LensFor turns the picture's top-left corner into the
 * lens square, the zoomed source square, a clamped point range and the temperature and output
 * bands. InLupeRect or InBandSimple test a line against one band over that range, and
 * LayoutLensTexts places the names that pass in columns next to the lens.
 */
#include "trend/Magnifier.h"

#include <algorithm>

namespace trend {

// 140 / 3 is integer division, giving 46, and 112 / 1.6 is 70, so the touch point lands on the
// handle point (46, 70) of the picture.
int32_t LensLeftFor(double touchX) { return CLng(touchX - LensPictureWidth / 3); }
int32_t LensTopFor(double touchY) { return CLng(touchY - LensPictureHeight / 1.6); }

LensGeometry LensFor(int32_t lensLeft, int32_t lensTop, int32_t zoom, int16_t pointCount, const ValueAxis& temp,
                     const ValueAxis& output, int16_t bottomRow)
{
    LensGeometry g;
    g.x0 = CInt(lensLeft + 62);
    g.y0 = CInt(lensTop + 20);
    // Zoom 2 gives a 24-pixel source square and off 12, so the middle of the lens area is
    // stretched over the 48 x 48 lens; a zoom of 0 or less counts as 1.
    g.side = CLng(48.0 / (zoom > 0 ? zoom : 1));
    const int off = (48 - g.side) / 2;
    g.source = QRect(g.x0 + off, g.y0 + off, g.side, g.side);
    int32_t first = g.x0 + 12;
    int32_t last = first + 25;
    // The range is clamped to 0..pointCount, and a first beyond pointCount leaves first above
    // last, which callers treat as no range.
    if (last > pointCount) last = pointCount;
    if (first < 0) first = 0;
    g.first = int16_t(first);
    g.last = int16_t(last);
    // top and bottom are the heights above the axis bottom row of the lens's upper row and of the
    // row 25 below it. Dividing by Scale and adding Min turns them into values: bottomRow 500, y0
    // 200, Scale 2 and Min 0 give 300 and 275, so tLo 137.5 and tHi 150.
    const int16_t top = int16_t(bottomRow - g.y0);
    const int16_t bottom = int16_t(bottomRow - g.y0 - 25);
    // A zero scale would divide by zero, so the band is marked NoValue instead.
    if (temp.Scale == 0) {
        g.tLo = g.tHi = NoValue;
    } else {
        g.tLo = double(float(bottom) / temp.Scale) + temp.Min;
        g.tHi = double(float(top) / temp.Scale) + temp.Min;
    }
    if (output.Scale == 0) {
        g.oLo = g.oHi = NoValue;
    } else {
        g.oLo = double(float(bottom) / output.Scale) + output.Min;
        g.oHi = double(float(top) / output.Scale) + output.Min;
    }
    return g;
}

bool InLupeRect(const std::vector<int16_t>& v, int16_t first, int16_t last, int16_t lo, int16_t hi)
{
    // Leading NoValue entries are skipped, and with no value before last the line counts as
    // outside.
    int i = first;
    while (i <= last && v[size_t(i)] == NoValue) ++i;
    if (i > last || i >= last) return false;
    const int16_t start = v[size_t(i)];
    // A start at or above lo is inside when it is also at or below hi; otherwise the line must
    // later drop to hi or below.
    if (start >= lo) {
        if (start <= hi) return true;
        for (int j = i + 1; j <= last; ++j)
            if (v[size_t(j)] != NoValue && v[size_t(j)] <= hi) return true;
        return false;
    }
    // A start below lo passes only if the line later reaches lo.
    for (int j = i + 1; j <= last; ++j)
        if (v[size_t(j)] >= lo) return true;
    return false;
}

bool InBandSimple(const std::vector<int16_t>& v, int16_t first, int16_t last, double lo, double hi)
{
    for (int i = first; i <= last; ++i) {
        const double x = v[size_t(i)];
        // Both ends of the band are inclusive.
        if (!(x < lo) && !(x > hi)) return true;
    }
    return false;
}

LensTextLayout LayoutLensTexts(const QStringList& texts, int32_t lensLeft, int32_t lensTop, int chartWidth,
                               const std::function<int(const QString&)>& textWidth)
{
    LensTextLayout l;
    const int n = int(texts.size());
    if (n == 0) return l;
    // Enough columns for at most 41 rows each, then rows spread evenly: 50 texts give 2 columns of
    // 25 rows, 40 texts one column.
    const int c = n / 41 + 1;
    l.rows = (n + c - 1) / c;
    int total = 0;
    for (int k = 0; k < c; ++k) {
        LensTextColumn col;
        int widest = 0;
        for (int i = k * l.rows; i < std::min((k + 1) * l.rows, n); ++i) {
            col.texts << texts[i];
            widest = std::max(widest, textWidth(texts[i]));
        }
        // 13 pixels of margin, because the caller prints each text 7 pixels inside its column.
        col.width = widest + 13;
        total += col.width;
        l.columns.push_back(col);
    }
    int x;
    // When lensLeft + 85 lies right of the chart's middle, the list ends 30 pixels left of that
    // point but starts no closer than 10 to the left edge. Otherwise it starts 30 to its right and
    // is pulled back to end 5 pixels before the chart's right edge.
    if (lensLeft + 85 > chartWidth / 2) {
        x = std::max(lensLeft + 85 - total - 30, 10);
    } else {
        x = lensLeft + 85 + 30;
        if (x + total + 5 > chartWidth) x = chartWidth - total - 5;
    }
    // 14 pixels per row; the list sits directly above the lens top but never above row 5.
    l.height = l.rows * 14;
    l.y = std::max(lensTop - l.height, 5);
    for (LensTextColumn& col : l.columns) {
        col.x = x;
        x += col.width;
    }
    return l;
}

}  // namespace trend
