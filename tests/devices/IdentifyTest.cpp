// Identification of the controllers, online and offline operation, against
// the real bus library and simulator processes with configurations of
// their own.

#include "support/LiveBus.h"

#include "DbTestSupport.h"
#include "devices/kvzAlarms.h"

#include "devices/Identify.h"
#include "devices/OnlineMode.h"
#include "frame/MessageDispatcher.h"
#include "devices/TemperatureUnit.h"

#include <QTimer>

using namespace kvztest;

namespace {

using IdentifyTest = LiveBusTest;

// Zone counts are held within 0..128: 200 and 99999 give 128, a minus sign or no number gives 0.
TEST(IdentifyNumbers, AnswersAndLimitsAreHeldInTheirRanges) {
    struct Case {
        const char* answer;
        int zones;
    } cases[] = {{"0015", 15}, {"0128", 128}, {"0200", 128}, {"-005", 0}, {"abc", 0}, {"?", 0}, {"99999", 128}};
    for (const Case& c : cases)
        EXPECT_EQ(Functions::ZoneCountOfAnswer(c.answer), c.zones) << c.answer;
    EXPECT_EQ(Functions::AnswerNumber("0380"), 380);
    // Answer numbers are capped at 32767.
    EXPECT_EQ(Functions::AnswerNumber("70000"), 32767);
}

// MAXGER gives the device limit: missing gives 28, values are held within 1..30, text gives 1.
TEST_F(IdentifyTest, DeviceLimitIsHeldWithinTheBus) {
    struct Case {
        const char* stored;
        int limit;
    } cases[] = {{nullptr, 28}, {"3", 3}, {"0", 1}, {"-4", 1}, {"99", 30}, {"abc", 1}};
    for (const Case& c : cases) {
        WriteAll(dirs.work + "/kvz.ini", c.stored ? QByteArray("[SERIAL]\r\nMAXGER=") + c.stored + "\r\n" : QByteArray());
        IniFile::ClearCache();
        EXPECT_EQ(Functions::DeviceLimit(), c.limit) << (c.stored ? c.stored : "missing");
    }
    // The stored value stays as written; only the limit read from it is held in range.
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "SERIAL", "MAXGER"), "abc");
}

// Devices 3 to 5 form one group under master 3, and 6 and 7 another under master 6.
TEST_F(IdentifyTest, MastersWithSlavesAndAMasterBehindThem) {
    Simulate("[DEVICE_03]\nMaster=3\nZones=10\n"
             "[DEVICE_04]\nMaster=3\nZones=10\n"
             "[DEVICE_05]\nMaster=3\nZones=10\n"
             "[DEVICE_06]\nMaster=6\nZones=5\nProtocol=360\nHex=0\nAZ=40\n"
             "[DEVICE_07]\nMaster=6\nZones=5\nProtocol=360\nHex=0\nAZ=40\n");
    Identify();

    const DeviceTable& table = DevicesTable();
    EXPECT_EQ(table.LBound(), 3);
    EXPECT_EQ(table.UBound(), 7);
    // 3×10 plus 2×5 zones give 40.
    EXPECT_EQ(ZoneCount, 40);
    const int masters[] = {3, 3, 3, 6, 6};
    for (int a = 3; a <= 7; ++a) {
        EXPECT_EQ(Devices(a).Master, masters[a - 3]) << a;
        EXPECT_EQ(Devices(a).Typ, 3) << a;
        EXPECT_EQ(Devices(a).TemperaturEinheit(), 1) << a;
        EXPECT_EQ(Devices(a).DeviceNo(), a);
    }
    // The slaves of 3 take their master's type number and frame form unasked.
    EXPECT_EQ(Devices(4).AZ, 101);
    EXPECT_EQ(Devices(4).SupportsHexMode(), 1);
    EXPECT_EQ(Devices(6).AZ, 40);
    EXPECT_EQ(Devices(6).SupportsHexMode(), 0);
    EXPECT_EQ(Devices(7).AZ, 40);
    // Only masters are asked for AZ: 3 in the lower-case form, 6 (Hex=0) in both forms.
    EXPECT_TRUE(Requested("g03?AZ#="));
    EXPECT_TRUE(Requested("g06?AZ#="));
    EXPECT_TRUE(Requested("G06?AZ#="));
    EXPECT_FALSE(Requested("G03?AZ#="));
    for (const char* r : {"g04?AZ#=", "G04?AZ#=", "G04?UNT=", "G05?UNT="})
        EXPECT_FALSE(Requested(r)) << r;
    EXPECT_TRUE(bus.Has("SetSupportstate_HEX(3,1)"));
    EXPECT_FALSE(bus.Has("SetSupportstate_HEX(4,1)"));
    EXPECT_TRUE(bus.Has("Set_Master(5,3)"));
    EXPECT_TRUE(bus.Has("Set_Master(7,6)"));
    // Zone 31 is device 6's first zone, because devices 3 to 5 hold zones 1 to 30.
    EXPECT_EQ(Zones(31).GerAdr, 6);
    EXPECT_EQ(Zones(31).GerZon, 1);
    EXPECT_EQ(Zones(41).GerAdr, 0);

    // Hand-over: totals to the masters, scan flags, scan, messages.
    EXPECT_NE(sim->Control("DEVICE 3").find(" chn=30"), std::string::npos) << sim->Control("DEVICE 3");
    EXPECT_NE(sim->Control("DEVICE 6").find(" chn=10"), std::string::npos) << sim->Control("DEVICE 6");
    EXPECT_TRUE(Requested("G03&CHN=0030"));
    // Devices 1 to 27 are each set online or offline, online only for 3 to 7.
    for (int a = 1; a <= 27; ++a)
        EXPECT_TRUE(bus.Has(QString("SetOnline(%1,%2)").arg(a).arg(a >= 3 && a <= 7 ? 1 : 0))) << a;
    // The scan is started last, after every other hand-over step.
    EXPECT_EQ(bus.calls.back(), "EnableCyclicScan(1)");
    EXPECT_TRUE(SentMsg({MsgZoneCount, 40, 5}));
    EXPECT_TRUE(SentMsg({MsgTempUnit, 1, 0}));
    EXPECT_EQ(TemperatureUnitText, "°C");

    // A tool never identified before: one question, then every zone stored.
    EXPECT_TRUE(answers.Asked(1144));
    EXPECT_EQ(Ini(ToolSettingsIni, "ZONE_031", "485ADR"), "6");
    EXPECT_EQ(Ini(ToolSettingsIni, "ZONE_040", "485ZON"), "5");
    EXPECT_EQ(Ini(ToolSettingsIni, "ZONE_041", "485ADR"), "<none>");
    // The same controllers again: no question, nothing written.
    answers.messages.clear();
    const QByteArray before = ReadAll(ToolSettingsIni);
    // Identifying the same controllers again asks nothing and leaves the file byte for byte.
    Identify();
    EXPECT_FALSE(answers.Asked(1144));
    EXPECT_EQ(ReadAll(ToolSettingsIni), before);
    EXPECT_EQ(IsOnline, 255);
}

