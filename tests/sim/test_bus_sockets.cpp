// The simulator as a separate process, driven through the station's own bus
// library over the simulator sockets: identification, a scan round, writes and
// their read-back, a setpoint approached, a fault and a silent controller seen
// on the bus, and a clean end on SIGTERM or QUIT.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "BusTestSupport.h"
#include "KVZ485.h"
#include "SimTestSupport.h"

using namespace simtest;
using namespace std::chrono_literals;

namespace {

bool Exists(const std::string& path)
{
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

const char* StationIni =
    "[STATION]\nAmbient=22\nTuneTime=3\n"
    "[DEVICE_01]\nZones=4\nHiLimit=450\nStartTemp=30\n"
    "[DEVICE_02]\nMaster=1\nZones=3\n"
    "[DEVICE_04]\nType=KVZ\nProtocol=350\nHex=0\nAZ=40\nZones=2\n";

TEST(SimulatorOverSockets, StationDrivesTheSimulatorThroughTheBusLibrary)
{
    RuntimeDir dir;
    std::string cfg = WriteTempFile(dir.Path(), "station.ini", StationIni);
    SimProcess sim({SIM_EXE, "--headless", "--config", cfg});
    ASSERT_TRUE(WaitFor([&] { return Exists(dir.SimFolder() + "SEND") && Exists(dir.SimFolder() + "CONTROL"); }, 10s));
    EXPECT_EQ(Control(dir.SimFolder(), "PING").rfind("OK", 0), 0u);

    ASSERT_EQ(KVZ485_SetMasterPortEx(0, 3, 0, 200, 2), 1);

    // Identification, as the station asks it.
    int32_t r = -1;
    EXPECT_EQ(Ask("G01?KAN=", &r), Answer("G01=0004"));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Ask("G03?KAN=", &r), "");
    EXPECT_EQ(r, 2);  // no controller at 3
    EXPECT_EQ(Ask("G01?PRV="), Answer("G01=0380"));
    EXPECT_EQ(Ask("G01?TYP="), Answer("G01=KVZ III"));
    EXPECT_EQ(Ask("G01?DTP="), Answer("G01=0001"));
    EXPECT_EQ(Ask("g01?AZ#="), Answer("g01=0065"));
    EXPECT_EQ(Ask("G01?UNT="), Answer("G01=0000"));
    EXPECT_EQ(Ask("G02?DTP="), Answer("G02=0002"));
    EXPECT_EQ(Ask("G02?PRV="), Answer("G02=0380"));
    EXPECT_EQ(Ask("G04?PRV="), Answer("G04=0350"));
    EXPECT_EQ(Ask("g04?AZ#=", &r), "");
    EXPECT_EQ(r, 2);  // the older controller knows no hexadecimal frames
    EXPECT_EQ(Ask("G04?AZ#="), Answer("G04=0040"));
    EXPECT_EQ(Ask("G01&CHN=0007"), Ack("G01"));
    EXPECT_EQ(Ask("G01PALMAX=").substr(0, 12), "G01=09990999");

    KVZ485_SetSupportstate_HEX(1, 1);
    EXPECT_EQ(KVZ485_Set_AnzKan(1, 4), 4);
    EXPECT_EQ(KVZ485_Set_AnzKan(2, 3), 3);
    EXPECT_EQ(KVZ485_Set_AnzKan(4, 2), 2);
    KVZ485_SetOnlineEx(1, 4, 1);
    KVZ485_EnableCyclicScan(1);

    // A scan round fills the cache: actual values and the outputs bit.
    // Every zone checked below is waited for: on a busy machine a controller
    // may first answer in a later round than the one behind it.
    ASSERT_TRUE(WaitFor([] {
        return Zone(1, 1).Actual != NoValue && Zone(2, 3).Actual != NoValue && Zone(4, 2).Actual != NoValue;
    }, 10s));
    EXPECT_NEAR(Zone(1, 1).Actual, 30, 1);
    EXPECT_NEAR(Zone(2, 3).Actual, 22, 1);
    EXPECT_EQ(KVZ485_GetDeviceStatus(1) & 0x8001, 0x0001);
    EXPECT_EQ(KVZ485_GetVal(1, 1, 6), 1);

    // Writes and their read-back, from the cache and from the controller.
    EXPECT_EQ(KVZ485_SetValEx(1, 1, 0, 40), 0);
    EXPECT_EQ(Zone(1, 1).P[0], 40);
    EXPECT_EQ(Ask("g01K01P00="), Answer("g01=0028"));
    EXPECT_EQ(KVZ485_SetValEx(1, 2, 11, -7), 0);  // negative, two's complement on the wire
    EXPECT_EQ(Ask("G01K02P11="), Answer("G01=-007"));
    EXPECT_EQ(KVZ485_SetValEx(4, 1, 7, 20), 0);  // decimal frames to the older controller
    EXPECT_EQ(Ask("G04KALP07="), Answer("G04=00200015"));
    EXPECT_EQ(KVZ485_SetValEx(1, 1, 0, 1000), 4);  // above the limit: refused
    EXPECT_EQ(KVZ485_SetGlobVal(1, "?HIW", 300), 0);
    EXPECT_EQ(Ask("G01?HIW="), Answer("G01=0300"));

    // Control mode: the setpoint is approached.
    EXPECT_EQ(KVZ485_SetValEx(1, 1, 2001, 2), 0);
    EXPECT_TRUE(WaitFor([] { auto z = Zone(1, 1); return (z.ZoneStatus & 3) == 2 && z.Actual >= 38; }, 30s))
        << "actual " << Zone(1, 1).Actual;
    EXPECT_TRUE(WaitFor([] { return Zone(1, 1).OutputLevel != NoValue; }, 5s));

    // A fault set through the control channel shows on the bus.
    EXPECT_EQ(Control(dir.SimFolder(), "FAULT 1 2 SENSORBREAK 1"), "OK");
    EXPECT_TRUE(WaitFor([] { auto z = Zone(1, 2); return (z.Alarm & 0x0008) && z.Actual == NoValue; }, 10s));
    EXPECT_EQ(Control(dir.SimFolder(), "SILENT 2 1"), "OK");
    EXPECT_TRUE(WaitFor([] { return (KVZ485_GetDeviceStatus(2) & 0x8000) != 0; }, 10s));
    EXPECT_EQ(Control(dir.SimFolder(), "SILENT 2 0"), "OK");
    EXPECT_TRUE(WaitFor([] { return (KVZ485_GetDeviceStatus(2) & 0x8000) == 0; }, 10s));

    // The outputs per cabinet.
    EXPECT_EQ(KVZ485_SetGlobVal(1, "?ENA", 0), 0);
    EXPECT_TRUE(WaitFor([] { return KVZ485_GetVal(1, 1, 6) == 0; }, 10s));

    KVZ485_EnableCyclicScan(0);
    KVZ485_SetOnlineEx(1, 4, 0);
    EXPECT_EQ(sim.Terminate(), 0);
    EXPECT_FALSE(Exists(dir.SimFolder() + "SEND"));
    EXPECT_FALSE(Exists(dir.SimFolder() + "CONTROL"));
}

TEST(SimulatorOverSockets, SecondSimulatorRefusesToStart)
{
    RuntimeDir dir;
    SimProcess first({SIM_EXE, "--headless"});
    ASSERT_TRUE(WaitFor([&] { return Exists(dir.SimFolder() + "CONTROL"); }, 10s));
    SimProcess second({SIM_EXE, "--headless"});
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(second.Pid(), &status, WNOHANG) == second.Pid(); }, 10s));
    second.Reaped();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(Control(dir.SimFolder(), "DEVICE 18").rfind("OK address=18", 0), 0u);  // the first one still serves
    EXPECT_EQ(first.Terminate(), 0);
}

TEST(SimulatorOverSockets, QuitOnTheControlChannelEndsItInOrder)
{
    RuntimeDir dir;
    SimProcess sim({SIM_EXE, "--headless"});
    ASSERT_TRUE(WaitFor([&] { return Exists(dir.SimFolder() + "CONTROL"); }, 10s));
    EXPECT_EQ(Control(dir.SimFolder(), "QUIT now").rfind("ERR", 0), 0u);
    EXPECT_EQ(Control(dir.SimFolder(), "quit"), "OK");
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(sim.Pid(), &status, WNOHANG) == sim.Pid(); }, 10s));
    sim.Reaped();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(Exists(dir.SimFolder() + "SEND"));
    EXPECT_FALSE(Exists(dir.SimFolder() + "CONTROL"));
}

}  // namespace
