/*
 * Checks ExcelFile's .xls output byte for byte, its refused calls and failed writes, and then the
 * file that trend::WriteTrendSheet writes, read back both by biff::Read and by an external Python
 * reader. Every file starts with the bytes EmptySheet builds, and CloseFile ends it. The byte test
 * compares only what follows that common prefix. WriteValue takes rows and columns from 1, while
 * the readers report cells as (row, column) from 0. A write that fails leaves an existing file as
 * it was and no temporary file behind.
 */
#include "BiffReader.h"
#include "TrendTestSupport.h"

#include "support/WriteLimit.h"
#include "trend/ExcelFile.h"
#include "trend/TrendExport.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace trendtest;

namespace {

// The bytes of a file with no cells, from the format's tables.
QByteArray EmptySheet()
{
    QByteArray b = QByteArray::fromHex("0900040002001000") + QByteArray::fromHex("1f0002001700");
    const char* formats[] = {"General", "0", "0.00", "#,##0", "#,##0.00", "#,##0\\ \"$\";\\-#,##0\\ \"$\"",
                             "#,##0\\ \"$\";[Red]\\-#,##0\\ \"$\"", "#,##0.00\\ \"$\";\\-#,##0.00\\ \"$\"",
                             "#,##0.00\\ \"$\";[Red]\\-#,##0.00\\ \"$\"", "0%", "0.00%", "0.00E+00", "dd/mm/yy",
                             "dd/\\ mmm\\ yy", "dd/\\ mmm", "mmm\\ yy", "h:mm\\ AM/PM", "h:mm:ss\\ AM/PM", "hh:mm",
                             "hh:mm:ss", "dd/mm/yy\\ hh:mm", "##0.0E+0", "mm:ss", "@"};
    // Each format string becomes one record: two type bytes and two length bytes, low byte first,
    // then a one-byte character count and the characters. The length n + 1 counts that count byte.
    // These 24 strings are the 24 formats the sheet test expects.
    for (const char* f : formats) {
        const int n = int(strlen(f));
        b += char(0x1e);
        b += char(0);
        b += char(n + 1);
        b += char(0);
        b += char(n);
        b += f;
    }
    return b;
}

class ExcelFileTest : public kvztest::WorkDirFixture {
protected:
    // root comes from WorkDirFixture, a fresh working folder for each test.
    QString path() const { return root + QStringLiteral("sheet.xls"); }
};

TEST_F(ExcelFileTest, AFileWithoutCellsIsFormatsBetweenBeginAndEnd)
{
    ExcelFile x;
    // 0 means success here; other values are error codes.
    ASSERT_EQ(x.CreateExelFile(path()), 0);
    ASSERT_EQ(x.CloseFile(), 0);
    // Without cells, the file is exactly the prefix plus the closing bytes that CloseFile appends.
    EXPECT_EQ(kvztest::ReadAll(path()), EmptySheet() + QByteArray::fromHex("0a000000"));
    EXPECT_EQ(ExcelFile().CloseFile(), 0) << "nothing open: nothing to do";
}

TEST_F(ExcelFileTest, RecordsByteForByte)
{
    ExcelFile x;
    ASSERT_EQ(x.CreateExelFile(path()), 0);
    // head is the prefix length, skipped before the comparison.
    const qsizetype head = EmptySheet().size();
    // The three values before row and column are cell attributes; the refusal test shows one above
    // 255 being refused.
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueLabel, 64, 66, 0, 1, 1, QString()), 0);
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueNumber, 0, 3, 0, 3, 2, -5), 0);
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueInteger, 0, 3, 0, 2, 2, 300), 0);
    EXPECT_EQ(x.WriteValue(7, 0, 0, 0, 1, 1, 1), 0) << "an unknown type writes nothing";
    EXPECT_EQ(x.SetColumnWidth(1, 1, 18), 0);
    EXPECT_EQ(x.SetFont(QStringLiteral("Arial"), 10, 5), 0);
    EXPECT_EQ(x.SetDefaultRowHeight(14), 0);
    EXPECT_EQ(x.SetRowHeight(3, 20), 0);
    x.PrintGridLines(false);
    x.ProtectSpreadsheet(true);
    EXPECT_EQ(x.SetHeader(QStringLiteral("Kopf")), 0);
    EXPECT_EQ(x.SetFooter(QStringLiteral("\u00c4")), 0);
    EXPECT_EQ(x.InsertHorizPageBreak(20), 0);
    EXPECT_EQ(x.InsertHorizPageBreak(10), 0);
    ASSERT_EQ(x.CloseFile(), 0);
    // The expected number bytes are the double's raw 8 bytes as memcpy lays them out on this
    // machine.
    QByteArray minusFive(8, 0);
    const double v = -5;
    std::memcpy(minusFive.data(), &v, 8);
    const QByteArray expected = QByteArray::fromHex("04000800" "00000000" "004042" "00") +
                                QByteArray::fromHex("03000f00" "02000100" "000003") + minusFive +
                                QByteArray::fromHex("02000900" "01000100" "000003" "2c01") +
                                QByteArray::fromHex("24000400" "0000" "0012") +
                                QByteArray::fromHex("31000a00" "c800" "05" "00" "05") + "Arial" +
                                QByteArray::fromHex("25000200" "1801") +
                                QByteArray::fromHex("08001000" "0200" "0000" "0001" "9001" "0000" "00" "0000" "00" "00" "00") +
                                QByteArray::fromHex("2b000200" "0000") + QByteArray::fromHex("12000200" "0100") +
                                QByteArray::fromHex("14000500" "04") + "Kopf" + QByteArray::fromHex("15000200" "01c4") +
                                QByteArray::fromHex("1b000600" "0200" "0900" "1300") + QByteArray::fromHex("0a000000");
    // Hex strings make a mismatch print readably.
    EXPECT_EQ(kvztest::ReadAll(path()).mid(head).toHex(), expected.toHex());
}

