// The port page on a pseudo-terminal that the port map names as a COM port,
// with the real bus library opening it.

#include "PageStation.h"

#include "devices/PortSetup.h"
#include "frame/AccessGate.h"
#include "platform/KeyStore.h"
#include "platform/OSVersion.h"
#include "platform/System.h"
#include "platform/cRegistry.h"
#include "settings/PortSettings.h"

#include <pty.h>
#include <unistd.h>

using namespace kvztest;

namespace {

// Expected captions are looked up through the language texts, not written out.
QString t(int id) { return LNG_Main::GetText(id); }

// Grants any level up to level, for checks and for logins alike, so a test steps the login down or
// up by setting level.
class Gate : public UserAccount::AccessGate {
public:
    bool CheckLevel(int l) override { return l <= level; }
    QString GetLoginMsg(int&) override { return {}; }
    bool TryChangeUserLevel(int l) override { return l <= level; }
    int level = 4;
};

class PortPage : public PageStation {
protected:
    // The pseudo-terminal is made for each test and written into a port map as COM5; the
    // environment variable points the bus library at that map.
    void SetUp() override {
        PageStation::SetUp();
        UserAccount::SetAccessGate(&gate);
        ASSERT_TRUE(sys.isValid());
        // The system root is an empty temporary folder, so no serial port of the machine is
        // listed.
        Comport::SetSysRoot(sys.path());  // no serial ports of the machine
        // openpty writes the slave device's path into name, which the port map entry below takes.
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        map = dirs.work + "/ports.ini";
        ASSERT_TRUE(WriteAll(map, QByteArray("[PORTS]\r\nCOM5=") + name + "\r\n"));
        qputenv("KVZ485_PORTMAP", QFile::encodeName(map));
        // Registry values are written to a file in the work folder, which cRegistry reads back at
        // the end of the card-driver test.
        KeyStore::SetFilePath(dirs.work + "/keystore.reg");
        // Restarts are counted and orderly stops recorded, so the tests can check how often each
        // happened.
        ports.restartTool = [this] { ++restarts; };
        ports.orderlyStop = [this] { stops << "orderly stop"; };
    }
    // Both ends of the pseudo-terminal are closed, and every hook and setting is cleared before
    // the base fixture tears down.
    void TearDown() override {
        ::close(master);
        ::close(slave);
        qunsetenv("KVZ485_PORTMAP");
        Comport::SetSysRoot(QString());
        KeyStore::SetFilePath(QString());
        OSVersion::SetVersionSource({});
        UserAccount::SetAccessGate(nullptr);
        PageStation::TearDown();
    }
    // Reads kvz.ini after clearing the ini cache, so values just written by the page are seen.
    QString Kvz(const QString& section, const QString& key) {
        IniFile::ClearCache();
        return Ini(dirs.work + "/kvz.ini", section, key);
    }
    // Returns the index of the first entry whose text starts with prefix, or -1.
    int IndexOfText(const ComboModel& c, const QString& prefix) {
        for (int i = 0; i < c.entries.size(); ++i)
            if (c.entries[i].text.startsWith(prefix))
                return i;
        return -1;
    }

