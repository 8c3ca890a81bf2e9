/*
 * Tests the controller device model against the fixture's scripted bus. Each test sets
 * `bus.answer` and then calls a device or function method. It then checks the recorded requests,
 * the limits stored in the parameter collection, and the reports the fixture collects. The cases
 * cover how zone-parameter requests pick a decimal or hexadecimal prefix and a width suffix, and
 * how a limits answer is spread over the parameters. They also cover how the status word becomes a
 * signed value, when a device function goes out, and how the controller table grows, shrinks and
 * counts masters.
 */
#include "ModelTestSupport.h"
#include "devices/kvzAZDriver.h"

namespace {

class DeviceTest : public ModelFixture {};

TEST_F(DeviceTest, ZoneParameterRequestForms) {
    // Each case drives AskZoneParam with an address, a hex-mode setting and a parameter number.
    // Held limits decide the width suffix: limits 0..400 give "%3", limits 0..0 give none, and an
    // undescribed parameter gives "%0". Hex mode 1 switches address 12 to "g0C" and parameter 10
    // to "P0A". Hex mode 2 stays decimal with no width. Number 120 alone forces "g07P78".
    struct Case {
        const char* name;
        int address, hexMode, nr;
        bool held;
        int lo, hi;
        const char* request;
    } cases[] = {
        {"decimal width", 7, 0, 5, true, 0, 400, "G07P05KAL%3="},
        {"limits 0 and 0: no width", 7, 0, 5, true, 0, 0, "G07P05KAL="},
        {"not described: width 0", 7, 0, 5, false, 0, 0, "G07P05KAL%0="},
        {"hexadecimal is narrower", 12, 1, 10, true, -100, 100, "g0CP0AKAL%2="},
        {"refused hexadecimal", 12, 2, 10, true, -100, 100, "G12P10KAL="},
        {"hexadecimal not narrower", 3, 1, 4, true, 0, 5, "G03P04KAL%1="},
        {"hexadecimal controller, not described", 3, 1, 6, false, 0, 0, "g03P06KAL%0="},
        {"above 99 forces hexadecimal", 7, 0, 120, false, 0, 0, "g07P78KAL%0="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the collection makes a case without `held` see the parameter as undescribed.
        ZoneParameters().Clear();
        if (c.held) AddZoneParameter(c.nr, c.lo, c.hi, 0);
        clsKVZ_Device d;
        d.SetDeviceNo(uint8_t(c.address));
        d.SetSupportsHexMode(c.hexMode);
        // Only the one request made by AskZoneParam may remain in the recording.
        bus.requests.clear();
        d.AskZoneParam("KAL", int16_t(c.nr));
        ASSERT_EQ(bus.requests.size(), 1);
        EXPECT_EQ(bus.requests[0], QByteArray(c.request));
    }
}

TEST_F(DeviceTest, LimitsOfAllParametersFromTheFirstController) {
    Controllers(1, {4});
    Devices(1).Typ = 3;
    for (int nr : {0, 5, 19, 24}) AddZoneParameter(nr, 1, 2, 4);
    // The min answer carries twenty four-digit fields, 0100 to 0119. Parameter nr takes field nr,
    // so 0, 5 and 19 get 100, 105 and 119. Parameter 24 lies past the last field and keeps the min
    // of 1 it was added with.
    bus.answer = [](const QByteArray& req) {
        QByteArray body = "G01=";
        for (int i = 0; i < 20; ++i) body += QByteArray::number(100 + i).rightJustified(4, '0');
        return req == "G01PALMIN=" ? Frame(body) : QByteArray();
    };
    EXPECT_TRUE(Devices(1).AskMin_ParameterLimits(-1));
    EXPECT_EQ(ZoneParameters().Item("0")->min, 100);
    EXPECT_EQ(ZoneParameters().Item("5")->min, 105);
    EXPECT_EQ(ZoneParameters().Item("19")->min, 119);
    EXPECT_EQ(ZoneParameters().Item("24")->min, 1);  // beyond the answer

    // No answer, or a refusal, leaves the limits.
    EXPECT_FALSE(Devices(1).AskMax_ParameterLimits(-1));
    // A refused max query returns false and leaves parameter 5's Max at the 2 it was added with.
    bus.answer = [](const QByteArray&) { return QByteArray("G01\x15"); };
    EXPECT_FALSE(Devices(1).AskMax_ParameterLimits(5));
    EXPECT_EQ(ZoneParameters().Item("5")->Max, 2);

    bus.answer = [](const QByteArray& req) {
        return req.startsWith("G01P") && req.endsWith("MAX=") ? Frame("G01=0777") : QByteArray();
    };
    EXPECT_TRUE(Devices(1).AskMax_ParameterLimits(5));
    EXPECT_EQ(ZoneParameters().Item("5")->Max, 777);
    EXPECT_TRUE(Devices(1).AskMax_ParameterLimits(7));  // answered, not described: true

    // With Typ 2 the limits query sends nothing, fails, and raises no report.
    Devices(1).Typ = 2;
    bus.requests.clear();
    EXPECT_FALSE(Devices(1).AskMin_ParameterLimits(-1));
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_TRUE(NoReports());
}

TEST_F(DeviceTest, UnitStatusWordAndPrefix) {
    clsKVZ_Device d;
    EXPECT_EQ(d.TemperaturEinheitString(), "");
    d.SetTemperaturEinheit(2);
    EXPECT_EQ(d.TemperaturEinheitString(), QString::fromUtf8("°F"));
    d.SetTemperaturEinheit(5);
    EXPECT_EQ(d.TemperaturEinheitString(), "");
    d.SetTemperaturEinheit(1);
    EXPECT_EQ(d.TemperaturEinheitString(), QString::fromUtf8("°C"));

    // The expected outputs show the status word held as a signed 16-bit value: 65535 becomes -1,
    // 32768 becomes -32768 and 0x8001 becomes -32767. In these cases IsCOMError is true exactly
    // for the negative results, and AlarmDetails_Percolated returns the same value.
    struct Case {
        int32_t in;
        int32_t out;
        bool comError;
    } cases[] = {{65535, -1, true}, {32768, -32768, true}, {40, 40, false}, {0x8001, -32767, true}, {0x0200, 0x200, false}};
    for (const Case& c : cases) {
        d.SetDeviceStatus(c.in);
        EXPECT_EQ(d.DeviceStatus(), c.out) << c.in;
        EXPECT_EQ(d.IsCOMError(), c.comError) << c.in;
        EXPECT_EQ(d.AlarmDetails_Percolated(), int16_t(c.out));
    }
    // Decimal addressing gives "G12". Hex mode 1 gives lower-case g with two hex digits, "g0C".
    d.SetDeviceNo(12);
    EXPECT_EQ(d.RequestPrefix(), "G12");
    d.SetSupportsHexMode(1);
    EXPECT_EQ(d.RequestPrefix(), "g0C");
    EXPECT_TRUE(NoReports());
}

TEST_F(DeviceTest, DeviceFunctionIsSentOnlyToTypesThatOfferIt) {
    Controllers(4, {2, 2});
    Devices(4).AZ = 101;
    Devices(5).AZ = 40;
    clsKVZ_Function f;
    f.Cmd = "XRES";
    // Marking type 101 twice must leave it supported once. Marking an unheld type false changes
    // nothing.
    f.SetIsSupported(101, true);
    f.SetIsSupported(101, true);
    f.SetIsSupported(7, false);  // not held: nothing
    EXPECT_TRUE(f.IsSupported(101));
    EXPECT_FALSE(f.IsSupported(40));

    bus.answer = [](const QByteArray&) { return QByteArray("G04\x06"); };
    // Controller 5 has AZ 40, which the function does not support, so no request is sent and the
    // result is false.
    EXPECT_FALSE(f.Send2Device(5));
    EXPECT_TRUE(bus.requests.isEmpty());
    EXPECT_TRUE(f.Send2Device(4));
    ASSERT_EQ(bus.requests.size(), 1);
    EXPECT_EQ(bus.requests[0], "G04XRES=");
    bus.answer = [](const QByteArray&) { return QByteArray("G04\x15"); };
    EXPECT_FALSE(f.Send2Device(4));
    IsOnline = 0;
    bus.answer = [](const QByteArray&) { return QByteArray("G04\x06"); };
    EXPECT_FALSE(f.Send2Device(4));  // offline the ask path answers "?"

    f.SetIsSupported(101, false);
    EXPECT_FALSE(f.IsSupported(101));
    // Every false result so far came without a report; only the missing controller below raises
    // one.
    EXPECT_TRUE(NoReports());
    EXPECT_FALSE(f.Send2Device(9));  // no such controller: reported, false
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "clsKVZ_Function");
    EXPECT_EQ(reports[0].procedure, "Send2Device");
}

// A fresh table has bounds 0..0, no devices and no masters, yet Devices(0) is still reachable.
TEST_F(DeviceTest, ControllerTableBoundsAndCounts) {
    DeviceTable& t = DevicesTable();
    EXPECT_EQ(t.LBound(), 0);
    EXPECT_EQ(t.UBound(), 0);
    EXPECT_EQ(kvzAZDriver::GetKVZ_DeviceCount(), 0);
    EXPECT_EQ(kvzAZDriver::GetMastersCount(), 0);  // the empty table has no master
    EXPECT_EQ(Devices(0).Master, 0);

    Controllers(3, {1, 1, 1, 1, 1});
    EXPECT_EQ(kvzAZDriver::GetKVZ_DeviceCount(), 5);
    // Controllers(3, …) fills addresses 3 to 7, so addresses 2 and 8 fall outside and throw.
    EXPECT_THROW(Devices(2), ErrPtnr::Failure);
    EXPECT_THROW(Devices(8), ErrPtnr::Failure);

    // The third list gives each controller's master, 1 or 4, so two masters are counted while
    // online and none while offline.
    Controllers(1, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 4, 4, 4});
    EXPECT_EQ(kvzAZDriver::GetMastersCount(), 2);
    IsOnline = 0;
    EXPECT_EQ(kvzAZDriver::GetMastersCount(), 0);

    clsKVZ_Device& kept = Devices(2);
    kept.AZ = 55;
    // ReDimPreserve keeps existing entries at the same address, so the reference held in `kept`
    // stays valid.
    t.ReDimPreserve(3);
    EXPECT_EQ(&Devices(2), &kept);
    EXPECT_EQ(t.UBound(), 3);
    t.Reset();
    EXPECT_EQ(t.UBound(), 0);
}

}  // namespace
