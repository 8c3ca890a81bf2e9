// Bus port set-up from kvz.ini, the serial port lists and the simulator.

#include "support/StationSupport.h"

#include "devices/PortSetup.h"

#include <pty.h>
#include <unistd.h>

using namespace kvztest;

namespace {

// Fixture giving each test its own station folders, a recorder for error reports and a recording
// bus installed as the library that Comport calls.
class PortSetupTest : public ::testing::Test {
protected:
    // Program state is reset first so cached ini values or simulator state from an earlier test
    // cannot leak in; the paths and the bus are set only after that.
    void SetUp() override {
        ResetProgramState();
        Functions::SetAppPath(dirs.program);
        Functions::SetWorkDir(dirs.work);
        LNG_Main::SetLngId(1);
        SetBus(&bus);
    }
    // Undoes what a test may leave behind: a running simulator, its handle, the sysfs root and the
    // port-map variable. The bus is unhooked last because it is a member of the fixture and is
    // destroyed after the test.
    void TearDown() override {
        Comport::StartSimulationModul(false);
        Comport::ResetSimulationWnd();
        Comport::SetSysRoot(QString());
        qunsetenv("KVZ485_PORTMAP");
        SetBus(nullptr);
    }
    // The settings file that InitComPort reads and writes its values back to.
    QString kvz() const { return dirs.work + "/kvz.ini"; }

