// The answering logic as tables: request frame in, exact answer frame (or
// silence) out, both frame forms. Cases in one table run in order on one
// station, so a write is followed by its read-back.
#include <gtest/gtest.h>

#include <cstring>

#include "BusFrame.h"
#include "ControlCommands.h"
#include "Responder.h"
#include "SimTestSupport.h"

using namespace simtest;

namespace {

struct Case {
    std::string request;   // frame without checksum
    std::string expected;  // complete answer, or "" for silence
};

const std::string Silent;

class ResponderTest : public ::testing::Test {
protected:
    kvzsim::Station station{SmallStation()};
    kvzsim::Responder responder{station};

    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            std::string got = responder.Answer(Frame(c.request));
            EXPECT_EQ(got, c.expected) << "request " << c.request;
            if (!got.empty()) {
                // Every answer passes the station's own check.
                std::vector<char> buf(got.begin(), got.end());
                buf.push_back('\0');
                int16_t r = kvz485::CheckAnswer(buf.data());
                EXPECT_TRUE(r == 0 || r == kvz485::AnswerAck || r == kvz485::AnswerNak) << c.request << " -> " << r;
            }
        }
    }
};

TEST_F(ResponderTest, IdentificationQueriesInBothForms)
{
    Run({
        {"G01?KAN=", Answer("G01=0004")},
        {"g01?KAN=", Answer("g01=0004")},
        {"G01?PRV=", Answer("G01=0380")},
        {"G03?PRV=", Answer("G03=0350")},
        {"G01?TYP=", Answer("G01=KVZ III")},
        {"G03?TYP=", Answer("G03=KVZ")},
        {"G01?DTP=", Answer("G01=0001")},
        {"G02?DTP=", Answer("G02=0002")},
        {"g01?AZ#=", Answer("g01=0065")},
        {"G01?AZ#=", Answer("G01=0101")},
        {"G03?AZ#=", Answer("G03=0040")},
        {"G01?UNT=", Answer("G01=0000")},
        {"G05?UNT=", Answer("G05=0001")},
        {"g05?UNT=", Answer("g05=0001")},
        {"G01?VER=", Answer("G01=0312")},
        {"G01?DS1=", Answer("G01=0001")},
        {"G01?CHN=", Answer("G01=0006")},  // master and slave
        {"G02?CHN=", Answer("G02=0006")},
    });
}

TEST_F(ResponderTest, SilenceAndRefusal)
{
    std::string bad = Frame("G01?KAN=");
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    EXPECT_EQ(responder.Answer(bad), Silent) << "wrong checksum";
    std::string noEtx = Frame("G01?KAN=");
    noEtx.pop_back();
    EXPECT_EQ(responder.Answer(noEtx), Silent) << "no ETX";
    Run({
        {"G04?KAN=", Silent},    // no controller at 4
        {"G31?KAN=", Silent},    // no bus address
        {"g03?KAN=", Silent},    // decimal-only controller ignores hexadecimal frames
        {"G01=0012", Silent},    // another controller's answer on the line
        {"G01?XYZ=", Nak("G01")},
        {"g01?XYZ=", Nak("g01")},
        {"G01*ALXYZ=", Nak("G01")},
        {"G01ZZZZ=", Nak("G01")},
        {"G01K01P00%8=", Nak("G01")},
        {"G01K09P00=", Nak("G01")},  // no channel 9
        {"G01K00P00=", Nak("G01")},
        {"G01P36KAL=", Nak("G01")},
        {"G01K01P00=02X0", Nak("G01")},   // no number
        {"G01K01P00=020", Nak("G01")},    // field shorter than its width
        {"G03KALSUM=", Nak("G03")},       // older controllers have short status only
        {"G03&STA=", Nak("G03")},
        {"G03PALCHV%1=", Nak("G03")},
        {"G03P05KAL=", Nak("G03")},
    });
    // A trailing byte behind ETX (a terminator) changes nothing.
    EXPECT_EQ(responder.Answer(Frame("G01?KAN=") + '\0'), Answer("G01=0004"));
}

