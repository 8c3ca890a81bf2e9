// Offline operation with its demonstration set, the zone totals of the
// masters, the hint on view zones, and the main window's start offline.

#include "support/StationSupport.h"

#include "devices/OnlineMode.h"
#include "frame/MessageDispatcher.h"
#include "devices/TemperatureUnit.h"
#include "platform/Drucker.h"

#include <QTimer>

using namespace kvztest;

namespace {

// Each test runs in fresh temporary program and work folders, with German texts and a recording
// bus. Every posted message is captured in sent, and answers collects the error reports that a
// test expects to stay empty.
class OnlineModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        // Every driver selection answers with an empty name, whatever number is asked for.
        ModelHooks::SetDriverSelector([](int16_t) { return QString(); });
        SetBus(&bus);
        // Each message is stored with both parameters narrowed to int, in arrival order, so a test
        // can compare the whole sequence using Msg's defaulted equality.
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t w, intptr_t l) {
            sent.push_back({msg, int(w), int(l)});
        });
    }
    // Language and online state go back to their defaults, so a test that switched to language 2
    // or went online does not leak into the next.
    void TearDown() override {
        SetBus(nullptr);
        LNG_Main::SetLngId(1);
        IsOnline = 0;
    }
    // Tests that read SETTINGS.INI or the view files call this first. PicsDir keeps its trailing
    // slash because file names are appended to it by plain concatenation.
    void UseTool() {
        ToolSettingsIni = dirs.work + "/SETTINGS.INI";
        PicsDir = dirs.work + "/PICS/";
        QDir().mkpath(PicsDir);
    }

    struct Msg {
        int32_t msg;
        int w, l;
        bool operator==(const Msg&) const = default;
    };

    StationDirs dirs;
    Answers answers;
    RecordingBus bus;
    QObject listener;
    std::vector<Msg> sent;
};

