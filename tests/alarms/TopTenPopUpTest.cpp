// The failure-time top ten and the alarm pop-up as models, and the page's
// row click and reset through the widget.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <QFontMetricsF>

#include <cmath>
#include <map>

#include "AlarmTestSupport.h"
#include "alarms/AlarmList.h"
#include "alarms/AlarmPage.h"
#include "alarms/AlarmPopUp.h"
#include "alarms/TopTen.h"
#include "devices/Model.h"
#include "devices/kvzAlarms.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/modHinweis.h"
#include "support/TestSupport.h"

using namespace kvztest;

namespace {

// Feeds the top ten from the map: a zone missing from the map reads as 0 seconds, a name is "Zone
// " plus the number padded to three digits, and a tag is 0x10000 times the zone, so zone 2 carries
// 0x20000.
struct Times {
    std::map<int, double> seconds;
    TopTen::ZoneSource Source() {
        return {[this](int z) { return seconds.count(z) ? seconds.at(z) : 0.0; },
                [](int z) { return QStringLiteral("Zone %1").arg(z, 3, 10, QLatin1Char('0')); },
                [](int z) { return int32_t(0x10000 * z); }};
    }
};

// The longest time (zone 2, 1000 s = 16 min 40 s) gets the 310-pixel bar. The others scale to it:
// 500 s gets half (155), and 23.7 s gets 7 with its caption cut to whole seconds.
TEST(TopTenTest, RanksTheLongestTimesWithTheirBars) {
    Times t;
    t.seconds = {{1, 23.7}, {2, 1000}, {3, 500}, {4, 0}};
    TopTen top(t.Source());
    top.Refresh(4);
    EXPECT_EQ(top.RowAt(0), (TopTen::Row{"Zone 002  [ 00:16:40 ] ", 2, 0x20000, 310}));
    EXPECT_EQ(top.RowAt(1), (TopTen::Row{"Zone 003  [ 00:08:20 ] ", 3, 0x30000, 155}));
    EXPECT_EQ(top.RowAt(2).caption, "Zone 001  [ 00:00:23 ] ");
    EXPECT_EQ(top.RowAt(2).width, 7);
    EXPECT_EQ(top.RowAt(3), TopTen::Row{});  // no time: empty row
}

// 90000 s is 25 hours, shown as 01:00:00, so the hours wrap at a day. BarWidth does not grow in
// proportion to the largest time: 500 gives 207 but 1000 gives 310, and a very large time gives
// 620.
TEST(TopTenTest, TimesAndFullBars) {
    const std::pair<int32_t, const char*> times[] = {{3661, "  [ 01:01:01 ] "}, {90000, "  [ 01:00:00 ] "}, {0, "  [ 00:00:00 ] "}};
    for (const auto& [s, text] : times)
        EXPECT_EQ(TopTen::TimeText(s), text) << s;
    const std::pair<int32_t, int> bars[] = {{1000, 310}, {23, 14}, {9000, 558}, {500, 207}, {0, 0}, {2000000000, 620}};
    for (const auto& [largest, width] : bars)
        EXPECT_EQ(TopTen::BarWidth(largest), width) << largest;
}

// All three times are equal, so only the sort's own order decides the ranks.
TEST(TopTenTest, EqualTimesFollowTheStationsQuicksort) {
    Times t;
    t.seconds = {{1, 5}, {2, 5}, {3, 5}};
    TopTen top(t.Source());
    top.Refresh(3);
    // The quicksort swaps the ends first: zone 1 ends last and ranks first.
    EXPECT_EQ(top.RowAt(0).tag, 1);
    EXPECT_EQ(top.RowAt(1).tag, 2);
    EXPECT_EQ(top.RowAt(2).tag, 3);
}

// With twelve zones at 100·z seconds, rank nine (the tenth row) is zone 3. Refreshing with only
// four zones must clear rows 4 and up, which still hold zones from the first refresh.
TEST(TopTenTest, RowsBeyondTheZoneCountAreEmptied) {
    Times t;
    for (int z = 1; z <= 12; ++z)
        t.seconds[z] = 100 * z;
    TopTen top(t.Source());
    top.Refresh(12);
    EXPECT_EQ(top.RowAt(9).tag, 3);
    top.Refresh(4);
    EXPECT_EQ(top.RowAt(0).tag, 4);
    EXPECT_EQ(top.RowAt(3).tag, 1);
    for (int i = 4; i < TopTen::Rows; ++i)
        EXPECT_EQ(top.RowAt(i), TopTen::Row{}) << i;
}

// Row 0 covers y 5 to 28 and row 1 starts at 29, so y 4 lies above the list and y 245 below row 9.
TEST(TopTenTest, ARowIsFoundByItsBand) {
    const std::pair<int, int> cases[] = {{4, -1}, {5, 0}, {28, 0}, {29, 1}, {232, 9}, {245, -1}};
    for (const auto& [y, row] : cases)
        EXPECT_EQ(TopTen::RowAtY(y, 15), row) << y;
}

// Each test starts from a reset model with twelve named zones, all at zero alarm time and with the
// fake overview installed. TearDown removes the overview before resetting, so no later test sees
// it.
class TopTenPage : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        KvzModel::Reset();
        ZoneCount = 12;
        SetOverview(&overview);
        for (int z = 1; z <= 12; ++z) {
            Zones(z).ZoneName = QStringLiteral("Zone %1").arg(z, 3, 10, QLatin1Char('0'));
            Zones(z).AlarmZeit = 0;
        }
    }
    void TearDown() override {
        SetOverview(nullptr);
        KvzModel::Reset();
        WorkDirFixture::TearDown();
    }
    FakeOverview overview;
    ScriptedPrompts prompts;
};