// Device 3 is asked and does not answer, so the run stops there and device 4 is never asked.
TEST_F(IdentifyTest, RunEndsAtTheFirstGapAndAtTheDeviceLimit) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=5\n[DEVICE_02]\nMaster=2\nZones=5\n[DEVICE_04]\nMaster=4\nZones=5\n");
    Identify();
    EXPECT_EQ(DevicesTable().LBound(), 1);
    EXPECT_EQ(DevicesTable().UBound(), 2);
    EXPECT_EQ(ZoneCount, 10);
    EXPECT_TRUE(Requested("G03?KAN="));
    EXPECT_FALSE(Requested("G04?KAN="));

    // A limit of 3 ends the run after 5, 6 and 7.
    WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nMAXGER=3\r\n");
    IniFile::ClearCache();
    Simulate("[DEVICE_05]\nMaster=5\nZones=2\n[DEVICE_06]\nMaster=5\nZones=2\n"
             "[DEVICE_07]\nMaster=5\nZones=2\n[DEVICE_08]\nMaster=5\nZones=2\n");
    bus.requests.clear();
    Identify();
    EXPECT_EQ(DevicesTable().LBound(), 5);
    EXPECT_EQ(DevicesTable().UBound(), 7);
    EXPECT_EQ(ZoneCount, 6);
    EXPECT_FALSE(Requested("G08?KAN="));
}

TEST_F(IdentifyTest, ControllerThatWouldPass270ZonesIsLeftOut) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=100\n[DEVICE_02]\nMaster=2\nZones=100\n[DEVICE_03]\nMaster=3\nZones=100\n");
    // Zone 250 is given earlier contents so its clearing can be seen.
    Zones(250).Init(250, 9, 9);
    Identify();
    // 200 zones plus device 3's 100 would pass 270, so device 3 is left out entirely.
    EXPECT_EQ(DevicesTable().UBound(), 2);
    EXPECT_EQ(ZoneCount, 200);
    EXPECT_FALSE(bus.Has("Set_AnzKan(3,100)"));
    EXPECT_EQ(Zones(200).GerAdr, 2);
    EXPECT_EQ(Zones(201).GerAdr, 0);
    // Zones past the new count are cleared, including zone 250.
    EXPECT_EQ(Zones(250).GerAdr, 0);
    EXPECT_TRUE(SentMsg({MsgZoneCount, 200, 2}));
}

