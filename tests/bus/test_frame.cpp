// The frame codec against exact bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BusFrame.h"

using namespace kvz485;

namespace {

// Builds the wire form of a frame. The zeroed store keeps the copied text terminated, since memcpy
// copies no NUL, and AppendChecksum adds the checksum digits and ETX behind it. The returned
// string ends at the first NUL.
std::string Cs(const std::string& f)
{
    char buf[RequestTextSize] = {};
    std::memcpy(buf, f.data(), f.size());
    AppendChecksum(buf, sizeof buf);
    return buf;
}

// Sets only the request text of a default BusRequest. snprintf cuts a text that is longer than the
// store and always terminates it.
BusRequest Req(const std::string& text)
{
    BusRequest r;
    std::snprintf(r.request, sizeof r.request, "%s", text.c_str());
    return r;
}

}  // namespace

TEST(BusFrame, ChecksumOfRequests)
{
    // Both sums fit a byte sum modulo 256, written as two upper-case hex digits. The ten
    // characters of G01KALSUM= add up to 690, and 690 − 512 = 178 = B2. The write frame adds up to
    // 777, and 777 − 768 = 9 = 09.
    struct Case { const char* frame; const char* wire; int sum; } cases[] = {
        {"G01KALSUM=", "G01KALSUM=B2\x03", 178},
        {"G05K03P00=0200", "G05K03P00=020009\x03", 9},
    };
    for (auto& c : cases) {
        char buf[RequestTextSize] = {};
        std::strcpy(buf, c.frame);
        EXPECT_EQ(AppendChecksum(buf, sizeof buf), c.sum) << c.frame;
        EXPECT_STREQ(buf, c.wire);
    }
}

TEST(BusFrame, AppendChecksumNeverWritesPastTheStore)
{
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    std::memcpy(buf, "G01KALSUM=ABC", 14);  // 13 characters and NUL: no room for 3 more
    // −1 reports the refusal. The string check behind it shows that the frame was not touched, not
    // even in part.
    EXPECT_EQ(AppendChecksum(buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "G01KALSUM=ABC");
    char exact[14] = "G01KALSUM=";  // 10 characters, checksum, ETX and NUL fill it
    EXPECT_EQ(AppendChecksum(exact, sizeof exact), 178);
    EXPECT_STREQ(exact, "G01KALSUM=B2\x03");
}

TEST(BusFrame, CheckAnswerAndItems)
{
    // check is CheckAnswer's result, as the annotated rows show: 0 accepted, 1 checksum mismatch,
    // 4 too short or no ACK, NAK or '=' in place, 5 a wrong head or no ETX.
    struct Case {
        std::string answer;
        int check;
        // An upper-case G frame reads decimal fields, and a lower-case g frame reads signed 16-bit
        // hex, so FFFF is −1. "%2" cuts the data into two-character fields, so 1011 gives 10 and
        // 11.
        std::vector<int> values;
    } cases[] = {
        {"G01=0200A7\x03", 0, {200}},
        {"G01=020001506D\x03", 0, {200, 150}},
        {"g01%2=0A0B3F\x03", 0, {10, 11}},
        {"G01%2=1011FF\x03", 0, {10, 11}},
        {Cs("g01=FFFF"), 0, {-1}},
        {Cs("g01=D8D8"), 0, {-10024}},
        {Cs("g01=7FFF"), 0, {32767}},
        {Cs("G01=-010"), 0, {-10}},
        {"G01=0200a7\x03", 0, {200}},     // lower-case checksum accepted
        {"G01=0200A8\x03", 1, {200}},     // wrong checksum
        {"H01=0200A7\x03", 5, {}},        // no head, even with a right sum
        {"G01=0200A7", 5, {}},            // no ETX behind '='
        {"G01", 4, {}},                   // too short
        {"G01X0200", 4, {}},              // neither ACK, NAK nor '='
        {"G01%", 4, {}},
        {"G01=\x03", 4, {}},              // no room for a checksum
        {"G01=A\x03", 4, {}},
        {"", 5, {}},
        {Cs("G07=0200"), 0, {200}},       // another address is accepted
    };
    for (auto& c : cases) {
        // The answer sits in a store of the answer size because CheckAnswer may cut the text in
        // place.
        char buf[AnswerTextSize] = {};
        std::snprintf(buf, sizeof buf, "%s", c.answer.c_str());
        EXPECT_EQ(CheckAnswer(buf), c.check) << c.answer;
        // Items are parsed only from accepted answers.
        if (c.check != 0) continue;
        AnswerItems items = ParseAnswerItems(buf);
        ASSERT_EQ(items.size(), c.values.size()) << c.answer;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].kind, AnswerKind::Value);
            EXPECT_EQ(items[i].value, c.values[i]) << c.answer << " #" << i;
        }
    }
}

