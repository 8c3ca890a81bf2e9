// Diagnosis protocol files byte for byte: writing, reading back, the comment
// rewritten in place, damaged files, a full disk.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "alarms/diagnosis/ProtocolFile.h"
#include "support/TestSupport.h"
#include "support/WriteLimit.h"

using namespace kvztest;

void PrintTo(const RunList::Line& l, std::ostream* os) { *os << l.state << ":" << l.text.toStdString(); }

namespace {

QByteArray Le32(int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

ino_t Inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

class ProtocolFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = "Werkzeug A") const { return dir.filePath(name + ".log"); }
    QTemporaryDir dir;
    const std::vector<RunList::Line> oneLine{{"10:15:02\tDiagnoseende.", 0}};
};

TEST_F(ProtocolFileTest, OneLineIs29BytesAndAComment34) {
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    const QByteArray run = "10:15:02\tDiagnoseende.0\r\n";
    EXPECT_EQ(ReadAll(Path()), Le32(25) + run);
    EXPECT_EQ(ReadAll(Path()).size(), 29);

    const ino_t inode = Inode(Path());
    EXPECT_EQ(ProtocolFile::SetComment(Path(), "OK"), ProtocolFile::CommentResult::Written);
    // The length overwrites the LF at N + 3; the file keeps its inode (and so its birth time).
    EXPECT_EQ(ReadAll(Path()), Le32(25) + run.left(24) + Le32(2) + "OK");
    EXPECT_EQ(ReadAll(Path()).size(), 34);
    EXPECT_EQ(Inode(Path()), inode);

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
    qsizetype expectedSize = 4;
    for (const auto& l : lines)
        expectedSize += l.text.size() + 1 + 2;  // one byte per character, the digit, CR LF
    EXPECT_EQ(ReadAll(Path()).size(), expectedSize);
    EXPECT_TRUE(ReadAll(Path()).contains("\xFC"));  // ü as one byte

    const QString comment = "Heizband Zone 3\r\nvertauscht, Stecker geprüft";
    EXPECT_EQ(ProtocolFile::SetComment(Path(), comment), ProtocolFile::CommentResult::Written);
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
    ASSERT_TRUE(ProtocolFile::Write(Path(), {}));
    EXPECT_EQ(ReadAll(Path()), Le32(0));
    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    EXPECT_TRUE(c.lines.empty());
    // Its length field would begin inside N.
    EXPECT_EQ(ProtocolFile::SetComment(Path(), "x"), ProtocolFile::CommentResult::NoRunText);
    EXPECT_EQ(ReadAll(Path()), Le32(0));
}

TEST_F(ProtocolFileTest, DamagedFilesAreUnreadableAndTakeNoComment) {
    const QByteArray run = "10:15:02\tDiagnoseende.0\r\n";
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
        EXPECT_EQ(ReadAll(Path()), bytes) << name;
    }
    ProtocolFile::Contents c;
    EXPECT_EQ(ProtocolFile::Read(Path("fehlt"), c), ProtocolFile::Status::Missing);
    EXPECT_EQ(ProtocolFile::SetComment(Path("fehlt"), "x"), ProtocolFile::CommentResult::Missing);
}

TEST_F(ProtocolFileTest, ACarriageReturnInsideALineSplitsIt) {
    ASSERT_TRUE(WriteAll(Path(), Le32(12) + QByteArray("ab\rcd2\r\nxy1\r")));
    ProtocolFile::Contents c;
    ASSERT_EQ(ProtocolFile::Read(Path(), c), ProtocolFile::Status::Ok);
    // The byte before each CR is taken as the state; the byte after is skipped.
    EXPECT_EQ(c.lines, (std::vector<RunList::Line>{{"a", 0}, {"d", 2}, {"xy", 1}}));
}

TEST_F(ProtocolFileTest, AFullDiskLeavesTheOldProtocol) {
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    const QByteArray before = ReadAll(Path());
    std::vector<RunList::Line> many(200, RunList::Line{"10:00:00\tZone 001 heizt mit 60%", 0});
    QString error;
    {
        WriteLimit full(64);
        EXPECT_FALSE(ProtocolFile::Write(Path(), many, &error));
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(Path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Werkzeug A.log"});
}

TEST_F(ProtocolFileTest, TheDateIsTheDatePartOfTheBirthTime) {
    ASSERT_TRUE(ProtocolFile::Write(Path(), oneLine));
    const QString date = ProtocolFile::ProtokollDatum(Path());
    EXPECT_EQ(date, QDate::currentDate().toString("d.M.yyyy"));
    EXPECT_TRUE(ProtocolFile::ProtokollDatum(Path("fehlt")).isEmpty());
}

}  // namespace