TEST_F(ExcelFileTest, RefusedRecordsWriteNothing)
{
    ExcelFile x;
    ASSERT_EQ(x.CreateExelFile(path()), 0);
    // 255 characters is the longest label accepted; 256 returns 6 and writes nothing.
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueLabel, 0, 1, 0, 1, 1, QString(255, QLatin1Char('a'))), 0);
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueLabel, 0, 1, 0, 2, 1, QString(256, QLatin1Char('a'))), 6);
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueNumber, 0, 256, 0, 2, 1, 1), 6) << "an attribute beyond a byte";
    // A number record given text returns 13.
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueNumber, 0, 1, 0, 2, 1, QStringLiteral("abc")), 13);
    // The integer 40000 is refused with 6.
    EXPECT_EQ(x.WriteValue(ExcelFile::ValueInteger, 0, 1, 0, 2, 1, 40000), 6);
    EXPECT_EQ(x.SetColumnWidth(0, 1, 10), 6) << "column 0";
    EXPECT_EQ(x.SetColumnWidth(1, 1, 128), 6);
    ASSERT_EQ(x.CloseFile(), 0);
    // Only the first label, 255 characters long, reaches the file, at cell (0, 0).
    const biff::Sheet s = biff::Read(kvztest::ReadAll(path()));
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.cells.at({0, 0}).text.size(), 255);
}

TEST_F(ExcelFileTest, AFileThatCannotBeMadeOrWrittenIsAFailureAndLeavesNothing)
{
    ExcelFile x;
    // The folder does not exist, so creation fails.
    EXPECT_NE(x.CreateExelFile(root + QStringLiteral("missing/sheet.xls")), 0);
    // After a failed create, WriteValue fails too and CloseFile has nothing to do.
    EXPECT_NE(x.WriteValue(ExcelFile::ValueLabel, 0, 1, 0, 1, 1, QStringLiteral("a")), 0);
    EXPECT_EQ(x.CloseFile(), 0);

    // An existing file that the failed write must not replace.
    kvztest::WriteAll(path(), "old");
    {
        // full lives for the whole write; 2000 number records come to far more than 4096 bytes,
        // and the test expects CloseFile to fail.
        WriteLimit full(4096);
        ExcelFile y;
        ASSERT_EQ(y.CreateExelFile(path()), 0);
        for (int r = 1; r <= 2000; ++r) y.WriteValue(ExcelFile::ValueNumber, 0, 3, 0, r, 2, r);
        // The failure shows both in CloseFile's result and in Failed().
        EXPECT_NE(y.CloseFile(), 0);
        EXPECT_TRUE(y.Failed());
    }
    EXPECT_EQ(kvztest::ReadAll(path()), QByteArray("old")) << "the old file stays";
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList{QStringLiteral("sheet.xls")}) << "no temporary file left";
}