    StationDirs dirs;
    Answers answers;
    RecordingBus bus;
};

// Without kvz.ini, port 0 is the master and gets the defaults: com 1, type 0, 9600 baud, timeout
// 200 and 2 retries. These are passed to SetMasterPortEx and stored in [SERIAL]. A success on the
// first try logs nothing and starts no simulator.
TEST_F(PortSetupTest, MasterPortFromAnEmptySettingsFile) {
    bus.masterResults = {1};
    EXPECT_TRUE(Comport::InitComPort(0));
    EXPECT_EQ(bus.calls, std::vector<QString>{"SetMasterPortEx(1,0,9600,200,2)"});
    EXPECT_EQ(Ini(kvz(), "SERIAL", "COMTYPE"), "0");
    EXPECT_EQ(Ini(kvz(), "SERIAL", "COMPORT"), "1");
    EXPECT_EQ(Ini(kvz(), "SERIAL", "BAUDRATE"), "9600");
    EXPECT_EQ(Ini(kvz(), "SERIAL", "TIMEOUT"), "200");
    EXPECT_EQ(Ini(kvz(), "SERIAL", "RETRY"), "2");
    EXPECT_EQ(Comport::SimulationWnd(), -1);
    EXPECT_FALSE(QFile::exists(dirs.work + "/Oddness.log"));
}

// Each case scripts two results for SetMasterPortEx. A first result of 0 causes exactly one more
// try. The second result is appended to Oddness.log as a tab-indented line ending in CRLF, and it
// alone decides what InitComPort returns.
TEST_F(PortSetupTest, FailedMasterPortIsTriedOnceMoreAndLogged) {
    struct Case {
        std::deque<int32_t> results;
        bool ok;
        const char* logged;
    } cases[] = {
        {{0, 1}, true, "KVZ485_SetMasterPortEx(4,1,19200,100,3) = 1"},
        {{0, 0}, false, "KVZ485_SetMasterPortEx(4,1,19200,100,3) = 0"},
    };
    // Values that differ from the defaults show in the logged call that they came from the file.
    ASSERT_TRUE(WriteAll(kvz(), "[SERIAL]\r\nCOMTYPE=1\r\nCOMPORT=4\r\nBAUDRATE=19200\r\nTIMEOUT=100\r\nRETRY=3\r\n"));
    for (const Case& c : cases) {
        // Log and call record are cleared per case, so endsWith sees only this case's line and the
        // size check counts only this case's two calls.
        QFile::remove(dirs.work + "/Oddness.log");
        bus.calls.clear();
        bus.masterResults = c.results;
        EXPECT_EQ(Comport::InitComPort(0), c.ok);
        EXPECT_EQ(bus.calls.size(), 2u);
        EXPECT_TRUE(ReadAll(dirs.work + "/Oddness.log").endsWith(QByteArray(" \t") + c.logged + "\r\n"))
            << ReadAll(dirs.work + "/Oddness.log").toStdString();
    }
}

// Only 0 and 1 are valid ports, and any other number fails before the bus or kvz.ini is touched.
// Port 1 is the slave, with the defaults from [SERIAL_2]: com 7, 19200 baud and master address 1.
TEST_F(PortSetupTest, SlavePortAndUnknownPorts) {
    EXPECT_FALSE(Comport::InitComPort(2));
    EXPECT_FALSE(Comport::InitComPort(-1));
    EXPECT_TRUE(bus.calls.empty());
    EXPECT_FALSE(QFile::exists(kvz()));

    Comport::InitComPort(1);
    EXPECT_EQ(bus.calls, std::vector<QString>{"SetSlavePortEx(7,0,19200,200,2,1)"});
    EXPECT_EQ(Ini(kvz(), "SERIAL_2", "COMPORT"), "7");
    EXPECT_EQ(Ini(kvz(), "SERIAL_2", "MASTERADR"), "1");

    // A port number that is no byte opens no other port: an overflow, and
    // leaving it fails the set-up.
    ASSERT_TRUE(WriteAll(kvz(), "[SERIAL]\r\nCOMPORT=263\r\n[SERIAL_2]\r\nCOMPORT=-1\r\n"));
    // Without dropping the cache, InitComPort would keep the values it wrote back above and never
    // see the rewritten file.
    IniFile::ClearCache();
    // The master's 263 and the slave's -1 are both out of byte range. Each must fail without a bus
    // call and with exactly one report from InitComPort.
    for (int which : {0, 1}) {
        bus.calls.clear();
        answers.reports.clear();
        EXPECT_FALSE(Comport::InitComPort(which)) << which;
        EXPECT_TRUE(bus.calls.empty()) << which;
        ASSERT_EQ(answers.reports.size(), 1u) << which;
        EXPECT_EQ(answers.reports[0].number, 6);
        EXPECT_EQ(answers.reports[0].procedure, "InitComPort");
    }
}

TEST_F(PortSetupTest, SimulatorTypeStartsTheSimulatorAndEndsIt) {
    ASSERT_TRUE(WriteAll(kvz(), "[SERIAL]\r\nCOMTYPE=3\r\n"));
    bus.masterResults = {1};
    EXPECT_TRUE(Comport::InitComPort(0));
    EXPECT_EQ(bus.calls, std::vector<QString>{"SetMasterPortEx(0,3,0,200,2)"});
    EXPECT_EQ(Ini(kvz(), "SERIAL", "COMPORT"), "<none>");
    EXPECT_EQ(Ini(kvz(), "SERIAL", "BAUDRATE"), "<none>");
    EXPECT_TRUE(Comport::OwnsSimulator());
    const int64_t pid = Comport::SimulationWnd();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(Comport::SimulatorAnswers());
    // Asked again while it runs: nothing new.
    Comport::StartSimulationModul(true);
    EXPECT_EQ(Comport::SimulationWnd(), pid);

    // Stopping ends the process, which kill with signal 0 confirms, and resets the handle to -1.
    // After that, SimulatorAnswers(200) gets no reply.
    Comport::StartSimulationModul(false);
    EXPECT_EQ(Comport::SimulationWnd(), -1);
    EXPECT_FALSE(Comport::OwnsSimulator());
    EXPECT_EQ(::kill(pid_t(pid), 0), -1);
    EXPECT_FALSE(Comport::SimulatorAnswers(200));
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// A simulator that is already running in the shared runtime folder is adopted, not started again.
// The handle is 0 instead of a pid, yet the station owns it.
TEST_F(PortSetupTest, RunningSimulatorIsFoundAndClosedAtTheEnd) {
    SimulatorProcess other;  // started by hand; its runtime folder becomes ours
    ASSERT_TRUE(other.Start());
    Comport::StartSimulationModul(true);
    EXPECT_EQ(Comport::SimulationWnd(), 0);
    EXPECT_TRUE(Comport::OwnsSimulator());
    // Nothing to embed: the calls are harmless either way.
    QWidget frame;
    Comport::AttachSimulationWnd(&frame);
    Comport::DettachSimulationWnd();

    // It became the station's simulator, so the station's end closes it, in order.
    Comport::StartSimulationModul(false);
    EXPECT_EQ(Comport::SimulationWnd(), -1);
    EXPECT_FALSE(Comport::OwnsSimulator());
    EXPECT_EQ(other.WaitForEnd(5000), 0);
    EXPECT_FALSE(QFile::exists(other.Folder() + "CONTROL"));
    EXPECT_FALSE(QFile::exists(other.Folder() + "SEND"));
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

// The app path points at an empty folder, so the simulator program is missing. Starting it reports
// number 53 from Comport/StartSimulationModul and leaves the handle at -1.
TEST_F(PortSetupTest, MissingSimulatorProgramIsAFailure) {
    QTemporaryDir empty;
    Functions::SetAppPath(empty.path());
    Comport::StartSimulationModul(true);
    ASSERT_EQ(answers.reports.size(), 1u);
    EXPECT_EQ(answers.reports[0].module, "Comport");
    EXPECT_EQ(answers.reports[0].procedure, "StartSimulationModul");
    EXPECT_EQ(answers.reports[0].number, 53);
    EXPECT_EQ(Comport::SimulationWnd(), -1);
}

// A /sys of our own: two legacy UARTs (one without hardware) and a USB adapter.
class FakeSys {
public:
    // ttyS0 gets type 4, ttyS1 type 0, and ttyUSB0 no type file at all. The product file sits in a
    // folder above the USB tty's device folder, so a lookup that finds it has to walk upward.
    FakeSys() {
        root = dir.path();
        device("ttyS0", "devices/platform/serial8250/tty/ttyS0", "4");
        device("ttyS1", "devices/platform/serial8250/tty/ttyS1", "0");
        device("ttyUSB0", "devices/pci0/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0", QString());
        WriteAll(root + "/devices/pci0/usb1/1-1/product", "FT232R USB UART\n");
    }
    QString root;

private:
    // The device link points at the path cut before its last "/tty/". For example,
    // devices/platform/serial8250/tty/ttyS0 links to devices/platform/serial8250.
    void device(const QString& tty, const QString& path, const QString& type) {
        QDir().mkpath(root + "/" + path);
        QDir().mkpath(root + "/class/tty/" + tty);
        QFile::link(root + "/" + path.left(path.lastIndexOf("/tty/")), root + "/class/tty/" + tty + "/device");
        if (!type.isEmpty())
            WriteAll(root + "/class/tty/" + tty + "/type", type.toUtf8() + "\n");
    }
    QTemporaryDir dir;
};

// The pty is mapped as COM12 and COM05 through KVZ485_PORTMAP, and COM3 names a device that does
// not exist. The list ends up with just ttyS0 as COM1 and the pty as COM12.
TEST_F(PortSetupTest, PortListsComeFromThePortMapAndTheSystem) {
    FakeSys sys;
    Comport::SetSysRoot(sys.root);
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString map = dirs.work + "/ports.ini";
    ASSERT_TRUE(WriteAll(map, QByteArray("[PORTS]\r\nCOM12=") + name + "\r\nCOM3=/dev/kvz-no-such-port\r\n"
                                           // The library never looks this one up: not listed as COM5.
                                           "COM05=" + name + "\r\n"));
    qputenv("KVZ485_PORTMAP", QFile::encodeName(map));

    EXPECT_EQ(Comport::GetSetupRegSetting("ttyUSB0", "product"), "FT232R USB UART");
    // A name that climbs out of the tty class folder yields an empty text.
    EXPECT_EQ(Comport::GetSetupRegSetting("../x", "product"), "");

    QStringList names;
    Comport::GetFriendlyNamedCOMPorts(names);
    EXPECT_EQ(names, (QStringList{"Serial port /dev/ttyS0 (COM1)", QString("Pseudo-terminal %1 (COM12)").arg(name)}));

    // Each case gives the configured port, the bus's availability answer per port (1 usable), and
    // the texts, values and selected index that SearchPorts must produce.
    struct Case {
        int16_t current;
        std::function<int32_t(int32_t, int16_t)> available;
        QStringList texts;
        QList<int32_t> values;
        int selected;
    } cases[] = {
        // COM1 usable, COM12 busy and configured: listed with " (belegt)" and selected.
        {12, [](int32_t, int16_t p) { return p == 1 ? 1 : 0; },
         {names[0], names[1] + " (belegt)"}, {1, 12}, 1},
        // The configured port usable: selected by its number.
        {1, [](int32_t, int16_t) { return 1; }, names, {1, 12}, 0},
        // Nothing selected: the last entry.
        {5, [](int32_t, int16_t) { return 1; }, names, {1, 12}, 1},
        // Busy ports that are not configured are left out; none left: "Offline".
        {5, [](int32_t, int16_t) { return 0; }, {"Offline"}, {0}, 0},
    };
    for (const Case& c : cases) {
        bus.portAvailable = c.available;
        Comport::PortList list;
        // A fresh list per case, so no entries carry over from the previous search.
        Comport::SearchPorts(0, c.current, list);
        QStringList texts;
        QList<int32_t> values;
        for (const auto& e : list.entries) {
            texts << e.text;
            values << e.value;
        }
        EXPECT_EQ(texts, c.texts) << c.current;
        EXPECT_EQ(values, c.values) << c.current;
        EXPECT_EQ(list.selected, c.selected) << c.current;
    }
    ::close(master);
    ::close(slave);
    // Neither the missing COM3 device nor the unlisted COM05 entry may produce an error report.
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

}  // namespace
