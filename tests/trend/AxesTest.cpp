/*
 * Checks the trend value axes. AxisGeometry derives tick rows from a chart height. ValueAxis picks
 * a value range and a scale, and maps values to rows. LineRange finds the span of values over
 * lines of two chosen kinds, MarkedRange turns a dragged pixel band into a range on the 20-degree
 * grid, and AxisTicks labels the tick rows from top to bottom. Every case uses the bottom row 572
 * and the step 26 that a 612-pixel chart gives.
 */
#include <gtest/gtest.h>

#include "trend/ValueAxes.h"

using namespace trend;

namespace {

// The 21 tick rows are 26 pixels apart, so 52 + 20 × 26 = 572. A height of 623 is first cut to
// 612, which is 51 × 12.
TEST(ValueAxes, GeometryOfTheFixedChart)
{
    const AxisGeometry g = AxisGeometry::FromHeight(612);
    EXPECT_EQ(g.AxisHeight, 612);
    EXPECT_EQ(g.AxisStep, 26);
    EXPECT_EQ(g.AxisBottomRow, 572);
    const auto rows = g.TickRows();
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front(), 52);
    EXPECT_EQ(rows.back(), 572);
    EXPECT_EQ(AxisGeometry::FromHeight(623).AxisHeight, 612) << "down to a multiple of 12";
}

// Rescale returns true only when the range it picks differs from the one it holds, which is how a
// caller knows to redraw. The second call with the same values must return false.
TEST(ValueAxes, RangesFromValues)
{
    struct Case {
        int lo, hi;
        int min, max;
    };
    const Case cases[] = {
        {204, 224, 200, 240},  // the top value lies inside the chart
        {198, 243, 195, 255},
        {250, 250, 250, 270},
        {20, 200, 20, 200},
        {0, 1000, 0, 1000},
        {180, 240, 180, 240},
    };
    for (const Case& c : cases) {
        ValueAxis a;
        EXPECT_TRUE(a.Rescale(c.lo, c.hi, 26)) << c.lo << ".." << c.hi;
        EXPECT_EQ(a.Min, c.min) << c.lo << ".." << c.hi;
        EXPECT_EQ(a.Max, c.max) << c.lo << ".." << c.hi;
        EXPECT_LE(a.Row(c.hi, 572), 572.0);
        EXPECT_GE(a.Row(c.hi, 572), 52.0 - 1e-3) << "the highest value is drawn inside the chart";
        EXPECT_FALSE(a.Rescale(c.lo, c.hi, 26)) << "unchanged: no redraw";
    }
    // The 20 steps of 26 pixels give 520 pixels for the whole range: 520 / 1000 = 0.52 per unit,
    // and 520 / 100 = 5.2 for the 0..100 axis that has sixteenBit cleared.
    ValueAxis full;
    full.RescaleTo(0, 1000, 26);
    EXPECT_FLOAT_EQ(full.Scale, 0.52f);
    ValueAxis output;
    output.sixteenBit = false;
    output.RescaleTo(0, 100, 26);
    EXPECT_FLOAT_EQ(output.Scale, 5.2f);
    EXPECT_FALSE(output.RescaleTo(10, 5, 26)) << "a given range upside down is refused";
}

TEST(ValueAxes, AutoRangeIgnoresNoValueAndOtherKinds)
{
    // The lines are read from index 1 up to the given count, and lines[0] is left at its defaults.
    // Only the two named kinds count: the output line's 0 and 100 are left out, and NoValue
    // entries are skipped. So lo 20 comes from the actual line and hi 200 from the setpoint line.
    std::vector<TrendLine> lines(4);
    lines[1].Kind = KindActual;
    lines[1].Values = {NoValue, 180, 20, NoValue};
    lines[2].Kind = KindOutput;
    lines[2].Values = {100, 0, 5, 7};
    lines[3].Kind = KindSetpoint;
    lines[3].Values = {200, 200, 200, 200};
    const auto r = LineRange(lines, 3, KindActual, KindSetpoint);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lo, 20);
    EXPECT_EQ(r->hi, 200);
    lines[1].Values.assign(4, NoValue);
    EXPECT_FALSE(LineRange(lines, 1, KindActual, KindSetpoint)) << "no values: the axis stays";
}

TEST(ValueAxes, MarkedBandsOnTheTwentyGrid)
{
    ValueAxis a;
    a.Rescale(100, 300, 26);  // 100..300, 2.6 px per degree
    // Turns two values into the top row and the height in pixels with 572 − (v − Min) × Scale, as
    // a drag on the chart would give them. With Min 100, the value 238.2 lands at 572 − 138.2 ×
    // 2.6 ≈ 212.7.
    auto band = [&](double topValue, double bottomValue) {
        const double top = 572 - (topValue - a.Min) * a.Scale;
        const double bottom = 572 - (bottomValue - a.Min) * a.Scale;
        return MarkedRange(top, bottom - top, a, 572);
    };
    // The band is widened outward to multiples of 20: 183.2 goes down to 180 and 238.2 goes up to
    // 240.
    auto r = band(238.2, 183.2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lo, 180);
    EXPECT_EQ(r->hi, 240);
    r = band(200.5, 195.5);  // rounds to 200 .. 200
    ASSERT_TRUE(r);
    // Even when both ends round to the same value, the range keeps one grid step below it.
    EXPECT_EQ(r->lo, 180);
    EXPECT_EQ(r->hi, 200);
    // This band is only 0.5 × 2.6 = 1.3 pixels high, so no range is returned.
    EXPECT_FALSE(band(201.0, 200.5)) << "a tap";

    ValueAxis none;  // before the first range: nothing to measure against
    EXPECT_FALSE(MarkedRange(100, 200, none, 572));
}

// The labels step down by 50 per tick, which is 1000 over 20 steps, from row 52 to row 572.
TEST(ValueAxes, TickLabelsFromTopToBottom)
{
    ValueAxis a;
    a.RescaleTo(0, 1000, 26);
    const auto ticks = AxisTicks(a, AxisGeometry::FromHeight(612));
    ASSERT_EQ(ticks.size(), 21u);
    EXPECT_EQ(ticks[0].label, QStringLiteral("1000"));
    EXPECT_EQ(ticks[0].row, 52);
    EXPECT_EQ(ticks[1].label, QStringLiteral("950"));
    EXPECT_EQ(ticks[20].label, QStringLiteral("0"));
    EXPECT_EQ(ticks[20].row, 572);
}

}  // namespace
