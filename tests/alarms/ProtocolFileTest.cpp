// Diagnosis protocol files byte for byte: writing, reading back, the comment
// written as a new file, damaged files, a full disk.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "alarms/diagnosis/ProtocolFile.h"
#include "support/TestSupport.h"
#include "support/WriteLimit.h"

using namespace kvztest;

// Lets gtest print a line as state:text when a comparison of lines fails.
void PrintTo(const RunList::Line& l, std::ostream* os) { *os << l.state << ":" << l.text.toStdString(); }

namespace {

// Four bytes, least significant first: Le32(25) gives 19 00 00 00, and Le32(-1) gives FF FF FF FF.
QByteArray Le32(int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

// Sets the file's change time; its birth time cannot be set back.
void SetChangeTime(const QString& path, const QDateTime& t) {
    // The first entry leaves the access time as it is; the second sets the modification time to
    // whole seconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(t.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class ProtocolFileTest : public ::testing::Test {
protected:
    // Without an argument it names the test's protocol; "fehlt" names a file that is never
    // written.
    QString Path(const QString& name = "Werkzeug A") const { return dir.filePath(name + ".log"); }
    QTemporaryDir dir;
    const std::vector<RunList::Line> oneLine{{"10:15:02\tDiagnoseende.", 0}};
};

// Layout: the length N, then each line as its text, one state digit and CR LF. Here the text has
// 22 characters (8 + tab + 13), plus the digit and CR LF, so N = 25 and the file is 4 + 25 = 29
// bytes.
TEST_F(ProtocolFileTest, OneLineIs29BytesAndAComment34) {
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    const QByteArray run = "10:15:02\tDiagnoseende.0\r\n";
    EXPECT_EQ(ReadAll(Path()), Le32(25) + run);
    EXPECT_EQ(ReadAll(Path()).size(), 29);

    // The comment's length goes at offset 28 and its text follows, so the file is 28 + 4 + 2 = 34
    // bytes.
    EXPECT_EQ(ProtocolFile::SetComment(Path(), "OK"), ProtocolFile::CommentResult::Written);
    // The length overwrites the LF at N + 3.
    EXPECT_EQ(ReadAll(Path()), Le32(25) + run.left(24) + Le32(2) + "OK");
    EXPECT_EQ(ReadAll(Path()).size(), 34);

    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    EXPECT_EQ(c.lines, oneLine);
    EXPECT_TRUE(c.hasComment);
    EXPECT_EQ(c.comment, "OK");

    // Removed: back to N + 4 bytes, the length's low byte left where the LF was.
    EXPECT_EQ(ProtocolFile::SetComment(Path(), "\r\n"), ProtocolFile::CommentResult::Removed);
    EXPECT_EQ(ReadAll(Path()), Le32(25) + run.left(24) + QByteArray(1, '\x02'));
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    EXPECT_EQ(c.lines, oneLine);
    EXPECT_FALSE(c.hasComment);
}

TEST_F(ProtocolFileTest, LinesAndCommentsRoundTripInWindows1252) {
    const std::vector<RunList::Line> lines = {
        {"10:00:00\tDiagnosestart.", 0},
        {"10:00:01\tAlle Zonen in Stellerbetrieb mit Leistung = 0%", 1},
        {"10:00:40\t>>> Fühlerverpolung? Zone 003 kühlte bei der Ansteuerung ab.", 2},
        {"10:00:41\tZone 004 heizt mit 1.3A erfolgreich von 22°C auf 27°C innerhalb von 4 s.", 1},
        {"10:00:42\tDiagnose abgebrochen.", 3},
    };
    ASSERT_TRUE(ProtocolFile::Write(Path(), lines));
    // The leading 4 is the length N.
    qsizetype expectedSize = 4;
    for (const auto& l : lines)
        expectedSize += l.text.size() + 1 + 2;  // one byte per character, the digit, CR LF
    EXPECT_EQ(ReadAll(Path()).size(), expectedSize);
    EXPECT_TRUE(ReadAll(Path()).contains("\xFC"));  // ü as one byte

    const QString comment = "Heizband Zone 3\r\nvertauscht, Stecker geprüft";
    EXPECT_EQ(ProtocolFile::SetComment(Path(), comment), ProtocolFile::CommentResult::Written);
    // A shorter comment shrinks the file: 3 bytes more than the bare run (the 4-byte length minus
    // the LF it overwrites) plus 6 one-byte characters of "kürzer".
    EXPECT_EQ(ProtocolFile::SetComment(Path(), "kürzer"), ProtocolFile::CommentResult::Written);
    EXPECT_EQ(ReadAll(Path()).size(), expectedSize + 3 + 6);
    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    EXPECT_EQ(c.lines, lines);
    EXPECT_EQ(c.comment, "kürzer");

    // Overwriting keeps nothing of the old protocol.
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    EXPECT_EQ(c.lines, oneLine);
    EXPECT_FALSE(c.hasComment);
}

TEST_F(ProtocolFileTest, AnEmptyRunIsFourBytesAndTakesNoComment) {
    // A run without lines is just N = 0.
    ASSERT_TRUE(ProtocolFile::Write(Path(), {}));
    EXPECT_EQ(ReadAll(Path()), Le32(0));
    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    EXPECT_TRUE(c.lines.empty());
    // Its length field would begin inside N.
    EXPECT_EQ(ProtocolFile::SetComment(Path(), "x"), ProtocolFile::CommentResult::NoRunText);
    // A comment that is refused leaves the file untouched.
    EXPECT_EQ(ReadAll(Path()), Le32(0));
}

TEST_F(ProtocolFileTest, DamagedFilesAreUnreadableAndTakeNoComment) {
    const QByteArray run = "10:15:02\tDiagnoseende.0\r\n";
    // Each case breaks one rule of the layout. For example, a comment length of 3 would need 28 +
    // 4 + 3 = 35 bytes but finds 34, while a length of 1 leaves one byte over.
    const std::pair<const char*, QByteArray> cases[] = {
        {"shorter than N", QByteArray("\x01\x00")},
        {"N beyond the end", Le32(26) + run},
        {"N negative", Le32(-1) + run},
        {"one byte beyond N + 4", Le32(25) + run + "x"},
        {"comment length beyond the end", Le32(25) + run.left(24) + Le32(3) + "OK"},
        {"comment length short of the end", Le32(25) + run.left(24) + Le32(1) + "OK"},
        {"comment length negative", Le32(25) + run.left(24) + Le32(-2) + "OK"},
    };
    for (const auto& [name, bytes] : cases) {
        ASSERT_TRUE(WriteAll(Path(), bytes));
        ProtocolFile::Contents c;
        EXPECT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Damaged) << name;
        EXPECT_EQ(ProtocolFile::SetComment(Path(), "neu"), ProtocolFile::CommentResult::Damaged) << name;
        // Neither reading nor a refused comment changes the damaged bytes.
        EXPECT_EQ(ReadAll(Path()), bytes) << name;
    }
    ProtocolFile::Contents c;
    EXPECT_EQ(ProtocolFile::Read(Path("fehlt"), c), ProtocolFile::Status::Missing);
    EXPECT_EQ(ProtocolFile::SetComment(Path("fehlt"), "x"), ProtocolFile::CommentResult::Missing);
}

TEST_F(ProtocolFileTest, ACarriageReturnInsideALineSplitsIt) {
    // N = 12 covers exactly the 12 bytes that follow. Traced: 'b' before the first CR gives state
    // 0 and 'c' is skipped; "d2" gives d in state 2 and the LF is skipped; "xy1" gives xy in state
    // 1.
    ASSERT_TRUE(WriteAll(Path(), Le32(12) + QByteArray("ab\rcd2\r\nxy1\r")));
    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    // The byte before each CR is taken as the state; the byte after is skipped.
    EXPECT_EQ(c.lines, (std::vector<RunList::Line>{{"a", 0}, {"d", 2}, {"xy", 1}}));
}

TEST_F(ProtocolFileTest, AFullDiskLeavesTheOldProtocol) {
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    const QByteArray before = ReadAll(Path());
    // 200 lines of about 33 bytes each, far beyond the 64-byte limit.
    std::vector<RunList::Line> many(200, RunList::Line{"10:00:00\tZone 001 heizt mit 60%", 0});
    QString error;
    {
        WriteLimit full(64);
        EXPECT_FALSE(ProtocolFile::Write(Path(), many, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(Path()), before);
    // Only the protocol is left, so nothing written on the way stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Werkzeug A.log"});
}

TEST_F(ProtocolFileTest, ACommentThatCannotBeWrittenLeavesTheOldProtocol) {
    const std::vector<RunList::Line> lines(40, RunList::Line{"10:00:00\tZone 001 heizt mit 60%", 1});
    ASSERT_TRUE(ProtocolFile::Write(Path(), lines));
    ASSERT_EQ(ProtocolFile::SetComment(Path(), "alter Kommentar"), ProtocolFile::CommentResult::Written);
    const QByteArray before = ReadAll(Path());
    const QString longComment(200000, QLatin1Char('k'));
    struct Case {
        const char* what;
        rlim_t limit;
        QString comment;
    };
    // The old comment has 15 characters, so the third case allows the new file of before - 15 +
    // 200000 bytes one byte short. The last case allows 16 bytes, too few even for the bare 40
    // lines.
    const Case cases[] = {
        {"full disk, nothing can be written", 0, "neu"},
        {"full disk, the comment fits halfway", rlim_t(before.size() + 100000), longComment},
        {"full disk one byte short", rlim_t(before.size() - 15 + 200000 - 1), longComment},
        {"full disk, removing the comment", 16, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit holds only in a child process, so the test process keeps writing freely; the
        // outcome comes back as text.
        const QByteArray answer = filelimit::InChild(c.limit, [&] {
            QString error;
            const bool failed = ProtocolFile::SetComment(Path(), c.comment, &error) == ProtocolFile::CommentResult::Failed;
            return QByteArray(failed ? "failed: " : "written: ") + error.toUtf8();
        });
        // "File too large" is the system's text for a write past the file size limit.
        EXPECT_TRUE(answer.startsWith("failed: ") && answer.contains("File too large")) << answer.toStdString();
        EXPECT_EQ(ReadAll(Path()), before);
        // Hidden files are listed too, so a hidden leftover would fail the check.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Werkzeug A.log"});
    }
    // A folder that takes no new file: the old protocol stays too.
    if (::geteuid() != 0) {
        // Read and enter only: files can still be changed but no new file can be made in the
        // folder.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        QString error;
        EXPECT_EQ(ProtocolFile::SetComment(Path(), "neu", &error), ProtocolFile::CommentResult::Failed);
        EXPECT_TRUE(error.contains("Permission denied")) << error.toStdString();
        // Write permission is restored so the old protocol can be read and the temporary folder
        // removed.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        EXPECT_EQ(ReadAll(Path()), before);
    }
}

TEST_F(ProtocolFileTest, TheDateIsTheRunsAlsoAfterAComment) {
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    // Day and month carry no leading zeros.
    EXPECT_EQ(ProtocolFile::ProtokollDatum(Path()), QDate::currentDate().toString("d.M.yyyy"));
    EXPECT_TRUE(ProtocolFile::ProtokollDatum(Path("fehlt")).isEmpty());

    // A protocol of an earlier run (or one copied with its times).
    SetChangeTime(Path(), QDateTime(QDate(2010, 3, 5), QTime(9, 5, 7)));
    EXPECT_EQ(ProtocolFile::CreationTime(Path()), "5.3.2010 9:05:07");
    // Neither a long comment, a short one nor removal moves the date or the time away from the
    // run's.
    for (const QString& comment : {QStringLiteral("Stecker geprüft"), QStringLiteral("kurz"), QString()}) {
        ASSERT_NE(ProtocolFile::SetComment(Path(), comment), ProtocolFile::CommentResult::Failed);
        EXPECT_EQ(ProtocolFile::ProtokollDatum(Path()), "5.3.2010");
        EXPECT_EQ(ProtocolFile::CreationTime(Path()), "5.3.2010 9:05:07");
    }
}

}  // namespace
