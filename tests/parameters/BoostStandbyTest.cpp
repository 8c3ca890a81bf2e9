// Boost and standby: what they write, what they remember and give back,
// the countdown driven tick by tick.

#include "ParamTestSupport.h"

#include "frame/LNG_Main.h"
#include "parameters/BoostStandby.h"

using namespace paramtest;

namespace {

class BoostStandbyTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        Controllers(1, {6});
        for (int g = 0; g <= 8; ++g) {
            GroupInfos(g).BoostVal = 15;
            GroupInfos(g).BoostTime = 3;
            GroupInfos(g).Standbyval = 100;
        }
        for (int z = 1; z <= 6; ++z) Setpoint(z, 200);
        answer = 3;
    }
    // The setpoints as a device phase would show them after the writes.
    void Follow() {
        for (int z = 1; z <= 6; ++z) Zones(z).StoreParameter(0, bus.Record(1, z).P[0]);
    }
    BoostStandby boost;
};

TEST_F(BoostStandbyTest, NothingToRaiseLeavesBoostOff) {
    struct Case {
        const char* name;
        int boostVal;
        bool monitoring;
        int16_t setpoint;
    } cases[] = {
        {"monitoring zones only", 15, true, 200},
        {"boost value 0", 0, false, 200},
        {"at the setpoint limit", 15, false, 700},
        {"no setpoint read", 15, false, NoValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        GroupInfos(0).BoostVal = int16_t(c.boostVal);
        Setpoint(1, c.setpoint);
        Param(1, 9, c.monitoring ? 1 : 0);
        overview.Choose({1});
        EXPECT_FALSE(boost.DoBoost(true));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, 4);
        EXPECT_EQ(messages[0].text, LNG_Main::GetText(1235));
        EXPECT_EQ(boost.BoostCaption(), "Boost ON");
        EXPECT_TRUE(boost.look().boostEnabled);
        EXPECT_TRUE(boost.look().standbyEnabled && boost.look().standbyVisible);
        EXPECT_TRUE(bus.writes.empty());
    }
}

TEST_F(BoostStandbyTest, BoostRaisesCountsDownAndGivesTheSetpointsBack) {
    Setpoint(1, 0);    // off: raised to 15, back to 0
    Setpoint(2, 690);  // capped at the setpoint limit
    Monitoring(3);
    overview.Choose({1, 2, 3, 4});
    EXPECT_TRUE(boost.DoBoost(true));
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 15}, {2, 0, 700}, {4, 0, 215}}));
    EXPECT_EQ(boost.BoostCaption(), "Boost OFF");
    EXPECT_FALSE(boost.look().zoneChoiceEnabled);
    EXPECT_FALSE(boost.look().standbyVisible);
    EXPECT_EQ(hourglass, 0);
    Follow();

    // The end of the countdown needs no login: the level was checked when
    // boost came on.
    allowedLevel = 0;
    QStringList shown{boost.look().countdown};
    for (int tick = 0; tick < 3; ++tick) {
        boost.tmrCountdown_Timer();
        shown << boost.look().countdown;
    }
    EXPECT_EQ(shown, (QStringList{"3 s", "2 s", "1 s", "0 s"}));
    bus.writes.clear();
    boost.tmrCountdown_Timer();
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 0}, {2, 0, 690}, {4, 0, 200}}));
    EXPECT_EQ(boost.BoostCaption(), "Boost ON");
    EXPECT_FALSE(boost.look().countdownRunning);
    EXPECT_TRUE(boost.look().zoneChoiceEnabled);
    EXPECT_TRUE(levelsAsked.empty());
}

TEST_F(BoostStandbyTest, BoostOffPassesOverZonesSetBackByHand) {
    overview.Choose({1, 2});
    boost.DoBoost(true);
    Follow();
    Zones(2).StoreParameter(0, 200);  // changed by hand to the saved setpoint
    bus.writes.clear();
    allowedLevel = 1;
    boost.cmdBoost_Click();
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 200}}));
    EXPECT_EQ(levelsAsked, std::vector<int>{1});
}

TEST_F(BoostStandbyTest, CountdownWaitsWhileASwitchRuns) {
    GroupInfos(1).BoostTime = 0;
    overview.Choose({1, 2});
    // Ticks let through while boost writes its zones do not end it.
    display.onLetThrough = [&] { boost.tmrCountdown_Timer(); };
    boost.DoBoost(true);
    display.onLetThrough = nullptr;
    EXPECT_EQ(boost.BoostCaption(), "Boost OFF");
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 215}, {2, 0, 215}}));
    Follow();
    boost.tmrCountdown_Timer();
    EXPECT_EQ(boost.BoostCaption(), "Boost ON");
    EXPECT_EQ(ZoneWrites().back(), (ZoneWrite{2, 0, 200}));
}

TEST_F(BoostStandbyTest, BoostFailureOffersTheFailedZonesAgain) {
    overview.Choose({1, 2});
    int failures = 1;
    bus.result = [&](const ParamBus::Write& w) { return w.channel == 2 && failures-- > 0 ? 2 : 0; };
    answer = 1;  // "Wiederholen"
    EXPECT_TRUE(boost.DoBoost(true));
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 215}, {2, 0, 215}, {2, 0, 215}}));
    // Cancelled after a failure: boost stays on, the result says so.
    BoostStandby other;
    bus.writes.clear();
    bus.result = [](const ParamBus::Write&) { return 2; };
    answer = 3;
    EXPECT_FALSE(other.DoBoost(true));
    EXPECT_EQ(other.BoostCaption(), "Boost OFF");
}

TEST_F(BoostStandbyTest, StandbyListsLockedAndMonitoringZonesAndRestoresTheOthers) {
    GroupInfos(1).UseGroup = true;
    GroupInfos(1).Protect_W = true;
    Zones(2).SetGRUPPE(1);
    Monitoring(3);
    Setpoint(4, 100);      // at the standby value already
    Setpoint(5, NoValue);  // nothing to restore later
    overview.Choose({1, 2, 3, 4, 5, 6});
    boost.cmdStandby_Click();
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 100}, {6, 0, 100}}));
    EXPECT_EQ(boost.StandbyCaption(), "Standby OFF");
    EXPECT_FALSE(boost.look().boostVisible);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1188) +
                                    "\r\n\r\nZone 002 ist für Sollwerteingaben blockiert.\r\nZone 003 ist eine "
                                    "Beobachterzone.\r\n");

    // Standby off: the zone whose write fails keeps its setpoint for a repeat,
    // which writes it alone.
    bus.writes.clear();
    messages.clear();
    int failures = 1;
    bus.result = [&](const ParamBus::Write& w) { return w.channel == 6 && failures-- > 0 ? 2 : 0; };
    answer = 1;
    overview.Choose({});  // the choice no longer matters
    boost.cmdStandby_Click();
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 200}, {6, 0, 200}, {6, 0, 200}}));
    EXPECT_EQ(boost.StandbyCaption(), "Standby ON");
    EXPECT_TRUE(boost.look().boostVisible && boost.look().boostEnabled);
    for (int z = 1; z <= 6; ++z) EXPECT_EQ(boost.SavedStandbySetpoints()[size_t(z)], NoValue) << z;
}

}  // namespace
