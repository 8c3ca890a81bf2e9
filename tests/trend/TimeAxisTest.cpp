/*
 * Tests the time arithmetic of the trend: the fixed spans and tick steps, tick positions counted
 * back from the window end, the date label, and which day files count as recorded days. It also
 * checks that the rendered time-axis image never cuts a label at its ends. The model tests use
 * ModelRig with a settable clock and follow the span buttons (optScaleTime_MouseUp) and the band
 * on the time axis through drag and accept. They also check scrolling in history mode, where
 * HistoryEnd rather than the clock sets the window's end.
 */
#include "TrendTestSupport.h"

#include "trend/TimeAxis.h"
#include "trend/TrendChart.h"
#include "trend/TrendPage.h"

#include <QTemporaryDir>

using namespace trendtest;
using namespace trend;

namespace {

TEST(TimeAxis, SpansStepsAndGrid)
{
    // Span index i maps to the i-th span in seconds, and each span has its own tick step, from 60
    // s at 5 minutes up to an hour at 12 hours.
    const int32_t spans[] = {300, 600, 1800, 3600, 7200, 14400, 28800, 43200};
    const int32_t steps[] = {60, 60, 120, 300, 600, 900, 1800, 3600};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(SpanSeconds(i), spans[i]);
        EXPECT_EQ(TickStepSeconds(spans[i]), steps[i]);
        // T is seconds per point for 704 points. The grid check allows one point of error so that
        // a grid line falls on a whole number of seconds.
        const float T = float(double(spans[i]) / 704);
        const TimeGrid g = GridFor(704, T);
        EXPECT_NEAR(g.points * double(T), g.seconds, double(T)) << "a whole number of seconds";
    }
    // At 30 minutes a point covers 1800/704 ≈ 2.557 s, and the expected interval of 1278 is about
    // half of that in milliseconds.
    EXPECT_EQ(TrendTimerInterval(1800.0f / 704), 1278);
}

TEST(TimeAxis, TicksCountBackFromTheFirstWholeMinuteAfterTheEnd)
{
    const double end = At(QDate(2024, 3, 24), 12, 34, 56);
    const float T = 1800.0f / 704;
    // With a span of 1800 s the step is 120 s. From 12:34:56 the first tick is 12:36, and the
    // ticks then run back every two minutes down to 12:04.
    const auto ticks = TimeTicks(end, 1800, 704, T);
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].label, QStringLiteral("12:36"));
    EXPECT_EQ(ticks[1].label, QStringLiteral("12:34"));
    EXPECT_EQ(ticks[2].label, QStringLiteral("12:32"));
    // 12:34:56 to 12:36:00 is 64 s, or 64/T points past point 704, plus the axis image's 50-pixel
    // offset.
    EXPECT_EQ(ticks[0].x, CInt(704 + 50 + 64 / double(T))) << "right of the chart's end";
    EXPECT_GE(ticks.back().x, -12);
    EXPECT_EQ(ticks.back().label, QStringLiteral("12:04"));
}

// The time axis under the chart shows whole times only: a time that would
// stand partly beyond either end ("35" for 23:35, "00:0") is left out, for
// any end of the window and every span.
TEST(TimeAxis, NoTimeIsCutAtEitherEndOfTheAxis)
{
    kvztest::App();
    ModelRig rig;
    TrendModel& m = rig.model;
    const int w = TrendPage::TimeWidth, h = TrendPage::TimeHeight;
    const auto ink = [](QRgb p) { return qGray(p) < 128; };
    int labelled = 0;
    for (int32_t span : {600, 1800, 7200, 43200}) {
        m.TrendSpan = span;
        m.TrendSecPerPoint = float(double(span) / m.TrendPointCount);
        // The window ends 23:36:00 plus steps of 7 s over four minutes, so ticks fall at many
        // different distances from both edges.
        for (int second = 0; second < 240; second += 7) {
            const double end = At(QDate(2024, 3, 24), 23, 36, 0) + second / 86400.0;
            const QImage img = TrendChart::TimeImage(w, h, end, m, AxisBackground);
            SCOPED_TRACE(testing::Message() << "span " << span << " second " << second);
            // Labels stand below the ticks (from y = 8): a cut one leaves its
            // ink in the first or the last column.
            for (int y = 9; y < h; ++y) {
                // Columns 0 and w-1 must carry no ink below the ticks; a label cut at either end
                // would leave pixels there.
                for (int x : {0, w - 1}) EXPECT_FALSE(ink(img.pixel(x, y))) << x << "," << y;
            }
            int columns = 0;
            for (int x = 0; x < w; ++x)
                for (int y = 9; y < h; ++y)
                    if (ink(img.pixel(x, y))) {
                        ++columns;
                        break;
                    }
            // Counting images with any ink proves the check above did not pass just because all
            // labels were dropped.
            labelled += columns > 0;
        }
    }
    EXPECT_GT(labelled, 0);  // times are still written
}

TEST(TimeAxis, DateLabelOfWindowsAcrossMidnight)
{
    // A 30-minute window ending 00:10 starts 23:40 the day before, so it gets both dates; one
    // ending 00:30 starts at midnight and gets one.
    EXPECT_EQ(DateLabel(At(QDate(2004, 3, 24), 0, 10, 0), 1800), QStringLiteral("23.03-24.03.04"));
    EXPECT_EQ(DateLabel(At(QDate(2004, 3, 24), 0, 30, 0), 1800), QStringLiteral("24.03.04"));
}

