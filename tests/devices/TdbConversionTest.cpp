/*
 * Tests the conversion of old .TDB day files in a folder into .CDB day files by
 * kvzDatabase::ConvertOldTDB_FileFormat. An old file holds 86400 presence bytes, then 1620-byte
 * records of three int16 arrays over 270 zones. A new file holds the same presence bytes, then
 * 3240-byte records of 270 twelve-byte entries. The fixture replaces the message box, the error
 * reporter and the conversion hooks (free space, wait text, progress) with recorders. The progress
 * hook can also throw or start a nested conversion. Each test builds files byte by byte and reads
 * the result back at fixed offsets.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"

namespace {

constexpr qint64 kSeconds = 86'400;
// 86400 presence bytes + 86400 × 3240 record bytes = 280,022,400, plus one final byte.
constexpr qint64 kCdbSize = 280'022'401;
constexpr int16_t kNoValue = -10024;

// What an old file holds for a zone in a second: setpoint, actual value, output level.
int16_t OldValue(int second, int kind, int zone) {
    // Zone 5 holds kNoValue in every kind and second, so the test can check it is carried over
    // unchanged.
    if (zone == 5) return kNoValue;  // a zone without values stays without
    // For example, second 43200, kind 1, zone 270 gives 1000 + 270 + 35 = 1305, since 43200 % 97 =
    // 35.
    return int16_t(kind * 1000 + zone + second % 97);
}

// Little-endian store, the byte order the file formats use and that ReadEntry decodes.
void Put16(QByteArray& b, qint64 at, int16_t v) {
    b[at] = char(uint16_t(v) & 0xFF);
    b[at + 1] = char(uint16_t(v) >> 8);
}

// An old day file with the given seconds present, cut after `size` bytes when given.
void WriteTdb(const QString& path, const std::vector<int>& seconds, qint64 size = -1) {
    QByteArray presence(kSeconds, 0);
    // Presence byte s-1 belongs to second s, so seconds run from 1 to 86400.
    for (int s : seconds) presence[s - 1] = 1;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(presence);
    for (int s : seconds) {
        QByteArray record(1620, 0);
        for (int z = 1; z <= 270; ++z)
            for (int kind = 0; kind < 3; ++kind) Put16(record, (kind * 270 + z - 1) * 2, OldValue(s, kind, z));
        // Records sit at fixed places by second, so absent seconds leave holes of zeros.
        f.seek(kSeconds + qint64(s - 1) * 1620);
        f.write(record);
    }
    // Resizing cuts the file after writing, to imitate a write that stopped part-way.
    if (size >= 0) f.resize(size);
}

struct Entry {
    int16_t setpoint, actual;
    int32_t field;
    int16_t output, current;
};

Entry ReadEntry(QFile& f, int second, int zone) {
    // For example, second 2, zone 1 is at 86400 + 3240.
    f.seek(kSeconds + qint64(second - 1) * 3240 + qint64(zone - 1) * 12);
    const QByteArray b = f.read(12);
    auto get16 = [&](int at) { return int16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8)); };
    const int32_t field = int32_t(uint32_t(uint8_t(b[4])) | uint32_t(uint8_t(b[5])) << 8 |
                                  uint32_t(uint8_t(b[6])) << 16 | uint32_t(uint8_t(b[7])) << 24);
    // Entry layout: setpoint at 0, actual value at 2, a 32-bit field at 4 to 7, output at 8 and
    // current at 10.
    return {get16(0), get16(2), field, get16(8), get16(10)};
}

std::vector<int> PresentSeconds(QFile& f) {
    f.seek(0);
    const QByteArray p = f.read(kSeconds);
    std::vector<int> seconds;
    // Any nonzero byte counts as present, not just 1.
    for (int i = 0; i < p.size(); ++i)
        if (p[i]) seconds.push_back(i + 1);
    return seconds;
}

class TdbConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Functions::SetWorkDir(dir.path());
        LNG_Main::SetLngId(1);
        modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& m) {
            messages.append(m);
            // The first question (kind 2) gets `choice`, where 1 converts and 2 deletes; every
            // other message gets 1.
            return m.kind == 2 ? choice : int16_t(1);
        });
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.append(r);
            return errAnswer;
        });
        kvzDatabase::ConversionHooks hooks;
        hooks.diskFree = [this](const QString&) {
            // The free-space values are used up in order, and 2^40 bytes is given once they run
            // out.
            const int64_t v = free.empty() ? int64_t(1) << 40 : free.front();
            if (!free.empty()) free.erase(free.begin());
            return v;
        };
        hooks.waitText = [this](const QString& t) { waitTexts.append(t); };
        hooks.progress = [this](int16_t value, uint8_t mode) {
            progress.append({value, mode});
            // exchange clears the callback before it runs, so the nested conversion's own progress
            // calls cannot start it again.
            if (whileConverting) std::exchange(whileConverting, nullptr)();
            // The throw happens from inside the conversion, like a disk that disappears mid-write.
            if (sabotageAt >= 0 && value >= sabotageAt) throw std::runtime_error("disk removed");
        };
        kvzDatabase::SetConversionHooks(hooks);
    }
    void TearDown() override {
        kvzDatabase::SetConversionHooks({});
        modHinweis::SetAnswerProvider({});
        ErrPtnr::SetAnswerProvider({});
    }
    QString P(const QString& name) const { return dir.filePath(name); }
    QString Folder() const { return dir.path() + "/"; }

    QTemporaryDir dir;
    int16_t choice = 1;
    std::vector<int64_t> free;
    int sabotageAt = -1;
    // The answer the error reporter gives; Leave stops the file, Continue goes on past the failing
    // second.
    int16_t errAnswer = ErrPtnr::Leave;
    std::function<void()> whileConverting;  // runs once from inside a conversion
    QList<modHinweis::MsgRequest> messages;
    QList<ErrPtnr::Report> reports;
    QStringList waitTexts;
    QList<QPair<int16_t, uint8_t>> progress;
};

TEST_F(TdbConversionTest, FolderWithoutOldFilesAsksNothing) {
    // A new-format file only: with no .TDB present there is nothing to ask about.
    QFile(P("20240101.CDB")).open(QIODevice::WriteOnly);
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"20240101.CDB"}));
}

TEST_F(TdbConversionTest, DeleteAnswerDeletesAllUnconverted) {
    WriteTdb(P("20100601.TDB"), {1});
    WriteTdb(P("20100602.tdb"), {2});
    choice = 2;
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].kind, 2);
    // The question counts the old files, and matching is case-blind, so .tdb counts too.
    EXPECT_TRUE(messages[0].text.contains(" 2 "));
    EXPECT_EQ(messages[0].buttons, QStringList({LNG_Main::GetText(1784), LNG_Main::GetText(1785)}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(TdbConversionTest, PresentSecondsAreConverted) {
    WriteTdb(P("20100601.TDB"), {1, 2, 43200, 86400});
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(QFile::exists(P("20100601.TDB")));
    QFile cdb(P("20100601.CDB"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(cdb.size(), kCdbSize);
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({1, 2, 43200, 86400}));
    for (int s : {1, 2, 43200, 86400}) {
        for (int z : {1, 5, 270}) {
            SCOPED_TRACE(testing::Message() << "second " << s << " zone " << z);
            const Entry e = ReadEntry(cdb, s, z);
            EXPECT_EQ(e.setpoint, OldValue(s, 0, z));
            EXPECT_EQ(e.actual, OldValue(s, 1, z));
            // 0xFFFFD8D8 is kNoValue (-10024) widened to 32 bits. Old files have no such value,
            // and neither do they have a current.
            EXPECT_EQ(e.field, int32_t(0xFFFFD8D8));
            EXPECT_EQ(e.output, OldValue(s, 2, z));
            EXPECT_EQ(e.current, kNoValue);
        }
    }
    // Absent seconds are not written.
    const Entry absent = ReadEntry(cdb, 3, 1);
    EXPECT_EQ(absent.setpoint, 0);
    EXPECT_EQ(absent.field, 0);
    EXPECT_EQ(waitTexts.first(), LNG_Main::GetText(1787).replace("[*]", "20100601.TDB"));
    EXPECT_TRUE(waitTexts.last().isEmpty());
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first(), qMakePair(int16_t(0), uint8_t(1)));
    EXPECT_EQ(progress.last(), qMakePair(int16_t(0), uint8_t(2)));
    EXPECT_TRUE(progress.contains(qMakePair(int16_t(100), uint8_t(1))));
}

TEST_F(TdbConversionTest, TruncatedFileMarksTheMissingSecondsAbsent) {
    // Seconds 1 and 5000 present, the file ends half-way into the record of 5000.
    WriteTdb(P("20100601.TDB"), {1, 5000}, kSeconds + 4999 * 1620 + 800);
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    QFile cdb(P("20100601.CDB"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({1}));

    // A file that ends inside its presence bytes: the rest counts as absent.
    WriteTdb(P("20100602.TDB"), {3}, 100);
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    QFile cdb2(P("20100602.CDB"));
    ASSERT_TRUE(cdb2.open(QIODevice::ReadOnly));
    EXPECT_TRUE(PresentSeconds(cdb2).empty());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(TdbConversionTest, ExistingDayFileIsMerged) {
    // A day file that the day log already wrote: seconds 2 and 10.
    {
        QFile cdb(P("20100601.cdb"));
        ASSERT_TRUE(cdb.open(QIODevice::WriteOnly));
        ASSERT_TRUE(cdb.resize(kCdbSize));
        // Presence indexes 1 and 9 mark seconds 2 and 10, and the record of second 2 is filled
        // with 0x11.
        cdb.seek(1);
        cdb.putChar(1);
        cdb.seek(9);
        cdb.putChar(1);
        cdb.seek(kSeconds + 1 * 3240);
        cdb.write(QByteArray(3240, '\x11'));
    }
    WriteTdb(P("20100601.TDB"), {1, 2, 3});
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_FALSE(QFile::exists(P("20100601.TDB")));
    // The merge writes into the existing lowercase file, not a new one with an uppercase suffix.
    EXPECT_FALSE(QFile::exists(P("20100601.CDB")));  // the existing name is kept
    QFile cdb(P("20100601.cdb"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({1, 2, 3, 10}));
    EXPECT_EQ(ReadEntry(cdb, 2, 1).setpoint, int16_t(0x1111));  // recorded already: kept
    EXPECT_EQ(ReadEntry(cdb, 1, 1).setpoint, OldValue(1, 0, 1));
    EXPECT_EQ(ReadEntry(cdb, 3, 270).output, OldValue(3, 2, 270));
}

TEST_F(TdbConversionTest, FailedConversionKeepsTheOldFileAndLeavesNoPart) {
    WriteTdb(P("20100601.TDB"), {1, 40000, 80000});
    // Progress reaches 50 partway through the day, so the throw hits after some seconds were
    // already converted.
    sabotageAt = 50;
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].procedure, "Convert_LogFile");
    EXPECT_TRUE(QFile::exists(P("20100601.TDB")));
    EXPECT_EQ(QDir(dir.path()).entryList({"2010*"}, QDir::Files), QStringList({"20100601.TDB"}));

    // Into an existing day file: its seconds stay as they were.
    {
        QFile cdb(P("20100601.CDB"));
        ASSERT_TRUE(cdb.open(QIODevice::WriteOnly));
        // This creates a 10-byte file whose only present second is 10.
        cdb.seek(9);
        cdb.putChar(1);
    }
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_TRUE(QFile::exists(P("20100601.TDB")));
    QFile cdb(P("20100601.CDB"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({10}));

    // The next activation converts it.
    sabotageAt = -1;
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_FALSE(QFile::exists(P("20100601.TDB")));
    // cdb was opened before this run and sees the merged content of the same file.
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({1, 10, 40000, 80000}));
}

TEST_F(TdbConversionTest, TooLittleSpaceDeletesWithAMessageAndMeasuresAgain) {
    WriteTdb(P("20100601.TDB"), {1});
    WriteTdb(P("20100602.TDB"), {1});
    // The values differ by one byte, so exactly one of the two files fails the space check. Which
    // file that is depends on the order the folder is read in, so the test takes it from the
    // message text.
    free = {367'001'599, 367'001'600};
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1].kind, 3);
    EXPECT_EQ(messages[1].buttons, QStringList({"OK"}));
    // The file named in the message went unconverted, the other one was converted.
    const QString gone = messages[1].text.contains("20100601.TDB") ? "20100601" : "20100602";
    const QString kept = gone == "20100601" ? "20100602" : "20100601";
    EXPECT_TRUE(messages[1].text.contains(gone + ".TDB"));
    EXPECT_EQ(QDir(dir.path()).entryList({"2010*"}, QDir::Files), QStringList({kept + ".CDB"}));
}

TEST_F(TdbConversionTest, PresenceBytesAreCopiedAndMergedAsTheyAre) {
    // An old file whose presence bytes are not all 1, and a day file that
    // stopped short after its presence bytes.
    WriteTdb(P("20100601.TDB"), {7, 8});
    {
        QFile tdb(P("20100601.TDB"));
        ASSERT_TRUE(tdb.open(QIODevice::ReadWrite));
        tdb.seek(6);
        // Byte 6 is second 7, overwritten with a value other than 1.
        tdb.putChar('\x5A');
        QFile cdb(P("20100601.CDB"));
        ASSERT_TRUE(cdb.open(QIODevice::WriteOnly));
        // The day file ends right after its presence bytes, with no records.
        ASSERT_TRUE(cdb.resize(kSeconds));
        cdb.seek(7);
        cdb.putChar('\x02');  // second 8, already recorded
        cdb.seek(9);
        cdb.putChar('\x03');
    }
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_TRUE(reports.isEmpty());
    QFile cdb(P("20100601.CDB"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    ASSERT_EQ(cdb.size(), kCdbSize);
    const QByteArray presence = cdb.read(kSeconds);
    const struct {
        int second;
        char byte;
    } cases[] = {{7, '\x5A'}, {8, '\x03'}, {10, '\x03'}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(presence[c.second - 1], c.byte);
    }
    EXPECT_EQ(ReadEntry(cdb, 7, 1).setpoint, OldValue(7, 0, 1));
    EXPECT_EQ(ReadEntry(cdb, 8, 1).setpoint, 0);  // recorded already: kept
    // The file is grown to full size, and its last byte is a space.
    cdb.seek(kCdbSize - 1);
    EXPECT_EQ(cdb.read(1), QByteArray(" "));
}

TEST_F(TdbConversionTest, SecondSkippedAfterAnErrorStaysAbsent) {
    WriteTdb(P("20100601.TDB"), {1, 40000, 80000});
    // Second 80000 is about 93 % into the day, so progress passes 90 while it is converting.
    sabotageAt = 90;  // the record of second 80000 fails
    errAnswer = ErrPtnr::Continue;
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    ASSERT_FALSE(reports.isEmpty());
    QFile cdb(P("20100601.CDB"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({1, 40000}));
}

TEST_F(TdbConversionTest, ConversionStartedFromInsideARunningOneDoesNothing) {
    WriteTdb(P("20100601.TDB"), {1, 2});
    // Input let through by the please-wait window activates the tool again.
    whileConverting = [this] { kvzDatabase::ConvertOldTDB_FileFormat(Folder()); };
    kvzDatabase::ConvertOldTDB_FileFormat(Folder());
    EXPECT_EQ(messages.size(), 1);  // asked once
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList({"2010*"}, QDir::Files), QStringList({"20100601.CDB"}));
    QFile cdb(P("20100601.CDB"));
    ASSERT_TRUE(cdb.open(QIODevice::ReadOnly));
    EXPECT_EQ(PresentSeconds(cdb), std::vector<int>({1, 2}));
}

}  // namespace
