#pragma once

#include <QRectF>

#include <climits>
#include <cmath>

// The arithmetic of the views page: whole numbers are taken to the nearest
// one with a tie to even, the integer division "\" rounds both operands so
// first and drops the fraction of the quotient, and a twip value becomes
// pixels by rounding it to a whole twip and dropping the fraction of /15.
namespace ViewGeometry {

inline double RoundHalfEven(double v) { return std::nearbyint(v); }

inline long RoundToLong(double v) {
    const double r = RoundHalfEven(v);
    if (!(r > double(LONG_MIN)))
        return LONG_MIN;
    if (!(r < double(LONG_MAX)))
        return LONG_MAX;
    return long(r);
}

// a \ b.
inline long IntDiv(double a, double b) {
    const long d = RoundToLong(b);
    return d == 0 ? 0 : RoundToLong(a) / d;
}

// Half of a whole number, truncated toward zero (-31 / 2 = -15).
inline long HalfTowardZero(double whole) { return RoundToLong(whole) / 2; }

inline long TwipsToPixel(double twips) { return RoundToLong(twips) / 15; }

// A pixel count for drawing and measuring, kept within what int holds.
inline int SaturatedPixel(double v) {
    if (!(v > -1e9))
        return v != v ? 0 : -1000000000;
    if (v > 1e9)
        return 1000000000;
    return int(std::lround(v));
}

// The frame of a touch area: its own left and top, 5 pixels smaller.
inline QRectF ShapeOf(const QRectF& area) { return QRectF(area.x(), area.y(), area.width() - 5, area.height() - 5); }

}  // namespace ViewGeometry
