// The cyclic scan: the step table as a plain function, and the scan thread
// over a pseudo-terminal.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BusFixture.h"
#include "DeviceTable.h"
#include "Scan.h"

using namespace kvz485;
using bustest::GenericAnswer;
using bustest::StripChecksum;
using bustest::WaitUntil;
using bustest::WithChecksum;

namespace {

std::vector<std::string> Round(DeviceEntry& e, int count)
{
    std::vector<std::string> out;
    char cmd[32];
    for (int i = 0; i < count; ++i) {
        NextScanRequest(e, cmd, sizeof cmd);
        out.push_back(cmd);
    }
    return out;
}

class ScanSteps : public ::testing::Test {
protected:
    std::unique_ptr<DeviceTable> table = std::make_unique<DeviceTable>();
};

}  // namespace

TEST_F(ScanSteps, OldControllerRound)
{
    DeviceEntry& e = table->Create(1);  // version 350: every state 2
    SetZoneCount(e, 2);
    e.zones[1].quality = 77;
    std::vector<std::string> want = {"?ENA=", "KALPSS=", "KALPS2=", "KALP00=", "KALPYY%2=", "KALPIX=", "KALPII=",
                                     "?ENA="};
    EXPECT_EQ(Round(e, 8), want);
    EXPECT_EQ(e.zones[1].quality.load(), 0);
    char frame[64];
    BuildScanFrame(e, "KALPSS=", frame, sizeof frame);
    EXPECT_STREQ(frame, "G01KALPSS=");
}

TEST_F(ScanSteps, ModernControllerRound)
{
    DeviceEntry& e = table->Create(12);
    SetProtocolVersion(e, 380);
    SetZoneCount(e, 2);
    e.zones[0].status = 0;
    e.zones[1].status = 0;
    std::vector<std::string> quiet = {"&STA=", "KALSUM=", "KALALM=", "KALP00=", "KALPIX=", "KALQLT%2=",
                                      "PALCHV%1=", "KALPII="};
    EXPECT_EQ(Round(e, 8), quiet);
    e.zones[1].status = 0x4010;  // tuning running, output levels wanted
    std::vector<std::string> busy = {"&STA=", "KALSUM=", "KALALM=", "KALP00=", "KALAPV%2=", "KALPYY%2=",
                                     "KALPIX=", "KALQLT%2=", "PALCHV%1=", "KALPII="};
    EXPECT_EQ(Round(e, 10), busy);
    char frame[64];
    BuildScanFrame(e, "KALSUM=", frame, sizeof frame);
    EXPECT_STREQ(frame, "g0CKALSUM=");

    // Once alarms and changed flags are known, they are asked only when needed.
    e.almState = Supported;
    e.chvState = Supported;
    e.zones[1].status = 0;
    std::vector<std::string> known = {"&STA=", "KALSUM=", "KALPIX=", "KALQLT%2=", "PALCHV%1=", "KALPII="};
    EXPECT_EQ(Round(e, 6), known);
    e.zones[0].status = 0x400;
    e.changed[0] = true;
    std::vector<std::string> alarm = {"&STA=", "KALSUM=", "KALALM=", "KALP00="};
    EXPECT_EQ(Round(e, 4), alarm);
}

TEST_F(ScanSteps, ChangedParametersAreReadOneByOne)
{
    struct Case { int hex; const char* first; const char* second; } cases[] = {
        {Supported, "P03KAL=", "P0AKAL="},
        {NotSupported, "P03KAL=", "P10KAL="},
    };
    for (auto& c : cases) {
        DeviceEntry& e = table->Create(1);
        SetProtocolVersion(e, 380);
        e.chvState = Supported;
        e.hexState = c.hex;
        e.changed[3] = true;
        e.changed[10] = true;
        std::vector<std::string> reads;
        char cmd[32];
        for (int i = 0; i < 40 && reads.size() < 3; ++i) {
            NextScanRequest(e, cmd, sizeof cmd);
            std::string s = cmd;
            if (s.find("KAL=") == 3 || s == "PALCHV%1=") {
                reads.push_back(s);
                if (s == c.first) e.changed[3] = false;  // what the answer's store does
                if (s == c.second) e.changed[10] = false;
            }
        }
        EXPECT_EQ(reads, (std::vector<std::string>{c.first, c.second, "PALCHV%1="}));
    }
}

