/*
 * Lays out the chart's rows from its height, fits each value axis's range and scale to the line
 * values or to a marked band, and makes the tick labels. AxisGeometry supplies the step that
 * Rescale turns into Scale. Row and MarkedRange read Scale, and AxisTicks walks the geometry's
 * tick rows from Max down.
 */
#include "trend/ValueAxes.h"

#include "frame/ErrPtnr.h"

#include <cmath>

namespace trend {

// The height is rounded and cut down to a multiple of 12, and the step is half of a twelfth,
// rounded up. Inner height 250 gives height 240, step (20 + 1) / 2 = 10 and bottom row 240 - 20 +
// 12 = 232.
AxisGeometry AxisGeometry::FromHeight(double innerHeight)
{
    AxisGeometry g;
    g.AxisHeight = int16_t(CInt(innerHeight) / 12 * 12);
    g.AxisStep = (g.AxisHeight / 12 + 1) / 2;
    g.AxisBottomRow = int16_t(g.AxisHeight - 2 * g.AxisStep + 12);
    return g;
}

// Height 240 with step 10 gives rows 20, 30 and so on up to 230.
std::vector<int32_t> AxisGeometry::TickRows() const
{
    std::vector<int32_t> rows;
    // A step of 0 comes from a height under 12. It gives no rows instead of a loop that never
    // ends.
    if (AxisStep <= 0) return rows;
    for (int32_t y = 2 * AxisStep; y <= AxisHeight - AxisStep; y += AxisStep) rows.push_back(y);
    return rows;
}

// For lo 13 and hi 87, the bottom is 10, the span is ((87 - 10 - 1) / 20 + 1) * 20 = 80 and the
// top is 90. Integer division truncates toward zero, so a negative lo moves up: -13 gives -10.
bool ValueAxis::Rescale(int32_t lo, int32_t hi, int32_t axisStep)
{
    const int32_t oldMin = Min, oldMax = Max;
    const int64_t min = int64_t(lo / 5) * 5;
    const int64_t max = min + ((int64_t(hi) - min - 1) / 20 + 1) * 20;
    if (sixteenBit && (min < -32768 || max > 32767 || min > 32767 || max < -32768))
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    Min = int32_t(min);
    Max = int32_t(max);
    // An unchanged range keeps the old Scale and returns false. Otherwise axisStep * 20 pixels
    // cover the range: step 10 over a range of 80 is 2.5 pixels per unit.
    if (Min == oldMin && Max == oldMax) return false;
    Scale = float(double(axisStep) * 20.0 / double(Max - Min));
    return true;
}

bool ValueAxis::RescaleTo(double lo, double hi, int32_t axisStep)
{
    if (lo > hi) return false;
    return Rescale(CLng(lo), CLng(hi), axisStep);
}

std::optional<ValueRange> LineRange(const std::vector<TrendLine>& lines, int16_t lineCount, int16_t kindA,
                                    int16_t kindB)
{
    bool any = false;
    ValueRange r{32767, -32768};
    for (int i = 1; i <= lineCount && i < int(lines.size()); ++i) {
        const TrendLine& l = lines[size_t(i)];
        if (l.Kind != kindA && l.Kind != kindB) continue;
        for (int16_t v : l.Values) {
            if (v == NoValue) continue;
            any = true;
            if (v < r.lo) r.lo = v;
            if (v > r.hi) r.hi = v;
        }
    }
    if (!any) return std::nullopt;
    return r;
}

std::optional<ValueRange> MarkedRange(double bandTop, double bandHeight, const ValueAxis& axis, int16_t bottomRow)
{
    // Before the first range the scale is 0: there is nothing to measure
    // the band against.
    if (axis.Scale == 0) return std::nullopt;
    // Rows are turned back into values, measured up from bottomRow through Scale. hi goes up to a
    // multiple of 20, and lo goes to the multiple of 20 at or below lo + 5. Values 33..47 give
    // 20..60. When both meet, lo drops one step: 36..40 gives 20..40.
    const double hiF = std::floor((bottomRow - bandTop) / double(axis.Scale)) + axis.Min;
    const double loF = std::floor((bottomRow - bandTop - bandHeight) / double(axis.Scale)) + axis.Min;
    if (!(hiF - loF > 1)) return std::nullopt;
    int32_t hi = CLng(hiF), lo = CLng(loF);
    hi = ((hi - 1) / 20 + 1) * 20;
    lo = ((lo + 5) / 20) * 20;
    if (lo == hi) lo = ((lo - 5) / 20) * 20;
    return ValueRange{lo, hi};
}

std::vector<AxisTick> AxisTicks(const ValueAxis& axis, const AxisGeometry& g)
{
    std::vector<AxisTick> ticks;
    // Labels start at Max and drop by a twentieth of the range at each tick row. Each label is
    // printed with up to 7 significant digits.
    float value = float(axis.Max);
    const float step = float(axis.Max - axis.Min) / 20.0f;
    for (int32_t y : g.TickRows()) {
        ticks.push_back({y, QString::number(double(value), 'g', 7)});
        value -= step;
    }
    return ticks;
}

}  // namespace trend
