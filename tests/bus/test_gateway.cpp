// The gateway of the slave port: the reception as a table of byte streams,
// the answers it holds, and one run between two pseudo-terminal pairs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <thread>
#include <time.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "BusTestSupport.h"
#include "DeviceTable.h"
#include "Gateway.h"
#include "KVZ485.h"
#include "Library.h"

using namespace kvz485;
using bustest::WithChecksum;
using Step = GatewayReception::Step;

namespace {

// Collects what one Feed call produced: each frame the reception handed to the master port, and
// how often it answered from a held answer instead.
struct Fed {
    std::vector<std::string> forwarded;  // frames handed to the master port
    int repeats = 0;
};

// Feeds the bytes; every forwarded frame gets `answer` (nullopt: no complete answer).
Fed Feed(GatewayReception& rx, const std::string& bytes, int entries,
         const std::optional<std::string>& answer = std::nullopt)
{
    Fed out;
    // Bytes go in one at a time, as the gateway thread reads them. entries is the number of table
    // entries, which sets the address window.
    for (char c : bytes) {
        Step s = rx.Feed(c, entries);
        if (s == Step::Forward) {
            out.forwarded.emplace_back(rx.Frame());
            // Each forwarded frame is answered at once, as the master port would. has_value tells
            // the reception whether a complete answer arrived, and an empty text stands for none.
            rx.Answered(answer.has_value(), answer ? answer->c_str() : "");
        } else if (s == Step::RepeatAnswer) {
            ++out.repeats;
        }
    }
    return out;
}

// Lowers the two checksum digits, which sit just before the closing ETX: for G01KALSUM= the B2
// becomes b2.
std::string LowerChecksum(const std::string& frame)
{
    std::string f = WithChecksum(frame);
    for (std::size_t i = f.size() - 3; i < f.size() - 1; ++i) f[i] = static_cast<char>(std::tolower(f[i]));
    return f;
}

}  // namespace