// The sheet of three lines with values at points 704 (newest), 703 (only
// line 3), 10 (only line 1) and 0 (never exported), written as the export
// writes it.
class TrendSheetTest : public ExcelFileTest {
protected:
    // KvzModel::Reset runs before the zone names are set and again in TearDown, so the names do
    // not carry into other tests.
    void SetUp() override
    {
        ExcelFileTest::SetUp();
        KvzModel::Reset();
        Zones(1).ZoneName = QStringLiteral("Düse 1");
        Zones(2).ZoneName = QStringLiteral("Platte");
        trend::TrendModel& m = rig.model;
        m.TrendLineCount = 3;
        m.TrendLines[1].Zone = 1;
        m.TrendLines[1].Kind = trend::KindActual;
        m.TrendLines[2].Zone = 1;
        m.TrendLines[2].Kind = trend::KindSetpoint;
        m.TrendLines[3].Zone = 2;
        m.TrendLines[3].Kind = trend::KindOutput;
        // At 10 s per point, point i lies (704 - i) x 10 s before TrendEnd. Point 10 is 6940 s
        // back, which is 694 x 10 / 86400 in TrendEnd's day units.
        m.TrendSecPerPoint = 10.0f;
        m.TrendEnd = At(QDate(2024, 3, 24), 12, 0, 0);
        m.TrendLines[1].Values[704] = 231;
        m.TrendLines[2].Values[704] = 230;
        // A negative value, to check that the sign survives.
        m.TrendLines[3].Values[704] = -5;
        m.TrendLines[3].Values[703] = 40;
        m.TrendLines[1].Values[10] = 20;
        m.TrendLines[1].Values[0] = 99;
        QString error;
        // The sheet is written once in SetUp; the tests only read it back.
        ASSERT_TRUE(trend::WriteTrendSheet(m, path(), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        KvzModel::Reset();
        ExcelFileTest::TearDown();
    }
    ModelRig rig;
};

TEST_F(TrendSheetTest, TheTrendSheetReadsBackWithItsRowsAndColumns)
{
    const trend::TrendModel& m = rig.model;
    const biff::Sheet s = biff::Read(kvztest::ReadAll(path()));
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.formats.size(), 24u);
    EXPECT_EQ(s.fonts, (std::vector<QString>{"Arial", "Arial", "Arial", "Courier"}));
    EXPECT_EQ(s.margins.at(40), 1.5);
    // The expected page breaks are {9, 19}.
    EXPECT_EQ(s.pageBreaks, (std::vector<int>{9, 19}));
    // Row 0 is the header: the corner text, then one caption per line. Each caption is the zone
    // name plus a letter for the kind (X actual, W setpoint, Y output).
    EXPECT_EQ(s.cells.at({0, 0}).text, LNG_Main::GetText(1273));
    EXPECT_EQ(s.cells.at({0, 0}).attr[1], 64);
    EXPECT_EQ(s.cells.at({0, 0}).attr[2], 66);
    EXPECT_EQ(s.cells.at({0, 1}).text, QStringLiteral("D\u00fcse 1 X"));
    EXPECT_EQ(s.cells.at({0, 2}).text, QStringLiteral("D\u00fcse 1 W"));
    EXPECT_EQ(s.cells.at({0, 3}).text, QStringLiteral("Platte Y"));
    // Three used points, oldest first.
    EXPECT_EQ(s.cells.at({1, 0}).text, trend::PointTimeText(m.TrendEnd - 694 * 10.0 / 86400.0));
    // Row 3 is the newest point, at TrendEnd itself.
    EXPECT_EQ(s.cells.at({3, 0}).text, trend::PointTimeText(m.TrendEnd));
    EXPECT_EQ(s.cells.at({1, 1}).number, 20.0);
    EXPECT_EQ(s.cells.count({1, 2}), 0u) << "no value: the cell stays empty";
    EXPECT_EQ(s.cells.at({2, 3}).number, 40.0);
    EXPECT_EQ(s.cells.at({3, 3}).type, 3);
    EXPECT_EQ(s.cells.at({3, 3}).number, -5.0) << "a NUMBER record keeps the sign";
    // No row 4: exactly three points carry a value.
    EXPECT_EQ(s.cells.count({4, 0}), 0u);
}

// The exported sheet as another program reads it: Debian's xlrd, which
// checks the file's begin record as spreadsheet programs do. Each cell comes
// back as "row,column,type,value".
TEST_F(TrendSheetTest, AnIndependentReaderReadsTheTrendSheet)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const char* reader = R"py(
import sys
try:
    import xlrd
except ImportError:
    print("python3-xlrd is not installed (scripts/setup.sh installs it)")
    sys.exit(3)
book = xlrd.open_workbook(sys.argv[1], encoding_override="cp1252")
sheet = book.sheet_by_index(0)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            print("%d,%d,%d,%s" % (r, c, cell.ctype, cell.value))
)py";
    const trend::TrendModel& m = rig.model;
    QProcess p;
    // The script runs with -c and gets the sheet's path as argv[1].
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(reader), path()});
    ASSERT_TRUE(p.waitForStarted()) << "no " << python.toStdString() << ": scripts/setup.sh installs python3-xlrd";
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A missing module makes the script exit with 3 and print its message, which this assertion
    // shows.
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    // One line per non-empty cell, in row then column order, with numbers printed as floats such
    // as 20.0.
    const QStringList cells = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Types: 1 text, 2 number.
    const QStringList expected = {
        QStringLiteral("0,0,1,") + LNG_Main::GetText(1273),
        QStringLiteral("0,1,1,D\u00fcse 1 X"),
        QStringLiteral("0,2,1,D\u00fcse 1 W"),
        QStringLiteral("0,3,1,Platte Y"),
        QStringLiteral("1,0,1,") + trend::PointTimeText(m.TrendEnd - 694 * 10.0 / 86400.0),
        QStringLiteral("1,1,2,20.0"),
        QStringLiteral("2,0,1,") + trend::PointTimeText(m.TrendEnd - 10.0 / 86400.0),
        QStringLiteral("2,3,2,40.0"),
        QStringLiteral("3,0,1,") + trend::PointTimeText(m.TrendEnd),
        QStringLiteral("3,1,2,231.0"),
        QStringLiteral("3,2,2,230.0"),
        QStringLiteral("3,3,2,-5.0"),
    };
    EXPECT_EQ(cells, expected);
}

}  // namespace