TEST_F(OnlineModeTest, OfflineBuildsTheDemonstrationSet) {
    UseTool();
    ASSERT_TRUE(WriteAll(ToolSettingsIni, Cp1252::encode("[ZONE_002]\r\nNAME=Düse 2\r\nGROUP=4\r\n[ZONE_003]\r\nGROUP=9\r\n"
                                                          "[ZONE_004]\r\nGROUP=300\r\n[ZONE_005]\r\nGROUP=abc\r\n")));
    TemperatureUnitText = "°F";
    IsOnline = 255;
    // The test starts online and in °F, so the reset of both is visible.
    Functions::SetOnlineBetrieb(false);

    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(bus.calls, (std::vector<QString>{"FileLogging(0)", "EnableCyclicScan(0)", "SetOnlineEx(1,27,0)",
                                                "ResComStatus"}));
    EXPECT_TRUE(bus.requests.empty());
    EXPECT_EQ(TemperatureUnitText, "°C");
    // 270 zones over 18 controllers of 15 zones each: zone 91 is 6 × 15 + 1, the first zone of
    // controller 7, and zone 270 is 18 × 15, zone 15 of controller 18.
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_EQ(DevicesTable().LBound(), 1);
    EXPECT_EQ(DevicesTable().UBound(), 18);
    EXPECT_EQ(Zones(91).GerAdr, 7);
    EXPECT_EQ(Zones(91).GerZon, 1);
    EXPECT_EQ(Devices(7).Master, 2);
    EXPECT_EQ(Devices(18).Master, 3);
    EXPECT_EQ(Devices(18).anz_kk, 15);
    EXPECT_EQ(Zones(270).GerAdr, 18);
    EXPECT_EQ(Zones(270).GerZon, 15);
    EXPECT_EQ(Zones(1).ZoneName, "Zone 001");
    EXPECT_EQ(Zones(2).ZoneName, "Düse 2");
    EXPECT_EQ(Ini(ToolSettingsIni, "ZONE_001", "NAME"), "Zone 001");
    EXPECT_EQ(Ini(ToolSettingsIni, "ZONE_001", "GROUP"), "<none>");  // not written back
    // GRUPPE reports a group only while that group is in use.
    GroupInfos(4).UseGroup = true;
    EXPECT_EQ(Zones(2).GRUPPE(), 4);
    // Groups 9 and 300 lie outside the group table and "abc" is not a number, so each gives 0.
    for (int z : {3, 4, 5})
        EXPECT_EQ(Zones(z).GRUPPE(), 0) << z;
    // The mode is posted first and arrives while the set is built; the zone count is sent.
    EXPECT_EQ(sent, (std::vector<Msg>{{MsgOnlineMode, 0, 0}, {MsgZoneCount, 270, 18}}));
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// With USERZONENAMES=0 the INI name "Anguss" is ignored and names are generated from the language:
// "Zone 001" in language 1, "Zone001" in language 2. Generated names are not written back.
TEST_F(OnlineModeTest, GeneratedDemonstrationNamesFollowTheLanguage) {
    UseTool();
    ASSERT_TRUE(WriteAll(ToolSettingsIni, "[ALLGROUPS]\r\nUSERZONENAMES=0\r\n[ZONE_001]\r\nNAME=Anguss\r\n"));
    Functions::SetOnlineBetrieb(false);
    EXPECT_EQ(Zones(1).ZoneName, "Zone 001");
    LNG_Main::SetLngId(2);
    Functions::SetOnlineBetrieb(false);
    EXPECT_EQ(Zones(1).ZoneName, "Zone001");
    EXPECT_EQ(Ini(ToolSettingsIni, "ZONE_002", "NAME"), "<none>");
}

// Each master receives the sum of the zones of all controllers naming it: master 1 gets 10 + 20 =
// 30, master 4 gets 0 + 15 + 30 + 0 = 45, sent with four digits. An emptied table sends nothing.
TEST_F(OnlineModeTest, MastersAreToldTheirZoneTotals) {
    DevicesTable().ReDim(1, 6);
    const struct {
        int master, zones;
    } devices[] = {{1, 10}, {1, 20}, {4, 0}, {4, 15}, {4, 30}, {4, 0}};
    for (int a = 1; a <= 6; ++a) {
        Devices(a).Master = uint8_t(devices[a - 1].master);
        Devices(a).anz_kk = int16_t(devices[a - 1].zones);
    }
    Functions::ConfirmCHN();
    EXPECT_EQ(bus.requests, (std::vector<QString>{"G01&CHN=0030", "G04&CHN=0045"}));

    bus.requests.clear();
    DevicesTable().Reset();
    Functions::ConfirmCHN();
    EXPECT_TRUE(bus.requests.empty());
}

// BILD001 is not read beyond its missing VALUE_001, so its zone 200 does not count. BILD002 only
// reaches 120, which equals the count. The lower-case bild003 and BILD004 exceed the count, yet
// one hint is queued, and a repeated check does not add another.
TEST_F(OnlineModeTest, ViewsShowingZonesAboveTheCountQueueOneHint) {
    UseTool();
    Functions::CheckBiggerIniZone(120);
    EXPECT_EQ(HintQueue().Count(), 0);  // no views

    ASSERT_TRUE(WriteAll(PicsDir + "BILD001.INI", "[VALUE_002]\r\nZONE=200\r\n"));  // label 001 missing: not read on
    ASSERT_TRUE(WriteAll(PicsDir + "BILD002.INI", "[VALUE_001]\r\nZONE=5\r\n[VALUE_002]\r\nZONE=120\r\n"));
    Functions::CheckBiggerIniZone(120);
    EXPECT_EQ(HintQueue().Count(), 0);

    ASSERT_TRUE(WriteAll(PicsDir + "bild003.ini", "[VALUE_001]\r\nZONE=5\r\n[VALUE_002]\r\nZONE=130\r\n"));
    ASSERT_TRUE(WriteAll(PicsDir + "BILD004.INI", "[VALUE_001]\r\nZONE=250\r\n"));
    Functions::CheckBiggerIniZone(120);
    ASSERT_EQ(HintQueue().Count(), 1);
    EXPECT_EQ(HintQueue().Item(1), 333);
    Functions::CheckBiggerIniZone(120);
    EXPECT_EQ(HintQueue().Count(), 1);
}

}  // namespace