// Zone 7 is the only zone with a time, so it fills row 0 and row 3 stays empty. Only the first
// click may open a zone.
TEST_F(TopTenPage, AClickOpensTheZoneOfItsRowAndResetAsksForLevelTwo) {
    Zones(7).AlarmZeit = 30;
    AlarmList list;
    TopTen top({[](int z) { return Zones(z).AlarmZeit; }, [](int z) { return Zones(z).ZoneName; }, [](int) { return 0; }});
    AlarmPage page(list, top, prompts);
    page.RefreshTopTen();
    TopTenView* box = page.TopTenBox();
    // Two pixels below the top of row 0's label, well inside its width.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(300, TopTen::LabelTop(0) + 2));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(300, TopTen::LabelTop(3) + 2));  // an empty row
    EXPECT_EQ(overview.opened, std::vector<int16_t>{7});

    // Answer 2 turns the reset down, and the time must survive. The prompt offers "Yes" plus the
    // level digit, and "No".
    prompts.answer = [](const QString&, const QStringList&) { return int16_t(2); };
    page.ResetAlarmTimes();
    EXPECT_EQ(Zones(7).AlarmZeit, 30);
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back().buttons, (QStringList{TextYes + "2", TextNo}));
    // With the scripted answer removed, the reset goes through and clears zone 7.
    prompts.answer = nullptr;
    page.ResetAlarmTimes();
    EXPECT_EQ(Zones(7).AlarmZeit, 0);
}

// ---- the pop-up -----------------------------------------------------------------

struct Station {
    // Entry Last (20) in alarm means the zone has no alarm, as the "no alarm" case relies on.
    bool online = true;
    std::vector<int> mode, alarm;  // per zone (index 0 unused); alarm entry
    static constexpr int Last = 20;
    // The zone count is one less than mode's size, because index 0 is a placeholder. Only entry 3
    // gets a colour of its own.
    AlarmPopUpModel::Source Source() {
        AlarmPopUpModel::Source s;
        s.online = [this] { return online; };
        s.zoneCount = [this] { return int(mode.size()) - 1; };
        s.mode = [this](int z) { return mode[size_t(z)]; };
        s.maxAlarm = [this](int z) { return alarm[size_t(z)]; };
        s.lastEntry = [] { return Last; };
        s.text = [](int j) { return QStringLiteral("Alarm %1").arg(j); };
        s.colour = [](int j) { return j == 3 ? int32_t(0x004040FF) : int32_t(0x00808080); };
        s.zoneName = [](int z) { return QStringLiteral("Zone %1").arg(z); };
        return s;
    }
    // Rebuilds both vectors from scratch, with index 0 filled, so zone z reads element z.
    void Zones(std::vector<std::pair<int, int>> modeAndAlarm) {
        mode = {0};
        alarm = {Last};
        for (auto [m, a] : modeAndAlarm) {
            mode.push_back(m);
            alarm.push_back(a);
        }
    }
};

