// Transactions and the request exports over a real pseudo-terminal.
#include <atomic>
#include <cstring>
#include <string>

#include "BusFixture.h"
#include "DeviceTable.h"

using namespace kvz485;
using bustest::GenericAnswer;
using bustest::StripChecksum;
using bustest::WithChecksum;

namespace {

using Clock = std::chrono::steady_clock;

// KVZ485_AskCmd writes the answer back into the buffer it is given. Ask therefore returns that
// rewritten buffer, and an empty string means no answer text was left. The result code is passed
// out only when a pointer is given.
std::string Ask(const std::string& text, int32_t* result = nullptr)
{
    char buf[1025] = {};
    // The text is truncated to 1024 characters plus the terminator. The longest request in these
    // tests is exactly 1024 characters, so none of them is cut.
    std::snprintf(buf, sizeof buf, "%s", text.c_str());
    int32_t r = KVZ485_AskCmd(buf);
    if (result) *result = r;
    return buf;
}

// Keeps only the result code and drops the answer text.
int32_t AskResult(const std::string& text)
{
    int32_t r;
    Ask(text, &r);
    return r;
}

// Answers in turn from a list; "" stands for silence; after the list, silence.
bustest::Script Sequence(std::vector<std::string> answers)
{
    // The position sits behind a shared pointer so that every copy of the returned callable
    // advances the same count. For example, the answers {Bad, ""} give Bad to the first request,
    // silence to the second and silence to every later one.
    auto n = std::make_shared<std::size_t>(0);
    return [answers, n](const std::string&) -> std::optional<std::string> {
        if (*n >= answers.size()) return std::nullopt;
        const std::string& a = answers[(*n)++];
        if (a.empty()) return std::nullopt;
        return a;
    };
}

// Both answers have the same body. The cases below show that Bad, which carries "FF" where the sum
// goes, counts as a checksum error.
const std::string Good = WithChecksum("G01=0200");
const std::string Bad = "G01=0200FF\x03";

}  // namespace

class Transaction : public BusFixture {};

TEST_F(Transaction, AttemptsAndResults)
{
    // Each case lists the answers given in turn, the expected result and how often the request
    // goes out. A checksum error leads to a second send. A NAK or an ACK ends the exchange after
    // one send. A frame with the wrong head is BusUnusable even when its sum is right.
    struct Case { std::vector<std::string> answers; int32_t result; std::size_t requests; } cases[] = {
        {{Bad, Good}, BusOk, 2},
        {{Bad, Bad}, BusChecksumError, 2},
        {{Bad, ""}, BusChecksumError, 2},
        {{"G01\x15"}, BusRefused, 1},  // NAK ends the attempts
        {{"G01\x06"}, BusOk, 1},
        {{"H01=0200A7\x03", ""}, BusUnusable, 2},  // no head, even with a right sum
        {{"G01X\x03", "G01X\x03"}, BusRefused, 2},
    };
    for (auto& c : cases) {
        // Resetting the library and reopening the port per case keeps entries and counters from
        // earlier cases out of the result. None of the cases expects more than two sends.
        ResetLibrary();
        ASSERT_EQ(KVZ485_SetMasterPortEx(ComNumber, 0, 9600, Timeout(), 2), 1);
        Script(Sequence(c.answers));
        controller->ClearRequests();
        EXPECT_EQ(AskResult("G01KALP00="), c.result) << c.answers[0];
        EXPECT_EQ(controller->RequestCount(), c.requests) << c.answers[0];
        // Each repeat sends the identical frame.
        for (auto& r : controller->Requests()) EXPECT_EQ(r, WithChecksum("G01KALP00="));
    }
}

TEST_F(Transaction, AnswerTextOfAskCmd)
{
    // Text after the frame is dropped from the answer that Ask returns.
    Script([](const std::string&) { return std::optional<std::string>(WithChecksum("G01=0200") + "junk"); });
    int32_t r;
    EXPECT_EQ(Ask("G01KALP00=", &r), WithChecksum("G01=0200"));
    EXPECT_EQ(r, 0);
    int16_t code = -1;
    char buf[1025] = "G01?ENA=";
    // KVZ485_Ask reports the same good exchange through its code argument, which is set to 0.
    EXPECT_EQ(KVZ485_Ask(buf, &code), 0);
    EXPECT_EQ(code, 0);

    // A request with no command, or with address 0 or 31, is BusUnusable and leaves the buffer
    // empty.
    EXPECT_EQ(Ask("G01", &r), "");  // no command
    EXPECT_EQ(r, BusUnusable);
    EXPECT_EQ(Ask("G00KALSUM=", &r), "");
    EXPECT_EQ(r, BusUnusable);
    EXPECT_EQ(Ask("G31KALSUM=", &r), "");
    EXPECT_EQ(r, BusUnusable);
}

