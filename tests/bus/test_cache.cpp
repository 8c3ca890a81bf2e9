// Device table and zone cache: what answers store and what the readers give.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "BusFrame.h"
#include "BusTestSupport.h"
#include "DeviceTable.h"

using namespace kvz485;
using bustest::WithChecksum;

namespace {

// Each test gets its own fresh DeviceTable, so entries and cached values never carry over from one
// test to the next.
class Cache : public ::testing::Test {
protected:
    std::unique_ptr<DeviceTable> table = std::make_unique<DeviceTable>();

    // Creates the entry, sizes its zones, marks it scanned and clears its status. A scanned entry
    // whose status is left as Create made it reads back as all NoValue (see
    // RecordOfNewAndOfflineEntries), so every test that wants stored values starts here.
    DeviceEntry& Online(int address, int zones)
    {
        DeviceEntry& e = table->Create(address);
        SetZoneCount(e, zones);
        table->SetScanFlag(e, true);
        e.status = 0;  // as after its first answer
        return e;
    }

    // What a transaction does with an answer, without a port.
    void Answer(DeviceEntry& e, const std::string& request, const std::string& answerFrame)
    {
        BusRequest r;
        std::snprintf(r.request, sizeof r.request, "%s", request.c_str());
        ASSERT_TRUE(AnalyseRequest(r)) << request;
        // The checksum is appended after analysis so that r.request looks like the frame actually
        // sent, which is what CopyWrittenValues later reads for writes.
        AppendChecksum(r.request, sizeof r.request);
        std::snprintf(r.answer, sizeof r.answer, "%s", answerFrame.c_str());
        ASSERT_LE(CheckAnswer(r.answer), 0) << answerFrame;
        AnswerItems items = ParseAnswerItems(r.answer);
        if (items.empty()) return;
        if (!r.IsRead() && !CopyWrittenValues(r.request, items)) return;
        StoreAnswer(e, r, items);
    }

    // Device and zone numbers are 1-based here: Zone(1, 2) reads e.zones[1].
    ZoneValueRecord Zone(int device, int zone) { return ReadZoneValues(*table, device, zone); }
};

// Builds an answer frame. Values("G01", {7}) gives "G01=0007" plus checksum and ETX; with width 2,
// {5} gives "G01%2=05". "%0*d" keeps the sign inside the width, so -5 at width 4 becomes "-005".
std::string Values(const char* head, std::initializer_list<int> values, int width = 4)
{
    std::string s = std::string(head) + (width != 4 ? "%" + std::to_string(width) : "") + "=";
    char f[16];
    for (int v : values) {
        std::snprintf(f, sizeof f, "%0*d", width, v);
        s += f;
    }
    return WithChecksum(s);
}

// Acknowledgement frames are the head plus the ASCII ACK or NAK character, with no checksum
// digits.
const std::string Ack = "G01\x06";
const std::string Nak = "G01\x15";

}  // namespace

TEST_F(Cache, RecordOfNewAndOfflineEntries)
{
    DeviceEntry& e = table->Create(1);
    SetZoneCount(e, 2);
    ZoneValueRecord off = Zone(1, 1);  // not scanned: status and alarm 0, all else NoValue
    EXPECT_EQ(off.ZoneStatus, 0);
    EXPECT_EQ(off.Alarm, 0);
    EXPECT_EQ(off.Actual, NoValue);
    EXPECT_EQ(off.P[0], NoValue);
    table->SetScanFlag(e, true);  // scanned but communication error: all NoValue
    ZoneValueRecord err = Zone(1, 1);
    EXPECT_EQ(err.ZoneStatus, NoValue);
    EXPECT_EQ(err.Alarm, NoValue);
    // An address with no entry, address 0 and address 32 all read as NoValue rather than failing.
    ZoneValueRecord none = Zone(5, 1);
    EXPECT_EQ(none.ZoneStatus, NoValue);
    EXPECT_EQ(ReadVal(*table, 0, 1, 1), NoValue);
    EXPECT_EQ(ReadVal(*table, 32, 1, 1), NoValue);
    EXPECT_EQ(ReadValEx(*table, 1, 1, 0), NoValue);
}

TEST_F(Cache, ActualValueLimit)
{
    DeviceEntry& e = Online(1, 2);
    // Only actual values up to 999 are kept. The 1000 given for zone 2 reads back as NoValue
    // through both the record and ReadVal selector 2.
    Answer(e, "G01KALPII=", Values("G01", {999, 1000}));
    EXPECT_EQ(Zone(1, 1).Actual, 999);
    EXPECT_EQ(Zone(1, 2).Actual, NoValue);
    EXPECT_EQ(ReadVal(*table, 1, 1, 2), 999);
    EXPECT_EQ(ReadVal(*table, 1, 2, 2), NoValue);
    EXPECT_EQ(ReadValEx(*table, 1, 2, 2002), NoValue);  // no actual value there
}