TEST_F(ResponderTest, WritesAreAcknowledgedAndReadBack)
{
    Run({
        {"G01K01P00=0200", Ack("G01")},
        {"G01K01P00=", Answer("G01=0200")},
        {"g01K01P00=", Answer("g01=00C8")},
        {"g01K02P00=00D2", Ack("g01")},
        {"G01K02P00=", Answer("G01=0210")},
        {"G01K01P00=1000", Nak("G01")},  // above the limit: refused, value kept
        {"G01K01P00=", Answer("G01=0200")},
        // Two's complement in hexadecimal frames, '-' in decimal ones (P11: -99..99).
        {"g01K01P0B=FFF6", Ack("g01")},
        {"g01K01P0B=", Answer("g01=FFF6")},
        {"G01K01P11=", Answer("G01=-010")},
        {"G01K01P11=-005", Ack("G01")},
        {"g01K01P0B=", Answer("g01=FFFB")},
        // Widths.
        {"G01K01P00%3=", Answer("G01%3=200")},
        {"g01K01P00%2=", Answer("g01%2=7F")},  // 200 does not fit two signed digits
        {"G01K01P00%0=", Answer("G01=0200")},
        // All channels: the group correction and its read-back.
        {"G01KALP05%1=1203", Ack("G01")},
        {"G01KALP05%1=", Answer("G01%1=1203")},
        {"g01P05KAL%1=", Answer("g01%1=1203")},
        {"G01KALP05%1=12039", Nak("G01")},  // more values than zones
        {"G01KALP05%1=9", Nak("G01")},      // group 9 does not exist
        // Modes and outputs.
        {"G01K01MOD=0001", Ack("G01")},
        {"G01K01MOD=", Answer("G01=0001")},
        {"G01K01MOD=0003", Nak("G01")},
        {"G01K01PYY=0101", Nak("G01")},
        {"G01K01PYY=0060", Ack("G01")},
        {"G01K01TAC=0001", Ack("G01")},
        {"G01K03TUN=0001", Nak("G01")},  // zone 3 is off: nothing to tune
        // Older controllers read parameters of all zones in the zone class.
        {"G03K02P07=0020", Ack("G03")},
        {"G03KALP07=", Answer("G03=001500200015")},
        {"G03KALPYY%2=", Answer("G03%2=000000")},
    });
}

TEST_F(ResponderTest, CabinetCommandsAndLimits)
{
    Run({
        {"G01?ENA=", Answer("G01=0001")},
        {"G01?ENA=0000", Ack("G01")},
        {"G01?ENA=", Answer("G01=0000")},
        {"G02?ENA=", Answer("G02=0000")},  // the slave shares its master's contactor
        {"G03?ENA=", Answer("G03=0001")},
        {"G01&STA=", Answer("G01=0000")},
        {"G01?ENA=0002", Nak("G01")},
        {"G01?HIW=", Answer("G01=0450")},
        {"G01?HIW=0300", Ack("G01")},
        {"G01?HIW=", Answer("G01=0300")},
        {"G01?HIW=1000", Nak("G01")},
        {"G01?APM=", Answer("G01=0000")},
        {"G01?APM=0001", Ack("G01")},
        {"G01?LCK=0001", Ack("G01")},
        {"G01&STA=", Answer("G01=0128")},  // locked
        {"G01?PRO=0002", Ack("G01")},
        {"G01?PRO=", Answer("G01=0002")},
        {"G01&CHN=0006", Ack("G01")},
        {"G01&CHN=", Answer("G01=0006")},
        {"G01?KAN=0005", Nak("G01")},  // read-only
        {"G01PALMIN=", Answer("G01=00000001000000000000000000000000000000000000-099" + std::string(96, '0'))},
        {"G01P04MAX=", Answer("G01=0100")},
        {"G01P11MIN=", Answer("G01=-099")},
        {"g01P0BMIN=", Answer("g01=FF9D")},
        {"G01XSTD=", Ack("G01")},
        {"G01?HIW=", Answer("G01=0450")},  // factory value again
        {"G01XRES=", Ack("G01")},
        {"G01?KAN=", Silent},  // restarting
        {"G02?KAN=", Silent},  // with its slave
        {"G03?KAN=", Answer("G03=0003")},
    });
    station.Advance(1.5);
    EXPECT_EQ(responder.Answer(Frame("G01?KAN=")), Answer("G01=0004"));
}

TEST_F(ResponderTest, ChangedParameterListAfterAWrite)
{
    Run({
        {"G01PALCHV%1=", Answer("G01%1=" + std::string(36, '0'))},
        {"g01K02P05=0003", Ack("g01")},
        {"G01K01P00=0150", Ack("G01")},
        {"G01PALCHV%1=", Answer("G01%1=100001" + std::string(30, '0'))},
        {"G01P05CHV=", Answer("G01=0001")},
        // Reading the parameter of all zones takes it off the list.
        {"g01P05KAL=", Answer("g01=0000000300000000")},
        {"G01PALCHV%1=", Answer("G01%1=1" + std::string(35, '0'))},
    });
}

TEST_F(ResponderTest, ZoneValuesOfAScanRound)
{
    kvzsim::Controller* c = station.Find(1);
    c->zones[0].mode = 1;
    c->zones[0].manualOutput = 50;
    c->zones[1].faults.sensorBreak = true;
    station.Advance(0.2);
    Run({
        {"g01KALSUM=", Answer("g01=4001040000000000")},  // manual with output; alarm present
        {"g01&STA=", Answer("g01=0001")},
        {"g01KALALM=", Answer("g01=0000080800000000")},
        {"g01KALPYY%2=", Answer("g01%2=32000000")},
        {"g01KALPIX=", Answer("g01=0016000000000000")},  // 500 W on 230 V: 2.2 A
        {"G01KALPII=", Answer("G01=002299990022" + std::string("0022"))},
        {"g01KALQLT%2=", Answer("g01%2=00000000")},
        {"G03KALPSS=", Answer("G03=000000000000")},
        {"G03KALPS2=", Answer("G03=000000000000")},
    });
}

