#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The point lists behind the two ways a temperature line is drawn: a step
// line through the stored values and a smoothed chain of cubic Bezier
// segments. x is a buffer index (one pixel column); y is the stored value
// (step line) or the value in thousandths (smoothed curve).
namespace trend {

struct DrawPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The scratch list, indices 1..size-1 (0 unused). A smoothed piece whose
// value changes at every point needs 3N + 1 points.
class DrawPoints {
public:
    void Resize(int pointCount) { pts_.assign(size_t(3 * (pointCount > 0 ? pointCount : 0) + 2), {}); }
    int Capacity() const { return int(pts_.size()) - 1; }
    DrawPoint& operator[](int i);  // a subscript failure beyond the list
    const DrawPoint& operator[](int i) const { return const_cast<DrawPoints&>(*this)[i]; }
    DrawPoint* data() { return pts_.data() + 1; }

private:
    std::vector<DrawPoint> pts_;
};

inline int32_t MaxLong(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t MinLong(int32_t a, int32_t b) { return a < b ? a : b; }

// One connected piece of a step line from index on; index ends on the gap
// that ended the piece or on N. Returns the point count (0: nothing left).
int32_t GetLineKoords(int16_t& index, const std::vector<int16_t>& values, int16_t N, DrawPoints& p);

// One piece of a smoothed curve; secPerPoint is the trend's seconds per
// point. The count is 0 or 3k + 1.
int32_t GetPolyLineKoords(int16_t& index, const std::vector<int16_t>& values, int16_t N, DrawPoints& p,
                          int32_t lineFactor, float secPerPoint);

// Appends one anchor (x index, y stored value) with the control points of
// the anchor before it.
void AddPolylinePoint(DrawPoints& p, int32_t& count, int32_t x, int32_t y, int32_t lineFactor);

}  // namespace trend
