/*
 * Tests how TrendModel fills its point buffers from day files and from live zone values, following
 * ticks of TimerTrend_Timer against a settable clock. RecordingView records each paint request, so
 * a test can tell a full redraw (-1) from painting only the n new points. The fixture points
 * LogFilesDir at a temporary folder that DayFileWriter fills, and it collects error reports
 * instead of showing them. OneActualLine must run after the files are written and before the first
 * tick, because it fixes the single line whose Values the tests read.
 */
#include "TrendTestSupport.h"

#include "devices/BusLibrary.h"
#include "trend/TimeAxis.h"

#include <QTemporaryDir>

using namespace trendtest;
using trend::TrendModel;

namespace {

// What the model asked the page to do.
struct RecordingView : trend::TrendView {
    // Each entry is the n of one PaintLines call, with -1 for a full repaint.
    std::vector<int> paints;  // n of every PaintLines (-1 full)
    int timePaints = 0;
    int lupes = 0;
    int capNotes = 0;
    QString date;
    void PaintLines(int16_t n) override { paints.push_back(n); }
    void LupeRefresh() override { ++lupes; }
    void PaintTime(double) override { ++timePaints; }
    void SetDateLabel(const QString& t) override { date = t; }
    void ArmCapNote() override { ++capNotes; }
};

// Live values of the zones as the library's cache would hand them out.
struct LiveBus : NeutralBus {
    std::map<int, ZoneValueRecord> records;  // by channel of controller 1
    // A zone with no record gets a default-built ZoneValueRecord.
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t, uint8_t zone) override
    {
        *r = records.count(zone) ? records[zone] : ZoneValueRecord{};
    }
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0; }
};

class TrendDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvztest::App();
        KvzModel::Reset();
        ZoneCount = 4;
        IsOnline = 0;
        ModelRig::Zones1To(4);
        Functions::SetWorkDir(tmp.path());
        folder = tmp.path() + QStringLiteral("/LOGFILES/");
        LogFilesDir = folder;
        choice.boxes.Ticked[0] = true;
        rig.model.SetView(&view);
        // Every error report is kept as procedure and description and answered with Leave, so a
        // failing read cannot stop the test with a dialog.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r.procedure + QStringLiteral(": ") + r.description);
            return int16_t(ErrPtnr::Leave);
        });
    }
    void TearDown() override
    {
        ErrPtnr::SetAnswerProvider({});
        SetBus(nullptr);
        IsOnline = 0;
        LogFilesDir.clear();
        KvzModel::Reset();
        Functions::SetWorkDir(QString());
    }
    // Lines of zone 1 (actual value) only.
    void OneActualLine()
    {
        // Clearing the boxes and selecting zone 1 as a single zone leaves exactly one line, at
        // index 1 of TrendLines.
        choice.boxes = {};
        choice.boxes.SingleZoneDown = true;
        choice.boxes.SingleZone = 1;
        // The sources callback is read by AssignLines, so it must be set before that call.
        rig.model.sources = [this] {
            trend::TrendSources s;
            s.boxes = choice.boxes.Ticked;
            s.singleDown = choice.boxes.SingleZoneDown;
            s.singleZone = choice.boxes.SingleZone;
            return s;
        };
        rig.model.AssignLines();
        ASSERT_EQ(rig.model.TrendLineCount, 1);
    }
    // Second s of the day a point reads, by the arithmetic of the window.
    const std::vector<int16_t>& Values() const { return rig.model.TrendLines[1].Values; }

    QTemporaryDir tmp;
    QString folder;
    ChoiceStandIn choice;
    ModelRig rig;
    RecordingView view;
    std::vector<QString> reports;
    const QDate today{2024, 3, 24};
};

