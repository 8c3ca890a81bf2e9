/*
 * Builds the point lists for trend lines, one connected piece per call: index moves past the piece
 * and stops on the gap that ended it or on N. The step line adds a corner pair at each value
 * change. The smoothed curve places anchors through AddPolylinePoint, which fills in the Bezier
 * control points, and adds extra anchors at turns. Both also read v[N], so the values need N + 1
 * entries.
 */
#include "trend/LineBuilders.h"

#include "frame/ErrPtnr.h"
#include "trend/TrendTypes.h"

#include <cmath>

namespace trend {

DrawPoint& DrawPoints::operator[](int i)
{
    if (i < 1 || i >= int(pts_.size()))
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
    return pts_[size_t(i)];
}

namespace {
inline int32_t Sgn(int32_t d) { return MaxLong(MinLong(d, 1), -1); }
}

int32_t GetLineKoords(int16_t& index, const std::vector<int16_t>& v, int16_t N, DrawPoints& p)
{
    int16_t last = NoValue;
    int32_t c = 0;
    while (index < N) {
        if (v[size_t(index)] != last) {
            last = v[size_t(index)];
            p[1] = {index, last};
            c = 1;
            break;
        }
        ++index;
    }
    while (index < N) {
        if (v[size_t(index)] != last) {
            last = v[size_t(index)];
            if (last == NoValue) break;
            // Each change adds two points, a horizontal one at the old value and a vertical one:
            // 5, 5, 7, 7 with N = 3 gives (0,5), (2,5), (2,7), (3,7).
            p[c + 1] = {index, p[c].y};
            p[c + 2] = {index, last};
            c += 2;
        }
        ++index;
    }
    if (v[size_t(index)] != NoValue) {
        ++c;
        p[c] = {index, v[size_t(index)]};
    } else if (c > 0) {
        ++c;
        p[c] = {index, p[c - 1].y};
    }
    return c;
}

void AddPolylinePoint(DrawPoints& p, int32_t& c, int32_t x, int32_t y, int32_t f)
{
    const int32_t Y = y * 1000;
    // Anchors sit at 1, 4, 7 and so on. A new anchor also fills the control point before it, and
    // the previous anchor gets control points on either side along the chord from its predecessor
    // to the new anchor, scaled by 1/f. For example, anchors at x 0, 10, 20 with f 4 give controls
    // at 5 and 15.
    if (c > 3) {
        c += 3;
        p[c] = {x, Y};
        p[c - 1] = p[c];
        const float dx = float((x - p[c - 6].x) / f);
        const float dy = float(Y - p[c - 6].y) / float(f);
        const DrawPoint a = p[c - 3];
        p[c - 4] = {CLng(double(a.x) - double(dx)), CLng(double(a.y) - double(dy))};
        p[c - 2] = {CLng(double(a.x) + double(dx)), CLng(double(a.y) + double(dy))};
    } else if (c < 1) {
        p[1] = {x, Y};
        c = 1;
    } else {
        c = 4;
        p[2] = p[1];
        p[4] = {x, Y};
        p[3] = p[4];
    }
}

int32_t GetPolyLineKoords(int16_t& index, const std::vector<int16_t>& v, int16_t N, DrawPoints& p, int32_t f,
                          float T)
{
    if (f <= 0) return 0;
    int16_t last = NoValue;
    int32_t c = 0;
    int32_t lastDir = 0;
    auto val = [&](int32_t i) { return v[size_t(i)]; };
    // Seconds since the newest anchor.
    auto age = [&] { return double(T) * double(index - p[c].x); };

    while (index < N) {
        if (val(index) != last) {
            last = val(index);
            AddPolylinePoint(p, c, index, last, f);
            break;
        }
        ++index;
    }
    while (index < N) {
        if (val(index) != last) {
            if (val(index) == NoValue) return c;
            lastDir = Sgn(int32_t(val(index)) - last);
            // A level held over 10 s ends the piece with an anchor at least 6 s and 2 points
            // before the change; index stays on the change.
            if (age() > 10) {
                const int32_t h = MinLong(index - 2, CLng(double(index) - 6.0 / double(T)));
                AddPolylinePoint(p, c, h, last, f);
                return c;
            }
            AddPolylinePoint(p, c, index, val(index), f);
            last = val(index);
            break;
        }
        ++index;
    }
    while (index < N) {
        if (val(index) != last) {
            if (val(index) == NoValue) break;
            const int32_t dir = Sgn(int32_t(val(index)) - last);
            if (dir != lastDir) {
                // On a turn after more than 6 s: with anchors at 10 and 20, a change at 50 adds an
                // anchor at 40 (one spacing back), while a change at 40 instead moves the anchor
                // at 20 to 25.
                if (age() > 6) {
                    int32_t m = (index + p[c].x) / 2;
                    const int32_t w = p[c].x - p[c - 3].x;
                    if (index - w > m) {
                        m = index - w;
                    } else {
                        p[c].x = (index + p[c - 3].x) / 2;
                        m = 0;
                    }
                    if (m != 0) AddPolylinePoint(p, c, m, val(m), f);
                }
                lastDir = dir;
            }
            AddPolylinePoint(p, c, index, val(index), f);
            last = val(index);
        }
        ++index;
    }
    if (val(index) != NoValue) {
        if (c > 0) {
            const int32_t dir = Sgn(int32_t(val(index)) - last);
            // At the buffer's end, a turn after more than 15 s first adds a midpoint anchor, or
            // one 15 s and 2 points back when no direction was set yet.
            if (dir != lastDir && age() > 15) {
                const int32_t m = lastDir != 0 ? (index + p[c].x) / 2
                                               : MinLong(index - 2, CLng(double(index) - 15.0 / double(T)));
                AddPolylinePoint(p, c, m, val(m), f);
            }
        }
        AddPolylinePoint(p, c, index, val(index), f);
    } else if (c > 0) {
        AddPolylinePoint(p, c, index, last, f);
    }
    return c;
}

}  // namespace trend