TEST(BusFrame, CheckAnswerCutsBehindTheEnd)
{
    // Each answer is cut right behind its end character (ACK, NAK or ETX), so the bytes of a
    // following frame are not taken as part of it.
    char ack[AnswerTextSize] = "G01\x06junk";
    EXPECT_EQ(CheckAnswer(ack), AnswerAck);
    EXPECT_STREQ(ack, "G01\x06");
    char nak[AnswerTextSize] = "g1E\x15more";
    EXPECT_EQ(CheckAnswer(nak), AnswerNak);
    EXPECT_STREQ(nak, "g1E\x15");
    char etx[AnswerTextSize] = "G01=0200A7\x03G02";
    EXPECT_EQ(CheckAnswer(etx), 0);
    EXPECT_STREQ(etx, "G01=0200A7\x03");
}

TEST(BusFrame, AckTakesTheWrittenValue)
{
    // stored tells whether CopyWrittenValues found a usable number. 40000 lies above 32767 and hex
    // 11170 is 70000, so neither fits 16 signed bits, and 12A4 is no decimal number.
    struct Case { const char* request; int value; bool stored; } cases[] = {
        {"G01K01P00=0200", 200, true},
        {"g01K01P00=FFFF", -1, true},
        {"g01K01P00=D8D9", -10023, true},
        // Wider than the field: cached as sent, not as its first four characters.
        {"G01K01P00=-10023", -10023, true},
        {"G01K01P00=12345", 12345, true},
        // Values that are no number of the frame's kind, or do not fit 16 bits.
        {"G01K01P00=12A4", 0, false},
        {"G01K01P00=40000", 0, false},
        {"g01K01P00=11170", 0, false},
        {"G01K01P00=-", 0, false},
    };
    for (auto& c : cases) {
        // The request goes through Cs so it carries a valid checksum and ETX, like a written frame
        // on the wire.
        std::string wire = Cs(c.request);
        // An ACK carries no value of its own. The item takes its value from the request it
        // acknowledges.
        AnswerItems items = ParseAnswerItems("G01\x06");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].kind, AnswerKind::Ack);
        EXPECT_EQ(CopyWrittenValues(wire.c_str(), items), c.stored) << c.request;
        if (c.stored) EXPECT_EQ(items[0].value, c.value) << c.request;
    }
}

