/*
 * Checks EnergyCalculator::Compute on day files that DayFileWriter writes. It covers how a window
 * (end, span, bar minutes, chosen zones) splits into bars, which samples count, and how a window
 * across midnight reads two files. It also covers when a repeated call reuses its samples. As the
 * expectations compute it, a second's power is current x PowerFactors()[output] x voltage; bars
 * hold mean watts and energy is in watt-hours. The scale and text helpers ScaleFor, GridLabel and
 * EnergyInfo are checked against tables.
 */
#include "TrendTestSupport.h"

#include "trend/Energy.h"

#include <QLocale>
#include <QTemporaryDir>

using namespace trendtest;
using namespace trend;

namespace {

class EnergyTest : public ::testing::Test {
protected:
    void SetUp() override { folder = tmp.path() + QStringLiteral("/LOGFILES/"); }
    // The zones vector holds one flag per zone number from 0 to zoneCount, set only for the listed
    // zones. lineCount 1 keeps the window from counting as empty.
    EnergyWindow Window(const QDateTime& end, int span, int minutes, std::vector<int> zones, int zoneCount = 4)
    {
        EnergyWindow w;
        w.folder = folder;
        w.end = OaFromDateTime(end);
        w.span = span;
        w.barMinutes = minutes;
        w.lineCount = 1;
        w.zones.assign(size_t(zoneCount) + 1, false);
        for (int z : zones) w.zones[size_t(z)] = true;
        return w;
    }
    QTemporaryDir tmp;
    QString folder;
    const QDate day{2024, 3, 24};
    EnergyCalculator calc;
};

TEST_F(EnergyTest, BarsOfTheWindowAndTheirWidth)
{
    DayFileWriter w(folder, day);
    // Zone 1 at full output with 5.0 A: 5 x 0.1 x 230 V = 115 W... per
    // tenth: 50 x 0.1 = 5, times 230 = 1150 W. Zone 2 is not chosen.
    w.Fill(36000, 39599, {{1, {0, 0, 100, 50}}, {2, {0, 0, 100, 80}}});
    // 10:00 to 11:00 in 10-minute bars gives 6 bars, indexed from 1.
    EnergyResult r = calc.Compute(Window(QDateTime(day, QTime(11, 0)), 3600, 10, {1}), 230, false);
    ASSERT_EQ(r.count, 6);
    EXPECT_EQ(r.barWidth, 117);
    // 50 x PowerFactors()[100] x 230 comes to 1150 W for every second of the hour. So each bar,
    // the max, the mean and one hour's energy all equal 1150.
    for (int b = 1; b <= 6; ++b) EXPECT_FLOAT_EQ(r.bars[size_t(b)], 1150.0f);
    EXPECT_EQ(r.maxPower, 1150);
    EXPECT_DOUBLE_EQ(r.meanPower, 1150.0);
    EXPECT_NEAR(r.energy, 1150.0, 1e-6) << "one hour at 1150 W";

    // 12 hours in 2-minute bars: 43200 / 120 = 360 bars.
    r = calc.Compute(Window(QDateTime(day, QTime(23, 0)), 43200, 2, {1}), 230, false);
    EXPECT_EQ(r.count, 360);
    EXPECT_EQ(r.barWidth, 2);
}

TEST_F(EnergyTest, OnlyValidSamplesCountAndEachZoneAveragesItsOwnSeconds)
{
    struct Case {
        int16_t output, current;
        bool counts;
    };
    const Case cases[] = {
        {50, 10, true},      {0, 0, true},         {100, 0, true},     {NoValue, 10, false},
        {50, NoValue, false}, {-1, 5, false},      {101, 5, false},    {NoValue, NoValue, false},
        {-3, 20000, false},
    };
    // A sample counts only when both values are present and the output is from 0 to 100; a current
    // of 0 still counts.
    for (const Case& c : cases) EXPECT_EQ(ValidSample(c.output, c.current), c.counts) << c.output << " " << c.current;

    DayFileWriter w(folder, day);
    // Zone 1 valid only in the first minute of the bar; an entry with a
    // negative output level next to a large current is skipped.
    w.Fill(36000, 36059, {{1, {0, 0, 50, 100}}});
    w.Fill(36060, 36119, {{1, {0, 0, -1, 30000}}});
    // One 2-minute bar ending at 10:02 covers both minutes. Only the first minute's 60 valid
    // seconds enter its mean, so the skipped minute does not halve it.
    const EnergyResult r = calc.Compute(Window(QDateTime(day, QTime(10, 2)), 120, 2, {1}), 230, false);
    ASSERT_EQ(r.count, 1);
    EXPECT_FLOAT_EQ(r.bars[1], float(100 * PowerFactors()[50] * 230)) << "the mean over the zone's valid seconds";
}

TEST_F(EnergyTest, AWindowAcrossMidnightReadsBothDayFiles)
{
    {
        // 84600 to 86399 is 23:30 to midnight of the day before. Both writers end with the block,
        // before Compute reads the files.
        DayFileWriter y(folder, day.addDays(-1));
        y.Fill(84600, 86399, {{1, {0, 0, 100, 50}}});
        DayFileWriter w(folder, day);
        w.Fill(0, 3599, {{1, {0, 0, 50, 50}}});
    }
    // One hour back from 0:30 starts at 23:30, so bars 1 to 3 come from yesterday's file and bars
    // 4 to 6 from today's.
    const EnergyResult r = calc.Compute(Window(QDateTime(day, QTime(0, 30)), 3600, 10, {1}), 230, false);
    ASSERT_EQ(r.count, 6);
    for (int b = 1; b <= 3; ++b) EXPECT_FLOAT_EQ(r.bars[size_t(b)], 1150.0f) << "23:30 .. 24:00 from yesterday";
    for (int b = 4; b <= 6; ++b) EXPECT_FLOAT_EQ(r.bars[size_t(b)], float(50 * PowerFactors()[50] * 230));

    // Only one of the two files there: its half has bars, the other is 0 W
    // and does not count for the mean.
    QFile::remove(folder + day.addDays(-1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CDB"));
    // Yesterday's half now reads 0 W. The mean covers today's three equal bars only, and the
    // energy is that mean over half an hour.
    const EnergyResult half = calc.Compute(Window(QDateTime(day, QTime(0, 30)), 3600, 10, {1}), 230, false);
    EXPECT_EQ(half.bars[1], 0.0f);
    EXPECT_DOUBLE_EQ(half.meanPower, double(half.bars[4]));
    EXPECT_NEAR(half.energy, half.meanPower * 0.5, 1e-3);
}

TEST_F(EnergyTest, AVoltageChangeNeedsNoRead)
{
    DayFileWriter w(folder, day);
    w.Fill(36000, 39599, {{1, {0, 0, 80, 40}}, {3, {0, 0, 31, 90}}});
    const EnergyWindow win = Window(QDateTime(day, QTime(11, 0)), 3600, 5, {1, 3});
    // reads() behaves as the count of reads in the latest Compute call.
    const EnergyResult a = calc.Compute(win, 230, false);
    EXPECT_GT(calc.reads(), 0);
    // Same window with the third argument true: the previous samples are reused and nothing is
    // read. Power is linear in voltage, so 115 V halves the bars and the energy.
    const EnergyResult b = calc.Compute(win, 115, true);
    EXPECT_EQ(calc.reads(), 0);
    ASSERT_EQ(b.count, a.count);
    EXPECT_NEAR(b.bars[1], a.bars[1] / 2, 0.01);
    EXPECT_NEAR(b.energy, a.energy / 2, 0.01);
    // Another window is read anew.
    calc.Compute(Window(QDateTime(day, QTime(11, 0)), 3600, 10, {1, 3}), 115, true);
    EXPECT_GT(calc.reads(), 0);
}

TEST_F(EnergyTest, NothingToShow)
{
    EXPECT_EQ(calc.Compute(Window(QDateTime(day, QTime(11, 0)), 3600, 10, {1}), 230, false).count, 0) << "no file";
    DayFileWriter w(folder, day);
    EnergyWindow noLines = Window(QDateTime(day, QTime(11, 0)), 3600, 10, {1});
    noLines.lineCount = 0;
    // With no lines the result is empty, although the file exists.
    EXPECT_EQ(calc.Compute(noLines, 230, false).count, 0);
    EXPECT_EQ(calc.Compute(Window(QDateTime(day, QTime(11, 0)), 300, 10, {1}), 230, false).count, 0)
        << "a window shorter than one bar";
}

TEST(EnergyScale, TopsAndSteps)
{
    struct Case {
        int32_t max;
        int32_t top;
        QString unit;
        int32_t steps;
    };
    const Case cases[] = {
        {0, 5, QStringLiteral(" W"), 20},        {7, 10, QStringLiteral(" W"), 20},
        {99, 125, QStringLiteral(" W"), 25},     {1000, 1250, QStringLiteral(" W"), 25},
        {1234, 2500, QStringLiteral(" W"), 25},  {1999, 2500, QStringLiteral(" W"), 25},
        {2000, 5000, QStringLiteral(" kW"), 20}, {3456, 5000, QStringLiteral(" kW"), 20},
        {9000, 10000, QStringLiteral(" kW"), 20},
    };
    for (const Case& c : cases) {
        // Below 2000 W the scale stays in W with 20 or 25 steps, for example 1234 rises to a top
        // of 2500. From 2000 on the unit is kW, and 2000 rises to 5000.
        const EnergyScale s = ScaleFor(c.max);
        EXPECT_EQ(s.top, c.top) << c.max;
        EXPECT_EQ(s.unit, c.unit) << c.max;
        EXPECT_EQ(s.steps, c.steps) << c.max;
    }
    EXPECT_EQ(GridLabel(2500), QStringLiteral(" 2500"));
    // Labels start with a space and fractions lose their leading zero.
    EXPECT_EQ(GridLabel(0.25f), QStringLiteral(" .25"));
    EXPECT_EQ(GridLabel(0), QStringLiteral(" 0"));
}

TEST(EnergyScale, InfoTexts)
{
    const QString p = QLocale::system().decimalPoint();
    // 1000 W shows as 1.0 kW, 999.5 W stays in W with two trailing spaces, and 1234.567 Wh becomes
    // 1.23 kWh. The decimal point comes from the system locale, so the expectations build it from
    // p.
    const EnergyTexts t = EnergyInfo(1000, 999.5, 1234.567);
    EXPECT_EQ(t.max, QStringLiteral("1") + p + QStringLiteral("0 kW")) << "kW from 1000 W on";
    EXPECT_EQ(t.mean, QStringLiteral("999") + p + QStringLiteral("5 W  "));
    EXPECT_EQ(t.energy, QStringLiteral("1") + p + QStringLiteral("23 kWh"));
}

}  // namespace