TEST_F(Cache, AllZoneAnswersFillWhatFits)
{
    DeviceEntry& e = Online(1, 3);
    // Four values for three zones: the fourth has no zone and is dropped.
    Answer(e, "G01KALP00=", Values("G01", {100, 200, 300, 400}));
    EXPECT_EQ(Zone(1, 3).P[0], 300);
    // A shorter answer overwrites only the zones it reaches, so zone 3 keeps 300.
    Answer(e, "G01KALP00=", Values("G01", {11, 22}));
    EXPECT_EQ(Zone(1, 1).P[0], 11);
    EXPECT_EQ(Zone(1, 2).P[0], 22);
    EXPECT_EQ(Zone(1, 3).P[0], 300);
    // From a channel on; a channel beyond the zones stores nothing.
    Answer(e, "G01K03P00=", Values("G01", {33}));
    EXPECT_EQ(Zone(1, 3).P[0], 33);
    // Channel 4 is past the three zones, so zone 3 still holds the 33 from the answer before.
    Answer(e, "G01K04P00=", Values("G01", {44}));
    EXPECT_EQ(ReadValEx(*table, 1, 3, 0), 33);
}

TEST_F(Cache, NakAndFirstAnswersOfAKind)
{
    DeviceEntry& e = table->Create(1);
    SetProtocolVersion(e, 380);
    SetZoneCount(e, 2);
    table->SetScanFlag(e, true);
    // The states are set to SupportUnknown first, so the asserts see what the NAK and the first
    // ALM answer change.
    e.sumState = SupportUnknown;
    e.almState = SupportUnknown;
    Answer(e, "G01KALSUM=", Nak);
    EXPECT_EQ(e.sumState.load(), NotSupported);
    EXPECT_EQ(e.staState.load(), NotSupported);
    EXPECT_EQ(e.zones[0].status.load(), 0x4000);  // nothing stored
    Answer(e, "G01KALALM=", Values("G01", {5, 6}));
    EXPECT_EQ(e.almState.load(), Supported);
    EXPECT_EQ(e.zones[1].alarm.load(), 6);
}

TEST_F(Cache, ZoneCountAndProtocolVersion)
{
    DeviceEntry& e = Online(1, 0);
    // A zone count of 200 is stored as 128.
    Answer(e, "G01?KAN=", Values("G01", {200}));
    EXPECT_EQ(e.zoneCount.load(), 128);
    Answer(e, "G01KALP00=", Values("G01", {7}));
    // SetZoneCount with an unchanged count leaves the zone values alone; a different count resets
    // them to NoValue and status 0x4000.
    SetZoneCount(e, 128);  // same count keeps the values
    EXPECT_EQ(e.zones[0].param[0].load(), 7);
    SetZoneCount(e, 4);  // another count renews them
    EXPECT_EQ(e.zones[0].param[0].load(), NoValue);
    EXPECT_EQ(e.zones[0].status.load(), 0x4000);

    EXPECT_EQ(e.hexState.load(), NotSupported);
    // A version answer of 380 marks hex, qlt, sta, sum and apv Supported and leaves alm and chv
    // SupportUnknown.
    Answer(e, "G01?PRV=", Values("G01", {380}));
    EXPECT_EQ(e.hexState.load(), Supported);
    EXPECT_EQ(e.qltState.load(), Supported);
    EXPECT_EQ(e.staState.load(), Supported);
    EXPECT_EQ(e.sumState.load(), Supported);
    EXPECT_EQ(e.apvState.load(), Supported);
    EXPECT_EQ(e.almState.load(), SupportUnknown);
    EXPECT_EQ(e.chvState.load(), SupportUnknown);
    e.almState = Supported;
    Answer(e, "G01?PRV=", Values("G01", {380}));  // same version: found states stay
    EXPECT_EQ(e.almState.load(), Supported);
}

TEST_F(Cache, StatusWordsOfZonesAndDevice)
{
    DeviceEntry& e = Online(1, 1);
    e.zones[0].status = 0x0F05;
    e.zones[0].alarm = 0x7FFF;
    // Traced: status 0x0F05 becomes 0x0F06, and alarm 0x7FFF & ~0x361E = 0x49E1.
    Answer(e, "G01KALPSS=", Values("G01", {0x0040}));
    EXPECT_EQ(e.zones[0].status.load(), 0x0F06);  // mode 2, other bits kept
    EXPECT_EQ(e.zones[0].alarm.load(), 0x7FFF & ~0x361E);
    Answer(e, "G01KALPS2=", Values("G01", {0x01E1}));
    EXPECT_EQ(e.zones[0].alarm.load() & 0x01E1, 0x01E1);
    // A write that is acknowledged sets the status bits from the value sent, here the low two bits
    // to 3.
    Answer(e, "G01K01MOD=0003", Ack);
    EXPECT_EQ(e.zones[0].status.load() & 3, 3);

    // ReadVal selector 6 follows the latest ENA answer, and an &STA answer of 0x0081 also sets it
    // to 1 while storing the device status.
    Answer(e, "G01?ENA=", Values("G01", {1}));
    EXPECT_EQ(ReadVal(*table, 1, 1, 6), 1);
    Answer(e, "G01?ENA=", Values("G01", {0}));
    EXPECT_EQ(ReadVal(*table, 1, 1, 6), 0);
    Answer(e, "G01&STA=", Values("G01", {0x0081}));
    EXPECT_EQ(ReadVal(*table, 1, 1, 6), 1);
    EXPECT_EQ(e.status.load(), 0x0081);
}