TEST(BusFrame, AnalyseRequest)
{
    // address is one-based and checked as addressIndex + 1. G00 and G31 are refused, while g1E
    // (hex 30) passes. In a g frame the index digits are hex too, so K0A gives 10. read is true
    // where the text ends in '=' with nothing behind it.
    struct Case {
        const char* text;
        bool ok;
        int address;
        int cls;
        int index;
        const char* code;
        bool read;
    } cases[] = {
        {"G01KALSUM=", true, 1, ClassZone, 0, "SUM", true},
        {"g1EKALSUM=", true, 30, ClassZone, 0, "SUM", true},
        {"G00KALSUM=", false, 0, 0, 0, "", false},
        {"G31KALSUM=", false, 0, 0, 0, "", false},
        {"G01", false, 0, 0, 0, "", false},
        {"G05K03P00=0200", true, 5, ClassZone, 3, "P00", false},
        {"g05K0AP00=0200", true, 5, ClassZone, 10, "P00", false},
        {"G01PALCHV%1=", true, 1, ClassParameter, -1, "CHV", true},
        {"G01P05KAL=", true, 1, ClassParameter, 5, "KAL", true},
        {"G01?PRV=", true, 1, ClassQuery, 0, "PRV", true},
        {"G01&STA=", true, 1, ClassStatus, 0, "STA", true},
        {"G01XABC=", true, 1, ClassExtended, 0, "ABC", true},
        {"G01*AL", true, 1, ClassStar, -1, "", false},
        {"G01#KALSUM=", true, 1, ClassZone, 0, "SUM", true},
        {"G01ZZZZ=", true, 1, ClassNone, 0, "", true},
        {"G01?E", true, 1, ClassQuery, 0, "E", false},  // short code: nothing read past the text
    };
    for (auto& c : cases) {
        BusRequest r = Req(c.text);
        ASSERT_EQ(AnalyseRequest(r), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(r.addressIndex + 1, c.address) << c.text;
        EXPECT_EQ(r.Class(), c.cls) << c.text;
        EXPECT_EQ(r.index, c.index) << c.text;
        EXPECT_STREQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.IsRead(), c.read) << c.text;
    }
    // A '#' before the class letter is passed over for the analysis but kept as FlagHashPrefix.
    BusRequest hash = Req("G01#KALSUM=");
    ASSERT_TRUE(AnalyseRequest(hash));
    EXPECT_TRUE(hash.flags & FlagHashPrefix);
}

TEST(BusFrame, AnalyseRequestRefusesAnUnterminatedStore)
{
    BusRequest r;
    // No byte of the store is NUL, so the text has no end and AnalyseRequest must refuse it.
    std::memset(r.request, 'G', sizeof r.request);
    EXPECT_FALSE(AnalyseRequest(r));
}

TEST(BusFrame, OldParameterReadIsConverted)
{
    // Only below version 380 (379 converts, 380 does not) and only for a P read with its code
    // behind it: P05KAL becomes KALP05. A cut-short frame stays as it is.
    struct Case { const char* in; int version; const char* out; bool converted; } cases[] = {
        {"G01P05KAL=", 350, "G01KALP05=", true},
        {"g0AP1FKAL=", 379, "g0AKALP1F=", true},
        {"G01P05KAL=", 380, "G01P05KAL=", false},
        {"G01KALSUM=", 350, "G01KALSUM=", false},
        {"G01P05KA", 350, "G01P05KA", false},
    };
    for (auto& c : cases) {
        BusRequest r = Req(c.in);
        EXPECT_EQ(ConvertOldParameterRead(r, static_cast<int16_t>(c.version)), c.converted) << c.in;
        EXPECT_STREQ(r.request, c.out);
    }
    // After conversion the frame parses as a zone read whose code is the former parameter field,
    // P05.
    BusRequest r = Req("G01P05KAL=");
    ConvertOldParameterRead(r, 350);
    ASSERT_TRUE(AnalyseRequest(r));
    EXPECT_EQ(r.Class(), ClassZone);
    EXPECT_STREQ(r.code, "P05");
}

TEST(BusFrame, ParseField)
{
    // SignedHex reads the field as a two's complement of its own width, so 8000 is −32768. In two
    // characters FF is −1, while Hex gives 255.
    EXPECT_EQ(ParseField("FFFF", 4, FieldMode::SignedHex), -1);
    EXPECT_EQ(ParseField("D8D8", 4, FieldMode::SignedHex), -10024);
    EXPECT_EQ(ParseField("7FFF", 4, FieldMode::SignedHex), 32767);
    EXPECT_EQ(ParseField("8000", 4, FieldMode::SignedHex), -32768);
    EXPECT_EQ(ParseField("FF", 2, FieldMode::SignedHex), -1);
    EXPECT_EQ(ParseField("FF", 2, FieldMode::Hex), 255);
    // A field that is no number yields 0, as does a width of 0.
    EXPECT_EQ(ParseField("zz", 2, FieldMode::Hex), 0);
    EXPECT_EQ(ParseField("-010", 4, FieldMode::Decimal), -10);
    EXPECT_EQ(ParseField("0200", 0, FieldMode::Decimal), 0);
    // Foreign characters in a wide decimal field wrap instead of overflowing.
    (void)ParseField("\xff\xff\xff\xff\xff\xff\xff\xff\xff", 9, FieldMode::Decimal);
}