// A zone in mode 0 adds no bar: "one kind" counts its alarm-5 zone out. Six and eight kinds both
// draw five bars, yet the heights differ (314 against 356), so the height keeps counting past the
// drawn bars.
TEST(AlarmPopUpTest, OneBarPerKindOfAlarmOfSwitchedOnZones) {
    struct Case {
        const char* name;
        bool online;
        std::vector<std::pair<int, int>> zones;
        int bars, height;
    };
    std::vector<std::pair<int, int>> six, eight;
    for (int k = 0; k < 6; ++k)
        six.push_back({2, k});
    for (int k = 0; k < 8; ++k)
        eight.push_back({2, k});
    const Case cases[] = {
        {"offline", false, {{2, 3}}, 0, 121},
        {"no alarm", true, {{2, Station::Last}, {1, Station::Last}}, 0, 121},
        {"one kind", true, {{2, 3}, {2, 3}, {0, 5}}, 1, 121},
        {"six kinds", true, six, 5, 314},
        {"eight kinds", true, eight, 5, 356},
    };
    for (const Case& c : cases) {
        Station st;
        st.online = c.online;
        st.Zones(c.zones);
        AlarmPopUpModel m(st.Source());
        m.Draw(AlarmPopUpModel::WidthPx);
        EXPECT_EQ(int(m.Bars().size()), c.bars) << c.name;
        EXPECT_EQ(m.HeightPx(), c.height) << c.name;
    }
    Station st;
    st.Zones({{2, 3}, {2, 3}, {0, 5}});
    AlarmPopUpModel m(st.Source());
    m.Draw(AlarmPopUpModel::WidthPx);
    // Two zones share alarm 3, hence "(2x)". The first bar spans y 32 to 65, and bar 5 starts at
    // 192, so each bar sits 32 pixels below the one before.
    const AlarmPopUpModel::Bar& bar = m.Bars().front();
    EXPECT_EQ(bar.text, "(2x)  Alarm 3");
    EXPECT_EQ(bar.place, QRect(QPoint(3, 32), QPoint(220, 65)));
    EXPECT_EQ(bar.light, QColor(255, 84, 84));
    EXPECT_EQ(bar.dark, QColor(255, 64, 64));
    EXPECT_EQ(AlarmPopUpModel::Place(5, 223).top(), 192);
    EXPECT_EQ(AlarmPopUpModel::Place(5, 223).bottom(), 225);
}

// Language 1 gives the German heading "Zonen mit".
TEST(AlarmPopUpTest, AClickOnABarListsEveryZoneWithThatAlarmNow) {
    LNG_Main::SetLngId(1);
    Station st;
    st.Zones({{2, 3}, {2, 3}, {0, 3}, {2, 7}});
    AlarmPopUpModel m(st.Source());
    EXPECT_TRUE(m.ClickText(50, 40, 223).isEmpty());  // before the first online drawing
    m.Draw(223);
    // y 40 falls in the first bar (32 to 65). Zone 3 is listed even though its mode is 0, which
    // would keep it out of the bar counts.
    EXPECT_EQ(m.ClickText(50, 40, 223), "Zonen mit Alarm 3:\r\n\r\n - Zone 1\r\n - Zone 2\r\n - Zone 3\r\n");
    EXPECT_EQ(m.ClickText(50, 80, 223), "Zonen mit Alarm 7:\r\n\r\n - Zone 4\r\n");
    EXPECT_TRUE(m.ClickText(50, 120, 223).isEmpty());  // no third bar
    // y 32 is the first bar's top edge and counts as outside it.
    EXPECT_TRUE(m.ClickText(50, 32, 223).isEmpty());   // on the border
    st.alarm = {Station::Last, Station::Last, Station::Last, Station::Last, 7};
    // The list is read from the station at click time, so it is empty once no zone has alarm 3 any
    // more.
    EXPECT_TRUE(m.ClickText(50, 40, 223).isEmpty());   // gone meanwhile
    // Offline drawings keep the counts of the last online one.
    st.online = false;
    m.Draw(223);
    EXPECT_EQ(m.ClickText(50, 80, 223), "Zonen mit Alarm 7:\r\n\r\n - Zone 4\r\n");
}

