// The main window's start and end with the station's tool procedures:
// starting offline, a failed port, closing the window, and a relearn.

#include "support/LiveBus.h"

#include "devices/Identify.h"
#include "devices/OnlineMode.h"
#include "frame/MessageDispatcher.h"
#include "devices/TemperatureUnit.h"
#include "mainwindow/MainWindow.h"
#include "platform/Drucker.h"
#include "station/ActiveTool.h"
#include "station/mMain.h"

#include <QTimer>

using namespace kvztest;

namespace {

// The search for mould devices stays on this machine.
constexpr char kLocalSearch[] = "[WISP]\r\nADDRESS=127.0.0.1\r\nPORT=9\r\n";

// Each test gets fresh folders, answers and a recording bus installed as the bus, and every
// dispatched message is recorded into sent as (msg, w, l).
class OnlineModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Program state is reset first, so the hooks, paths and language set after it are not
        // wiped again.
        ResetProgramState();
        Station::InstallHooks();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        ModelHooks::SetDriverSelector([](int16_t) { return QString(); });
        SetBus(&bus);
        // w and l are narrowed to int so that recorded messages compare directly with Msg
        // literals.
        Messages().Subscribe(&listener, [this](int32_t msg, intptr_t w, intptr_t l) {
            sent.push_back({msg, int(w), int(l)});
        });
    }
    // Undoes what the tests change: the hooks, the bus, a switched language (the offline test sets
    // 2) and the online flag.
    void TearDown() override {
        StationHooks::Reset();
        SetBus(nullptr);
        LNG_Main::SetLngId(1);
        IsOnline = 0;
    }
    // Points the tool settings and pictures into the work folder and creates the PICS folder, so
    // writes there have a place to go.
    void UseTool() {
        ToolSettingsIni = dirs.work + "/SETTINGS.INI";
        PicsDir = dirs.work + "/PICS/";
        QDir().mkpath(PicsDir);
    }

    // The defaulted equality lets whole vectors of Msg, or single messages, be compared in
    // expectations.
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

TEST_F(OnlineModeTest, MainWindowStartsOfflineWhenTheSettingsSaySo) {
    // ONLINE=0 makes the load skip the port: the demonstration set of 270 zones is used and no
    // master port is opened.
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", QByteArray("[SERIAL]\r\nONLINE=0\r\n") + kLocalSearch));
    auto* form = new MainWindow;
    form->Load();
    QCoreApplication::processEvents();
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
    // The language message makes the cached button texts reload in language 2.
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
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", QByteArray("[SERIAL]\r\nCOMTYPE=2\r\n") + kLocalSearch));
    // Each port opening attempt takes one queued result; four zeros are four failures.
    bus.masterResults = {0, 0, 0, 0};
    int asked = 0;
    answers.onMessage = [&](const modHinweis::MsgRequest& m) -> int16_t {
        if (!m.text.startsWith("Initialisierung der RS485"))
            return -1;
        EXPECT_EQ(m.text, "Initialisierung der RS485-Schnittstelle fehlgeschlagen.\r\nTolvex ist jetzt OFFLINE.");
        EXPECT_EQ(m.buttons, (QStringList{"OK", "", "Nochmal"}));
        // The first failure message returns 3, the third button "Nochmal", so the port is tried
        // again; the second returns 1, "OK", and the station stays offline. Other messages get -1.
        return ++asked == 1 ? 3 : 1;
    };
    auto* form = new MainWindow;
    form->Load();
    EXPECT_EQ(asked, 2);
    // Two openings of two tries each take 2 × 2 = 4 results, leaving the queue empty.
    EXPECT_EQ(bus.masterResults.size(), 0u);  // two openings of two tries each
    EXPECT_FALSE(PortOpened);
    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(ZoneCount, 270);
    form->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OnlineModeTest, ClosingTheMainWindowRunsTheOrderlyEnd) {
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", QByteArray("[SERIAL]\r\nONLINE=0\r\n") + kLocalSearch));
    std::vector<int> exits;
    mMain::SetProcessExit([&](int code) { exits.push_back(code); });
    // As the start installs it: closing runs the station's orderly end.
    ErrPtnr::SetProgramEnd([] { mMain::ProgrammEnde(); });
    auto* form = new MainWindow;
    form->Load();
    form->show();
    // The load's bus calls are dropped so that only the end's calls are compared.
    bus.calls.clear();
    form->close();
    EXPECT_TRUE(WaitFor([&] { return !exits.empty(); }, 5000));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(main_form(), nullptr);
    // File logging and the cyclic scan stop before the bus is set offline, in exactly this order.
    EXPECT_EQ(bus.calls, (std::vector<QString>{"FileLogging(0)", "EnableCyclicScan(0)", "SetOnlineEx(1,27,0)"}));
    mMain::SetProcessExit({});
    ErrPtnr::SetProgramEnd({});
    mMain::ResetForTests();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The base setup runs before the hooks are installed; teardown resets the hooks only after the
// base teardown.
class RelearnTest : public LiveBusTest {
protected:
    void SetUp() override {
        LiveBusTest::SetUp();
        Station::InstallHooks();
    }
    void TearDown() override {
        LiveBusTest::TearDown();
        StationHooks::Reset();
    }
};

TEST_F(RelearnTest, LearnWhileOfflineGoesOnline) {
    // One simulated master with 3 zones, so after the learn the zone count must be 3, not the
    // demonstration 270.
    Simulate("[DEVICE_01]\nMaster=1\nZones=3\n");
    MainWindow form;
    SetMainForm(&form);
    Functions::SetOnlineBetrieb(false);
    ASSERT_EQ(IsOnline, 0);
    // Both flags are set so the test can see that the learn clears them.
    KvzModel::Get().GlobParamsReceived = true;
    KvzModel::Get().ZoneParamsReceived = true;
    // Clearing sent leaves only the messages of the relearn.
    sent.clear();

    Functions::LearnKVZ(&form);
    QCoreApplication::processEvents();
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(ZoneCount, 3);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.mainTimer()->isActive());
    EXPECT_FALSE(KvzModel::Get().GlobParamsReceived);
    EXPECT_FALSE(KvzModel::Get().ZoneParamsReceived);
    EXPECT_FALSE(frmSplash::IsLoaded());
    EXPECT_EQ(ActiveToolName, "STANDARD");
    EXPECT_TRUE(QFile::exists(ActiveToolDir + "SETTINGS.INI"));
    // The refresh messages close the relearn, in their order.
    std::vector<int32_t> refresh;
    // Only the four refresh messages are kept, so other traffic between them does not break the
    // order check.
    for (const Msg& m : sent)
        if (m.msg == MsgGroupUse || m.msg == MsgZoneNames || m.msg == MsgGroupNames || m.msg == MsgGroupColors)
            refresh.push_back(m.msg);
    EXPECT_EQ(refresh, (std::vector<int32_t>{MsgGroupUse, MsgZoneNames, MsgGroupNames, MsgGroupColors}));
    EXPECT_TRUE(SentMsg({MsgGroupColors, 0, 8}));
    // The timer is stopped and the main form unset before the stack window is destroyed at the end
    // of the test.
    form.mainTimer()->stop();
    SetMainForm(nullptr);
}

}  // namespace
