// The failure protocol in KVZ3.ERR against fixed texts.

#include "frame/ErrPtnr.h"
#include "frame/ErrorLog.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/WriteLimit.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing log compares equal to empty
// content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 70-dash line that frames each section of a protocol.
const QByteArray kDashes(70, '-');

// Builds the expected protocol byte for byte: CRLF line endings, sections framed by dash lines,
// and a closing dash line followed by a blank line. fields and callStack must already end each
// line in CRLF; an empty callStack leaves the CALLSTACK section without lines. The system lines
// match what SetUp installs.
QByteArray Golden(const QByteArray& title, const QByteArray& progHead, const QByteArray& errHead,
                  const QByteArray& fields, const QByteArray& callStack, const QByteArray& sysHead)
{
    QByteArray g;
    g += kDashes + "\r\n";
    g += title + "\r\n";
    g += kDashes + "\r\n";
    g += progHead + "\r\n";
    g += "          TOLVEX 3, Version 3.4.186\r\n";
    g += kDashes + "\r\n";
    g += errHead + "\r\n";
    g += fields;
    g += kDashes + "\r\n";
    g += "CALLSTACK:\r\n";
    g += callStack;
    g += kDashes + "\r\n";
    g += sysHead + "\r\n";
    g += "          Plattform:\tLinux\r\n";
    g += "          Version:\t6.1.0-18-amd64\r\n";
    g += "          Build:\t#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\r\n";
    g += kDashes + "\r\n";
    g += "\r\n";
    return g;
}

// Fixes everything that would vary from run to run (clock, program info, system info, call stack)
// so the protocol can be compared exactly. The provider captures the log at the moment of asking
// and answers Leave.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Functions::SetWorkDir(dir_.path());
        LNG_Main::Reset();
        LNG_Main::SetLngId(1);
        ErrPtnr::SetClock([] { return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 9)); });
        ErrPtnr::SetProgInfo(ErrorLog::ProgInfoLine(3, 4, 186));
        ErrPtnr::SetSystemInfo({"Linux", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"});
        ErrPtnr::ClearCallStack();
        ErrPtnr::SetProgramEnd([] {});
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report&) {
            // The protocol is in the file before the operator is asked.
            logAtAsk_ = ReadAll(ErrorLog::LogPath());
            return int16_t(ErrPtnr::Leave);
        });
    }
    void TearDown() override
    {
        ErrPtnr::SetAnswerProvider({});
        ErrPtnr::SetClock({});
        LNG_Main::Reset();
    }

    QTemporaryDir dir_;
    QByteArray logAtAsk_;
};

// The umlaut is written as the single byte 0xE4, so the log is not UTF-8. The date field is
// month-day-year with dashes, and no CallStack entries means an empty call-stack section.
TEST_F(ErrorLogTest, GermanProtocolMatchesGoldenTextAndIsWrittenBeforeAsking)
{
    ErrPtnr::OnError("modHinweis", "ShowMsg", 7, 13, QString::fromUtf8("Typen unverträglich"));
    const QByteArray expected = Golden(
        "F E H L E R P R O T O K O L L", "PROGRAMM-INFOS:", "FEHLERBESCHREIBUNG:",
        "          Fehler-Nr:\t13 (Typen unvertr\xe4glich)\r\n"
        "          Modul:\tmodHinweis\r\n"
        "          Prozedur:\tShowMsg\r\n"
        "          Zeilen-Nr.:\t7\r\n"
        "          Datum/Uhrzeit:\t03-09-2024 / 07:05:09\r\n",
        "", "SYSTEMINFO:");
    EXPECT_EQ(ReadAll(dir_.filePath("KVZ3.ERR")), expected);
    EXPECT_EQ(logAtAsk_, expected);
}

TEST_F(ErrorLogTest, EnglishProtocolWithCallStackAndEmptyDescription)
{
    LNG_Main::SetLngId(2);
    QString first = "Main";
    QString second = "ProgrammStart";
    ErrPtnr::CallStack(first);
    ErrPtnr::CallStack(second);
    // CallStack rewrites its argument in place to the clock time, a space and the text.
    EXPECT_EQ(second, "07:05:09 ProgrammStart");
    // An empty description still gets its brackets: "6 ()".
    ErrPtnr::OnError("CurLanguage", "Language [GET]", 0, 6, "");
    // In the protocol the newest call-stack entry comes first.
    const QByteArray expected = Golden(
        "FAILURE PROTOCOL", "PROGRAM-INFO:", "FAULT DESCRIPTION:",
        "          Fault No.:\t6 ()\r\n"
        "          Module:\tCurLanguage\r\n"
        "          Procedure:\tLanguage [GET]\r\n"
        "          Line-No.:\t0\r\n"
        "          Date / Time:\t03-09-2024 / 07:05:09\r\n",
        "          07:05:09 ProgrammStart\r\n"
        "          07:05:09 Main\r\n",
        "System Info:");
    EXPECT_EQ(ReadAll(dir_.filePath("KVZ3.ERR")), expected);
}

