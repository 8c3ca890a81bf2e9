/*
 * Tests the string helpers: the placeholder formatter Sprintf/SprintfV, backslash escapes,
 * replacement with a count and a choice of case rule, reverse search and splitting. The
 * ErrorScript fixture points the work directory at a temporary folder and puts an answer provider
 * in place of the error dialog. The provider records each report and answers with the next
 * scripted answer, or with Leave once the script is used up. Only the formatter tests use that
 * fixture.
 */
#include "frame/ErrPtnr.h"
#include "frame/Paths.h"
#include "frame/StringFunctions.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace StringFunctions;

// Lets gtest print QString values in failure messages as quoted text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Failures go to the error dialog; here a script answers in its place.
class ErrorScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Functions::SetWorkDir(dir.path());
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            // Answers are used front to back, so a test lists them in the order the failures will
            // occur.
            const int16_t a = answers.empty() ? int16_t(ErrPtnr::Leave) : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        });
    }
    // The provider captures this fixture, so it is removed before the fixture goes away.
    void TearDown() override { ErrPtnr::SetAnswerProvider(nullptr); }

    QTemporaryDir dir;
    std::vector<ErrPtnr::Report> reports;
    std::vector<int16_t> answers;
};

using SprintfTest = ErrorScript;

// "[*]" takes values in turn. "[n:*]" picks value n, and in "[2:*] [*]" the following "[*]" reads
// the same value again. Runs of zeros set a padding width, with the sign placed before the zeros
// and longer numbers kept whole. Unknown forms such as "[x]" and "[]" use up a value and print
// nothing. "\\n" in the pattern becomes CRLF, but not inside inserted values. A null variant and
// an empty string print nothing, true prints "True", and 8-bit integers print as numbers.
TEST_F(SprintfTest, PlaceholderForms) {
    struct Case {
        QString pattern;
        QVariantList values;
        QString expected;
    };
    const QDateTime lastDay(QDate(2010, 12, 31), QTime(7, 5, 9));
    const Case cases[] = {
        {QString::fromUtf8("Warte bis [*] [*][*] erreicht (akt.: [*][*])"),
         {"Zone 3", 150, QString::fromUtf8("°C"), 120, QString::fromUtf8("°C")},
         QString::fromUtf8("Warte bis Zone 3 150°C erreicht (akt.: 120°C)")},
        {"[*].[*].[*].[*]", {2, 10, 601, 1310}, "2.10.601.1310"},
        {"[*].[00].[0000].[0000]", {2, 10, 601, 1310}, "2.10.0601.1310"},
        {"[*] [2:*]", {"a", "b"}, "a b"},
        {"[2:*] [*]", {"a", "b"}, "b b"},
        {"[x][*]", {"a", "b"}, "b"},
        {"[][*]", {"a", "b"}, "b"},
        {"G[00]P[00]MIN=", {5, 12}, "G05P12MIN="},
        {"[*] Screenshot [YYYYMMDD]", {"KVZ", lastDay}, "KVZ Screenshot 20101231"},
        {"[YYYYMMDD-HHMM].log", {lastDay}, "20101231-0705.log"},
        {"[1:YYYYMMDD][1:-HHMM]", {lastDay}, "20101231-0705"},
        {QString::fromUtf8("Sollwertänderung von [*] [*] auf [*] [2:*]"),
         {100, "C", 120}, QString::fromUtf8("Sollwertänderung von 100 C auf 120 C")},
        {"[0000]|[00]|[000]|[0]", {-5, 123, 0, 4}, "-0005|123|000|"},  // "[0]" is too short
        {"[00]", {"7"}, "07"},
        {"[*]|[*]|[*]", {QVariant(), QString(), true}, "||True"},
        {"a]b[*]c", {1}, "a]b1c"},
        {"[a[b]", {"v"}, "v"},                // no nesting: the pattern "a[b" on a text
        {"open [ bracket", {}, "open [ bracket"},
        {"", {1}, ""},
        {"no placeholder", {}, "no placeholder"},
        {"Sende [*] geänderte Parameter...\\n([*]) Fehler aufgetreten.", {3, 1},
         "Sende 3 geänderte Parameter...\r\n(1) Fehler aufgetreten."},
        {"[*]", {"keep \\n and [*]"}, "keep \\n and [*]"},
        {"tab\\there", {}, "tab\there"},
        {"G[00]|[*]|[*]", {QVariant::fromValue(uint8_t(5)), QVariant::fromValue(uint8_t(200)),
                           QVariant::fromValue(int8_t(-5))}, "G05|200|-5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SprintfV(c.pattern, c.values), c.expected) << c.pattern.toStdString();
    // None of these cases raises a report.
    EXPECT_TRUE(reports.empty());

    EXPECT_EQ(Sprintf("[*]/[*]/[*]", "x", 2, QStringLiteral("y")), "x/2/y");
    // An 8-bit bus address is a number wherever it stands.
    const uint8_t address = 7;
    EXPECT_EQ(Sprintf("G[00] [*]", address, address), "G07 7");
}

TEST_F(SprintfTest, MissingValueGoesToTheErrorDialog) {
    // Continue inserts an empty text for the missing value and carries on, so the second "[*]"
    // leaves two spaces.
    answers = {ErrPtnr::Continue};
    EXPECT_EQ(Sprintf("[*] [*] end", "a"), "a  end");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].module, "StringFunctions");
    EXPECT_EQ(reports[0].procedure, "Sprintf");
    EXPECT_EQ(reports[0].number, ErrPtnr::ErrSubscript);

    reports.clear();
    answers = {ErrPtnr::Leave};
    // Leave abandons the call, and the result is an empty string.
    EXPECT_EQ(Sprintf("[*] [*] end", "a"), "");
    EXPECT_EQ(reports.size(), 1u);

    // Repeating fails again; the next answer decides.
    reports.clear();
    // "[3:*]" fails, Repeat tries it again and it fails again, and Continue leaves it empty.
    // "[0:*]" fails once more, and Continue leaves it empty too. "[1:*]" gives "a", so there are
    // three reports and the result is "|a".
    answers = {ErrPtnr::Repeat, ErrPtnr::Continue, ErrPtnr::Continue};
    EXPECT_EQ(Sprintf("[3:*][0:*]|[1:*]", "a"), "|a");
    EXPECT_EQ(reports.size(), 3u);
}