TEST_F(Transaction, UnansweredAddressesLeaveNoEntry)
{
    // Only address 2 stays silent; every other address gets a generic answer.
    Script([](const std::string& req) -> std::optional<std::string> {
        if (req.compare(0, 3, "G02") == 0) return std::nullopt;
        return GenericAnswer(req, 1, 5);
    });
    // A first contact that fails creates no entry. An entry that already exists survives a later
    // silence.
    EXPECT_EQ(AskResult("G02KALP00="), BusNoAnswer);
    EXPECT_EQ(Lib().table.Find(2), nullptr);
    EXPECT_EQ(AskResult("G01KALP00="), BusOk);
    ASSERT_NE(Lib().table.Find(1), nullptr);
    Script(nullptr);
    EXPECT_EQ(AskResult("G01KALP00="), BusNoAnswer);
    EXPECT_NE(Lib().table.Find(1), nullptr);
}

TEST_F(Transaction, ResetCountsKeepsControllersThatAnswered)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 5); });
    ASSERT_EQ(AskResult("G01KALP00="), BusOk);
    // The -1 starting values show that the call writes both counters.
    int32_t good = -1, bad = -1;
    KVZ485_GetComStatus(1, &good, &bad);
    EXPECT_EQ(good, 1);
    EXPECT_EQ(bad, 0);
    // After the reset the counts start again from zero. The following silence counts as one bad
    // exchange, but it does not drop the entry.
    KVZ485_ResComStatus();
    KVZ485_GetComStatus(1, &good, &bad);
    EXPECT_EQ(good, 0);
    Script(nullptr);
    EXPECT_EQ(AskResult("G01KALP00="), BusNoAnswer);
    // It answered before the reset: one silence must not drop it.
    ASSERT_NE(Lib().table.Find(1), nullptr);
    KVZ485_GetComStatus(1, &good, &bad);
    EXPECT_EQ(bad, 1);
    // Address 0 reports both counts as zero.
    KVZ485_GetComStatus(0, &good, &bad);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(bad, 0);
}

TEST_F(Transaction, CommunicationErrorAfterTwoFailures)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 5); });
    ASSERT_EQ(AskResult("G01&STA="), BusOk);
    EXPECT_EQ(KVZ485_GetDeviceStatus(1), 5);
    Script(nullptr);
    // One silence keeps the last status. The second silence in a row sets 0x8000, and the next
    // good answer clears it to 0, not back to 5.
    EXPECT_EQ(AskResult("G01KALP00="), BusNoAnswer);
    EXPECT_EQ(KVZ485_GetDeviceStatus(1), 5);
    EXPECT_EQ(AskResult("G01KALP00="), BusNoAnswer);
    EXPECT_EQ(KVZ485_GetDeviceStatus(1), 0x8000);
    Script([](const std::string& req) { return GenericAnswer(req, 1, 5); });
    EXPECT_EQ(AskResult("G01KALP00="), BusOk);
    EXPECT_EQ(KVZ485_GetDeviceStatus(1), 0);
}

TEST_F(Transaction, SetValExFrames)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 0); });
    KVZ485_Set_AnzKan(1, 2);
    KVZ485_SetOnline(1, 1);
    // hex is the value passed to SetSupportstate_HEX. With 1, frames start with "g" and fields are
    // hexadecimal: code 21 becomes "P15", and -10023 becomes "D8D9", its 16-bit two's complement
    // 55513. With 2, frames start with "G" and fields are zero-padded decimal, for example "P21",
    // "0005" and "-10023". Codes 2001, 2002, 2003 and 3000 map to MOD, TUN, TAC and PYY. Code
    // 2004, the values -10024 and 40000, and zones 0 and 100 are refused without a send.
    struct Case { int hex; int16_t code; int32_t zone; int32_t value; int32_t result; const char* frame; } cases[] = {
        {2, 2004, 1, 1, BusUnusable, nullptr},
        {1, 21, 1, 5, BusOk, "g01K01P15=0005"},
        {2, 21, 1, 5, BusOk, "G01K01P21=0005"},
        {2, 0, 2, 200, BusOk, "G01K02P00=0200"},
        {2, 0, 1, -10024, BusUnusable, nullptr},
        {2, 0, 1, -10023, BusOk, "G01K01P00=-10023"},
        {1, 0, 1, -10023, BusOk, "g01K01P00=D8D9"},
        {1, 2001, 1, 2, BusOk, "g01K01MOD=0002"},
        {2, 3000, 1, 40, BusOk, "G01K01PYY=0040"},
        {2, 2002, 1, 1, BusOk, "G01K01TUN=0001"},
        {2, 2003, 1, 1, BusOk, "G01K01TAC=0001"},
        {2, 0, 1, 40000, BusUnusable, nullptr},  // fits neither the field nor the cache
        {2, 0, 0, 1, BusUnusable, nullptr},
        {2, 0, 100, 1, BusUnusable, nullptr},
        {1, 0, 0, 1, BusUnusable, nullptr},
    };
    for (auto& c : cases) {
        KVZ485_SetSupportstate_HEX(1, c.hex);
        controller->ClearRequests();
        EXPECT_EQ(KVZ485_SetValEx(1, static_cast<uint8_t>(c.zone), c.code, c.value), c.result) << c.code;
        auto reqs = controller->Requests();
        if (!c.frame) {
            EXPECT_TRUE(reqs.empty()) << c.code;
            continue;
        }
        ASSERT_EQ(reqs.size(), 1u) << c.frame;
        EXPECT_EQ(reqs[0], WithChecksum(c.frame));
    }
    // Addresses 0 and 32 are refused as well.
    EXPECT_EQ(KVZ485_SetValEx(0, 1, 0, 1), BusUnusable);
    EXPECT_EQ(KVZ485_SetValEx(32, 1, 0, 1), BusUnusable);
}