// Reports are appended after the existing content. Two protocols meet where one ends with a dash
// line and a blank line and the next begins with a dash line, so that separator occurs exactly
// once.
TEST_F(ErrorLogTest, TwoReportsAppendTwoProtocolsAndKeepWhatWasThere)
{
    {
        QFile f(dir_.filePath("KVZ3.ERR"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older\r\n");
    }
    ErrPtnr::OnError("A", "P1", 1, 5, "x");
    ErrPtnr::OnError("A", "P2", 2, 5, "y");
    const QByteArray log = ReadAll(dir_.filePath("KVZ3.ERR"));
    EXPECT_TRUE(log.startsWith("older\r\n" + kDashes + "\r\n"));
    const QByteArray separator = kDashes + "\r\n\r\n" + kDashes + "\r\n";
    EXPECT_EQ(log.count(separator), 1);
    EXPECT_TRUE(log.endsWith(kDashes + "\r\n\r\n"));
    EXPECT_LT(log.indexOf("P1"), log.indexOf("P2"));
}

// A log in a folder that does not exist cannot be written; the operator is still asked and the
// answer is returned, and Append reports false.
TEST_F(ErrorLogTest, UnwritableLogStillAsksTheOperator)
{
    Functions::SetWorkDir(dir_.filePath("missing/folder"));
    bool asked = false;
    ErrPtnr::SetAnswerProvider([&](const ErrPtnr::Report&) {
        asked = true;
        return int16_t(ErrPtnr::Continue);
    });
    EXPECT_EQ(ErrPtnr::OnError("A", "P", 1, 5, "x"), ErrPtnr::Continue);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ErrorLog::Append(dir_.filePath("missing/folder/KVZ3.ERR"), "x"));
}

// Whether nothing or only part of a protocol fits, the log ends exactly as before, or still
// absent; the operator is asked either way.
TEST_F(ErrorLogTest, FullDiskLeavesTheLogAsItWas)
{
    struct Case {
        const char* name;
        QByteArray before;  // null: no log yet
        rlim_t room;        // bytes that still fit behind it
    } cases[] = {
        {"no log, nothing fits", QByteArray(), 0},
        {"no log, a few bytes fit", QByteArray(), 100},
        {"a log, nothing fits", "older\r\n", 0},
        {"a log, a few bytes fit", "older\r\n", 100},
    };
    const QString log = dir_.filePath("KVZ3.ERR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        if (!c.before.isNull()) {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        bool asked = false;
        ErrPtnr::SetAnswerProvider([&](const ErrPtnr::Report&) {
            asked = true;
            return int16_t(ErrPtnr::Leave);
        });
        {
            // The limit lasts only for this block, so the checks below read the file freely.
            WriteLimit full(rlim_t(c.before.size()) + c.room);
            ErrPtnr::OnError("A", "P", 1, 5, "x");
        }
        EXPECT_TRUE(asked);
        EXPECT_EQ(QFile::exists(log), !c.before.isNull());
        EXPECT_EQ(ReadAll(log), c.before);
    }
}

TEST_F(ErrorLogTest, CallStackKeepsTwentyNewestAndIgnoresEntriesWhileAReportWaits)
{
    // Twenty-one entries: E1, the oldest, is dropped, and the newest stands first.
    for (int i = 1; i <= 21; ++i) {
        QString e = QString("E%1").arg(i);
        ErrPtnr::CallStack(e);
    }
    QStringList stack = ErrPtnr::CallStackEntries();
    ASSERT_EQ(stack.size(), 20);
    EXPECT_EQ(stack.front(), "07:05:09 E21");
    EXPECT_EQ(stack.back(), "07:05:09 E2");

    // While the provider runs, CallStack neither records the entry nor rewrites its argument.
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) {
        QString late = "late";
        ErrPtnr::CallStack(late);
        EXPECT_EQ(late, "late");
        return int16_t(ErrPtnr::Leave);
    });
    ErrPtnr::OnError("A", "P", 1, 5, "x");
    EXPECT_EQ(ErrPtnr::CallStackEntries().front(), "07:05:09 E21");
}

// NumberText also takes negative numbers, and FromUname reports the running kernel, so only the
// name is compared exactly.
TEST(ErrorLogText, ProgInfoAndSystemInfo)
{
    EXPECT_EQ(ErrorLog::ProgInfoLine(3, 4, 186), "TOLVEX 3, Version 3.4.186");
    EXPECT_EQ(ErrorLog::NumberText(-2147467259, "Unspecified"), "-2147467259 (Unspecified)");
    const ErrorLog::SystemInfo info = ErrorLog::SystemInfo::FromUname();
    EXPECT_EQ(info.name, "Linux");
    EXPECT_FALSE(info.release.isEmpty());
}

}  // namespace