    Gate gate;
    QTemporaryDir sys;
    int master = -1, slave = -1;
    char name[128] = {};
    QString map;
    PortSettings ports;
    int restarts = 0;
    QStringList stops;
};

TEST_F(PortPage, TheSlavePortOnAPseudoTerminal) {
    // Cancelling first reloads the stored settings and leaves the page locked.
    ports.cmdCancelSettings_Click();
    ports.TabStrip_ComPortSettings_Click(PortSettings::SlaveTab);
    EXPECT_EQ(ports.cbComType.Text(), t(699));
    EXPECT_TRUE(ports.AddressRowVisible());
    // Locked: choices go nowhere.
    ports.ChooseComType(1);
    EXPECT_EQ(ports.cbComType.selected, 0);

    ports.cmdSetPortSettings_Click();
    ASSERT_TRUE(ports.Unlocked());
    EXPECT_EQ(ports.SetButtonCaption(), t(684));
    ports.ChooseComType(1);
    const int com5 = IndexOfText(ports.cbComport, "Pseudo-terminal");
    ASSERT_GE(com5, 0);
    ports.ChooseComport(com5);
    // Index 2 is address offset 3, the last argument of the expected bus call; COM5 is its first.
    ports.ChooseAdrOffset(2);  // 3
    ports.cmdSetPortSettings_Click();
    EXPECT_TRUE(bus.Has("SetSlavePortEx(5,0,19200,200,2,3)"));
    EXPECT_TRUE(answers.Asked(693));
    EXPECT_EQ(Kvz("SERIAL_2", "ONLINE"), "1");
    EXPECT_EQ(Kvz("SERIAL_2", "COMPORT"), "5");
    EXPECT_EQ(Kvz("SERIAL_2", "MASTERADR"), "3");
    EXPECT_EQ(Kvz("SERIAL_2", "COMTYPE"), "0");
    EXPECT_FALSE(ports.Unlocked());

    // Switched off: only ONLINE changes.
    ports.cmdSetPortSettings_Click();
    ports.ChooseComType(0);
    ports.cmdSetPortSettings_Click();
    EXPECT_TRUE(answers.Asked(691));
    EXPECT_EQ(Kvz("SERIAL_2", "ONLINE"), "0");
    EXPECT_EQ(Kvz("SERIAL_2", "COMPORT"), "5");

    // No port in the system: the "Offline" placeholder is no port chosen,
    // never a successful switch-off stored as online.
    ASSERT_TRUE(WriteAll(map, "[PORTS]\r\n"));
    answers.messages.clear();
    bus.calls.clear();
    ports.cmdSetPortSettings_Click();
    ports.ChooseComType(1);
    ASSERT_EQ(ports.cbComport.entries.size(), 1);
    EXPECT_EQ(ports.cbComport.Data(), 0);
    ports.cmdSetPortSettings_Click();
    EXPECT_TRUE(answers.Asked(685));
    EXPECT_FALSE(bus.Has("SetSlavePortEx(0,0,19200,200,2,3)"));
    EXPECT_EQ(Kvz("SERIAL_2", "ONLINE"), "0");
    EXPECT_TRUE(ports.Unlocked());
}

TEST_F(PortPage, TheMasterPortOnAPseudoTerminalAndTheLevelAtApply) {
    ports.cmdCancelSettings_Click();
    ports.TabStrip_ComPortSettings_Click(PortSettings::MasterTab);
    // The master tab shows its rows raised to 350.
    EXPECT_EQ(ports.RowsRaised(), 350);
    ports.cmdSetPortSettings_Click();
    ports.ChooseComType(0);
    ports.ChooseComport(IndexOfText(ports.cbComport, "Pseudo-terminal"));
    ports.ChooseBaudrate(1);  // 19200

    // The login stepped down meanwhile: the apply locks the page instead.
    gate.level = 2;
    // The apply checks the level again and locks the page instead of calling the bus.
    ports.cmdSetPortSettings_Click();
    EXPECT_FALSE(ports.Unlocked());
    EXPECT_FALSE(bus.Has("EnableCyclicScan(0)"));

    // Level 3 is enough to apply the master port.
    gate.level = 3;
    ports.cmdSetPortSettings_Click();
    ports.ChooseComType(0);
    ports.ChooseComport(IndexOfText(ports.cbComport, "Pseudo-terminal"));
    ports.ChooseBaudrate(1);
    ports.cmdSetPortSettings_Click();
    EXPECT_TRUE(bus.Has("EnableCyclicScan(0)"));
    EXPECT_TRUE(bus.Has("SetOnlineEx(1,27,0)"));
    EXPECT_TRUE(bus.Has("SetMasterPortEx(5,0,19200,200,2)"));
    EXPECT_TRUE(answers.Asked(686));
    // A successful master apply restarts the tool once.
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(Kvz("SERIAL", "COMTYPE"), "0");
    EXPECT_EQ(Kvz("SERIAL", "COMPORT"), "5");
    EXPECT_EQ(Kvz("SERIAL", "BAUDRATE"), "19200");

    // A step-down while unlocked locks the page.
    ports.cmdSetPortSettings_Click();
    ASSERT_TRUE(ports.Unlocked());
    ports.OnUserLevel(2);
    EXPECT_FALSE(ports.Unlocked());

    // A port the library does not take: the station goes offline, nothing stored.
    IsOnline = 255;
    ports.cmdSetPortSettings_Click();
    ports.ChooseComType(1);
    ports.ChooseComport(IndexOfText(ports.cbComport, "Pseudo-terminal"));
    // A 0 result is queued for the next master port call, so the library refuses the port.
    bus.masterResults = {0};
    ports.cmdSetPortSettings_Click();
    EXPECT_TRUE(answers.Asked(688));
    EXPECT_EQ(IsOnline, 0);
    EXPECT_EQ(Kvz("SERIAL", "COMTYPE"), "0");
    // No restart follows the refused port.
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(ports.Unlocked());
}

TEST_F(PortPage, KindsAreChosenByTheirValueAndTheCardDriverRestartsThePc) {
    // An embedded panel without the card driver entry: the simulator entry
    // sits at position 2 and is still chosen and handled as the simulator.
    OSVersion::SetVersionSource([] {
        OSVersion::VersionInfo v;
        v.shortQueryOk = v.extendedQueryOk = true;
        v.platformId = 2;
        v.major = 5;
        v.minor = 1;
        v.suiteMask = 0x40;
        v.productType = 1;
        return v;
    });
    // This version info must come out as 10 for the panel case.
    ASSERT_EQ(OSVersion::GetOSVersion(), 10);
    ASSERT_TRUE(WriteAll(dirs.work + "/kvz.ini", "[SERIAL]\r\nCOMTYPE=3\r\n"));
    ports.cmdCancelSettings_Click();
    ports.TabStrip_ComPortSettings_Click(PortSettings::MasterTab);
    // Three kinds are listed; the simulator is at position 2 with data 3, the COMTYPE written just
    // above.
    ASSERT_EQ(ports.cbComType.entries.size(), 3);
    EXPECT_EQ(ports.cbComType.selected, 2);
    EXPECT_EQ(ports.cbComType.Data(), 3);
    EXPECT_TRUE(ports.SimulationShown());
    EXPECT_FALSE(ports.cbComport.visible);

    // The card driver (a station that has it): 9600 preselected, COM2, then
    // the baud rate into the driver's key and a restart of the PC after the
    // orderly stop. The tests' power control refuses: the station comes back
    // (the tool's day log on again, the window shown) and says so.
    OSVersion::SetVersionSource({});
    ports.cmdCancelSettings_Click();
    ports.cmdSetPortSettings_Click();
    // The card driver is chosen by its data value 2, not by its position.
    ports.ChooseComType(ports.cbComType.IndexOfData(2));
    EXPECT_EQ(ports.cbBaudrate.Text(), "9600");
    EXPECT_TRUE(ports.cbComport.Text().startsWith("COM2"));
    ports.ChooseBaudrate(2);  // 38400
    // The master port call succeeds; the window is hidden and earlier bus calls cleared, so the
    // checks below see only what this apply does.
    bus.masterResults = {1};
    host->window.hide();
    bus.calls.clear();
    ports.cmdSetPortSettings_Click();
    EXPECT_TRUE(answers.Asked(738));
    EXPECT_EQ(stops, QStringList{"orderly stop"});
    EXPECT_TRUE(bus.Has("FileLogging(1)"));
    EXPECT_TRUE(host->window.isVisible());
    EXPECT_TRUE(host->timer.isActive());
    ASSERT_FALSE(answers.messages.empty());
    EXPECT_EQ(answers.messages.back().kind, 3);
    EXPECT_TRUE(answers.messages.back().text.startsWith("Der Rechner wurde nicht neu gestartet."))
        << answers.messages.back().text.toStdString();
    cRegistry reg;
    // The default 19200 would come back if nothing had been written; 38400 shows the chosen rate
    // reached the driver's key.
    EXPECT_EQ(reg.ValueEx(CardDriverKey::Root, CardDriverKey::Section(), CardDriverKey::BaudRate(), KeyStore::REG_DWORD,
                          QVariant(qint32(19200)))
                  .toInt(),
              38400);
    EXPECT_EQ(Kvz("SERIAL", "COMTYPE"), "2");
}

// A stored rate missing from the list is inserted once in order (4800 first, 230400 last) and
// selected; 0 adds nothing and selects the first entry; a listed rate is selected where it stands.
TEST(FillComboBox, StoredValuesShowOnceInOrder) {
    App();
    struct Case {
        int32_t current;
        QStringList texts;
        int selected;
    } cases[] = {
        {4800, {"4800", "9600", "19200", "38400", "57600", "115200"}, 0},
        {230400, {"9600", "19200", "38400", "57600", "115200", "230400"}, 5},
        {0, {"9600", "19200", "38400", "57600", "115200"}, 0},
        {38400, {"9600", "19200", "38400", "57600", "115200"}, 2},
    };
    for (const Case& c : cases) {
        ComboModel combo;
        PortSettings::FillComboBox(combo, PortSettings::BaudRates(), c.current);
        QStringList texts;
        for (const auto& e : combo.entries)
            texts << e.text;
        EXPECT_EQ(texts, c.texts) << c.current;
        EXPECT_EQ(combo.selected, c.selected) << c.current;
    }
}

}  // namespace
