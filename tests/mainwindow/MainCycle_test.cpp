// The main timer's two phases against a scripted library cache: the status
// words and marks, the group corrections as bus commands, hint 500, the
// outputs state and the status bar's alarm item.

#include "CycleTestSupport.h"
#include "RecordingPages.h"
#include "support/TestSupport.h"

#include "devices/ProgramFlags.h"
#include "mainwindow/MainCycle.h"
#include "mainwindow/MainState.h"

using namespace kvztest;

namespace {

class MainCycleTest : public WorkDirFixture {
protected:
    void SetUp() override {
        WorkDirFixture::SetUp();
        kvzAlarms::DefaultAlarmLUT();
        ProgramState::Reset();
        MainState::Reset();
        while (HintQueue().Count() > 0)
            HintQueue().Remove(1);
        NewLogData = false;
    }
    void TearDown() override {
        SetBus(nullptr);
        IsOnline = 0;
        ZoneCount = 0;
        while (HintQueue().Count() > 0)
            HintQueue().Remove(1);
        WorkDirFixture::TearDown();
    }
    // The station's group of a zone and the group its controller keeps.
    void Groups(int zone, uint8_t station, int16_t inController) {
        Zones(zone).SetGRUPPE(station);
        const clsKVZ_Zone& z = Zones(zone);
        bus.Record(z.GerAdr, z.GerZon).P[Devices(z.GerAdr).Grp_ParamNr > 0 && Devices(z.GerAdr).Grp_ParamNr <= 35
                                            ? Devices(z.GerAdr).Grp_ParamNr
                                            : 5] = inController;
    }