TEST_F(Transaction, AcknowledgedValuesAreCachedAsSent)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 0); });
    KVZ485_Set_AnzKan(1, 1);
    KVZ485_SetOnline(1, 1);
    ASSERT_EQ(AskResult("G01&STA="), BusOk);
    KVZ485_SetSupportstate_HEX(1, 2);
    ASSERT_EQ(KVZ485_SetValEx(1, 1, 0, -10023), BusOk);
    EXPECT_EQ(KVZ485_GetValEx(1, 1, 0), -10023);
    ASSERT_EQ(KVZ485_SetValEx(1, 1, 0, 250), BusOk);
    EXPECT_EQ(KVZ485_GetValEx(1, 1, 0), 250);
    // A five-digit value is sent and cached exactly as given.
    ASSERT_EQ(KVZ485_SetValEx(1, 1, 3000, 12345), BusOk);  // five characters on the wire
    EXPECT_EQ(KVZ485_GetValEx(1, 1, 3000), 12345);
    // A write the frame cannot carry as a number leaves the cache alone.
    EXPECT_EQ(AskResult("G01K01P00=12A4"), BusOk);
    EXPECT_EQ(KVZ485_GetValEx(1, 1, 0), 250);
    KVZ485_SetSupportstate_HEX(1, 1);
    ASSERT_EQ(KVZ485_SetValEx(1, 1, 0, -10023), BusOk);
    EXPECT_EQ(KVZ485_GetValEx(1, 1, 0), -10023);
    ASSERT_EQ(KVZ485_SetValEx(1, 1, 2001, 2), BusOk);
    // Writing mode 2 through code 2001 shows up in value 3 as 0x40 under the mask 0x60.
    EXPECT_EQ(KVZ485_GetVal(1, 1, 3) & 0x60, 0x40);
}

TEST_F(Transaction, SetGlobVal)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 0); });
    // Address 0 and the value -10024 give BusRefused. Address 31, address 130, a 600-character
    // command and a null command give BusUnusable. None of these sends a request.
    EXPECT_EQ(KVZ485_SetGlobVal(0, "?ENA", 1), BusRefused);
    EXPECT_EQ(KVZ485_SetGlobVal(1, "?ENA", -10024), BusRefused);
    EXPECT_EQ(KVZ485_SetGlobVal(31, "?ENA", 1), BusUnusable);
    EXPECT_EQ(KVZ485_SetGlobVal(130, "?ENA", 1), BusUnusable);  // would read as address 13
    std::string longCommand(600, 'A');
    EXPECT_EQ(KVZ485_SetGlobVal(1, longCommand.c_str(), 1), BusUnusable);
    EXPECT_EQ(KVZ485_SetGlobVal(1, nullptr, 1), BusUnusable);
    EXPECT_EQ(controller->RequestCount(), 0u);
    EXPECT_EQ(KVZ485_SetGlobVal(1, "?ENA", 1), BusOk);
    ASSERT_EQ(controller->RequestCount(), 1u);
    EXPECT_EQ(controller->Requests()[0], WithChecksum("G01?ENA=0001"));
    KVZ485_SetOnline(1, 1);
    KVZ485_Set_AnzKan(1, 1);
    // The acknowledged global value can be read back as value 6 of zone 1 once the entry is online
    // with one zone.
    EXPECT_EQ(KVZ485_GetVal(1, 1, 6), 1);
}