// Three kinds give a height of 3·42+62 = 188. The bottom matches the main window's bottom
// (50+768), and x is 100+400−15.
TEST(AlarmPopUpTest, TheWindowSitsOnTheMainWindowsBottomAndGrowsUpward) {
    kvztest::App();
    Station st;
    st.Zones({{2, 3}, {2, 4}, {2, 5}});
    frmAlarmPopUp* w = frmAlarmPopUp::Show(st.Source(), QRect(100, 50, 1024, 768), 400);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(frmAlarmPopUp::Show(st.Source(), QRect(100, 50, 1024, 768), 400), w);  // brought forward
    EXPECT_EQ(w->height(), 3 * 42 + 62);
    EXPECT_EQ(w->y() + w->height(), 50 + 768);
    EXPECT_EQ(w->x(), 100 + 400 - 15);
    EXPECT_EQ(w->Timer()->interval(), 1000);
    // A click on a bar lists its zones in the station's own box, whose
    // buttons are sized for a finger, not in a desktop box.
    QList<modHinweis::MsgRequest> shown;
    modHinweis::SetAnswerProvider([&](const modHinweis::MsgRequest& r) {
        shown << r;
        return int16_t(2);
    });
    w->ClickAt(QPoint(50, 40));
    // The provider is cleared right after the click, so later tests get no scripted answers.
    modHinweis::SetAnswerProvider({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith("Zonen mit ")) << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].buttons, QStringList({QString(), "OK", QString()}));
    // One alarm kind shrinks the window to 121 pixels while its bottom stays put.
    st.Zones({{2, 3}});
    w->DrawAlarmBars();
    EXPECT_EQ(w->height(), 121);
    EXPECT_EQ(w->y() + w->height(), 50 + 768);
    w->close();
    // Closing takes effect later, so the test polls for up to 3 s until no pop-up is current.
    EXPECT_TRUE(kvztest::WaitFor([] { return frmAlarmPopUp::Current() == nullptr; }, 3000));
}

// Contrast of two colours as the usual readability rule counts it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    // Each channel is linearised first, then weighted by how bright it looks.
    const auto luminance = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 added to both sides caps the range: white on black gives 1.05/0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every alarm of the station's table, in both languages: its bar's text is
// readable on the bar (it was white on yellow) and fits the 223 pixels of
// the window, a little smaller or cut with an ellipsis.
TEST(AlarmPopUpTest, EveryBarTextIsReadableAndFitsTheBar) {
    kvztest::App();
    QTemporaryDir dir;
    // Points the work directory at an empty temporary folder for this test.
    Functions::SetWorkDir(dir.path());
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(11);
    for (int language : {1, 2}) {
        LNG_Main::SetLngId(int16_t(language));
        kvzAlarms::InitAlarmLUT();
        // The last table entry is left out because lastEntry uses it to mean no alarm.
        for (int j = 0; j + 1 < int(AlarmLUT.size()); ++j) {
            if (AlarmLUT[size_t(j)].Colour < 0)
                continue;  // a system colour
            AlarmPopUpModel::Source s;
            s.online = [] { return true; };
            s.zoneCount = [] { return 12; };
            s.mode = [](int) { return 2; };
            // All twelve zones report entry j, so exactly one bar is drawn.
            s.maxAlarm = [j](int) { return j; };
            s.lastEntry = [] { return int(AlarmLUT.size()) - 1; };
            s.text = [](int e) { return AlarmLUT[size_t(e)].Text; };
            s.colour = [](int e) { return AlarmLUT[size_t(e)].Colour; };
            s.zoneName = [](int z) { return QString::number(z); };
            AlarmPopUpModel m(s);
            m.Draw(AlarmPopUpModel::WidthPx);
            ASSERT_EQ(m.Bars().size(), 1u);
            const AlarmPopUpModel::Bar& bar = m.Bars().front();
            SCOPED_TRACE(bar.text.toStdString());
            // Both shades of the bar must reach a ratio of 4.5 against the text.
            EXPECT_GE(Contrast(bar.ink, bar.dark), 4.5);
            EXPECT_GE(Contrast(bar.ink, bar.light), 4.5);
            const touch::FittedText shown = AlarmPopUpModel::BarText(bar, font);
            // The fitted text must leave 8 pixels of the bar free.
            EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text), bar.place.width() - 8);
            // Either the text is unchanged or it was cut and ends with an ellipsis.
            EXPECT_TRUE(shown.text == bar.text || shown.text.endsWith(QChar(0x2026)));
        }
    }
}

}  // namespace