// Output levels are left out only by a controller that reports its zones'
// status words and none of them has one; decimal controllers are always asked.
TEST_F(ScanSteps, OutputLevelsLeftOut)
{
    struct Case {
        const char* name;
        int16_t version;
        int16_t status0, status1;
        bool leftOut;
    } cases[] = {
        {"decimal, no output", 350, 0x0000, 0x0000, false},
        {"hex, no output", 380, 0x0001, 0x0000, true},
        {"hex, one zone with output", 380, 0x0000, 0x4001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEntry& e = table->Create(1);
        SetProtocolVersion(e, c.version);
        SetZoneCount(e, 2);
        e.zones[0].status = c.status0;
        e.zones[1].status = c.status1;
        ScanSkips skipped;
        char cmd[32];
        for (int i = 0; i < 12; ++i) NextScanRequest(e, cmd, sizeof cmd, &skipped);
        EXPECT_EQ(skipped.outputLevels, c.leftOut);
        table->Delete(1);
    }
}

// Alarm words are left out only by a controller known to answer them whose
// zones all lack status bit 0x400; what is left out is then cleared, except
// the bits that a controller read through the short status words gets from
// those answers.
TEST_F(ScanSteps, AlarmWordsLeftOutAreCleared)
{
    struct Case {
        const char* name;
        int16_t version;
        int32_t alm, sum;
        int16_t status1;
        bool leftOut;
        int16_t alarm0, alarm1;  // after the clearing
    } cases[] = {
        {"old controller: short status words only", 350, NotSupported, NotSupported, 0x0000, false, 0x0808, 0x0200},
        {"alarm words not yet known: asked", 380, SupportUnknown, Supported, 0x0000, false, 0x0808, 0x0200},
        {"no zone with an alarm", 380, Supported, Supported, 0x4002, true, 0x0000, 0x0000},
        {"one zone with an alarm: asked", 380, Supported, Supported, 0x4402, false, 0x0808, 0x0200},
        {"alarm words and short status words", 380, Supported, NotSupported, 0x0000, true, 0x0008, 0x0200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEntry& e = table->Create(1);
        SetProtocolVersion(e, c.version);
        e.almState = c.alm;
        e.sumState = c.sum;
        SetZoneCount(e, 2);
        e.zones[0].status = 0x4002;
        e.zones[1].status = c.status1;
        e.zones[0].alarm = 0x0808;  // sensor break: 0x0008 also comes with "KALPSS="
        e.zones[1].alarm = 0x0200;
        ScanSkips skipped;
        char cmd[32];
        for (int i = 0; i < 12; ++i) NextScanRequest(e, cmd, sizeof cmd, &skipped);
        EXPECT_EQ(skipped.alarmWords, c.leftOut);
        if (skipped.alarmWords) ClearIdleAlarmWords(e);
        EXPECT_EQ(e.zones[0].alarm.load(), c.alarm0);
        EXPECT_EQ(e.zones[1].alarm.load(), c.alarm1);
        table->Delete(1);
    }
}

TEST_F(ScanSteps, NextOccupiedSlot)
{
    table->Create(3);
    table->Create(17);
    EXPECT_EQ(NextOccupiedSlot(*table, 0), 3);
    EXPECT_EQ(NextOccupiedSlot(*table, 3), 17);
    EXPECT_EQ(NextOccupiedSlot(*table, 17), 0);
}

class ScanThreadTest : public BusFixture {
protected:
    // Address 1: an old controller with 2 zones; address 12: a modern one with 3.
    void Controllers()
    {
        Script([](const std::string& req) -> std::optional<std::string> {
            std::string f = StripChecksum(req);
            if (f.compare(1, 2, "01") == 0) return GenericAnswer(req, 2, 1);
            if (f.compare(1, 2, "0C") == 0 || f.compare(1, 2, "12") == 0) return GenericAnswer(req, 3, 0x17C);
            return std::nullopt;
        });
    }
};

TEST_F(ScanThreadTest, RequestsAlternateBetweenControllers)
{
    Controllers();
    KVZ485_Set_AnzKan(1, 2);
    KVZ485_Set_AnzKan(12, 3);
    char prv[1025] = "G12?PRV=";
    ASSERT_EQ(KVZ485_AskCmd(prv), 0);  // 380: hexadecimal frames from now on
    controller->ClearRequests();
    KVZ485_SetOnlineEx(1, 1, 1);
    KVZ485_SetOnline(12, 1);
    KVZ485_EnableCyclicScan(1);
    ASSERT_TRUE(WaitUntil([&] { return controller->RequestCount() >= 8; }));
    KVZ485_EnableCyclicScan(0);
    auto reqs = controller->Requests();
    std::vector<std::string> want = {WithChecksum("G01?ENA="),   WithChecksum("g0C&STA="),
                                     WithChecksum("G01KALPSS="), WithChecksum("g0CKALSUM="),
                                     WithChecksum("G01KALPS2="), WithChecksum("g0CKALALM="),
                                     WithChecksum("G01KALP00="), WithChecksum("g0CKALP00=")};
    reqs.resize(want.size());
    EXPECT_EQ(reqs, want);
    EXPECT_EQ(KVZ485_GetVal(1, 2, 1), 1);
    EXPECT_EQ(KVZ485_GetDeviceStatus(12), 0x17C);

    // Stopped: no further traffic.
    std::size_t n = controller->RequestCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(controller->RequestCount(), n);
}

TEST_F(ScanThreadTest, SingleControllerPausesBetweenRequests)
{
    Controllers();
    KVZ485_Set_AnzKan(1, 2);
    KVZ485_SetOnline(1, 1);
    std::vector<std::chrono::steady_clock::time_point> times;
    std::mutex m;
    Script([&](const std::string& req) {
        std::lock_guard<std::mutex> g(m);
        times.push_back(std::chrono::steady_clock::now());
        return GenericAnswer(req, 2, 1);
    });
    KVZ485_EnableCyclicScan(1);
    ASSERT_TRUE(WaitUntil([&] { std::lock_guard<std::mutex> g(m); return times.size() >= 4; }));
    KVZ485_EnableCyclicScan(0);
    std::lock_guard<std::mutex> g(m);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(20));
}

TEST_F(ScanThreadTest, StartAndStop)
{
    Library& lib = Lib();
    KVZ485_EnableCyclicScan(0);  // no thread: nothing happens
    EXPECT_FALSE(lib.scanThread.joinable());
    KVZ485_EnableCyclicScan(1);
    auto id = lib.scanThread.get_id();
    KVZ485_EnableCyclicScan(1);  // a second start keeps the one thread
    EXPECT_EQ(lib.scanThread.get_id(), id);
    KVZ485_EnableCyclicScan(0);
    EXPECT_FALSE(lib.scanThread.joinable());
    // A stop right after the start is never missed.
    for (int i = 0; i < 50; ++i) {
        KVZ485_EnableCyclicScan(1);
        KVZ485_EnableCyclicScan(0);
    }
    EXPECT_FALSE(lib.scanThread.joinable());
}

TEST_F(ScanThreadTest, NoTrafficWithoutScannedEntries)
{
    Controllers();
    KVZ485_Set_AnzKan(1, 2);  // an entry, but offline
    KVZ485_EnableCyclicScan(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    KVZ485_EnableCyclicScan(0);
    EXPECT_EQ(controller->RequestCount(), 0u);
}

// A hex controller is asked for output levels only while a zone's status word
// has bit 0x4000, and for alarm words only while one has bit 0x400: when the
// bit goes, the value reads as none without being asked for, so a zone
// switched off keeps no output level and an alarm that went does not stay
// until another one comes.
TEST_F(ScanThreadTest, ValuesAskedForByTheStatusWordGoWithItsBit)
{
    using Reads = bool (*)(uint8_t zone, int want);
    struct Case {
        const char* name;
        const char* code;      // the request left out without the bit
        int on, off;           // the zones' status words with and without it
        int first, second;     // the value while the bit is set, before and after
        Reads reads;
    } cases[] = {
        {"output levels", "KALPYY", 0x4001, 0x0000, 40, 55,
         [](uint8_t zone, int want) {
             ZoneValueRecord rec;
             KVZ485_GetZoneValues(&rec, 1, zone);
             return rec.OutputLevel == want && KVZ485_GetVal(1, zone, 4) == want &&
                    KVZ485_GetValEx(1, zone, 3000) == want;
         }},
        {"alarm words", "KALALM", 0x4402, 0x4002, 0x0808, 0x0200,
         [](uint8_t zone, int want) {
             ZoneValueRecord rec;
             KVZ485_GetZoneValues(&rec, 1, zone);
             return rec.Alarm == want && (KVZ485_GetVal(1, zone, 3) & 0x0008) == (want & 0x0008);
         }},
    };
    // Shared by both rounds: the controller thread may still run the first
    // round's script while the second one is being installed.
    std::atomic<int> status{0};
    std::atomic<int> value{0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status = c.on;
        value = c.first;
        Script([&](const std::string& req) -> std::optional<std::string> {
            std::string f = StripChecksum(req);
            if (f.find("?PRV=") != std::string::npos) return GenericAnswer(req, 1, 380);
            if (f.find("KALSUM=") != std::string::npos) return GenericAnswer(req, 2, status);
            if (f.find(c.code) != std::string::npos) return GenericAnswer(req, 2, value);
            return GenericAnswer(req, 2, 0);
        });
        KVZ485_Set_AnzKan(1, 2);
        char prv[1025] = "G01?PRV=";
        ASSERT_EQ(KVZ485_AskCmd(prv), 0);
        KVZ485_SetOnline(1, 1);
        KVZ485_EnableCyclicScan(1);
        auto reads = [&](int want) { return c.reads(1, want) && c.reads(2, want); };
        EXPECT_TRUE(WaitUntil([&] { return reads(c.first); }, std::chrono::seconds(5)));

        // The bit goes: the value is no longer asked for, and reads as none.
        status = c.off;
        value = 0;
        EXPECT_TRUE(WaitUntil([&] { return reads(0); }, std::chrono::seconds(5)));
        controller->ClearRequests();
        ASSERT_TRUE(WaitUntil([&] { return controller->RequestCount() >= 12; }));
        for (const std::string& r : controller->Requests()) EXPECT_EQ(r.find(c.code), std::string::npos) << r;

        // It comes back: asked for again.
        status = c.on;
        value = c.second;
        EXPECT_TRUE(WaitUntil([&] { return reads(c.second); }, std::chrono::seconds(5)));
        KVZ485_EnableCyclicScan(0);
        std::lock_guard<std::mutex> g(Lib().busLock);
        Lib().table.DeleteAll();
    }
}

// Exact sequences are not checked here, so a short time-out keeps it quick.
class BusyScan : public ScanThreadTest {
protected:
    int16_t Timeout() const override { return 80; }
};

// Readers take no lock while the scan stores, entries come and go and zone
// counts change: they must never touch freed memory (ASan) nor race (TSan).
TEST_F(BusyScan, LockFreeReadersDuringScan)
{
    Controllers();
    KVZ485_Set_AnzKan(1, 2);
    KVZ485_Set_AnzKan(12, 3);
    KVZ485_SetOnlineEx(1, 12, 1);  // 2..11 never answer and are dropped by the scan
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    auto reader = [&] {
        while (!stop) {
            for (uint8_t d = 0; d <= 32; ++d) {
                ZoneValueRecord rec;
                for (uint8_t z = 0; z <= 4; ++z) {
                    KVZ485_GetZoneValues(&rec, d, z);
                    (void)KVZ485_GetVal(d, z, 3);
                    (void)KVZ485_GetValEx(d, z, 3000);
                }
                (void)KVZ485_GetDeviceStatus(d);
                (void)KVZ485_Get_AnzKan(d);
                reads++;
            }
        }
    };
    std::thread r1(reader), r2(reader);
    KVZ485_EnableCyclicScan(1);
    for (int i = 0; i < 6; ++i) {
        KVZ485_Set_AnzKan(20, static_cast<uint8_t>(i % 2 ? 4 : 100));
        KVZ485_SetOnline(20, 1);
        char text[1025] = "G20KALP00=";  // no controller: the entry goes again
        KVZ485_AskCmd(text);
    }
    KVZ485_EnableCyclicScan(0);
    stop = true;
    r1.join();
    r2.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(Lib().table.Find(20), nullptr);
}