TEST_F(Transaction, RequestsLongerThanTheStoreAreRefused)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 0); });
    // 508 characters still fit with checksum, ETX and terminator.
    std::string fits = "G01K01P00=" + std::string(MaxRequestChars - 10, '0');
    int32_t r;
    Ask(fits, &r);
    EXPECT_NE(r, BusUnusable);
    ASSERT_EQ(controller->RequestCount(), 1u);
    EXPECT_EQ(StripChecksum(controller->Requests()[0]), fits);
    // One character over MaxRequestChars, and also 600 or 1024 characters, are refused with an
    // empty answer and no send.
    for (std::size_t len : {MaxRequestChars + 1, std::size_t{600}, std::size_t{1024}}) {
        std::string text = "G01K01P00=" + std::string(len - 10, '1');
        EXPECT_EQ(Ask(text, &r), "") << len;
        EXPECT_EQ(r, BusUnusable);
    }
    EXPECT_EQ(controller->RequestCount(), 1u);
}

TEST_F(Transaction, HexStateFromAnswers)
{
    // 0x17C is 380, the value that both the status and the ?PRV answers carry here.
    Script([](const std::string& req) { return GenericAnswer(req, 1, 0x17C); });  // 380
    ASSERT_EQ(AskResult("G01&STA="), BusOk);
    // An answer to a "G" frame leaves the state NotSupported. After the state is set to 0, an
    // answer to a "g" frame marks it Supported, and the ?PRV answer sets protocolVersion.
    EXPECT_EQ(KVZ485_GetSupportstate_HEX(1), NotSupported);  // new entries are version 350
    KVZ485_SetSupportstate_HEX(1, 0);
    ASSERT_EQ(AskResult("g01&STA="), BusOk);
    EXPECT_EQ(KVZ485_GetSupportstate_HEX(1), Supported);
    ASSERT_EQ(AskResult("g01?PRV="), BusOk);
    EXPECT_EQ(Lib().table.Find(1)->protocolVersion.load(), 380);
}

TEST_F(Transaction, OldParameterReadOnTheWire)
{
    Script([](const std::string& req) { return GenericAnswer(req, 1, 0); });
    ASSERT_EQ(AskResult("G01&STA="), BusOk);  // a version 350 entry
    controller->ClearRequests();
    // For a version-350 entry, "P05KAL=" goes on the wire as "KALP05="; at 380 it is sent as
    // written.
    ASSERT_EQ(AskResult("G01P05KAL="), BusOk);
    EXPECT_EQ(controller->Requests().at(0), WithChecksum("G01KALP05="));
    SetProtocolVersion(*Lib().table.Find(1), 380);
    controller->ClearRequests();
    ASSERT_EQ(AskResult("G01P05KAL="), BusOk);
    EXPECT_EQ(controller->Requests().at(0), WithChecksum("G01P05KAL="));
}

TEST_F(Transaction, SetUpExports)
{
    // Addresses 0 and 32 get no zones, and 200 zones are capped at 128. A new entry starts with
    // status 0x8000 and master 1; an address without an entry reports master 0.
    EXPECT_EQ(KVZ485_Set_AnzKan(0, 4), 0);
    EXPECT_EQ(KVZ485_Set_AnzKan(32, 4), 0);
    EXPECT_EQ(KVZ485_Set_AnzKan(2, 200), 128);
    EXPECT_EQ(KVZ485_Get_AnzKan(2), 128);
    EXPECT_EQ(KVZ485_Get_AnzKan(3), 0);
    EXPECT_EQ(KVZ485_GetDeviceStatus(2), 0x8000);
    EXPECT_EQ(KVZ485_Get_Master(2), 1);
    KVZ485_Set_Master(2, 3);
    EXPECT_EQ(KVZ485_Get_Master(2), 3);
    EXPECT_EQ(KVZ485_Get_Master(4), 0);
    EXPECT_EQ(KVZ485_Set_ProtLen(7), 7);
    EXPECT_EQ(KVZ485_Get_ProtLen(), 7);
    KVZ485_SetSupportstate_HEX(5, 1);  // no entry: nothing
    EXPECT_EQ(KVZ485_GetSupportstate_HEX(5), 0);
    EXPECT_EQ(ComPortAvailableEx(2, 1), 0);
    KVZ485_SetVal(1, 2, 3, 4);

    // Bounds given in reverse order (5 down to 3) still cover 3, 4 and 5 and create their entries.
    // Switching addresses 1 to 40 offline clears the scan flag but keeps the entries.
    KVZ485_SetOnlineEx(5, 3, 1);
    for (int a : {3, 4, 5}) EXPECT_EQ(Lib().table.Find(a)->scanFlag.load(), 1) << a;
    EXPECT_EQ(Lib().table.ScannedCount(), 3);
    KVZ485_SetOnlineEx(0, 1, 1);  // address 0 is no address: the range begins at 1
    EXPECT_NE(Lib().table.Find(1), nullptr);
    KVZ485_SetOnlineEx(1, 40, 0);
    EXPECT_EQ(Lib().table.ScannedCount(), 0);
    EXPECT_NE(Lib().table.Find(4), nullptr);  // offline entries stay
}
