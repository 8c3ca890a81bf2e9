// The faceplate: the aggregate of several chosen zones, the rows it shows,
// and the panel filled for one zone, several and none.

#include "OverviewTestSupport.h"

#include <QLabel>
#include <QPushButton>

#include "overview/FaceplateModel.h"
#include "overview/ZoneAppearance.h"
#include "overview/ZoneFaceplate.h"
#include "overview/ZoneLabel.h"

using namespace Faceplate;
using overviewtest::NoValue;

namespace {

// The output is fixed at 30, so the output range of any set is "30 %".
ZoneValues Zone(int setpoint, int actual, int mode = 2, float current = 2.0f, bool monitoring = false, int tune = 0) {
    ZoneValues v;
    v.setpoint = int16_t(setpoint);
    v.actual = int16_t(actual);
    v.output = 30;
    v.current = current;
    v.mode = int16_t(mode);
    v.monitoring = monitoring;
    v.tune = uint8_t(tune);
    return v;
}

// RangeText writes "min .. max unit", or a single value when they are equal. Missing values drop
// out, and no value at all gives an empty text. Currents are rounded to the even ampere: 2.5 gives
// 2 and 3.5 gives 4.
TEST(FaceplateAggregate, RangesOverTheChosenZones) {
    const QString C = QStringLiteral("°C");
    const struct {
        const char* name;
        QString got, want;
    } cases[] = {
        {"two setpoints", RangeText(Over({Zone(200, 190), Zone(250, 190)}).setpoint, C), "200 .. 250 °C"},
        {"the same setpoint", RangeText(Over({Zone(200, 190), Zone(200, 195)}).setpoint, C), "200 °C"},
        {"one actual value missing", RangeText(Over({Zone(200, 180), Zone(200, NoValue)}).actual, C), "180 °C"},
        {"no current at all", RangeText(Over({Zone(200, 1, 2, -10024.f), Zone(200, 1, 2, -10024.f)}).current, "A"), ""},
        {"currents to the even ampere", RangeText(Over({Zone(200, 1, 2, 2.5f), Zone(200, 1, 2, 3.5f)}).current, "A"), "2 .. 4 A"},
        {"output levels", RangeText(Over({Zone(200, 1), Zone(200, 1)}).output, "%"), "30 %"},
        {"negative values", RangeText({-5, 12}, C), "-5 .. 12 °C"},
        {"no zone", RangeText(Over({}).actual, C), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// Differing modes give kDiffer, and equal ones give the mode itself.
TEST(FaceplateAggregate, ModeTuningAndMonitoring) {
    const Aggregate modes = Over({Zone(200, 1, 1), Zone(200, 1, 2)});
    EXPECT_EQ(modes.mode, kDiffer);
    EXPECT_EQ(Over({Zone(200, 1, 1), Zone(200, 1, 1)}).mode, 1);

    // Monitoring zones alone: no tuning state, both tuning boxes released.
    const Aggregate watch = Over({Zone(200, 1, 2, 1.f, true, 1), Zone(200, 1, 2, 1.f, true, 0)});
    // Monitoring zones count for no tuning state, so both zones' tune values are ignored here.
    EXPECT_TRUE(watch.allMonitoring);
    EXPECT_EQ(watch.tuning, kNone);
    EXPECT_EQ(TuningButtons(watch.tuning), TuningBoxes{});
    EXPECT_FALSE(watch.tuningError);

    // Mixed: the tuning state of the controlled zones alone, ranges over all.
    const Aggregate mixed = Over({Zone(100, 1, 2, 1.f, true, 0), Zone(200, 1, 2, 1.f, false, 1)});
    // Only the controlled zone's tune 1 decides the tuning, while the setpoint range still spans
    // both zones, 100 to 200.
    EXPECT_FALSE(mixed.allMonitoring);
    EXPECT_EQ(mixed.tuning, 1);
    EXPECT_EQ(mixed.setpoint, (Range{100, 200}));
    EXPECT_EQ(TuningButtons(mixed.tuning), (TuningBoxes{false, true}));
    // Two controlled zones with tune 0 and 1 give kDiffer. A single zone with tune 2 sets the
    // tuning error.
    EXPECT_EQ(Over({Zone(1, 1, 2, 1.f, false, 0), Zone(1, 1, 2, 1.f, false, 1)}).tuning, kDiffer);
    EXPECT_TRUE(Over({Zone(1, 1, 2, 1.f, false, 2)}).tuningError);

    // An empty choice counts as all monitoring, with mode kNone.
    const Aggregate none = Over({});
    EXPECT_TRUE(none.allMonitoring);
    EXPECT_EQ(none.mode, kNone);

    // Without monitoring both rows show. With all zones monitoring, argument 3 keeps only the
    // first row and argument 2 hides both.
    EXPECT_EQ(VisibleRows(false, 0), (Rows{true, true}));
    EXPECT_EQ(VisibleRows(true, 3), (Rows{true, false}));
    EXPECT_EQ(VisibleRows(true, 2), (Rows{false, false}));
}

class FaceplatePanel : public ::testing::Test {
protected:
    // Zones 1 and 2 are controlled zones with different values, and zones 3 and 4 are monitoring
    // ones through P[9]. The fifth value of Record appears as amperes: 125 is shown as 12.5 A and
    // 30 as 3 A.
    FaceplatePanel() {
        station.Set(1, overviewtest::Record(2, 240, 238, 35, 125));
        station.Set(2, overviewtest::Record(2, 200, 190, 20, 30));
        ZoneValueRecord watch = overviewtest::Record(2, 150, 149);
        watch.P[9] = 1;  // monitoring zones
        station.Set(3, watch);
        station.Set(4, watch);
    }
    // Selected has ZoneCount + 1 entries, so a zone number is its own index and entry 0 is unused.
    // Count is the length of the list, so a zone listed twice would count twice.
    ZoneChoice Choose(std::initializer_list<int> zones) {
        ZoneChoice c;
        c.Selected.assign(size_t(ZoneCount) + 1, false);
        for (int z : zones)
            c.Selected[size_t(z)] = true;
        c.Count = int16_t(zones.size());
        return c;
    }
    // Members are built in declaration order, so the station exists before the faceplate.
    overviewtest::Station station{15};
    ZoneFaceplate plate;
};

// A single zone shows its live values with units in font 18, with the setpoint in yellow. Mode 2's
// option is checked.
TEST_F(FaceplatePanel, OneZoneShowsItsLiveValues) {
    plate.Show(Choose({1}), "Zone 001");
    EXPECT_EQ(plate.Title()->text(), "Zone 001");
    EXPECT_EQ(plate.Value(0)->caption(), "238 °C");
    EXPECT_EQ(plate.Value(1)->caption(), "240 °C");
    EXPECT_EQ(plate.Value(1)->foreColor(), ZoneAppearance::kYellow);
    EXPECT_EQ(plate.Value(2)->caption(), "35 %");
    EXPECT_EQ(plate.Value(3)->caption(), "12.5 A");
    EXPECT_EQ(plate.Value(0)->fontSize(), 18);
    EXPECT_TRUE(plate.Mode(2)->isChecked());
    EXPECT_FALSE(plate.Mode(0)->isChecked());
    // Tuning state 0: "Tuning OFF" pressed, and a pressed box is disabled.
    EXPECT_TRUE(plate.Tune(0)->isChecked());
    // The pressed "Tuning OFF" box cannot be pressed again.
    EXPECT_FALSE(plate.Tune(0)->isEnabled());
    EXPECT_FALSE(plate.Tune(1)->isChecked());
    EXPECT_TRUE(plate.TuneAck()->isHidden());
}

// Ranges are drawn black on white in font 15 without bold. The mode stays checked because both
// zones run mode 2.
TEST_F(FaceplatePanel, SeveralZonesShowRanges) {
    plate.Show(Choose({1, 2}), "2 Zonen");
    EXPECT_EQ(plate.Value(0)->caption(), "190 .. 238 °C");
    EXPECT_EQ(plate.Value(1)->caption(), "200 .. 240 °C");
    EXPECT_EQ(plate.Value(2)->caption(), "20 .. 35 %");
    EXPECT_EQ(plate.Value(3)->caption(), "3 .. 12 A");  // 12.5 to the even 12
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plate.Value(i)->foreColor(), ZoneAppearance::kBlack);
        EXPECT_EQ(plate.Value(i)->backColor(), ZoneAppearance::kWhite);
        EXPECT_EQ(plate.Value(i)->fontSize(), 15);
        EXPECT_FALSE(plate.Value(i)->bold());
    }
    EXPECT_TRUE(plate.Mode(2)->isChecked());
}

// Monitoring zones hide the output and current values and their row caption. The setpoint row
// depends on the type of controller 1: shown with type 3, hidden with type 2.
TEST_F(FaceplatePanel, MonitoringZonesHideWhatTheyDoNotHave) {
    plate.Show(Choose({3, 4}), "");
    EXPECT_TRUE(plate.Value(2)->isHidden());
    EXPECT_TRUE(plate.Value(3)->isHidden());
    EXPECT_TRUE(plate.RowCaption(2)->isHidden());
    EXPECT_FALSE(plate.Value(1)->isHidden());  // the first controller is of type 3
    EXPECT_FALSE(plate.Tune(0)->isChecked());
    EXPECT_FALSE(plate.Tune(1)->isChecked());
    EXPECT_TRUE(plate.TuneAck()->isHidden());

    Devices(1).Typ = 2;
    plate.Show(Choose({3, 4}), "");
    EXPECT_TRUE(plate.Value(1)->isHidden());
    EXPECT_TRUE(plate.RowCaption(1)->isHidden());
    EXPECT_FALSE(plate.Value(0)->isHidden());

    // One controlled zone in the choice is enough to show all four values again.
    plate.Show(Choose({1, 3}), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(plate.Value(i)->isHidden()) << i;
}

TEST_F(FaceplatePanel, NoZoneChosen) {
    plate.Show(Choose({1}), "");
    // Choosing no zone after one zone clears the captions and unchecks every mode, so nothing of
    // zone 1 remains.
    plate.Show(Choose({}), "Keine Zonen ausgewählt.");
    EXPECT_EQ(plate.Value(0)->caption(), "");
    EXPECT_EQ(plate.Value(1)->caption(), "");
    EXPECT_TRUE(plate.Value(2)->isHidden());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(plate.Mode(i)->isChecked()) << i;
}

}  // namespace