TEST_F(TrendDataTest, WindowAtFiveAfterMidnightReadsTheFirstSecondsOfTheDay)
{
    DayFileWriter w(folder, today);
    for (int s = 0; s <= 300; ++s) w.Put(s, {{1, {0, int16_t(100 + s), 0, 0}}});
    OneActualLine();
    // Span index 0 is 300 s, with 704 points.
    rig.model.optScaleTime_MouseUp(0);  // 5 minutes, live
    rig.clock = At(today, 0, 5, 0);
    // TrendEnd is 0, so the whole window is read from the file, not just new points.
    rig.model.TimerTrend_Timer();  // TrendEnd 0: the whole window
    EXPECT_EQ(Values()[0], 100) << "point 0 is second 0";
    EXPECT_EQ(Values()[704], 400) << "the newest point is second 300";
    const double T = 300.0 / 704;
    // With T = 300/704 ≈ 0.426, T × 351 + 1 ≈ 150.57. The point therefore shows whatever second
    // the file arithmetic CLng(T·i + 1) − 1 gives.
    EXPECT_EQ(Values()[351], 100 + trend::CLng(T * 351 + 1) - 1);
    EXPECT_EQ(view.date, QStringLiteral("24.03.24"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrendDataTest, WindowAcrossMidnightReadsBothDaysAndEitherMayBeMissing)
{
    struct Case {
        bool yesterday, today;
    };
    // Both days, only today, and only yesterday are tried in turn, and the folder is emptied
    // before each case.
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        QDir(folder).removeRecursively();
        if (c.yesterday) {
            DayFileWriter w(folder, today.addDays(-1));
            w.Fill(84000, 86399, {{1, {0, 500, 0, 0}}});
        }
        if (c.today) {
            DayFileWriter w(folder, today);
            w.Fill(0, 700, {{1, {0, 600, 0, 0}}});
        }
        OneActualLine();
        rig.model.optScaleTime_MouseUp(2);  // 30 minutes
        rig.clock = At(today, 0, 10, 0);
        rig.model.TrendEnd = 0;
        rig.model.TimerTrend_Timer();
        // 23:40 .. 24:00 is 1200 of the 1800 seconds: points 0 .. 469.
        EXPECT_EQ(Values()[0], c.yesterday ? 500 : NoValue);
        EXPECT_EQ(Values()[468], c.yesterday ? 500 : NoValue);
        EXPECT_EQ(Values()[469], c.today ? 600 : NoValue) << "the point at midnight keeps the later day's value";
        EXPECT_EQ(Values()[704], c.today ? 600 : NoValue);
        EXPECT_EQ(view.date, QStringLiteral("23.03-24.03.24"));
    }
    EXPECT_TRUE(reports.empty()) << "a missing day file is no failure";
}

TEST_F(TrendDataTest, SecondOfTheDayStaysInsideTheDayJustBeforeMidnight)
{
    DayFileWriter w(folder, today);
    // Second 0 holds a value distinct from 777, so a second wrapped to 0 at the day's end would
    // show the wrong value.
    w.Put(0, {{1, {0x0101, 0x0101, 0, 0}}});  // the first bytes behind the presence block
    w.Put(86399, {{1, {0, 777, 0, 0}}});
    OneActualLine();
    rig.model.optScaleTime_MouseUp(0);
    // 23:59:59.600 must stay in second 86399 of the same day and not round up to the next one.
    rig.clock = At(today, 23, 59, 59, 600);
    rig.model.TimerTrend_Timer();
    EXPECT_EQ(trend::SecondOfDay(rig.model.TrendEnd), 86399);
    EXPECT_EQ(Values()[704], 777) << "the newest point is the day's last second";
}

TEST_F(TrendDataTest, DelayedTicksReadTheMissedPointsOrEverything)
{
    DayFileWriter w(folder, today);
    // The actual value tells the second it was logged in (200..299 in every
    // window, so the axis stays).
    for (int s = 42000; s <= 46000; ++s) w.Put(s, {{1, {0, int16_t(200 + s % 100), 0, 0}}});
    OneActualLine();
    // Online, a tick that finds exactly one point due takes live values; more points due are read
    // from the file.
    IsOnline = 255;
    rig.model.optScaleTime_MouseUp(0);
    rig.clock = At(today, 12, 0, 0);
    rig.model.TimerTrend_Timer();
    // Every actual value is 200 + second % 100. At 12:00 (second 43200) point 704 must therefore
    // be 200.
    ASSERT_EQ(Values()[704], 200 + 43200 % 100);
    const double T = rig.model.TrendSecPerPoint;

    // Three points late: the newest four are read from the file.
    view.paints.clear();
    // 3.2 points late means three whole points are due; the remaining 0.2 stays pending.
    rig.clock += 3.2 * T / 86400.0;
    const int16_t before = Values()[100];
    rig.model.TimerTrend_Timer();
    EXPECT_EQ(view.paints, std::vector<int>{3}) << "only the new points are painted";
    // The buffer is shifted left by three, so point 97 now holds what point 100 held before.
    EXPECT_EQ(Values()[97], before) << "shifted left by three";
    const int32_t now = trend::CLng(trend::SecondsOfDay(rig.clock));
    EXPECT_EQ(Values()[704], 200 + now % 100);

    // A whole window late: everything anew.
    view.paints.clear();
    // 2000 s is more than the 300-s window, so nothing of the old buffer is kept and the whole
    // window is read again.
    rig.clock += 2000.0 / 86400.0;
    rig.model.TimerTrend_Timer();
    EXPECT_EQ(view.paints, std::vector<int>{-1});
    EXPECT_EQ(Values()[704], 200 + trend::SecondOfDay(rig.clock) % 100);
    // The oldest point lies 300 s before the newest, which shows the window was reread at its full
    // span.
    EXPECT_EQ(Values()[0], 200 + (trend::SecondOfDay(rig.clock) - 300) % 100);
}

TEST_F(TrendDataTest, DelayedTickJustAfterMidnightReadsTheRightSecondsOfTheNewDay)
{
    DayFileWriter y(folder, today.addDays(-1));
    y.Fill(84000, 86399, {{1, {0, 999, 0, 0}}});
    DayFileWriter w(folder, today);
    for (int s = 0; s <= 400; ++s) w.Put(s, {{1, {0, int16_t(s), 0, 0}}});
    OneActualLine();
    IsOnline = 255;
    rig.model.optScaleTime_MouseUp(2);  // 30 minutes: the window reaches back into yesterday
    rig.clock = At(today, 0, 2, 0);
    rig.model.TimerTrend_Timer();
    // At 00:02 plus 5.3 points, the new points belong to today's file. Today's values equal their
    // second, while yesterday's all read 999.
    rig.clock += 5.3 * rig.model.TrendSecPerPoint / 86400.0;
    rig.model.TimerTrend_Timer();
    const int newest = trend::CLng(trend::SecondsOfDay(rig.clock));
    // A tolerance of 2 covers the rounding of the point time. Reading the wrong day's seconds
    // would give 999 or values near 0.
    EXPECT_NEAR(Values()[704], newest, 2) << "not the first seconds of the day";
    EXPECT_NEAR(Values()[700], newest - 4 * rig.model.TrendSecPerPoint, 2);
}

TEST_F(TrendDataTest, OnePointDueTakesTheLiveValuesAndOfflineTheLinesStandStill)
{
    LiveBus bus;
    SetBus(&bus);
    // One controller with zones 1 to 3 on channels 1 to 3, whose values Refresh_DDE fetches from
    // LiveBus.
    DevicesTable().ReDim(1, 1);
    for (int z = 1; z <= 3; ++z) Zones(z).Init(int16_t(z), 1, int16_t(z));
    bus.records[1].Actual = 250;
    // Zones 2 and 3 get values that must end up as NoValue in their buffers.
    bus.records[2].Actual = 1000;     // not drawn
    bus.records[3].Actual = NoValue;  // not drawn
    IsOnline = 255;
    for (int z = 1; z <= 3; ++z) Zones(z).Refresh_DDE();

    choice.boxes.Ticked[0] = true;
    ZoneCount = 3;
    rig.model.sources = [this] {
        trend::TrendSources s;
        s.boxes = choice.boxes.Ticked;
        return s;
    };
    rig.model.AssignLines();
    ASSERT_EQ(rig.model.TrendLineCount, 3);
    rig.model.optScaleTime_MouseUp(0);
    rig.clock = At(today, 12, 0, 0);
    rig.model.TimerTrend_Timer();
    // 1.3 points late is exactly one whole point due, so point 704 takes the live values rather
    // than a file read.
    rig.clock += 1.3 * rig.model.TrendSecPerPoint / 86400.0;
    rig.model.TimerTrend_Timer();
    EXPECT_EQ(rig.model.TrendLines[1].Values[704], 250);
    EXPECT_EQ(rig.model.TrendLines[2].Values[704], NoValue);
    EXPECT_EQ(rig.model.TrendLines[3].Values[704], NoValue);

    // Offline the time axis moves and the buffers do not.
    IsOnline = 0;
    // A new live value that must not show up, because offline the buffers are left untouched.
    bus.records[1].Actual = 260;
    const std::vector<int16_t> kept = rig.model.TrendLines[1].Values;
    const int axisBefore = view.timePaints;
    rig.clock += 4.2 * rig.model.TrendSecPerPoint / 86400.0;
    rig.model.TimerTrend_Timer();
    EXPECT_EQ(rig.model.TrendLines[1].Values, kept);
    EXPECT_EQ(view.timePaints, axisBefore + 1);
    // The due points are used up even though nothing is read, so they do not pile up until the
    // next online tick.
    EXPECT_LT(rig.model.PendingPoints, 1.0f);
}

TEST_F(TrendDataTest, HistoryModeRedrawsOnlyOnRequest)
{
    DayFileWriter w(folder, today.addDays(-2));
    w.Fill(36000, 36300, {{1, {0, 321, 0, 0}}});
    OneActualLine();
    rig.model.optScaleTime_MouseUp(0);
    rig.clock = At(today, 10, 5, 0);
    rig.model.Enable_TimerTrend(true);
    rig.model.SetHistoryMode(true);
    // Picking a day keeps the time of day, so the window ends 10:05 two days back and its newest
    // second, 36300, holds 321.
    rig.model.lstHistory_Click(today.addDays(-2));  // same time of day, two days back
    EXPECT_EQ(Values()[704], 321);
    EXPECT_EQ(trend::OaDay(rig.model.TrendEnd), today.addDays(-2));
    view.paints.clear();
    rig.clock += 60.0 / 86400.0;
    rig.model.TimerTrend_Timer();
    // History mode ignores the clock, so a tick a minute later paints nothing.
    EXPECT_TRUE(view.paints.empty()) << "history does not follow the clock";
}

}  // namespace