TEST_F(Cache, ComposedStatus)
{
    struct Case { int alarm; int status; uint32_t composed; } cases[] = {
        {0x0001, 0, 0x00010000}, {0x001E, 0, 0x0000001E}, {0x0020, 0, 0x00200000}, {0x0080, 0, 0x00800000},
        {0x0100, 0, 0x01000000}, {0, 0x0004, 0x01000000},  {0x3600, 0, 0x00003600}, {0x4000, 0, 0x04000000},
        {0x8840, 0, 0},          {0, 0x0002, 0x00000040},  {0, 0x0003, 0x00000060},
    };
    DeviceEntry& e = Online(1, 1);
    for (auto& c : cases) {
        // The casts keep each bit pattern in the 16-bit fields. The result is compared as
        // uint32_t, and a failing case prints its alarm and status in hex.
        e.zones[0].alarm = static_cast<int16_t>(c.alarm);
        e.zones[0].status = static_cast<int16_t>(c.status);
        EXPECT_EQ(static_cast<uint32_t>(ReadVal(*table, 1, 1, 3)), c.composed) << std::hex << c.alarm << " " << c.status;
    }
}

TEST_F(Cache, ParameterReadsAndChangedFlags)
{
    DeviceEntry& e = Online(1, 2);
    SetProtocolVersion(e, 380);
    e.status = 0;
    std::string chv = "G01%1=";
    // Builds a CHV answer of 36 one-digit flags after "%1=", with only parameters 3 and 10 marked
    // changed.
    for (int p = 0; p < 36; ++p) chv += (p == 3 || p == 10) ? '1' : '0';
    Answer(e, "G01PALCHV%1=", WithChecksum(chv));
    EXPECT_EQ(e.chvState.load(), Supported);
    EXPECT_TRUE(e.changed[3].load());
    EXPECT_TRUE(e.changed[10].load());
    EXPECT_FALSE(e.changed[4].load());
    // Reading P03 for all zones clears its changed flag, and zone 2 gets the second value.
    Answer(e, "G01P03KAL=", Values("G01", {31, 32}));
    EXPECT_FALSE(e.changed[3].load());
    EXPECT_EQ(ReadValEx(*table, 1, 2, 3), 32);
    // Parameter numbers of a hex request's zone code are hexadecimal.
    Answer(e, "g01K01P0A=", WithChecksum("g01=0010"));
    EXPECT_EQ(ReadValEx(*table, 1, 1, 10), 16);
    Answer(e, "G01K01P40=", Values("G01", {1}));  // beyond P35: nothing
    Answer(e, "G01K01PYY=", Values("G01", {55}));
    EXPECT_EQ(ReadValEx(*table, 1, 1, 3000), 55);
}

TEST_F(Cache, WriteAcknowledgementCachesTheValueSent)
{
    DeviceEntry& e = Online(1, 1);
    e.zones[0].param[0] = 100;
    Answer(e, "G01K01P00=-10023", Ack);
    EXPECT_EQ(e.zones[0].param[0].load(), -10023);
    // 0xD8D9 read as a signed 16-bit value is 55513 - 65536 = -10023, the same number written
    // before.
    Answer(e, "g01K01P00=D8D9", "g01\x06");
    EXPECT_EQ(e.zones[0].param[0].load(), -10023);
    Answer(e, "G01K01P00=12A4", Ack);  // no number: the cache keeps what it had
    EXPECT_EQ(e.zones[0].param[0].load(), -10023);
    // An acknowledged TUN write changes no parameter.
    Answer(e, "G01K01TUN=0001", Ack);
    EXPECT_EQ(e.zones[0].param[0].load(), -10023);
}

TEST_F(Cache, DeletedSlotsKeepTheirStorage)
{
    DeviceEntry& e = Online(3, 4);
    const ZoneRecord* zones = e.zones;
    EXPECT_EQ(table->EntryCount(), 1);
    EXPECT_EQ(table->ScannedCount(), 1);
    // Delete removes the entry from both counts and from Find.
    table->Delete(3);
    EXPECT_EQ(table->EntryCount(), 0);
    EXPECT_EQ(table->ScannedCount(), 0);
    EXPECT_EQ(table->Find(3), nullptr);
    // Recreating the same address reuses the old zone storage, with a zone count of 0.
    EXPECT_EQ(table->Create(3).zones, zones);
    EXPECT_EQ(table->Find(3)->zoneCount.load(), 0);
}
