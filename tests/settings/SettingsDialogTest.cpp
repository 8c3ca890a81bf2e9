// The settings dialog's load, its page gates and the main window's messages
// against a recording main window.

#include "SettingsTestSupport.h"

#include "devices/GroupInfos.h"
#include "devices/Model.h"
#include "devices/TemperatureUnit.h"
#include "frame/MessageDispatcher.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "platform/Volumes.h"
#include "settings/DeviceWatcher.h"
#include "settings/Install.h"
#include "mainwindow/SettingsApi.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace settingstest;

namespace {

TEST_F(DialogFixture, LoadPreparesThePagesAndTakesTheElevenMessages) {
    const int before = Messages().SubscriberCount();
    frmConfig& d = Dialog();
    EXPECT_EQ(d.Tab(), 0);
    EXPECT_EQ(d.TabCaption(1), t(803));
    EXPECT_EQ(d.TabCaption(4), "-");
    EXPECT_EQ(d.TabCaption(9), "Service");
    EXPECT_TRUE(d.Hooked());
    EXPECT_EQ(Messages().SubscriberCount(), before + 1);
    EXPECT_EQ(d.HookedMessages(), (std::array<int32_t, 11>{1029, 1027, 1033, 1036, 1038, 1026, 1028, 1039, 537, 1040, 1037}));
    // Defaults written back: the retry count and the slave port's switch.
    EXPECT_EQ(d.lblAnzRetrys()->text(), "Retrys: 2");
    EXPECT_EQ(Kvz("SERIAL", "RETRY"), "2");
    EXPECT_EQ(Kvz("SERIAL_2", "ONLINE"), "0");
    EXPECT_FALSE(bus.Has("SetSlavePortEx(7,0,19200,200,2,1)"));
    EXPECT_EQ(tools.searches, 1);
    // The port page shows the stored settings, locked; the statistics are off.
    EXPECT_FALSE(d.Ports().Unlocked());
    EXPECT_EQ(d.Ports().BuiltTab(), PortSettings::MasterTab);
    EXPECT_FALSE(d.Statistics().timBusStatistic.isActive());
    EXPECT_EQ(tools.page->parentWidget(), d.Page(3));

    d.Form_Unload();
    EXPECT_EQ(Messages().SubscriberCount(), before);
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(DialogFixture, PagesTheirEntryActionsAndGates) {
    frmConfig& d = Dialog();
    d.SetTab(1);
    EXPECT_TRUE(d.Statistics().timBusStatistic.isActive());

    // The placeholder is never entered; page 1 keeps running.
    d.SetTab(4);
    EXPECT_EQ(d.Tab(), 1);
    EXPECT_TRUE(d.Statistics().timBusStatistic.isActive());

    // The service page below level 4, the login refused: back to page 1,
    // whose statistics start again from their first row.
    gate.level = 3;
    d.Statistics().timBusStatistic_Timer();
    d.SetTab(9);
    EXPECT_EQ(d.Tab(), 1);
    EXPECT_EQ(gate.asked.back(), 4);
    EXPECT_TRUE(d.Statistics().timBusStatistic.isActive());

    // Page 5 reads the error log only when its size changed.
    d.SetTab(5);
    EXPECT_FALSE(d.Statistics().timBusStatistic.isActive());
    EXPECT_EQ(d.Service().txtError, t(568));
    ASSERT_TRUE(WriteAll(work + "/KVZ3.ERR", "Fehler 1\r\n"));
    d.SetTab(6);
    EXPECT_EQ(d.Service().lblSizeofDB, "??? KB");
    d.SetTab(5);
    EXPECT_EQ(d.Service().txtError, "Fehler 1\r\n");
    d.Service().txtError = "unchanged";
    d.SetTab(0);
    d.SetTab(5);
    EXPECT_EQ(d.Service().txtError, "unchanged");

    // Granted: page 9; a step-down below 4 leaves it for the page before.
    gate.level = 4;
    d.SetTab(9);
    EXPECT_EQ(d.Tab(), 9);
    gate.level = 2;
    Messages().Send(MsgUserLogin, 2, 2);
    EXPECT_EQ(d.Tab(), 5);

    // The back button goes to the main tab that was left.
    PreviousMainTab = 3;
    d.cmdBack_Click();
    EXPECT_EQ(host->calls.last(), "SetMainTab(3)");
}

TEST_F(DialogFixture, GroupMessagesRefreshTheirRanges) {
    frmConfig& d = Dialog();
    for (int g = 0; g <= 8; ++g) {
        GroupInfos(g).name = QString("G%1").arg(g);
        GroupInfos(g).Farbe = 0x102030 + g;
        GroupInfos(g).UseGroup = g != 5;
    }
    Grid& general = d.Groups().Table(GroupTables::General);

    Messages().Send(MsgGroupNames, 4, 0);
    EXPECT_EQ(general.Text(5, 0), "G4");
    EXPECT_EQ(general.Text(1, 0), "");
    Messages().Send(MsgGroupNames, 0, 0);
    EXPECT_EQ(general.Text(1, 0), "G0");
    EXPECT_EQ(general.Text(9, 0), "G8");

    Messages().Send(MsgGroupColors, 5, 2);
    EXPECT_FALSE(general.Cell(3, 1).back.has_value());
    Messages().Send(MsgGroupColors, 3, 3);
    EXPECT_EQ(general.Cell(4, 1).back, uint32_t(0x102033));
    EXPECT_FALSE(general.Cell(5, 1).back.has_value());
    Messages().Send(MsgGroupColors, 0, 8);
    EXPECT_EQ(general.Cell(9, 0).back, uint32_t(0x102038));

    Messages().Send(MsgGroupUse, 0, 0);
    EXPECT_TRUE(general.Cell(6, 0).strike);
    EXPECT_EQ(general.Text(6, 2), TextNo);
    EXPECT_EQ(general.Text(1, 2), TextYes);
    EXPECT_TRUE(d.Groups().Table(GroupTables::Standby).Cell(6, 0).strike);

    // The unit the main window has stored.
    ZoneAppearance::SetTemperatureUnit(2);
    Messages().Send(MsgTempUnit, 2, 0);
    EXPECT_TRUE(d.Groups().Table(GroupTables::Diagnosis).Text(1, 0).endsWith("°F"));

    // A group number beyond 8 is reported.
    Messages().Send(MsgGroupNames, 9, 0);
    ASSERT_EQ(answers.reports.size(), 1u);
    EXPECT_EQ(answers.reports[0].procedure, "ISubclass_WindowProc");
}

TEST_F(DialogFixture, OtherMessagesAndDeviceChanges) {
    frmConfig& d = Dialog();
    // The active tool's name on the factory-restore option, the tools page marks it.
    ActiveToolName = "STANDARD";
    Messages().Send(MsgToolChanged, 0, 0);
    EXPECT_EQ(d.Service().CurrentToolCaption, StringFunctions::Sprintf(t(724), "STANDARD"));
    EXPECT_EQ(tools.activeShown, 1);

    // The online frame follows the flag, not the message.
    IsOnline = 0;
    Messages().Send(MsgOnlineMode, -1, 0);
    EXPECT_EQ(d.OnlineMode().FrameCaption(), t(734));
    EXPECT_FALSE(d.OnlineMode().OfflineEnabled());

    // The statistics table follows the controllers.
    DevicesTable().ReDim(1, 19);
    Messages().Send(MsgZoneCount, 270, 19);
    EXPECT_EQ(d.Statistics().GridBusStat.Rows(), 20);
    EXPECT_TRUE(d.Statistics().GridBusStat.VerticalScrollBar());
    EXPECT_EQ(d.Statistics().GridBusStat.Text(19, 0), t(564) + "19");

    // The retry label shows at level 4 only.
    gate.level = 4;
    Messages().Send(MsgUserLogin, 3, 0);
    d.show();
    d.SetTab(1);
    EXPECT_TRUE(d.lblAnzRetrys()->isVisibleTo(&d));

    Messages().Send(MsgLanguage, 0, 0);
    Messages().Send(MsgSearchPrinter, 0, 0);
    EXPECT_FALSE(d.Printer().Combo2.isEmpty());

    struct Case {
        intptr_t event, type;
        int searches;
        bool slaveOff;
    } cases[] = {
        {DeviceWatcher::DeviceArrival, DeviceWatcher::TypeVolume, 1, false},
        {DeviceWatcher::DeviceRemoveComplete, DeviceWatcher::TypeVolume, 1, false},
        {DeviceWatcher::DeviceRemoveComplete, DeviceWatcher::TypePort, 0, true},
        {DeviceWatcher::DeviceArrival, DeviceWatcher::TypePort, 0, false},
        {0x8001, DeviceWatcher::TypeVolume, 0, false},  // a query-remove
        {DeviceWatcher::DeviceArrival, 5, 0, false},
    };
    for (const Case& c : cases) {
        const int searches = tools.searches;
        bus.calls.clear();
        EXPECT_EQ(d.WindowProc(DeviceWatcher::WmDeviceChange, c.event, c.type), 0);
        EXPECT_EQ(tools.searches - searches, c.searches) << c.event << " " << c.type;
        EXPECT_EQ(bus.Has("SetSlavePortEx(0,0,0,0,0,0)"), c.slaveOff) << c.event << " " << c.type;
    }
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

TEST_F(DialogFixture, AMemoryStickComingRebuildsTheDrives) {
    QTemporaryDir stick;
    Volumes::SetTable(QList<Volume>{{work + "/", "/dev/sda1", "ext4", VolumeKind::Fixed}});
    frmConfig& d = Dialog();
    const int searches = tools.searches;
    Volumes::SetTable(QList<Volume>{{work + "/", "/dev/sda1", "ext4", VolumeKind::Fixed},
                                    {stick.path() + "/", "/dev/sdb1", "vfat", VolumeKind::Removable}});
    d.Devices().Check();
    EXPECT_EQ(tools.searches, searches + 1);
    d.Devices().Check();
    EXPECT_EQ(tools.searches, searches + 1);
    Volumes::SetTable(std::nullopt);
}

TEST_F(DialogFixture, TheInterfaceMakesTheDialogOnFirstUse) {
    InstallSettingsDialog();
    EXPECT_EQ(Settings().ConfigTab(), 0);
    QWidget* w = Settings().Dialog();
    ASSERT_TRUE(w);
    EXPECT_EQ(Settings().Dialog(), w);
    EXPECT_EQ(w->size(), QSize(973, 721));
    Settings().SetConfigTab(2);
    EXPECT_EQ(Settings().ConfigTab(), 2);
    Settings().Unload();
    EXPECT_EQ(Settings().ConfigTab(), 0);
    SetSettings(nullptr);
}

// The group tables' captions show from the load on, each as wide as its
// text: "Boost" and "Standby" stood beyond a page not yet laid out and were
// not seen until a cell was edited.
TEST_F(DialogFixture, TheGroupTablesCaptionsShowFromTheLoadOn) {
    frmConfig& d = Dialog();
    d.setGeometry(2, 1, 969, 716);  // embedded in the main window's page area, still hidden
    const QList<QLabel*> captions = d.Page(2)->findChildren<QLabel*>(QStringLiteral("lblCaption"));
    ASSERT_EQ(captions.size(), 4);
    QStringList texts;
    for (QLabel* c : captions) {
        texts << c->text();
        EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->text())) << c->text().toStdString();
        EXPECT_LE(c->x() + c->width(), d.width()) << c->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{t(822), t(760), "Boost", "Standby"}));
}

// The bus terminal's command line is a text field like every other: a touch
// opens the on-screen keyboard, and SET ends the line as Enter does.
TEST_F(DialogFixture, TouchingTheBusTerminalsLineOpensTheKeyboard) {
    frmConfig& d = Dialog();
    IsOnline = 255;
    auto* line = d.Page(9)->findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(line, nullptr);
    line->setText("G01?");
    typed.push_back("g01?kan=");
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(prompts, QStringList{t(797)});
    EXPECT_EQ(line->text(), "g01?KAN=");  // as if typed: all but a lower-case g in capitals
    EXPECT_EQ(bus.requests, (std::vector<QString>{"g01?KAN="}));
    // Cancelled on the keyboard: the line stays, nothing is sent.
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_EQ(line->text(), "g01?KAN=");
    EXPECT_EQ(bus.requests.size(), 1u);
}

}  // namespace