    CacheBus bus;
    RecordingSink sink;
    RecordingPages pages;
};

TEST_F(MainCycleTest, TheFirstTickRunsTheDevicePhaseThenThePhasesAlternate) {
    BuildStation(bus, {{3, 0}});
    bus.status[1] = 0x80;
    MainCycle cycle(sink);
    cycle.Tick();
    EXPECT_TRUE(cycle.LastWasDevicePhase());
    EXPECT_TRUE(sink.lock);
    EXPECT_EQ(sink.refreshes, 0);
    EXPECT_TRUE(sink.mark);
    cycle.Tick();
    EXPECT_FALSE(cycle.LastWasDevicePhase());
    EXPECT_EQ(sink.refreshes, 1);
    EXPECT_EQ(sink.outputsShown, 1);
    EXPECT_FALSE(sink.mark);
    cycle.Tick();
    EXPECT_TRUE(cycle.LastWasDevicePhase());
    EXPECT_EQ(sink.refreshes, 1);
}

struct CorrectionCase {
    const char* name;
    std::vector<Controller> controllers;
    // zone, station group, group in the controller
    std::vector<std::tuple<int, uint8_t, int16_t>> groups;
    int zoneCount;           // -1: all zones of the controllers
    uint16_t statusOf2;      // status word of controller 2
    bool online;
    QStringList requests;    // group commands
    QStringList writes;      // single writes
};

class GroupCorrections : public MainCycleTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(GroupCorrections, AreSentAsBusCommands) {
    const CorrectionCase& c = GetParam();
    BuildStation(bus, c.controllers);
    for (const auto& [zone, station, controller] : c.groups)
        Groups(zone, station, controller);
    if (c.zoneCount >= 0)
        ZoneCount = int16_t(c.zoneCount);
    bus.status[2] = c.statusOf2;
    IsOnline = c.online ? 255 : 0;
    MainCycle cycle(sink);
    cycle.DevicePhase();
    EXPECT_EQ(bus.Requests(), c.requests);
    EXPECT_EQ(bus.writes, c.writes);
    EXPECT_TRUE(reports.empty()) << reports.front().description.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    MainCycle, GroupCorrections,
    ::testing::Values(
        // Each of two controllers has one zone that disagrees: one single write each.
        CorrectionCase{"OneZoneEach", {{4, 5}, {4, 5}}, {{2, 1, 0}, {7, 2, 0}}, -1, 0, true, {},
                       {"SetValEx(1,2,5,1)", "SetValEx(2,3,5,2)"}},
        // Three of eight channels disagree: one command with all eight groups.
        CorrectionCase{"ThreeOfEight", {{4, 5}, {8, 5}}, {{5, 1, 0}, {6, 1, 0}, {7, 2, 0}}, -1, 0, true,
                       {"G02KALP05%1=11200000"}, {}},
        // A controller with a communication error gets nothing; the zones
        // after it are still counted right.
        CorrectionCase{"ComErrorSkipped", {{2, 5}, {3, 5}, {2, 7}},
                       {{3, 1, 0}, {4, 2, 0}, {6, 3, 0}, {7, 4, 0}}, -1, 0x8000, true,
                       {"G03KALP07%1=34"}, {}},
        // A group parameter the cache does not hold is no disagreement.
        CorrectionCase{"NoValueSkipped", {{3, 5}}, {{1, 1, kNoValue}, {2, 2, kNoValue}}, -1, 0, true, {}, {}},
        // A group parameter number outside 1..35 is none.
        CorrectionCase{"ParameterOutOfRange", {{3, 36}, {3, -1}}, {{1, 1, 0}, {4, 1, 0}}, -1, 0, true, {}, {}},
        // Channels past the zone count are never read: no command for them.
        CorrectionCase{"PastTheZoneCount", {{4, 5}}, {{1, 1, 0}, {2, 2, 0}}, 3, 0, true, {}, {}},
        // One disagreeing zone within the count still gets its write.
        CorrectionCase{"SingleWithinTheCount", {{4, 5}}, {{2, 2, 0}}, 3, 0, true, {}, {"SetValEx(1,2,5,2)"}},
        // Offline nothing is sent.
        CorrectionCase{"Offline", {{4, 5}}, {{1, 1, 0}, {2, 2, 0}}, -1, 0, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainCycleTest, AControllerThatKeepsRefusingLeavesOneLineInTheLog) {
    BuildStation(bus, {{2, 5}, {2, 5}});
    Groups(1, 1, 0);
    MainCycle cycle(sink);
    const QString log = root + "Oddness.log";
    for (int i = 0; i < MainCycle::RefusalsBeforeNote - 1; ++i)
        cycle.DevicePhase();
    EXPECT_FALSE(QFile::exists(log));
    for (int i = 0; i < 5; ++i)
        cycle.DevicePhase();
    // The correction goes out on every phase, the note only once.
    EXPECT_EQ(bus.writes.size(), qsizetype(MainCycle::RefusalsBeforeNote + 4));
    QByteArray text = ReadAll(log);
    EXPECT_EQ(text.count('\n'), 1);
    EXPECT_TRUE(text.contains("G01")) << text.constData();

    // Taken over at last, then refused again: a new note.
    bus.Record(1, 1).P[5] = 1;
    cycle.DevicePhase();
    bus.Record(1, 1).P[5] = 0;
    for (int i = 0; i < MainCycle::RefusalsBeforeNote; ++i)
        cycle.DevicePhase();
    EXPECT_EQ(ReadAll(log).count('\n'), 2);
}

TEST_F(MainCycleTest, AChangedZoneCountQueuesHint500Once) {
    BuildStation(bus, {{2, 0}, {2, 0}});
    MainCycle cycle(sink);
    bus.status[1] = 0x200;
    cycle.DevicePhase();
    bus.status[1] = 0;
    bus.status[2] = 0x200;
    cycle.DevicePhase();
    ASSERT_EQ(HintQueue().Count(), 1);
    EXPECT_EQ(HintQueue().Item(1), 500);
    EXPECT_EQ(HintQueue().Key(1), "CHN_Flag");
    EXPECT_EQ(sink.hintStarts, 1);
    // Once shown and removed, the next report queues it again.
    HintQueue().Remove(1);
    cycle.DevicePhase();
    EXPECT_EQ(HintQueue().Count(), 1);
    EXPECT_EQ(sink.hintStarts, 2);
}

TEST_F(MainCycleTest, AMissingOutputsValueLeavesTheOutputsStateAsItWas) {
    BuildStation(bus, {{1, 0}});
    MainCycle cycle(sink);
    struct Case {
        bool before;
        int32_t value;
        bool after;
    };
    for (const Case& c : {Case{false, 1, true}, Case{true, 0, false}, Case{false, kNoValue, false},
                          Case{true, kNoValue, true}, Case{false, -3, true}}) {
        OutputsOn = c.before;
        bus.outputs = c.value;
        cycle.DevicePhase();
        EXPECT_EQ(OutputsOn, c.after) << c.before << " " << c.value;
    }
}

TEST_F(MainCycleTest, BoostAndStandbyMarks) {
    BuildStation(bus, {{3, 0}});
    MainCycle cycle(sink);
    bus.Record(1, 2).ZoneStatus = 0x0102;
    cycle.DevicePhase();
    EXPECT_EQ(sink.texts[ItemStandby], "S");
    EXPECT_EQ(sink.colours[ItemStandby], 0x00FFC0C0);
    EXPECT_EQ(sink.texts[ItemBoost], "");
    EXPECT_EQ(sink.colours[ItemBoost], int32_t(0x8000000F));
    bus.Record(1, 2).ZoneStatus = 0x0202;
    cycle.DevicePhase();
    EXPECT_EQ(sink.texts[ItemBoost], "B");
    EXPECT_EQ(sink.colours[ItemBoost], 0x0080C0FF);
    EXPECT_EQ(sink.texts[ItemStandby], "");
}

TEST_F(MainCycleTest, TheAlarmListAndTheTopTenFollowTheAlarmTab) {
    BuildStation(bus, {{1, 0}});
    MainCycle cycle(sink);
    QTime now(10, 0, 0);
    cycle.SetClock([&] { return now; });
    NewLogData = true;
    sink.tab = 0;
    cycle.DevicePhase();
    EXPECT_TRUE(NewLogData);
    EXPECT_TRUE(pages.log.Only({"Alarms."}).isEmpty());
    sink.tab = 3;
    now = now.addSecs(1);
    cycle.DevicePhase();
    cycle.DevicePhase();  // the same second
    EXPECT_FALSE(NewLogData);
    EXPECT_EQ(pages.log.Only({"Alarms."}), (QStringList{"Alarms.RefreshData(0)", "Alarms.RefreshTopTen"}));
}

TEST_F(MainCycleTest, TheStatusBarShowsTheMostSignificantAlarm) {
    BuildStation(bus, {{2, 0}, {2, 0}});
    MainCycle cycle(sink);
    const AlarmLutEntry& none = AlarmLUT.back();
    auto entry = [](int cls, int16_t mask) {
        for (const AlarmLutEntry& e : AlarmLUT)
            if (e.AlarmClass == cls && e.Mask == mask)
                return e;
        return AlarmLutEntry{};
    };

    // Nothing anywhere: the closing entry.
    cycle.DevicePhase();
    cycle.DisplayPhase();
    EXPECT_EQ(sink.texts[ItemAlarm], none.Text);
    EXPECT_EQ(sink.colours[ItemAlarm], none.Colour);

    // A zone running high, and a locked controller, which comes first.
    bus.Record(2, 1).Alarm = 0x0004;
    cycle.DevicePhase();
    cycle.DisplayPhase();
    EXPECT_EQ(sink.texts[ItemAlarm], entry(2, 0x0004).Text);
    bus.status[1] = 0x80;
    cycle.DevicePhase();
    cycle.DisplayPhase();
    EXPECT_EQ(sink.texts[ItemAlarm], entry(1, 0x0080).Text);
    EXPECT_EQ(sink.colours[ItemAlarm], kvzAlarms::ColourYellow);

    // Offline the closing entry, whatever the controllers say.
    IsOnline = 0;
    cycle.DisplayPhase();
    EXPECT_EQ(sink.texts[ItemAlarm], none.Text);
    EXPECT_EQ(sink.texts[ItemOutputs], LNG_Main::GetText(1426));

    // A diagnosis: its state, no alarm, values and outputs still refreshed.
    IsOnline = 255;
    DiagnoseRunning = true;
    const int refreshes = sink.refreshes;
    cycle.DisplayPhase();
    EXPECT_EQ(sink.texts[ItemAlarm], LNG_Main::GetText(1428));
    EXPECT_EQ(sink.colours[ItemAlarm], 0x0080FFFF);
    EXPECT_EQ(sink.refreshes, refreshes + 1);
    DiagnoseRunning = false;
}

TEST_F(MainCycleTest, NoZonesIsNoFailure) {
    BuildStation(bus, {});
    ZoneCount = 0;
    MainCycle cycle(sink);
    for (int i = 0; i < 4; ++i)
        cycle.Tick();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(sink.texts[ItemAlarm], AlarmLUT.back().Text);
}

}  // namespace