// Devices 28 to 30 get zones, yet none of them is set online or offline; SetOnline reaches only
// 27.
TEST_F(IdentifyTest, ControllersAbove27GetZonesButNoScan) {
    Simulate("[DEVICE_28]\nMaster=28\nZones=2\n[DEVICE_29]\nMaster=29\nZones=2\n[DEVICE_30]\nMaster=30\nZones=2\n");
    Identify();
    EXPECT_EQ(DevicesTable().LBound(), 28);
    EXPECT_EQ(DevicesTable().UBound(), 30);
    EXPECT_EQ(ZoneCount, 6);
    EXPECT_EQ(Zones(1).GerAdr, 28);
    EXPECT_EQ(Zones(6).GerAdr, 30);
    for (const QString& c : bus.calls)
        EXPECT_FALSE(c.startsWith("SetOnline(28") || c.startsWith("SetOnline(29") || c.startsWith("SetOnline(30"))
            << c.toStdString();
    EXPECT_TRUE(bus.Has("SetOnline(27,0)"));
}

TEST_F(IdentifyTest, IncompleteControllerRepeatedWhereItStopped) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=4\nRefuse=UNT\n");
    int asked = 0;
    // Answers only the question about device 1; other messages return -1 to fall through to the
    // default answer.
    answers.onMessage = [&](const modHinweis::MsgRequest& m) -> int16_t {
        if (!m.text.startsWith("Gerät 1 konnte nicht"))
            return -1;
        ++asked;
        // Lets the simulator answer UNT before the retry.
        EXPECT_NE(sim->Control("ALLOW 1 UNT").rfind("OK", 0), std::string::npos);
        return 1;  // "Nochmal probieren"
    };
    Identify();
    EXPECT_EQ(asked, 1);
    // PRV is asked once and UNT twice, so the retry resumes at the failed question.
    EXPECT_EQ(Count("G01?PRV="), 1);
    EXPECT_EQ(Count("G01?UNT="), 2);
    EXPECT_EQ(Devices(1).TemperaturEinheit(), 1);
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(ZoneCount, 4);
}

TEST_F(IdentifyTest, StartOfflineFromAnIncompleteControllerLeavesTheDemonstrationSet) {
    // The Fahrenheit unit is never read, because UNT is refused.
    Simulate("[DEVICE_01]\nMaster=1\nZones=4\nUnit=F\nRefuse=UNT\n");
    answers.messageAnswer = 2;  // "Offline starten"
    Identify();
    EXPECT_TRUE(answers.Asked(1138));
    EXPECT_EQ(IsOnline, 0);
    // Starting offline loads the demonstration set of 270 zones on devices 1 to 18.
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_EQ(DevicesTable().LBound(), 1);
    EXPECT_EQ(DevicesTable().UBound(), 18);
    EXPECT_EQ(Zones(91).GerAdr, 7);
    // Straight to the end: the demonstration set keeps its unit text.
    EXPECT_EQ(TemperatureUnitText, "°C");
    EXPECT_FALSE(answers.Asked(1144));
    EXPECT_FALSE(bus.Has("EnableCyclicScan(1)"));
    EXPECT_TRUE(SentMsg({MsgZoneCount, 270, 18}));
}

TEST_F(IdentifyTest, DifferentUnitsAreQuestioned) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=2\n[DEVICE_02]\nMaster=2\nZones=2\nUnit=F\n");
    int unitQuestions = 0;
    answers.onMessage = [&](const modHinweis::MsgRequest& m) -> int16_t {
        if (!m.text.startsWith("Temperatureinheiten"))
            return -1;
        ++unitQuestions;
        EXPECT_EQ(m.buttons, (QStringList{"Nochmal prüfen", "", "Programm Ende"}));
        // First answer searches again, second goes on.
        return unitQuestions == 1 ? 1 : 2;  // search again once, then go on
    };
    Identify();
    EXPECT_EQ(unitQuestions, 2);
    // KAN asked twice: the search again repeats the whole run.
    EXPECT_EQ(Count("G01?KAN="), 2);
    EXPECT_EQ(Devices(2).TemperaturEinheit(), 2);
    EXPECT_TRUE(SentMsg({MsgTempUnit, 1, 0}));
    EXPECT_EQ(IsOnline, 255);
}

TEST_F(IdentifyTest, NoControllerAtAll) {
    // No simulator is started, so nobody answers.
    ConnectBus();  // no simulator: nobody answers
    answers.messageAnswer = 2;  // "Ja, Offline starten"
    Identify();
    EXPECT_TRUE(answers.Asked(1106));
    // Every address up to 30 is asked once.
    EXPECT_EQ(Count("G30?KAN="), 1);
    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_TRUE(exits.empty());

    answers.messageAnswer = 3;  // "Ja, Programm Ende"
    Identify();
    // Ending the program exits with code 0.
    EXPECT_EQ(exits, std::vector<int>{0});
}