TEST(GatewayReception, WhichFramesPass)
{
    const std::string long511 = "G05KALP00=" + std::string(499, '0');  // 509 + checksum = 511
    const std::string long512 = "G05KALP00=" + std::string(500, '0');
    const std::string long511ma = "G15KALP00=" + std::string(499, '0');
    // 509 characters, two checksum digits and ETX make 512 bytes. One more zero gives 513, and
    // that frame is dropped.
    ASSERT_EQ(WithChecksum(long511).size(), 512u);
    // Makes sure the checksum holds a letter, so that the lowered form really differs. With digits
    // only, the lower-case row would test nothing.
    ASSERT_NE(LowerChecksum("G01KALSUM="), WithChecksum("G01KALSUM="));
    // The window runs from masterAdr to masterAdr + entries − 1. A passed frame gets its address
    // minus (masterAdr − 1): with 11, G12 goes out as G02, while G10 is dropped.
    struct Case {
        const char* what;
        int masterAdr;
        int entries;
        // Only upper-case decimal frames with an upper-case checksum pass. A G anywhere starts a
        // new frame, so the xxG0 before a good frame costs nothing.
        std::string in;
        std::string out;  // empty: nothing forwarded
    } cases[] = {
        {"unchanged with MASTERADR 1", 1, 5, WithChecksum("G05KALSUM="), WithChecksum("G05KALSUM=")},
        {"write unchanged", 1, 5, WithChecksum("G05K03P00=0200"), WithChecksum("G05K03P00=0200")},
        {"readdressed", 11, 3, WithChecksum("G12KALSUM="), WithChecksum("G02KALSUM=")},
        {"below MASTERADR", 11, 31, WithChecksum("G10KALSUM="), ""},
        {"MASTERADR 0 counts as 1", 0, 3, WithChecksum("G01KALSUM="), WithChecksum("G01KALSUM=")},
        {"last entry", 1, 3, WithChecksum("G03KALSUM="), WithChecksum("G03KALSUM=")},
        {"past the entries", 1, 3, WithChecksum("G04KALSUM="), ""},
        {"no entries", 1, 0, WithChecksum("G01KALSUM="), ""},
        {"wrong checksum", 1, 5, "G01KALSUM=B3\x03", ""},
        {"lower-case checksum", 1, 5, LowerChecksum("G01KALSUM="), ""},
        {"hexadecimal frame", 1, 5, WithChecksum("g01KALSUM="), ""},
        {"non-decimal address", 1, 15, WithChecksum("G0AKALSUM="), ""},
        {"G restarts", 1, 5, "xxG0" + WithChecksum("G01KALSUM="), WithChecksum("G01KALSUM=")},
        {"noise between frames", 1, 5, "\x03\x06 " + WithChecksum("G02KALSUM=") + "zz", WithChecksum("G02KALSUM=")},
        {"no checksum room", 1, 5, "G01\x03", ""},
        {"no ETX", 1, 5, WithChecksum("G01KALSUM=").substr(0, 12), ""},
        {"511 characters", 1, 5, WithChecksum(long511), WithChecksum(long511)},
        {"511 characters readdressed", 11, 5, WithChecksum(long511ma), WithChecksum(long511)},
        {"512 characters", 1, 5, WithChecksum(long512), ""},
        {"NUL inside", 1, 5, WithChecksum(std::string("G01KAL\0SUM=", 11)), ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh reception, so no held answer or partial frame carries over.
        GatewayReception rx(c.masterAdr);
        Fed f = Feed(rx, c.in, c.entries);
        if (c.out.empty()) {
            EXPECT_TRUE(f.forwarded.empty()) << c.what;
        } else {
            ASSERT_EQ(f.forwarded.size(), 1u) << c.what;
            EXPECT_EQ(f.forwarded[0], c.out) << c.what;
        }
    }
}

TEST(GatewayReception, AnswersGoBackUnderTheReceivedAddress)
{
    // back is the bus answer readdressed to the received address with a new checksum: G02=0200
    // returns as G12=0200 for MASTERADR 11. Text behind the last ETX is dropped, a query answer
    // too short to carry an address is not held, and a short ACK goes back unchanged.
    struct Case {
        const char* what;
        int masterAdr;
        std::string request;
        std::string answer;   // from the bus
        std::string back;     // to the second master; empty: nothing pending
    } cases[] = {
        {"MASTERADR 1", 1, WithChecksum("G05KALSUM="), WithChecksum("G05=0200"), WithChecksum("G05=0200")},
        {"values", 11, WithChecksum("G12KALSUM="), WithChecksum("G02=02000150"), WithChecksum("G12=02000150")},
        {"ACK", 11, WithChecksum("G12K01P00=0200"), "G02\x06", "G12\x06"},
        {"NAK to a query", 11, WithChecksum("G12KALSUM="), "G02\x15", "G12\x15"},
        {"behind the last ETX", 11, WithChecksum("G12KALSUM="), WithChecksum("G02=0200") + "xy",
         WithChecksum("G12=0200")},
        {"short query answer", 11, WithChecksum("G12KALSUM="), "G02", ""},
        {"short write answer", 11, WithChecksum("G12K01P00=0200"), "G\x06", "G\x06"},
        {"empty write answer", 11, WithChecksum("G12K01P00=0200"), "", ""},
    };
    for (const auto& c : cases) {
        GatewayReception rx(c.masterAdr);
        // Every request lies in the window of 5 entries, so exactly one frame is forwarded.
        Fed f = Feed(rx, c.request, 5, c.answer);
        ASSERT_EQ(f.forwarded.size(), 1u) << c.what;
        EXPECT_EQ(rx.Pending(), !c.back.empty()) << c.what;
        if (!c.back.empty()) EXPECT_EQ(rx.Answer(), c.back) << c.what;
    }
}

// A query repeated while its answer is still held is answered from it once
// for each query; anything else goes to the bus again.
TEST(GatewayReception, HeldAnswer)
{
    const std::string q = WithChecksum("G02KALSUM=");
    const std::string a = WithChecksum("G02=0200");
    GatewayReception rx(1);

    // The first query goes to the bus, and its answer is held for writing back.
    Fed f = Feed(rx, q, 5, a);
    ASSERT_EQ(f.forwarded.size(), 1u);
    ASSERT_TRUE(rx.Pending());
    // The same query, sent while the answer is still held, is answered from it and nothing is
    // forwarded.
    f = Feed(rx, q, 5, a);
    EXPECT_TRUE(f.forwarded.empty());
    EXPECT_EQ(f.repeats, 1);
    EXPECT_TRUE(rx.Pending()) << "written once more when the input is drained";
    EXPECT_EQ(rx.Answer(), a);

    // ClearPending stands for the answer having been written to the second master. After it, the
    // same query goes to the bus again.
    rx.ClearPending();  // written back
    f = Feed(rx, q, 5, a);
    EXPECT_EQ(f.forwarded.size(), 1u) << "nothing held any more";

    f = Feed(rx, WithChecksum("G02KALPII="), 5, a);
    EXPECT_EQ(f.forwarded.size(), 1u) << "another query";

    f = Feed(rx, q, 5, a);
    ASSERT_TRUE(rx.Pending());
    f = Feed(rx, WithChecksum("G02K01P00=0200"), 5, std::string("G02\x06"));
    ASSERT_EQ(f.forwarded.size(), 1u);
    f = Feed(rx, q, 5, a);
    EXPECT_EQ(f.forwarded.size(), 1u) << "a write forgets the last query";

    rx.ClearPending();
    // nullopt marks an answer that did not arrive complete. Such an answer is not held, so the
    // next equal query is forwarded.
    f = Feed(rx, q, 5, std::nullopt);
    ASSERT_EQ(f.forwarded.size(), 1u);
    EXPECT_FALSE(rx.Pending()) << "no complete answer";
    f = Feed(rx, q, 5, a);
    EXPECT_EQ(f.forwarded.size(), 1u);

    ASSERT_TRUE(rx.Pending());
    // With MASTERADR 1 and 5 entries, address 9 lies outside 1 to 5. Even this dropped frame
    // clears the held answer.
    Feed(rx, WithChecksum("G09KALSUM="), 5);
    EXPECT_FALSE(rx.Pending()) << "an address outside the window drops the held answer";
}

namespace {

// The second master's end of the slave port.
class SecondMaster {
public:
    // openpty gives a raw pseudo-terminal pair: the library opens the slave end by its path, and
    // the test reads and writes the master end. Without a pair the test process aborts.
    SecondMaster()
    {
        char name[256] = {};
        termios tio{};
        cfmakeraw(&tio);
        if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) std::abort();
        path_ = name;
    }
    ~SecondMaster() { HangUp(); }
    // The second master goes away: the slave port's line is hung up.
    void HangUp()
    {
        // Closing both ends hangs up the line the library holds open. Setting the fields to −1
        // keeps the destructor from closing them twice.
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
        master_ = slave_ = -1;
    }
    const std::string& SlavePath() const { return path_; }
    void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
    // What comes back until an end character, or until `wait` passes.
    std::string Receive(std::chrono::milliseconds wait = std::chrono::seconds(5))
    {
        std::string got;
        auto end = std::chrono::steady_clock::now() + wait;
        // Polls in 20 ms slices so the deadline is checked between them. A failed or empty read
        // just waits again.
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[1100];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            got.append(buf, static_cast<std::size_t>(n));
            // The reply is complete when its last byte is ETX, ACK or NAK. On time-out, whatever
            // arrived is returned, possibly nothing.
            char last = got.back();
            if (last == '\x03' || last == '\x06' || last == '\x15') break;
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace

// Second master <-> slave port, master port <-> fake controller.
TEST(GatewayThread, ForwardsBetweenTwoPseudoTerminals)
{
    bustest::PortMap map;
    // COM1 leads to the fake controller, which answers a query with four values of 200. COM2 leads
    // to the second master.
    bustest::PtyController controller([](const std::string& req) { return bustest::GenericAnswer(req, 4, 200); });
    SecondMaster second;
    map.Set("COM1", controller.SlavePath());
    map.Set("COM2", second.SlavePath());
    Library& lib = Lib();

    // Master port on COM1, then table entries 1 and 2, then the slave port on COM2 with MASTERADR
    // 11. Addresses 11 and 12 therefore map to 1 and 2.
    ASSERT_EQ(KVZ485_SetMasterPortEx(1, 0, 9600, 200, 2), 1);
    KVZ485_Set_AnzKan(1, 4);
    KVZ485_Set_AnzKan(2, 4);
    ASSERT_EQ(KVZ485_SetSlavePortEx(2, 0, 9600, 100, 2, 11), 1);
    EXPECT_TRUE(lib.gatewayThread.joinable());

    second.Send(WithChecksum("G12KALSUM="));
    // G12 reached the controller as G02, and its four-value answer came back under 12.
    EXPECT_EQ(second.Receive(), WithChecksum("G12=0200020002000200"));
    ASSERT_EQ(controller.RequestCount(), 1u);
    EXPECT_EQ(controller.Requests()[0], WithChecksum("G02KALSUM="));

    second.Send(WithChecksum("G11K01P00=0150"));
    // The write to 11 went out with address 1, and its ACK returned as G11.
    EXPECT_EQ(second.Receive(), "G11\x06");
    EXPECT_EQ(controller.Requests().back(), WithChecksum("G01K01P00=0150"));

    // Dropped without an answer: wrong checksum, address outside the window.
    controller.ClearRequests();
    // 00 is not this frame's checksum, and 13 lies past the window of two entries. Neither reaches
    // the controller or gets an answer.
    second.Send("G12KALSUM=00\x03");
    second.Send(WithChecksum("G13KALSUM="));
    EXPECT_EQ(second.Receive(std::chrono::milliseconds(400)), "");
    EXPECT_EQ(controller.RequestCount(), 0u);

    // The cache and the counts are the scan's alone.
    {
        // The table is read under busLock. Answers passed through by the gateway leave the cached
        // value at NoValue and the good count at 0.
        std::lock_guard<std::mutex> g(lib.busLock);
        const DeviceEntry* e = lib.table.Find(1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->zones[0].param[0].load(), NoValue);
        EXPECT_EQ(e->goodCount.load(), 0u);
        EXPECT_EQ(lib.table.Find(2)->zones[0].status.load(), 0x4000);
    }

    // Port 0 stops the gateway and keeps the port.
    EXPECT_EQ(KVZ485_SetSlavePortEx(0, 0, 9600, 100, 2, 11), 1);
    // The thread is joined but the port stays open, so the frame sent next waits unread in the
    // line.
    EXPECT_FALSE(lib.gatewayThread.joinable());
    EXPECT_TRUE(lib.slave.IsOpen());
    second.Send(WithChecksum("G12KALSUM="));
    EXPECT_EQ(second.Receive(std::chrono::milliseconds(300)), "");

    // Set up again with the same port: the thread reads on, now with MASTERADR 1.
    ASSERT_EQ(KVZ485_SetSlavePortEx(2, 0, 9600, 100, 2, 1), 1);
    // The frame sent while it was stopped is read first; address 12 is outside the window now.
    second.Send(WithChecksum("G02KALSUM="));
    EXPECT_EQ(second.Receive(), WithChecksum("G02=0200020002000200"));

    // Stops the gateway again and empties the table under busLock, so later tests start without
    // entries.
    EXPECT_EQ(KVZ485_SetSlavePortEx(0, 0, 9600, 100, 2, 1), 1);
    std::lock_guard<std::mutex> g(lib.busLock);
    lib.table.DeleteAll();
}

namespace {
// Reads the CPU time the thread has used through its POSIX CPU clock. Returns 0 if that clock
// cannot be read.
double ThreadCpuSeconds(std::thread& t)
{
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(t.native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// An unchanged set-up keeps a port open, also on a pseudo-terminal of an earlier test.
void ClosePorts()
{
    Library& lib = Lib();
    // Each port is closed under its own lock, the lock a running exchange holds.
    for (ComPort* port : {&lib.master, &lib.slave}) {
        std::lock_guard<std::mutex> g(port->Lock());
        port->Close();
    }
}
}  // namespace

// A hung-up line stays readable while every read brings nothing: the gateway
// must wait for its stop signal instead of spinning on it.
TEST(GatewayThread, HungUpLineIsNotPolledInALoop)
{
    bustest::PortMap map;
    bustest::PtyController controller([](const std::string& req) { return bustest::GenericAnswer(req, 1, 7); });
    SecondMaster second;
    map.Set("COM1", controller.SlavePath());
    map.Set("COM2", second.SlavePath());
    Library& lib = Lib();
    // Closing first makes the set-ups below really open this test's pseudo-terminals.
    ClosePorts();
    ASSERT_EQ(KVZ485_SetMasterPortEx(1, 0, 9600, 200, 2), 1);
    KVZ485_Set_AnzKan(1, 1);
    ASSERT_EQ(KVZ485_SetSlavePortEx(2, 0, 9600, 100, 2, 1), 1);
    second.Send(WithChecksum("G01KALSUM="));
    // One full exchange shows the gateway is running before the line goes away.
    EXPECT_EQ(second.Receive(), WithChecksum("G01=0007"));

    second.HangUp();
    // The 50 ms let the thread notice the hang-up before the first reading. Over the next 400 ms
    // it may then use at most 0.1 s of CPU, a quarter of the time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double cpu0 = ThreadCpuSeconds(lib.gatewayThread);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    double cpu = ThreadCpuSeconds(lib.gatewayThread) - cpu0;
    EXPECT_LT(cpu, 0.1) << "the gateway thread spins on the hung-up line";

    // Stopping must still end and join the thread, which shows it was waiting on its stop signal.
    EXPECT_EQ(KVZ485_SetSlavePortEx(0, 0, 9600, 100, 2, 1), 1);
    EXPECT_FALSE(lib.gatewayThread.joinable());
    ClosePorts();
    std::lock_guard<std::mutex> g(lib.busLock);
    lib.table.DeleteAll();
}

TEST(GatewayThread, SlavePortThatCannotOpen)
{
    bustest::PortMap map;
    // COM7 leads to a path that does not exist, so opening fails: the set-up reports 0 and starts
    // no gateway thread.
    map.Set("COM7", "/nonexistent/kvz-port");
    EXPECT_EQ(KVZ485_SetSlavePortEx(7, 0, 9600, 100, 2, 1), 0);
    EXPECT_FALSE(Lib().gatewayThread.joinable());
}