// "\\n" becomes CRLF, "\\r" and "\\t" become their control characters, and a doubled backslash
// becomes one. Unknown escapes and a trailing backslash stay as they are. The text is changed in
// place, and the result is also returned.
TEST(TreatBackSlash, Escapes) {
    const std::pair<QString, QString> cases[] = {
        {"C:\\temp\\new", "C:\temp\r\new"},
        {"a\\\\nb", "a\\\r\nb"},
        {"end\\", "end\\"},
        {"\\N\\x\\r\\t", "\\N\\x\r\t"},
        {"", ""},
    };
    for (auto [in, expected] : cases) {
        QString text = in;
        EXPECT_EQ(TreatBackSlash(text), expected) << in.toStdString();
        EXPECT_EQ(text, expected);
    }
}

// Start is 1-based, and text before it is kept, as "xxxx" from 3 shows. A count of -1 or
// 2147483647 replaces every match. Compare 1 ignores case, while 0 matches exactly. An empty find
// leaves the text unchanged.
TEST(StringReplace, Cases) {
    struct Case {
        QString text, find, repl;
        int start, count, compare;
        QString expected;
    };
    const Case cases[] = {
        {"aXbxc", "x", "-", 1, 2147483647, 1, "a-b-c"},
        {"aXbxc", "x", "-", 1, 2147483647, 0, "aXb-c"},
        {"aXbxc", "x", "-", 1, 1, 1, "a-bxc"},
        {"aXbxc", "", "-", 1, -1, 0, "aXbxc"},
        {"xxxx", "x", "yy", 3, -1, 0, "xxyyyy"},
        {"aaaa", "aa", "a", 0, -1, 0, "aa"},
        {"AbcABC", "abc", "", 1, -1, 1, ""},
        {"none", "z", "y", 1, -1, 0, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringReplace(c.text, c.find, c.repl, c.start, c.count, c.compare), c.expected)
            << c.text.toStdString() << " " << c.find.toStdString();

    QString result;
    // ReplaceBin writes its result into the first argument instead of returning it.
    ReplaceBin(result, "A-B-C", "x-x-x", "-", "+", 1, -1);
    EXPECT_EQ(result, "A+B+C");
}

// The result is the 1-based position of the last match that ends at or before start, where -1
// means the end, and 0 when there is none. In "abcabc", "bc" from 5 gives 2, because the match at
// 5 would end at 6. An empty find returns start while it lies within the text.
TEST(InStrRev, Cases) {
    EXPECT_EQ(InStrRev("a\\b\\c.txt", "\\"), 4);
    EXPECT_EQ(InStrRev("a\\b\\c.txt", "\\", 3), 2);
    EXPECT_EQ(InStrRev("a\\b\\c.txt", "\\", 1), 0);
    EXPECT_EQ(InStrRev("abcabc", "BC", -1, 1), 5);
    EXPECT_EQ(InStrRev("abcabc", "BC", -1, 0), 0);
    EXPECT_EQ(InStrRev("abcabc", "bc", 5), 2);
    EXPECT_EQ(InStrRev("abc", "", 2), 2);
    EXPECT_EQ(InStrRev("abc", "", 4), 0);
    EXPECT_EQ(InStrRev("", "x"), 0);
}

TEST(StringSplit, KeepsEmptyParts) {
    const std::pair<QString, QStringList> cases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"", {""}},
        {"abc", {"abc"}},
    };
    for (const auto& [text, expected] : cases) {
        QStringList parts{"old"};
        // The return value is the number of parts. The old content of parts is replaced, and empty
        // text yields one empty part.
        EXPECT_EQ(StringSplit(text, parts, ","), expected.size());
        EXPECT_EQ(parts, expected) << text.toStdString();
    }
    QStringList parts;
    // An empty delimiter returns the whole text as one part.
    EXPECT_EQ(StringSplit("a,b", parts, ""), 1);
    EXPECT_EQ(parts, QStringList{"a,b"});
    EXPECT_EQ(StringSplit("a<>b<>c", parts, "<>"), 3);
}

}  // namespace