// Offline every zone shows the communication error and has a row open for
// it; the identification that follows rebuilds the zones it finds and drops
// the others: every one of those rows is closed, and the zones that answer
// open none.
TEST_F(IdentifyTest, GoingOnlineAgainClosesTheCommunicationRowsOfTheOfflineZones) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=4\n[DEVICE_02]\nMaster=2\nZones=4\n");
    kvzAlarms::DefaultAlarmLUT();
    const QString db = dirs.work + "/STOER.MDB";
    kvzDatabase::SetDB_Path(db);
    // Offline, every one of the 270 zones gets the communication error.
    Functions::SetOnlineBetrieb(false);
    ASSERT_EQ(ZoneCount, 270);
    for (int z = 1; z <= ZoneCount; ++z)
        Zones(z).Refresh_DDE();
    const auto open = [&db] {
        PeekDb peek(db);
        return peek.Scalar("SELECT count(*) FROM LOG WHERE Typ = 2 AND Geht IS NULL").toInt();
    };
    // Refresh_DDE opened one type-2 row per zone.
    ASSERT_EQ(open(), 270);

    Identify();
    ASSERT_EQ(ZoneCount, 8);
    // Identification closes all 270 rows, including those of zones it rebuilds.
    EXPECT_EQ(open(), 0);
    for (int z = 1; z <= ZoneCount; ++z)
        Zones(z).Refresh_DDE();
    // Zones that answer open no new rows on refresh.
    EXPECT_EQ(open(), 0);
    PeekDb peek(db);
    // Closing updates rows; no row is added.
    EXPECT_EQ(peek.Scalar("SELECT count(*) FROM LOG").toInt(), 270);
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    kvzDatabase::Reset();
}

TEST_F(IdentifyTest, OfflineIdentificationOnlyStopsTheScan) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=2\n");
    IsOnline = 0;
    // With IsOnline 0, identification only stops the scan and sets devices 1 to 27 offline in one
    // call, asking the bus nothing.
    Functions::IdentifyKVZ();
    EXPECT_EQ(bus.calls, (std::vector<QString>{"EnableCyclicScan(0)", "SetOnlineEx(1,27,0)"}));
    EXPECT_TRUE(bus.requests.empty());
}

TEST_F(IdentifyTest, ModeSwitchFromQueuedInputWaitsForTheRunningOne) {
    // Between two controllers queued input runs; a switch, identification or
    // relearn started there must not rebuild the tables under this one.
    Simulate("[DEVICE_01]\nMaster=1\nZones=4\n[DEVICE_02]\nMaster=2\nZones=4\n");
    int nested = 0;
    // Fires from queued input during the identification, so each nested call meets a running one.
    QTimer::singleShot(0, [&] {
        ++nested;
        Functions::SetOnlineBetrieb(false);
        Functions::IdentifyKVZ();
        Functions::LearnKVZ(nullptr);
    });
    IsOnline = 255;
    Functions::IdentifyKVZ();
    EXPECT_EQ(nested, 1);
    // The nested switch to offline is ignored: the run ends online with its own tables.
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(DevicesTable().UBound(), 2);
    EXPECT_EQ(ZoneCount, 8);
    EXPECT_EQ(Count("G01?KAN="), 1);
    // The nested relearn left no trace on the bus.
    EXPECT_FALSE(bus.Has("ResComStatus"));
    EXPECT_EQ(bus.calls.back(), "EnableCyclicScan(1)");
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    // Afterwards each is free again.
    Functions::SetOnlineBetrieb(false);
    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(ZoneCount, 270);
}

TEST_F(IdentifyTest, WithoutAToolTheAssignmentLandsNowhere) {
    Simulate("[DEVICE_01]\nMaster=1\nZones=3\n");
    // An empty tool settings name means no tool.
    ToolSettingsIni.clear();
    Identify();
    EXPECT_EQ(ZoneCount, 3);
    EXPECT_FALSE(answers.Asked(1144));
    const QByteArray kvz = ReadAll(dirs.work + "/kvz.ini");
    // Without a tool nothing is asked, and the assignment goes nowhere, not even into kvz.ini.
    EXPECT_FALSE(kvz.contains("ZONE_")) << kvz.toStdString();
    EXPECT_FALSE(kvz.contains("485ADR")) << kvz.toStdString();
    EXPECT_EQ(bus.calls.back(), "EnableCyclicScan(1)");
}

}  // namespace
