// The simulator serving a serial line as older controllers: two pseudo-terminal
// pairs joined by a relay stand for the RS-485 bus; the station's bus library
// opens COM5, which the port map points at one end, the simulator the other.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "BusTestSupport.h"
#include "KVZ485.h"
#include "SimTestSupport.h"

using namespace simtest;
using namespace std::chrono_literals;

namespace {

struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty()
    {
        char buf[128];
        termios tio{};
        cfmakeraw(&tio);
        if (openpty(&master, &slave, buf, &tio, nullptr) != 0) std::abort();
        name = buf;
    }
    ~Pty()
    {
        close(master);
        close(slave);
    }
};

// Copies bytes both ways between the two masters, as a bus would.
class Relay {
public:
    Relay(int a, int b) : a_(a), b_(b), thread_([this] { Run(); }) {}
    ~Relay()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void Run()
    {
        char buf[512];
        while (!stop_) {
            pollfd p[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i)
                if (p[i].revents & POLLIN) {
                    ssize_t n = read(p[i].fd, buf, sizeof buf);
                    if (n > 0 && write(i == 0 ? b_ : a_, buf, static_cast<std::size_t>(n)) != n) return;
                }
        }
    }
    int a_, b_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(SimulatorOverSerial, OlderControllersOnAPseudoTerminal)
{
    RuntimeDir dir;
    Pty station, sim;
    Relay bus(station.master, sim.master);
    std::string map = WriteTempFile(dir.Path(), "ports.ini", "[PORTS]\r\nCOM5=" + station.name + "\r\n");
    setenv("KVZ485_PORTMAP", map.c_str(), 1);

    SimProcess proc({SIM_EXE, "--headless", "--config", SIM_SOURCE_DIR "/old-controllers.ini", "--serial", sim.name,
                     "--baud", "19200"});
    ASSERT_TRUE(WaitFor([&] { return Control(dir.SimFolder(), "PING").rfind("OK", 0) == 0; }, 10s));
    ASSERT_EQ(KVZ485_SetMasterPortEx(5, 0, 19200, 200, 2), 1);

    int32_t r = -1;
    EXPECT_EQ(Ask("G01?KAN=", &r), Answer("G01=0012"));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Ask("G01?PRV="), Answer("G01=0350"));
    EXPECT_EQ(Ask("G01?TYP="), Answer("G01=KVZ"));
    EXPECT_EQ(Ask("G03?DTP="), Answer("G03=0002"));
    EXPECT_EQ(Ask("G04?TYP="), Answer("G04=KVZ_SIMU"));
    EXPECT_EQ(Ask("G01?PRO="), Answer("G01=0001"));
    EXPECT_EQ(Ask("g01?AZ#=", &r), "");
    EXPECT_EQ(r, 2);
    EXPECT_EQ(Ask("G01KALSUM=", &r), "");
    EXPECT_EQ(r, 4);  // refused: older controllers have no full status words
    EXPECT_EQ(Ask("G09?KAN=", &r), "");
    EXPECT_EQ(r, 2);

    EXPECT_EQ(KVZ485_Set_AnzKan(1, 12), 12);
    KVZ485_SetOnline(1, 1);
    KVZ485_EnableCyclicScan(1);
    ASSERT_TRUE(WaitFor([] {
        const ZoneValueRecord z = Zone(1, 12);
        return z.Actual != NoValue && z.P[0] == 210 && (z.ZoneStatus & 3) == 2;
    }, 15s));

    // A write in decimal frames and its way back through the scan.
    EXPECT_EQ(KVZ485_SetValEx(1, 3, 0, 190), 0);
    EXPECT_EQ(Ask("G01K03P00="), Answer("G01=0190"));
    EXPECT_EQ(Control(dir.SimFolder(), "FAULT 1 4 SENSORBREAK"), "OK");
    EXPECT_TRUE(WaitFor([] {
        const ZoneValueRecord z = Zone(1, 4);
        return (z.Alarm & 0x0008) && z.Actual == NoValue;
    }, 15s));

    KVZ485_EnableCyclicScan(0);
    KVZ485_SetOnline(1, 0);
    EXPECT_EQ(proc.Terminate(), 0);
    unsetenv("KVZ485_PORTMAP");
}

}  // namespace
