// The settings dialog on the real station: the bus library of the build and
// the simulator with its 270 zones on 18 controllers. Transfer statistics,
// the bus terminal, going offline and online again, and a new master port.

#include "PageStation.h"

#include "devices/Model.h"
#include "devices/PortSetup.h"
#include "settings/BusStatistics.h"
#include "settings/OnlineModeFrame.h"
#include "settings/PortSettings.h"
#include "settings/SettingsHooks.h"

#include <QLocale>

using namespace kvztest;

namespace {

// Captions are compared with LNG_Main texts by id, so the checks follow the language in use.
QString t(int id) { return LNG_Main::GetText(id); }

// Each test starts online on the simulator, with 270 zones and a controller table whose upper
// bound is 18.
class SettingsOnStation : public PageStation {
protected:
    void SetUp() override {
        PageStation::SetUp();
        // The C locale fixes how numbers are formatted, so texts such as "0.50 %" do not depend on
        // the machine.
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=3\r\n"));
        Simulate();
        GoOnline();
        ASSERT_EQ(ZoneCount, 270);
        ASSERT_EQ(DevicesTable().UBound(), 18);
    }
    void TearDown() override {
        // Hooks are reset and the simulation is stopped, and its window handle reset, before the
        // base fixture tears down.
        SettingsHooks::Reset();
        Comport::StartSimulationModul(false);
        Comport::ResetSimulationWnd();
        PageStation::TearDown();
    }
};

TEST_F(SettingsOnStation, TransferStatisticsOfEveryController) {
    BusStatistics stats;
    stats.InitRS485_StatGrid();
    Grid& grid = stats.GridBusStat;
    // Row 0 is the header and rows 1 to 18 are the controllers. Row 18 is labelled with text 564
    // followed by 18.
    EXPECT_EQ(grid.Rows(), 19);
    EXPECT_FALSE(grid.VerticalScrollBar());
    EXPECT_EQ(grid.ColWidth(1), 1600);
    EXPECT_EQ(grid.Text(0, 3), "%");
    EXPECT_EQ(grid.Text(18, 0), t(564) + "18");

    // Right after the start, row 1 shows good transfers, no bad ones and "-" as the share, since
    // nothing failed.
    stats.StartRefresh_RS485StatisticGrid();
    EXPECT_TRUE(stats.timBusStatistic.isActive());
    EXPECT_GT(grid.Text(1, 1).toInt(), 0);
    EXPECT_EQ(grid.Text(1, 2), "0");
    EXPECT_EQ(grid.Text(1, 3), "-");
    // The full refresh leaves the cursor at 19, one past the last row. One tick wraps it to row 1,
    // refreshes that row and leaves the cursor at 2.
    EXPECT_EQ(stats.Cursor(), 19);
    // After the full refresh one row per tick, wrapping round.
    stats.timBusStatistic_Timer();
    EXPECT_EQ(stats.Cursor(), 2);

    // The cyclic scan is switched off before the reset, so no new transfers refill the counters.
    // Every row then reads 0, 0 and "-".
    library->KVZ485_EnableCyclicScan(0);
    stats.cmdResetStat_Click();
    for (int r = 1; r <= 18; ++r)
        EXPECT_EQ(QStringList({grid.Text(r, 1), grid.Text(r, 2), grid.Text(r, 3)}), QStringList({"0", "0", "-"})) << r;
    stats.timBusStatistic.stop();

    // The share is bad out of good plus bad. For example, 1 out of 200 gives 0.50 %, and no bad
    // transfers give "-", as does 0 and 0.
    struct Share {
        int64_t good, bad;
        QString text;
    } shares[] = {
        {199, 1, "0.50 %"}, {0, 5, "100 %"}, {12, 0, "-"}, {0, 0, "-"},
        // Both counters near their limit: the sum needs 64 bits.
        {INT32_MAX, INT32_MAX, "50.00 %"},
    };
    for (const Share& s : shares)
        EXPECT_EQ(BusStatistics::ShareText(s.good, s.bad), s.text) << s.good << " " << s.bad;
}

TEST_F(SettingsOnStation, TheBusTerminalSendsOnlyWhatItMay) {
    BusTerminal terminal;
    // Typing: capitals, but the small g stays.
    EXPECT_EQ(terminal.Text1_KeyPress('g'), 'g');
    EXPECT_EQ(terminal.Text1_KeyPress('k'), 'K');

    terminal.Text1 = "g01?KAN=";
    terminal.doSendUserCmd();
    // The small g is sent as typed. The reply lands in Text2, is not "?" and has no character 3 in
    // it.
    EXPECT_EQ(bus.requests.back(), "g01?KAN=");
    EXPECT_NE(terminal.Text2, "?");
    EXPECT_FALSE(terminal.Text2.isEmpty());
    EXPECT_FALSE(terminal.Text2.contains(QChar(3)));

    // A rejected line sends nothing and asks message 664, and an accepted line does the opposite.
    // Controller 28, a line without "?", a line break and 1024 characters are rejected; "G01?KAN="
    // is 8 characters, plus 1016 makes 1024.
    struct Case {
        QString line;
        bool sent;
    } cases[] = {
        {"G1=", false},
        {"G28?KAN=", false},
        {"G05KAN", false},
        {"G00?X=", true},
        {"G01?KAN=\n", false},
        {"G01?KAN=" + QString(1016, 'A'), false},  // 1024 characters
        {"G01?KAN=" + QString(1015, 'A'), true},   // 1023 characters
    };
    for (const Case& c : cases) {
        // The messages are cleared for each case, so Asked(664) speaks only of this line.
        answers.messages.clear();
        const size_t before = bus.requests.size();
        terminal.Text1 = c.line;
        terminal.doSendUserCmd();
        EXPECT_EQ(bus.requests.size() > before, c.sent) << c.line.left(20).toStdString();
        EXPECT_EQ(answers.Asked(664), !c.sent) << c.line.left(20).toStdString();
    }

    // Offline nothing is sent, nothing shown.
    IsOnline = 0;
    const size_t before = bus.requests.size();
    terminal.Text2 = "old";
    terminal.Text1 = "G01?KAN=";
    terminal.doSendUserCmd();
    EXPECT_EQ(bus.requests.size(), before);
    EXPECT_EQ(terminal.Text2, "old");
}

TEST_F(SettingsOnStation, OfflineAndOnlineAgain) {
    // Each question gets answer 1, including message 737, which is asked before going offline.
    answers.messageAnswer = 1;
    OnlineModeFrame frame;
    frame.InitOnlinemodeDependingControls();
    EXPECT_EQ(frame.OnlineCaption(), t(732));
    EXPECT_TRUE(frame.OfflineEnabled());
    host->window.show();
    host->timer.start();
    sent.clear();

    frame.cmdOfflineMode_Click();
    EXPECT_TRUE(answers.Asked(737));
    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(ZoneCount, 270);
    // Going offline keeps the 270 zones. The host is set up again and refreshed, with the four
    // refresh messages in this order.
    EXPECT_EQ(host->calls, (QStringList{"InitForms", "SendFullRefresh"}));
    EXPECT_EQ(Refreshes(), (std::vector<int32_t>{MsgGroupUse, MsgZoneNames, MsgGroupNames, MsgGroupColors}));
    EXPECT_TRUE(host->window.isVisible());
    EXPECT_TRUE(host->timer.isActive());
    EXPECT_TRUE(bus.Has("ResComStatus"));
    frame.InitOnlinemodeDependingControls();
    // Offline, the frame shows texts 734 and 735 and disables its offline button.
    EXPECT_EQ(frame.FrameCaption(), t(734));
    EXPECT_EQ(frame.OnlineCaption(), t(735));
    EXPECT_FALSE(frame.OfflineEnabled());

    // Offline the button relearns: the port from kvz.ini (the simulator that
    // runs), a new identification, the tool again.
    sent.clear();
    frame.cmdOnlineMode_Click();
    // The event loop runs once, so posted work from the online click finishes before IsOnline and
    // the table are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_EQ(DevicesTable().UBound(), 18);
    EXPECT_TRUE(host->window.isVisible());
    EXPECT_TRUE(host->timer.isActive());
    EXPECT_EQ(Refreshes(), (std::vector<int32_t>{MsgGroupUse, MsgZoneNames, MsgGroupNames, MsgGroupColors}));
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    host->timer.stop();
}

TEST_F(SettingsOnStation, ANewMasterPortRestartsTheTool) {
    answers.messageAnswer = 1;
    // The test stops at once if the simulator's file is missing from the program folder.
    ASSERT_TRUE(QFile::exists(dirs.program + "/VORirezov.uve"));
    PortSettings ports;
    ports.cmdCancelSettings_Click();
    ports.TabStrip_ComPortSettings_Click(PortSettings::MasterTab);
    // The stored kind chooses the entry that carries it.
    EXPECT_EQ(ports.cbComType.Data(), 3);
    EXPECT_TRUE(ports.SimulationShown());
    ports.cmdSetPortSettings_Click();  // unlock
    ASSERT_TRUE(ports.Unlocked());
    host->window.show();
    bus.calls.clear();
    ports.cmdSetPortSettings_Click();  // apply
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.Asked(686));
    EXPECT_TRUE(bus.Has("SetMasterPortEx(0,3,0,200,2)"));
    // The cache is cleared, so Ini reads what the apply wrote to kvz.ini.
    IniFile::ClearCache();
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "SERIAL", "COMTYPE"), "3");
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "SERIAL", "COMPORT"), "0");
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "SERIAL", "BAUDRATE"), "0");
    // The tool ran again online on the new port, and the page is locked.
    EXPECT_EQ(IsOnline, 255);
    EXPECT_EQ(ZoneCount, 270);
    EXPECT_TRUE(host->window.isVisible());
    EXPECT_TRUE(host->timer.isActive());
    EXPECT_FALSE(ports.Unlocked());
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
    host->timer.stop();
}

}  // namespace
