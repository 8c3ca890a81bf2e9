// Ports: the port map, availability, the card device and the simulator's
// datagram sockets.
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "BusFixture.h"
#include "ComPort.h"
#include "StopSignal.h"

using namespace kvz485;
using bustest::GenericAnswer;
using bustest::WaitUntil;
using bustest::WithChecksum;

namespace {

int32_t Ask(const char* text, std::string* answer = nullptr)
{
    char buf[1025];
    std::snprintf(buf, sizeof buf, "%s", text);
    int32_t r = KVZ485_AskCmd(buf);
    if (answer) *answer = buf;
    return r;
}

// A pseudo-terminal whose far end the test drives by hand. With `babble`,
// a thread sends bytes without end character until the object goes.
class RawPty {
public:
    explicit RawPty(bool babble = false)
    {
        char name[256] = {};
        termios tio{};
        cfmakeraw(&tio);
        if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) std::abort();
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = name;
        if (babble) thread_ = std::thread([this] { Babble(); });
    }
    ~RawPty()
    {
        Stop();
        close(master_);
        close(slave_);
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    const std::string& Path() const { return path_; }
    void Send(const char* bytes) { (void)!write(master_, bytes, std::strlen(bytes)); }

private:
    void Babble()
    {
        char sink[256];
        while (!stop_) {
            (void)!write(master_, "x0x0", 4);
            while (read(master_, sink, sizeof sink) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace

class Ports : public BusFixture {};

TEST_F(Ports, PortMapNamesDevices)
{
    EXPECT_EQ(ComDevicePath(7), controller->SlavePath());
    EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");  // no entry
    EXPECT_EQ(CardDevicePath(), "");
    portMap.Set("bus485k", "/dev/ttyUSB9");  // keys in any case
    EXPECT_EQ(CardDevicePath(), "/dev/ttyUSB9");
}

TEST_F(Ports, AvailabilityTellsBusyPorts)
{
    bustest::PtyController other(nullptr);
    portMap.Set("COM8", other.SlavePath());
    EXPECT_EQ(ComPortAvailableEx(0, ComNumber), 1);  // the master's own open port
    EXPECT_EQ(ComPortAvailableEx(0, 8), 1);
    EXPECT_EQ(ComPortAvailableEx(1, 7), 0);  // held by the master port
    portMap.Set("COM9", "/nonexistent/ttyX");
    EXPECT_EQ(ComPortAvailableEx(0, 9), 0);
    EXPECT_EQ(ComPortAvailableEx(0, 0), 0);  // no card device configured
    EXPECT_EQ(ComPortAvailableEx(2, 8), 0);
    ComPort second;
    ASSERT_TRUE(second.Open(8, PortCom, 19200));
    EXPECT_EQ(ComPortAvailableEx(0, 8), 0);
    // The same port cannot be opened twice.
    ComPort third;
    EXPECT_FALSE(third.Open(8, PortCom, 19200));
    second.Close();
    EXPECT_EQ(ComPortAvailableEx(0, 8), 1);
}

TEST_F(Ports, UnsupportedBaudRateIsReported)
{
    bustest::PtyController other(nullptr);
    portMap.Set("COM8", other.SlavePath());
    ComPort port;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(port.Open(8, PortCom, 12345));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: SetCommState"), std::string::npos) << err;
    EXPECT_FALSE(port.IsOpen());
}

TEST_F(Ports, CardDeviceWithoutRs485ModeIsStillUsed)
{
    bustest::PtyController card([](const std::string& req) { return GenericAnswer(req, 1, 42); });
    portMap.Set("BUS485K", card.SlavePath());
    testing::internal::CaptureStderr();
    ASSERT_EQ(KVZ485_SetMasterPortEx(5, PortCard, 9600, 100, 2), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("RS-485"), std::string::npos) << err;
    std::string answer;
    EXPECT_EQ(Ask("G01KALP00=", &answer), 0);
    EXPECT_EQ(answer, WithChecksum("G01=0042"));
    EXPECT_EQ(card.Requests().at(0), WithChecksum("G01KALP00="));
    // The refusal is reported once.
    ResetLibrary();
    testing::internal::CaptureStderr();
    ASSERT_EQ(KVZ485_SetMasterPortEx(5, PortCard, 9600, 100, 2), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Ports, CardDeviceTakesTheDriversBaudRateFromTheKeyStore)
{
    // The card driver's line speed is the "Baud Rate" of its service key, not
    // the set-up's; without the key the set-up's rate stands.
    bustest::TempDir dir;
    std::string store = dir.Path() + "/keystore.reg";
    setenv("KVZ_KEYSTORE", store.c_str(), 1);
    struct Case { const char* content; speed_t expected; };
    const Case cases[] = {
        {"KVZ key store 1\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\BUS485K\\Parameters]\r\n"
         "\"Baud Rate\"=dword:00004b00\r\n", B19200},
        {"KVZ key store 1\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Other]\n\"Baud Rate\"=dword:00004b00\n", B9600},
        {"", B9600},
    };
    for (const Case& c : cases) {
        {
            std::FILE* f = std::fopen(store.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs(c.content, f);
            std::fclose(f);
        }
        bustest::PtyController card(nullptr);
        portMap.Set("BUS485K", card.SlavePath());
        ResetLibrary();
        testing::internal::CaptureStderr();
        ASSERT_EQ(KVZ485_SetMasterPortEx(5, PortCard, 9600, 100, 2), 1);
        testing::internal::GetCapturedStderr();
        ResetLibrary();  // releases the exclusive open; the line settings stay
        int fd = open(card.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios tio{};
        ASSERT_EQ(tcgetattr(fd, &tio), 0);
        close(fd);
        EXPECT_EQ(cfgetospeed(&tio), c.expected) << c.content;
    }
    unsetenv("KVZ_KEYSTORE");
}

TEST_F(Ports, SetUpKeepsAnUnchangedPortOpen)
{
    Lib().master.attempts = 0;
    EXPECT_EQ(KVZ485_SetMasterPortEx(ComNumber, 0, 9600, 100, 50), 1);
    EXPECT_EQ(Lib().master.attempts.load(), 20);
    EXPECT_EQ(KVZ485_SetMasterPortEx(ComNumber, 0, 9600, 100, -3), 1);
    EXPECT_EQ(Lib().master.attempts.load(), 1);
    portMap.Set("COM3", "/nonexistent/ttyX");
    EXPECT_EQ(KVZ485_SetMasterPortEx(3, 0, 9600, 100, 2), 0);
    EXPECT_FALSE(Lib().master.IsOpen());
}

class Simulator : public BusFixture {};

TEST_F(Simulator, RequestsAndAnswersAsDatagrams)
{
    bustest::FakeSimulator sim([](const std::string& req) { return GenericAnswer(req, 2, 7); });
    ASSERT_EQ(KVZ485_SetMasterPort(0, 0, 9600, 200, 2), 1);  // port 0: the simulator
    EXPECT_EQ(Lib().master.type.load(), PortSimulator);
    std::string folder = SimulatorFolder();
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder + "RECEIVE").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    std::string answer;
    EXPECT_EQ(Ask("G01KALP00=", &answer), 0);
    EXPECT_EQ(answer, WithChecksum("G01=00070007"));
    ASSERT_EQ(sim.Requests().size(), 1u);
    EXPECT_EQ(sim.Requests()[0], WithChecksum("G01KALP00="));
    EXPECT_EQ(KVZ485_SetMasterPortEx(1, 3, 9600, 200, 2), 1);  // already there: nothing happens

    // Back to the COM port: the receive socket goes.
    ASSERT_EQ(KVZ485_SetMasterPortEx(ComNumber, 0, 9600, 150, 2), 1);
    EXPECT_NE(stat((folder + "RECEIVE").c_str(), &st), 0);
}

TEST_F(Simulator, ASimulatorStartedAnewAnswersAfterTheMasterReturnsToIt)
{
    // The station restarts the simulator while its port is elsewhere; the
    // first request after switching back must already reach the new one.
    ASSERT_EQ(KVZ485_SetMasterPortEx(1, 3, 9600, 200, 1), 1);
    {
        bustest::FakeSimulator first([](const std::string& req) { return GenericAnswer(req, 1, 3); });
        ASSERT_EQ(Ask("G01KALP00="), 0);
    }
    ASSERT_EQ(KVZ485_SetMasterPortEx(ComNumber, 0, 9600, 150, 1), 1);
    bustest::FakeSimulator second([](const std::string& req) { return GenericAnswer(req, 1, 4); });
    ASSERT_EQ(KVZ485_SetMasterPortEx(1, 3, 9600, 200, 1), 1);
    std::string answer;
    EXPECT_EQ(Ask("G01KALP00=", &answer), 0);
    EXPECT_EQ(answer, WithChecksum("G01=0004"));
}

TEST_F(Simulator, StaleMessagesAreDiscarded)
{
    ASSERT_EQ(KVZ485_SetMasterPortEx(1, 3, 9600, 200, 1), 1);
    bustest::FakeSimulator sim([](const std::string& req) { return GenericAnswer(req, 1, 3); });
    // An answer nobody asked for waits in the receive socket.
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%sRECEIVE", SimulatorFolder().c_str());
    std::string stale = WithChecksum("G01=0999");
    ASSERT_EQ(sendto(fd, stale.data(), stale.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a),
              static_cast<ssize_t>(stale.size()));
    close(fd);
    std::string answer;
    EXPECT_EQ(Ask("G01KALP00=", &answer), 0);
    EXPECT_EQ(answer, WithChecksum("G01=0003"));
}

TEST_F(Simulator, NoSimulatorNoAnswer)
{
    ASSERT_EQ(KVZ485_SetMasterPortEx(1, 3, 9600, 100, 2), 1);
    EXPECT_EQ(Ask("G01KALP00="), BusNoAnswer);
    bustest::FakeSimulator silent(nullptr);
    EXPECT_EQ(Ask("G01KALP00="), BusNoAnswer);
    EXPECT_EQ(silent.Requests().size(), 2u);
}

TEST_F(Simulator, SwitchingToTheSimulatorTakesThePortLock)
{
    std::unique_lock<std::mutex> held(Lib().master.Lock());  // as a running exchange does
    auto switched = std::async(std::launch::async, [] { return KVZ485_SetMasterPortEx(1, 3, 9600, 100, 2); });
    EXPECT_EQ(switched.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_TRUE(Lib().master.IsOpen());  // the COM port is untouched meanwhile
    held.unlock();
    EXPECT_EQ(switched.get(), 1);
    EXPECT_FALSE(Lib().master.IsOpen());
    EXPECT_EQ(Lib().master.type.load(), PortSimulator);
}

// Placed last: the card device's RS-485 refusal is reported once per process,
// and CardDeviceWithoutRs485ModeIsStillUsed wants to see that report.
// The stop must end a wait also when the signal has no eventfd (its creation
// failed): a poll() without time-out would never see it.
TEST_F(Ports, StopEndsWaitsAlsoWithoutEventFd)
{
    RawPty line;
    portMap.Set("COM8", line.Path());
    ComPort port;
    ASSERT_TRUE(port.Open(8, PortCom, 9600));
    for (bool eventFd : {true, false}) {
        SCOPED_TRACE(eventFd ? "eventfd" : "no eventfd");
        StopSignal stop(eventFd);
        EXPECT_EQ(eventFd, stop.Fd() >= 0);
        auto input = std::async(std::launch::async, [&] { return port.WaitForInput(stop); });
        auto timed = std::async(std::launch::async, [&] { return stop.WaitFor(std::chrono::seconds(30)); });
        EXPECT_EQ(input.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
        stop.Set();
        bool inputEnded = input.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        bool timedEnded = timed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!inputEnded) line.Send("x");  // release the waiter, the test has failed already
        EXPECT_TRUE(inputEnded);
        EXPECT_TRUE(timedEnded);
        EXPECT_EQ(input.get(), inputEnded ? WaitResult::Stopped : WaitResult::Input);
        EXPECT_TRUE(timed.get());
    }
}

// A line that keeps sending without an end character must not hold the port
// and the bus lock for ever: the exchange ends as without an answer.
TEST_F(Ports, BabblingLineEndsTheExchange)
{
    struct Case { const char* key; uint8_t port; int32_t type; } cases[] = {
        {"COM8", 8, PortCom},
        {"BUS485K", 5, PortCard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        RawPty line(true);
        portMap.Set(c.key, line.Path());
        testing::internal::CaptureStderr();  // a pseudo-terminal refuses RS-485 mode
        ASSERT_EQ(KVZ485_SetMasterPortEx(c.port, c.type, 115200, 50, 2), 1);
        testing::internal::GetCapturedStderr();
        auto asked = std::async(std::launch::async, [] { return Ask("G01KALP00="); });
        bool ended = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        line.Stop();
        EXPECT_TRUE(ended);
        EXPECT_EQ(asked.get(), BusNoAnswer);
        ResetLibrary();
    }
}

// The older set-up forms choose the port type from the direction mode.
TEST_F(Ports, OlderSetUpFormsChooseTheType)
{
    RawPty slaveLine;
    portMap.Set("COM8", slaveLine.Path());
    struct Case { uint8_t port; int16_t direction; int32_t master; int32_t slave; } cases[] = {
        {7, 0, PortCom, PortCom},   {7, 6, PortCom, PortCom},   {7, 7, PortBluetooth, PortBluetooth},
        {7, -1, PortCard, PortCard}, {0, 0, PortSimulator, -1}, {0, -1, PortSimulator, -1},
    };
    for (const Case& c : cases) {
        ResetLibrary();
        KVZ485_SetMasterPort(c.port, c.direction, 9600, 100, 2);
        EXPECT_EQ(Lib().master.type.load(), c.master) << int(c.port) << " " << c.direction;
        if (c.slave < 0) continue;  // slave port 0 is "off"
        KVZ485_SetSlavePort(8, c.direction, 9600, 100, 2, 1);
        EXPECT_EQ(Lib().slave.type.load(), c.slave) << c.direction;
        KVZ485_SetSlavePortEx(0, 0, 9600, 100, 2, 1);
        std::lock_guard<std::mutex> g(Lib().slave.Lock());
        Lib().slave.Close();
    }
}