TEST_F(ResponderTest, WordsKeepAllSixteenBits)
{
    // Bit 15 of an alarm word is no large number to be limited: in hexadecimal
    // frames the word goes out as its four digits.
    station.Find(1)->zones[2].faults.extraAlarms = 0x8002;
    station.Advance(0.2);
    Run({
        {"g01KALALM=", Answer("g01=0000000080020000")},
        {"g01K03ALM=", Answer("g01=8002")},
        {"g01K03SUM=", Answer("g01=0400")},
    });
    // An older controller's short status in four decimal digits: HH and current
    // alarm with control mode make 12352; the current alarm is left out
    // (8256) instead of a clamped 9999 that would read as mode 0 with broken
    // and shorted sensors.
    kvzsim::Zone& old = station.Find(3)->zones[0];
    old.mode = 2;
    old.faults.extraAlarms = 0x2000 | 0x1000;
    station.Advance(0.2);
    Run({
        {"G03K01PSS=", Answer("G03=8256")},
        {"G03K01PS2=", Answer("G03=0000")},
    });
}

TEST_F(ResponderTest, RefusedIgnoredAndSilentControllers)
{
    EXPECT_EQ(kvzsim::ExecuteControl(station, "REFUSE 1 MOD"), "OK");
    EXPECT_EQ(kvzsim::ExecuteControl(station, "IGNORE 1 P00 2"), "OK");
    Run({
        {"G01K01MOD=0002", Nak("G01")},
        {"G01K02P00=0100", Silent},
        {"G01K01P00=0100", Ack("G01")},
        {"G01KALP00=", Silent},  // an all-zones request touches zone 2 as well
    });
    EXPECT_EQ(kvzsim::ExecuteControl(station, "ALLOW 1 MOD"), "OK");
    EXPECT_EQ(kvzsim::ExecuteControl(station, "SILENT 2"), "OK");
    Run({
        {"G01K01MOD=0002", Ack("G01")},
        {"G02?KAN=", Silent},
    });
    EXPECT_EQ(kvzsim::ExecuteControl(station, "CLEAR"), "OK");
    Run({{"G02?KAN=", Answer("G02=0002")}, {"G01K02P00=0100", Ack("G01")}});
}

TEST_F(ResponderTest, RulesForQuestionsOnlyOrSettingsOnly)
{
    // A master that tells its HI value but refuses to take a new one, then
    // one that takes it but keeps the old value to itself.
    EXPECT_EQ(kvzsim::ExecuteControl(station, "REFUSE 1 HIW WRITE"), "OK");
    Run({{"G01?HIW=", Answer("G01=0450")}, {"G01?HIW=0100", Nak("G01")}});
    EXPECT_EQ(kvzsim::ExecuteControl(station, "ALLOW 1 HIW"), "OK");
    EXPECT_EQ(kvzsim::ExecuteControl(station, "IGNORE 1 HIW READ"), "OK");
    Run({{"G01?HIW=", Silent}, {"G01?HIW=0100", Ack("G01")}});
    EXPECT_NE(kvzsim::ExecuteControl(station, "DEVICE 1").find(" hiw=100 "), std::string::npos);
    EXPECT_EQ(kvzsim::ExecuteControl(station, "REFUSE 1 P21 2 WRITE"), "OK");
    Run({{"G01K02P21=0000", Nak("G01")}, {"G01K01P21=0000", Ack("G01")}});
    for (const char* bad : {"REFUSE 1 HIW BOTH", "REFUSE 1 HIW 2 READ X", "IGNORE 1 HIW WRITE 2"})
        EXPECT_EQ(kvzsim::ExecuteControl(station, bad).rfind("ERR", 0), 0u) << bad;
}

TEST(FormatField, WidthsAndSigns)
{
    struct F {
        int value, width;
        bool hex;
        const char* text;
        bool fits;  // the station's parser reads the value back
    };
    for (const F& f : std::vector<F>{{200, 4, false, "0200", true},  {-10, 4, false, "-010", true},
                                     {12, 3, false, "012", true},    {100, 2, false, "99", false},
                                     {-5, 1, false, "0", false},     {-1, 4, true, "FFFF", true},
                                     {-10024, 4, true, "D8D8", true}, {32767, 4, true, "7FFF", true},
                                     {127, 2, true, "7F", true},     {128, 2, true, "7F", false},
                                     {-128, 2, true, "80", true},    {-8, 1, true, "8", true},
                                     {10, 2, true, "0A", true}}) {
        std::string t = kvzsim::FormatField(f.value, f.width, f.hex);
        EXPECT_EQ(t, f.text) << f.value << "/" << f.width;
        int32_t back = kvz485::ParseField(t.c_str(), f.width,
                                          f.hex ? kvz485::FieldMode::SignedHex : kvz485::FieldMode::Decimal);
        if (f.fits) EXPECT_EQ(back, f.value) << t;
    }
}

}  // namespace