TEST(TimeAxis, RecordedDaysAreDayFilesSortedByDateWithTheirOwnNames)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QLatin1Char('/');
    // Only three names qualify. Rejected are a non-date name, a seven-digit date, month 13, a
    // trailing .bak and a leading letter. The extension may be in any case, and the file keeps its
    // own spelling.
    for (const char* name : {"20240103.cdb", "20231231.CDB", "20240101.CDB", "junk.CDB", "2024013.CDB", "20241399.CDB",
                             "20240102.CDB.bak", "x20240104.CDB"})
        kvztest::WriteAll(folder + QLatin1String(name), "x");
    const auto days = RecordedDays(folder);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].Item(), QStringLiteral(" 31.12.2023"));
    EXPECT_EQ(days[1].Item(), QStringLiteral(" 01.01.2024"));
    EXPECT_EQ(days[2].fileName, QStringLiteral("20240103.cdb"));
    EXPECT_EQ(ItemDate(days[2].Item()), QDate(2024, 1, 3));
    EXPECT_TRUE(RecordedDays(folder + QStringLiteral("none/")).empty());
}

// Counts BandChanged calls so the band notifications can be observed without a page.
struct BandView : trend::TrendView {
    int bands = 0;
    void BandChanged() override { ++bands; }
};

TEST(TimeAxis, ZoomingIntoHistoryOffersABandAndShowsWhatEndsAtItsRightEdge)
{
    kvztest::App();
    ModelRig rig;
    BandView view;
    TrendModel& m = rig.model;
    m.SetView(&view);
    m.timeAxisWidth = 806;
    rig.clock = At(QDate(2024, 3, 24), 15, 0, 0);
    // Index 5 is 14400 s; the band test below starts from this four-hour window.
    m.optScaleTime_MouseUp(5);  // 4 hours, live
    m.SetHistoryMode(true);
    m.HistoryEnd = At(QDate(2024, 3, 20), 12, 0, 0);
    m.TrendEnd = 0;

    m.optScaleTime_MouseUp(3);  // 1 hour: a band a quarter of the chart wide
    EXPECT_TRUE(m.band.visible);
    EXPECT_TRUE(m.acceptVisible);
    // One hour of a four-hour window is 704 × 3600 / 14400 = 176 points wide, centred on the
    // 806-pixel axis at 403 − 88 = 315.
    EXPECT_DOUBLE_EQ(m.band.width, 176.0);
    EXPECT_EQ(m.band.left, 806 / 2 - 176 / 2);
    EXPECT_EQ(m.TimerInterval, 0) << "the live timer waits for the accept";

    // Dragged 100 px right, accepted: the window ends at the band's right edge.
    m.picTime_MouseDown(m.band.left + 10);
    EXPECT_TRUE(m.grabbed);
    EXPECT_FALSE(m.acceptVisible);
    m.picTime_MouseMove(m.band.left + 110, true);
    m.picTime_MouseUp();
    EXPECT_TRUE(m.acceptVisible);
    const double oldT = 14400.0 / 704;
    // Subtracting the axis offset of 50 turns the band's right edge into a chart point. After the
    // drag it is 415 − 50 + 176 = 541.
    const double rightEdge = m.band.left - 50 + m.band.width;
    m.cmdAssignTime_Click();
    EXPECT_FALSE(m.band.visible);
    EXPECT_EQ(m.TrendSpan, 3600);
    // The new end lies 704 − 541 = 163 points of the old window before the old end, that is 163 ×
    // 20.45 ≈ 3334 s earlier.
    EXPECT_NEAR((m.HistoryEnd - At(QDate(2024, 3, 20), 12, 0, 0)) * 86400.0, -CLng(704 - rightEdge) * oldT, 0.01);

    // A longer span widens the window around its centre.
    const double centre = m.HistoryEnd - 1800.0 / 86400.0;
    m.optScaleTime_MouseUp(4);
    EXPECT_EQ(m.TrendSpan, 7200);
    EXPECT_NEAR(m.HistoryEnd - 3600.0 / 86400.0, centre, 1e-9);

    // The span in force chosen again only hides a pending band.
    m.optScaleTime_MouseUp(2);
    ASSERT_TRUE(m.band.visible);
    m.optScaleTime_MouseUp(4);
    EXPECT_FALSE(m.band.visible);
    EXPECT_EQ(m.TrendSpan, 7200);
}

TEST(TimeAxis, ScrollingForwardStopsAtTheClock)
{
    kvztest::App();
    ModelRig rig;
    TrendModel& m = rig.model;
    rig.clock = At(QDate(2024, 3, 24), 15, 0, 0);
    m.optScaleTime_MouseUp(3);
    m.SetHistoryMode(true);
    m.HistoryEnd = rig.clock - 600.0 / 86400.0;
    m.TrendEnd = 0;
    m.lblScrollTime_Click(1);
    // Scrolling forward from ten minutes before the clock would pass it, so the end is clamped to
    // the clock itself.
    EXPECT_DOUBLE_EQ(m.HistoryEnd, rig.clock);
    m.TrendEnd = m.HistoryEnd;
    m.lblScrollTime_Click(0);
    // One scroll back moves the end by half of the 3600 s span.
    EXPECT_NEAR((rig.clock - m.HistoryEnd) * 86400.0, 1800.0, 1e-3);
}

}  // namespace
