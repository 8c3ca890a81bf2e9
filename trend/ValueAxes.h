#pragma once

#include "trend/TrendTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

// The two value axes of the trend chart: the temperature axis (actual value
// and setpoint lines) and the output-level axis, their modes, ranges, scale
// and ticks.
namespace trend {

enum AxisMode : int32_t { AxisAuto = 0, AxisSection = 1, AxisFull = 2 };

// Rows of the chart, from its inner height in pixels.
struct AxisGeometry {
    int16_t AxisHeight = 0;
    int32_t AxisStep = 0;
    int16_t AxisBottomRow = 0;
    static AxisGeometry FromHeight(double innerHeight);
    // The tick (and grid) rows 2 x step, 3 x step, ... up to height - step.
    std::vector<int32_t> TickRows() const;
};

struct ValueAxis {
    int32_t Mode = AxisAuto;
    int32_t Min = 0;
    int32_t Max = 0;
    float Scale = 0;  // pixels per unit; 0 until a range is set
    bool sixteenBit = true;  // the temperature bounds are 16-bit values

    // The row of value v.
    double Row(double v, int16_t bottomRow) const { return bottomRow - (v - Min) * double(Scale); }

    // The common step of TestRescale: the range from lo and hi; true when a
    // bound changed. The bottom is lo rounded down to a multiple of 5; the
    // span is the smallest multiple of 20 (at least 20) that reaches hi from
    // that bottom, so the top value always lies inside the chart.
    bool Rescale(int32_t lo, int32_t hi, int32_t axisStep);
    // A given range (taken whatever the mode); false for lo > hi.
    bool RescaleTo(double lo, double hi, int32_t axisStep);
};

// The smallest and largest value other than NoValue of the lines of the
// kinds; nothing when there is none.
struct ValueRange {
    int32_t lo = 0;
    int32_t hi = 0;
};
std::optional<ValueRange> LineRange(const std::vector<TrendLine>& lines, int16_t lineCount, int16_t kindA,
                                    int16_t kindB);

// The range a band marked on an axis stands for, on the 20 grid; nothing
// for a tap (at most 1 unit) or while the axis has no range yet.
std::optional<ValueRange> MarkedRange(double bandTop, double bandHeight, const ValueAxis& axis,
                                      int16_t bottomRow);

struct AxisTick {
    int32_t row = 0;
    QString label;
};
// 21 labelled ticks with the fixed chart: Max at the top tick down to Min.
std::vector<AxisTick> AxisTicks(const ValueAxis& axis, const AxisGeometry& g);

}  // namespace trend
