// Offline operation with its demonstration set, the zone totals of the
// masters, the hint on view zones, and the main window's start offline.

#include "StationFixture.h"

#include "devices/OnlineMode.h"
#include "frame/mMain.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MessageDispatcher.h"
#include "mainwindow/ZoneAppearance.h"
#include "platform/Drucker.h"

#include <QTimer>

using namespace station;

namespace {

class OnlineModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        ModelHooks::SetDriverSelector([](int16_t) { return QString(); });
        SetBus(&bus);
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t w, intptr_t l) {
            sent.push_back({msg, int(w), int(l)});
        });
    }
    void TearDown() override {
        SetBus(nullptr);
        LNG_Main::SetLngId(1);
        IsOnline = 0;
    }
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
    Functions::SetOnlineBetrieb(false);

    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(bus.calls, (std::vector<QString>{"FileLogging(0)", "EnableCyclicScan(0)", "SetOnlineEx(1,27,0)",
                                                "ResComStatus"}));
    EXPECT_TRUE(bus.requests.empty());
    EXPECT_EQ(TemperatureUnitText, "°C");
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
    GroupInfos(4).UseGroup = true;
    EXPECT_EQ(Zones(2).GRUPPE(), 4);
    for (int z : {3, 4, 5})
        EXPECT_EQ(Zones(z).GRUPPE(), 0) << z;
    // The mode is posted first and arrives while the set is built; the zone count is sent.
    EXPECT_EQ(sent, (std::vector<Msg>{{MsgOnlineMode, 0, 0}, {MsgZoneCount, 270, 18}}));
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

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

TEST_F(OnlineModeTest, MainWindowStartsOfflineWhenTheSettingsSaySo) {
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nONLINE=0\r\n"));
    ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/STANDARD/LOGFILES/Diagnose 1.log", "x"));
    auto* form = new MainWindow;
    form->Load();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Protocols(), QStringList{"Diagnose 1"});
    EXPECT_EQ(PrintLayout.MarginRight, 15);
    EXPECT_EQ(main_form(), form);
    EXPECT_EQ(IsOnline, 0);
    EXPECT_FALSE(PortOpened);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_FALSE(bus.Has("SetMasterPortEx(1,0,9600,200,2)"));
    EXPECT_TRUE(form->mainTimer()->isActive());
    EXPECT_EQ(form->windowTitle(), "Werkzeug: STANDARD");
    EXPECT_EQ(form->size(), QSize(1024, 768));
    EXPECT_TRUE(QFile::exists(dirs.work + "/TOOLS/STANDARD/SETTINGS.INI"));
    EXPECT_FALSE(answers.Asked(1144));

    // The cached button texts follow a language change.
    LNG_Main::SetLngId(2);
    Messages().Send(MsgLanguage, 0, 0);
    EXPECT_EQ(TextCancel, "Cancel");
    // The temperature unit of the controllers.
    Messages().Send(MsgTempUnit, 2, 0);
    EXPECT_EQ(TemperatureUnitText, "°F");

    form->Unload();
    EXPECT_EQ(main_form(), nullptr);
    EXPECT_FALSE(form->mainTimer()->isActive());
    EXPECT_TRUE(bus.Has("SetOnlineEx(1,27,0)"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OnlineModeTest, FailedPortOffersARetryThenGoesOffline) {
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=2\r\n"));
    bus.masterResults = {0, 0, 0, 0};
    int asked = 0;
    answers.onMessage = [&](const modHinweis::MsgRequest& m) -> int16_t {
        if (!m.text.startsWith("Initialisierung der RS485"))
            return -1;
        EXPECT_EQ(m.text, "Initialisierung der RS485-Schnittstelle fehlgeschlagen.\r\nTolvex ist jetzt OFFLINE.");
        EXPECT_EQ(m.buttons, (QStringList{"OK", "", "Nochmal"}));
        return ++asked == 1 ? 3 : 1;
    };
    auto* form = new MainWindow;
    form->Load();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(bus.masterResults.size(), 0u);  // two openings of two tries each
    EXPECT_FALSE(PortOpened);
    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(ZoneCount, 270);
    form->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OnlineModeTest, ClosingTheMainWindowRunsTheOrderlyEnd) {
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nONLINE=0\r\n"));
    std::vector<int> exits;
    mMain::SetProcessExit([&](int code) { exits.push_back(code); });
    auto* form = new MainWindow;
    form->Load();
    form->show();
    bus.calls.clear();
    form->close();
    EXPECT_TRUE(WaitFor([&] { return !exits.empty(); }, 5000));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(main_form(), nullptr);
    EXPECT_EQ(bus.calls, (std::vector<QString>{"FileLogging(0)", "EnableCyclicScan(0)", "SetOnlineEx(1,27,0)"}));
    mMain::SetProcessExit({});
    mMain::ResetForTests();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
