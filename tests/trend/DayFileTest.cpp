/*
 * Checks DayFileReader against day files that DayFileWriter makes in a temporary LOGFILES folder.
 * It covers the per-second presence bytes, the 12-byte zone entries of one second, and how seconds
 * outside the day, cut files and missing files read as no record. Each test writes its file first
 * and then opens a reader on it.
 */
#include "TrendTestSupport.h"

#include "trend/DayFile.h"

#include <QTemporaryDir>

#include <unistd.h>

using namespace trendtest;
using trend::DayFileReader;

namespace {

class DayFileTest : public ::testing::Test {
protected:
    // The trailing slash lets the tests append a file name to folder directly.
    void SetUp() override { folder = tmp.path() + QStringLiteral("/LOGFILES/"); }
    QTemporaryDir tmp;
    QString folder;
    const QDate day{2024, 3, 23};
};

TEST_F(DayFileTest, ReadsPresenceInOneBlockAndOnlyTheAskedEntries)
{
    DayFileWriter w(folder, day);
    ASSERT_TRUE(w.ok());
    w.Put(10, {{1, {200, 195, 40, 55}}, {3, {210, 201, 0, 0}}});
    w.Put(12, {{2, {220, 218, 7, 12}}});

    DayFileReader r(trend::DayFilePath(folder, day));
    ASSERT_TRUE(r.IsOpen());
    std::vector<uint8_t> presence;
    // Seconds 9 to 13 are asked, one byte each; only 10 and 12 were put, so the list is 0, 1, 0,
    // 1, 0.
    r.ReadPresence(9, 5, presence);
    EXPECT_EQ(presence, (std::vector<uint8_t>{0, 1, 0, 1, 0}));

    uint8_t entries[3 * 12];
    // 0x55 marks bytes that the reader must leave untouched.
    std::memset(entries, 0x55, sizeof entries);
    // Entries are 12 bytes each and start at zone 1. Entry 0 is zone 1, and entry 1 is zone 2,
    // which had nothing at second 10 and so reads NoValue.
    ASSERT_TRUE(r.ReadEntries(10, 2, entries));
    EXPECT_EQ(trend::EntryField(entries, trend::KindSetpoint), 200);
    EXPECT_EQ(trend::EntryField(entries, trend::KindActual), 195);
    // Put was given no value for KindField32, so it reads 0.
    EXPECT_EQ(trend::EntryField(entries, trend::KindField32), 0);
    EXPECT_EQ(trend::EntryField(entries, trend::KindOutput), 40);
    EXPECT_EQ(trend::EntryField(entries, trend::KindCurrent), 55);
    EXPECT_EQ(trend::EntryField(entries + 12, trend::KindActual), NoValue);
    // Two entries asked, two read: the third stays as it was.
    EXPECT_EQ(entries[24], 0x55);
}

TEST_F(DayFileTest, SecondsOutsideTheDayAndShortReadsAreNoRecords)
{
    // A file cut inside the record of second 5 (the library still writing it).
    DayFileWriter w(folder, day, trend::DayRecordsOffset + 5 * trend::DayRecordSize + 100);
    w.Put(4, {{1, {1, 2, 3, 4}}});
    // Cuts the file 100 bytes into the record of second 5.
    ASSERT_EQ(::truncate(QFile::encodeName(w.path()).constData(), trend::DayRecordsOffset + 5 * trend::DayRecordSize + 100), 0);
    const uint8_t one = 1;
    {
        QFile f(w.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Writes a presence byte at file offset 5, marking second 5 as recorded although its
        // record is cut. The ReadPresence check below reads it back.
        f.seek(5);
        f.write(reinterpret_cast<const char*>(&one), 1);
    }
    DayFileReader r(w.path());
    uint8_t entries[270 * 12];
    EXPECT_TRUE(r.ReadEntries(4, 270, entries));
    EXPECT_TRUE(r.ReadEntries(5, 8, entries)) << "the first 96 bytes of second 5 are there";
    // 270 entries need the whole record of second 5, which the cut file lacks.
    EXPECT_FALSE(r.ReadEntries(5, 270, entries)) << "short read";
    // Seconds below 0 or from 86400 on lie outside the day and fail.
    EXPECT_FALSE(r.ReadEntries(-1, 1, entries));
    EXPECT_FALSE(r.ReadEntries(86400, 1, entries));

    std::vector<uint8_t> presence;
    r.ReadPresence(86398, 4, presence);  // two seconds past the day's end
    EXPECT_EQ(presence, (std::vector<uint8_t>{0, 0, 0, 0}));
    // From second -2, index i stands for second i - 2. The slots before the day read 0, and index
    // 7 is the marked second 5.
    r.ReadPresence(-2, 8, presence);
    EXPECT_EQ(presence[size_t(2 + 5)], 1);
    EXPECT_EQ(presence[0], 0);

    // There is no file for the next day, so the reader stays closed and every query answers as if
    // nothing was recorded.
    DayFileReader missing(trend::DayFilePath(folder, day.addDays(1)));
    EXPECT_FALSE(missing.IsOpen());
    missing.ReadPresence(0, 3, presence);
    EXPECT_EQ(presence, (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_FALSE(missing.ReadEntries(4, 1, entries));
}

TEST_F(DayFileTest, FindsTheFileInAnyLetterCase)
{
    // The file is made by hand with a lower-case extension, and DayFilePath must return that name
    // as it exists on disk.
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("20240323.cdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(trend::DayFilePath(folder, day), folder + QStringLiteral("20240323.cdb"));
}

}  // namespace
