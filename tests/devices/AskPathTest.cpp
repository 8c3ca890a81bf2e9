/*
 * Tests the ask path against a ScriptedBus that hands back queued answers. AskKVZ must turn
 * answers into element lists (Typ, Wert, Text) and Old_Ask must fold them into one string.
 * Malformed or failed answers must give "?" or an empty list without error reports. DirectAsk must
 * pass the request unchanged and return the raw frame. The width helpers and IsMyNumeric are
 * tested directly. Each queued answer serves one call, so a case asked through two functions is
 * queued twice.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/ScriptedBus.h"
#include "devices/AskPath.h"
#include "frame/ProgramState.h"
#include "frame/ErrPtnr.h"
#include "frame/Paths.h"

namespace {

// A frame as the library hands it back: body, checksum digits, ETX.
QByteArray Frame(const QByteArray& body) {
    // The checksum is the low byte of the sum of the body bytes in two upper-case hex digits:
    // "G01=0012" sums to 424, and 424 & 0xFF = 168 gives "A8".
    unsigned sum = 0;
    for (char c : body) sum += static_cast<unsigned char>(c);
    return body + QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0') + '\x03';
}

// One expected element; the cases use typ 1 for a number, 2 for an acknowledge, 4 for text and 0
// for a negative acknowledge.
struct Item {
    int32_t typ;
    int16_t wert;
    QString text;
};

class AskPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        Functions::SetWorkDir(dir.path());
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report&) {
            ++reports;
            return int16_t(ErrPtnr::Leave);
        });
        SetBus(&bus);
        IsOnline = 255;
    }
    void TearDown() override {
        SetBus(nullptr);
        ErrPtnr::SetAnswerProvider({});
        IsOnline = 0;
    }

    QTemporaryDir dir;
    ScriptedBus bus;
    int reports = 0;
};

// answer is what the bus hands back, items what AskKVZ must give and folded what Old_Ask must give
// for the same answer.
struct FrameCase {
    const char* name;
    QByteArray answer;
    std::vector<Item> items;
    QString folded;
};

TEST_F(AskPathTest, AnswersBecomeElementLists) {
    const QString ack(QChar(6));
    // Folding writes each number as four digits or a minus sign and four digits. For example, the
    // hex width 2 fields 7F, 80 and FF read as 127, -128 and -1 in two's complement and fold to
    // "0127-0128-0001".
    const std::vector<FrameCase> cases = {
        {"acknowledge", "G05\x06", {{2, 0, ""}}, ack},
        {"negative acknowledge in a frame", "G05\x15", {{0, 21, ""}}, QString(QChar(21))},
        {"one number", Frame("G01=0012"), {{1, 12, "0012"}}, "0012"},
        {"width 3", Frame("G01%3=012345678"), {{1, 12, "012"}, {1, 345, "345"}, {1, 678, "678"}}, "001203450678"},
        {"hex width 2", Frame("g01%2=7F80FF"), {{1, 127, "&H7F"}, {1, -128, "&H80"}, {1, -1, "&HFF"}},
         "0127-0128-0001"},
        {"hex width 4", Frame("g02=FFFE0010"), {{1, -2, "&HFFFE"}, {1, 16, "&H0010"}}, "-00020016"},
        {"hex width 1", Frame("g01%1=87"), {{1, -8, "&H8"}, {1, 7, "&H7"}}, "-00080007"},
        {"hex width 4 lowest", Frame("g01=8000"), {{1, -32768, "&H8000"}}, "-32768"},
        {"hex width character is hexadecimal", Frame("g01%4=7FFF"), {{1, 32767, "&H7FFF"}}, "32767"},
        {"decimal minus", Frame("G01=-012"), {{1, -12, "-012"}}, "-0012"},
        {"decimal letters read as 0", Frame("G01=BEEF"), {{1, 0, "BEEF"}}, "0000"},
        {"text", Frame("G01=KVZ III"), {{4, 0, "KVZ III"}}, "KVZ III"},
        {"fraction is text", Frame("G01=12.5"), {{4, 0, "12.5"}}, "12.5"},
        {"no data", Frame("G05="), {}, "?"},
        {"a new frame start begins a new answer", "G01\x06" + Frame("G02=0005"), {{1, 5, "0005"}}, "0005"},
        {"three characters", "G05", {}, "?"},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Result 0 with the answer; queued again below because the AskKVZ call uses it up.
        bus.Add(0, c.answer);
        const AnswerList list = Functions::AskKVZ("G01?KAN=");
        ASSERT_EQ(list.size(), qsizetype(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(list[qsizetype(i)].Typ, c.items[i].typ);
            EXPECT_EQ(list[qsizetype(i)].Wert, c.items[i].wert);
            EXPECT_EQ(list[qsizetype(i)].Text, c.items[i].text);
        }
        bus.Add(0, c.answer);
        EXPECT_EQ(Functions::Old_Ask("G01?KAN="), c.folded);
    }
    EXPECT_EQ(reports, 0);
}

TEST_F(AskPathTest, ShortLastFieldRunsIntoTheChecksum) {
    const QByteArray frame = Frame("G01=00120");
    bus.Add(0, frame);
    const AnswerList list = Functions::AskKVZ("G01PALMIN=");
    // The five data characters are read in four-character fields: "0012" gives 12, and the
    // leftover "0" takes in the next three bytes.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Wert, 12);
    // "0", both checksum digits and ETX make the last field.
    EXPECT_EQ(list[1].Text, QString::fromLatin1(frame.right(4)));
}

TEST_F(AskPathTest, MalformedAnswersAreQuestionMarksNotErrors) {
    // Each answer fails only in its width or range: widths must be positive numbers, 99999 and
    // -40000 lie outside -32768..32767, and FFFFF needs more than 16 bits.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"width 0", Frame("G01%0=0012")},
        {"negative width", Frame("G01%-3=012")},
        {"width not a number", Frame("G01%A=0012")},
        {"hex field wider than 16 bits", Frame("g01%5=FFFFF")},
        {"decimal field beyond 16 bits", Frame("G01%5=99999")},
        {"decimal field below 16 bits", Frame("G01%6=-40000")},
        {"equals sign inside the checksum", QByteArray("G01=A\x03")},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        bus.Add(0, answer);
        EXPECT_TRUE(Functions::AskKVZ("G01P05KAL=").isEmpty());
        bus.Add(0, answer);
        EXPECT_EQ(Functions::Old_Ask("G01P05KAL="), "?");
    }
    EXPECT_EQ(reports, 0);
}

TEST_F(AskPathTest, FailedTransactionsGiveQuestionMark) {
    // Each nonzero result code queued without an answer counts as a failed transaction for both
    // DirectAsk and Old_Ask.
    for (int32_t result : {1, 2, 4, 5}) {
        SCOPED_TRACE(result);
        bus.Add(result);
        EXPECT_EQ(Functions::DirectAsk("G01?KAN="), "?");
        bus.Add(result);
        EXPECT_EQ(Functions::Old_Ask("G01?KAN="), "?");
    }
}

TEST_F(AskPathTest, RequestPassesUnchangedAndAnswerIsTheRawFrame) {
    bus.Add(0, Frame("G01=0012"));
    // The whole frame comes back, checksum digits and ETX included, with no element parsing.
    EXPECT_EQ(Functions::DirectAsk("G01?KAN="), QString::fromLatin1(Frame("G01=0012")));
    ASSERT_EQ(bus.requests.size(), 1);
    EXPECT_EQ(bus.requests[0], "G01?KAN=");
}

TEST_F(AskPathTest, OfflineSendsNothing) {
    IsOnline = 0;
    bus.Add(0, Frame("G01=0012"));
    // The queued answer is never used, and the bus records no request.
    EXPECT_EQ(Functions::DirectAsk("G01?KAN="), "?");
    EXPECT_EQ(Functions::Old_Ask("G01?KAN="), "?");
    EXPECT_TRUE(bus.requests.isEmpty());
}

TEST_F(AskPathTest, RequestsLongerThanTheLibraryTakesAreRefused) {
    // "G01=" plus MaxRequestChars - 4 zeros is exactly MaxRequestChars characters; one more
    // character is refused before sending, so the bus sees only one request.
    const QString longest = "G01=" + QString(Functions::MaxRequestChars - 4, QLatin1Char('0'));
    bus.Add(0, "G01\x06");
    EXPECT_EQ(Functions::Old_Ask(longest), QString(QChar(6)));
    EXPECT_EQ(Functions::Old_Ask(longest + "0"), "?");
    EXPECT_EQ(bus.requests.size(), 1);
}

TEST(AskPathWidths, DecimalWidths) {
    const std::vector<std::tuple<int32_t, int32_t, int16_t>> cases = {
        {0, 8, 1},   {0, 9, 2},    {0, 98, 2},     {0, 99, 3},     {0, 999, 3},   {0, 1000, 4},
        {0, 9998, 4}, {0, 9999, 5}, {0, 99999, 6}, {-5, 0, 2},     {-100, 0, 4},  {-32768, 32767, 6},
    };
    for (const auto& [a, b, w] : cases) {
        SCOPED_TRACE(testing::Message() << a << ".." << b);
        EXPECT_EQ(Functions::CalcMinProtLength_dezimal(a, b), w);
    }
}

TEST(AskPathWidths, SignedHexWidths) {
    const std::vector<std::tuple<int32_t, int32_t, int16_t>> cases = {
        {-128, 127, 2}, {0, 128, 3}, {0, 7, 1}, {0, 8, 2}, {-8, 7, 1}, {-32768, 32767, 4}, {0, 2047, 3},
    };
    for (const auto& [a, b, w] : cases) {
        SCOPED_TRACE(testing::Message() << a << ".." << b);
        EXPECT_EQ(Functions::CalcMinProtLength_signedhex(a, b), w);
    }
}

TEST(AskPathNumeric, IsMyNumeric) {
    // The empty string passes, and so do only '-', digits and a-f in either case; this is why
    // "BEEF" in a decimal answer gives a number 0 rather than text.
    EXPECT_TRUE(Functions::IsMyNumeric(""));
    EXPECT_TRUE(Functions::IsMyNumeric("-0123456789ABCDEFabcdef"));
    EXPECT_TRUE(Functions::IsMyNumeric("BEEF"));
    for (const char* s : {"12.5", "G", "g", "12:", "@", "+1", " 1", "KVZ"}) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(Functions::IsMyNumeric(s));
    }
}

}  // namespace

namespace {

TEST(BusLibraryBinding, FailedLoadLeavesNothingBound) {
    DlBusLibrary missing;
    // A failed load leaves an error text to show.
    EXPECT_FALSE(missing.Load("/nonexistent/libKVZ485.so"));
    EXPECT_FALSE(missing.ErrorText().isEmpty());

    // A library without the exports: the first missing name is reported.
    DlBusLibrary foreign;
    EXPECT_FALSE(foreign.Load("libm.so.6"));
    // A library that loads but lacks the exports fails with the first missing name in the error
    // text and stays unloaded.
    EXPECT_TRUE(foreign.ErrorText().contains("ComPortAvailableEx"));
    EXPECT_FALSE(foreign.IsLoaded());

    // Calls meet the stand-in: no answer, an emptied buffer.
    char buffer[1025] = "G01?KAN=";
    // With nothing bound, the ask returns 5 and empties the buffer; Bus() answers 5 here too.
    EXPECT_EQ(foreign.KVZ485_AskCmd(buffer), 5);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(Bus().KVZ485_SetValEx(1, 1, 0, 200), 5);
}

}  // namespace
