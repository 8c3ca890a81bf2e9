// The two files of a view: reading with the defaults written back, writing
// in one replacement, and telling whether the page differs from the file.
#include "ViewsTestSupport.h"
#include "support/WriteLimit.h"

#include "views/ViewFile.h"

#include <QDir>

namespace {

using namespace viewstest;

// Adds nothing to ViewsFixture; the tests use its WriteIni, IniText, file() and pics helpers.
class ViewFileTest : public ViewsFixture {};

TEST_F(ViewFileTest, ReadFollowsTheRulesAndWritesBackTheDefaultsInTheirOrder) {
    // VALUE_001 has only a zone and takes every default; zones 0 and 271 are skipped; VALUE_006 is
    // never reached because VALUE_005 is missing, and TOUCH_003 likewise because TOUCH_002 is
    // missing.
    WriteIni("001",
             "[INFO]\nANSICHT=Anlage\n"
             "[VALUE_001]\nZONE=5\n"
             "[VALUE_002]\nZONE=0\nX=1\n"
             "[VALUE_003]\nZONE=7\nX=10,5\nY=20.25\nW=60\nH=24\nWHAT=1\n"
             "[VALUE_004]\nZONE=271\n"
             "[VALUE_006]\nZONE=9\n"
             "[TOUCH_001]\nBILD=003\nX=1\n"
             "[TOUCH_003]\nBILD=004\n");
    const ViewFile::Description d = ViewFile::Read(file("BILD001.INI"));
    EXPECT_EQ(d.name, "Anlage");
    // SHOWTITLE is absent from the file, so this 1 is the default, which the read also writes back
    // under INFO.
    EXPECT_EQ(d.showTitle, 1);
    // Zones 0 and 271 give no label; the gap at 005 ends the list.
    ASSERT_EQ(d.values.size(), 2u);
    EXPECT_EQ(d.values[0].zone, 5);
    EXPECT_EQ(d.values[0].what, 0);
    // With no geometry keys, a label gets 0, 0 and 37 x 26.
    EXPECT_EQ(QRectF(d.values[0].x, d.values[0].y, d.values[0].w, d.values[0].h), QRectF(0, 0, 37, 26));
    EXPECT_EQ(d.values[1].zone, 7);
    EXPECT_EQ(d.values[1].what, 1);
    // "X=10,5" is read with the comma as the decimal separator, so x becomes 10.5 next to y 20.25.
    EXPECT_EQ(QRectF(d.values[1].x, d.values[1].y, d.values[1].w, d.values[1].h), QRectF(10.5, 20.25, 60, 24));
    ASSERT_EQ(d.touches.size(), 1u);
    EXPECT_EQ(d.touches[0].target, "003");
    // The read wrote back only the defaults of the sections it took, behind
    // the keys already there, in the order it asked for them.
    EXPECT_EQ(IniText("001"),
              "[INFO]\r\nANSICHT=Anlage\r\nSHOWTITLE=1\r\n"
              "[VALUE_001]\r\nZONE=5\r\nWHAT=0\r\nX=0\r\nY=0\r\nW=37\r\nH=26\r\n"
              "[VALUE_002]\r\nZONE=0\r\nX=1\r\n"
              "[VALUE_003]\r\nZONE=7\r\nX=10,5\r\nY=20.25\r\nW=60\r\nH=24\r\nWHAT=1\r\n"
              "[VALUE_004]\r\nZONE=271\r\n"
              "[VALUE_006]\r\nZONE=9\r\n"
              "[TOUCH_001]\r\nBILD=003\r\nX=1\r\nY=0\r\nW=37\r\nH=26\r\n"
              "[TOUCH_003]\r\nBILD=004\r\n");
}

// The old file holds a VALUE_009 before INFO and an unknown OTHER section. Neither survives, and
// the output follows the order INFO, values, touches.
TEST_F(ViewFileTest, WriteReplacesTheWholeFileWithTheSectionsInOrder) {
    WriteIni("002", "[VALUE_009]\nZONE=3\n[INFO]\nANSICHT=alt\nSHOWTITLE=1\n[OTHER]\nx=1\n");
    ViewFile::Description d;
    d.name = QString::fromUtf8("Übersicht");
    d.showTitle = 0;
    // The fields are zone, what, x, y, w, h. The second label has zone 0 and is still written,
    // with 1/3 formatted as 0.3333333.
    d.values = {{12, 2, 10.5f, 20, 65, 24}, {0, 3, 1.0f / 3, 0, 45, 20}};
    // The fields are target, x, y, w, h.
    d.touches = {{"-1", 0, 0, 180, 120}};
    ASSERT_TRUE(ViewFile::Write(file("BILD002.INI"), d));
    // The name's Ü is written as a single byte, and every line ends in CRLF.
    EXPECT_EQ(kvztest::ReadAll(file("BILD002.INI")),
              QByteArray("[INFO]\r\nANSICHT=\xDC" "bersicht\r\nSHOWTITLE=0\r\n"
                         "[VALUE_001]\r\nZONE=12\r\nX=10.5\r\nY=20\r\nW=65\r\nH=24\r\nWHAT=2\r\n"
                         "[VALUE_002]\r\nZONE=0\r\nX=0.3333333\r\nY=0\r\nW=45\r\nH=20\r\nWHAT=3\r\n"
                         "[TOUCH_001]\r\nBILD=-1\r\nX=0\r\nY=0\r\nW=180\r\nH=120\r\n"));
    // A file written straight from d compares equal to d.
    EXPECT_FALSE(ViewFile::Differs(file("BILD002.INI"), d));
    // Read back, the unbound label is dropped and the rest comes back.
    const ViewFile::Description back = ViewFile::Read(file("BILD002.INI"));
    EXPECT_EQ(back.name, d.name);
    EXPECT_EQ(back.showTitle, 0);
    // The zone-0 label written above is dropped by the read, leaving only the zone-12 one.
    ASSERT_EQ(back.values.size(), 1u);
    EXPECT_EQ(back.values[0].x, 10.5f);
    ASSERT_EQ(back.touches.size(), 1u);
    EXPECT_EQ(back.touches[0].target, "-1");
}

// A default Description has an empty name and showTitle 1, so only SHOWTITLE appears under INFO.
TEST_F(ViewFileTest, AViewWithoutANameGetsNoNameKey) {
    ViewFile::Description d;
    ASSERT_TRUE(ViewFile::Write(file("BILD003.INI"), d));
    EXPECT_EQ(IniText("003"), "[INFO]\r\nSHOWTITLE=1\r\n");
}

// The old view and the pics directory must look exactly as before the failed write.
TEST_F(ViewFileTest, ARefusedWriteLeavesTheOldViewAndNoTemporaryFile) {
    WriteIni("004", "[INFO]\nANSICHT=alt\nSHOWTITLE=1\n");
    const QByteArray before = kvztest::ReadAll(file("BILD004.INI"));
    ViewFile::Description d;
    d.name = QStringLiteral("neu");
    for (int i = 0; i < 40; ++i)
        d.values.push_back({int16_t(i + 1), 0, float(i), 0, 37, 26});
    {
        // The limit allows only 20 bytes more than the old file, far less than 40 label sections
        // need, so Write must return false. The limit ends at the closing brace.
        WriteLimit full(before.size() + 20);
        EXPECT_FALSE(ViewFile::Write(file("BILD004.INI"), d));
    }
    EXPECT_EQ(kvztest::ReadAll(file("BILD004.INI")), before);
    // Only the view file is listed, so no temporary file is left beside it.
    EXPECT_EQ(QDir(pics).entryList(QDir::Files), QStringList{"BILD004.INI"});
    EXPECT_EQ(ViewFile::ReadName(file("BILD004.INI")), "alt");
}

// Numbers are written at single precision with the shortest text: -0 gives "0", the separator
// comes from the argument, and 123456789 switches to exponent form.
TEST_F(ViewFileTest, NumbersAreWrittenShortAndReadWithEitherSeparator) {
    const struct {
        double value;
        QChar point;
        const char* text;
    } written[] = {
        {0, '.', "0"},         {-0.0, '.', "0"},           {12, '.', "12"},     {10.5, ',', "10,5"},
        {-7.25, '.', "-7.25"}, {1.0 / 3, '.', "0.3333333"}, {0.1f, '.', "0.1"}, {123456789, '.', "1.234568E+08"},
    };
    for (const auto& w : written)
        EXPECT_EQ(ViewFile::FormatSingle(w.value, w.point), QLatin1String(w.text)) << w.value;

    // ParseNumber trims spaces and accepts either separator and an exponent. Malformed text, inf,
    // nan, hex and an inner space throw failure 13; 1e999 throws failure 6.
    const struct {
        const char* text;
        double value;
        int error;  // 0 none, else the failure number
    } read[] = {
        {" 12 ", 12, 0}, {"10,5", 10.5, 0}, {"10.5", 10.5, 0}, {"-3", -3, 0},   {"1e2", 100, 0},
        {",5", 0.5, 0},  {"abc", 0, 13},    {"1.2.3", 0, 13},  {"", 0, 13},     {"inf", 0, 13},
        {"nan", 0, 13},  {"0x10", 0, 13},   {"1 000", 0, 13},  {"1e999", 0, 6},
    };
    for (const auto& r : read) {
        int error = 0;
        double v = 0;
        try {
            v = ViewFile::ParseNumber(QLatin1String(r.text));
        } catch (const ErrPtnr::Failure& f) {
            error = f.number();
        }
        EXPECT_EQ(error, r.error) << r.text;
        if (!r.error)
            EXPECT_EQ(v, r.value) << r.text;
    }
    // Beyond single precision is an overflow as well.
    EXPECT_THROW(ViewFile::ParseSingle(QStringLiteral("1e39")), ErrPtnr::Failure);
}

// Only the end of the path must match BILD, three digits and .INI, so a directory or an "X" prefix
// passes. Case matters unless the case-insensitive variant is asked for.
TEST_F(ViewFileTest, ViewNamesAndNumbers) {
    const struct {
        const char* name;
        bool exact, anyCase;
    } names[] = {
        {"BILD000.INI", true, true},   {"/t/PICS/BILD042.INI", true, true}, {"XBILD012.INI", true, true},
        {"bild001.ini", false, true},  {"BILD12.INI", false, false},        {"BILD0123.INI", false, false},
        {"BILD00A.INI", false, false}, {"BILD000.BMP", false, false},
    };
    for (const auto& n : names) {
        EXPECT_EQ(ViewFile::IsViewDescriptionName(QLatin1String(n.name)), n.exact) << n.name;
        EXPECT_EQ(ViewFile::IsViewDescriptionName(QLatin1String(n.name), Qt::CaseInsensitive), n.anyCase) << n.name;
    }
    for (const char* t : {"000", "999", "042"})
        EXPECT_TRUE(ViewFile::IsViewNumber(QLatin1String(t))) << t;
    for (const char* t : {"", "-1", "00", "0000", "../", "0a1", " 01"})
        EXPECT_FALSE(ViewFile::IsViewNumber(QLatin1String(t))) << t;
    // Only ASCII digits count, so a three-character text ending in a non-ASCII digit is no view
    // number.
    EXPECT_TRUE(ViewFile::IsViewNumber(QString::fromUtf8("00\u0663")) == false);  // an Arabic-Indic three
    // The tag's three digits are taken from a BILDnnn file name of any extension. DescriptionOfTag
    // gives the same path with .INI, and two digits give an empty number.
    EXPECT_EQ(ViewFile::NumberOfTag(pics + "BILD007.BMP"), "007");
    EXPECT_EQ(ViewFile::DescriptionOfTag(pics + "BILD007.BMP"), pics + "BILD007.INI");
    EXPECT_EQ(ViewFile::NumberOfTag(QStringLiteral("BILD07.BMP")), "");
}

TEST_F(ViewFileTest, DiffersComparesTextsAndCountsEverySection) {
    ViewFile::Description d;
    d.showTitle = 1;
    // More labels than a list of section names of 1024 characters holds.
    for (int i = 0; i < 120; ++i)
        d.values.push_back({int16_t(i % 270 + 1), 0, float(i * 3), 10, 37, 26});
    for (int i = 0; i < 30; ++i)
        d.touches.push_back({QStringLiteral("001"), float(i), 200, 60, 50});
    const QString ini = file("BILD005.INI");
    ASSERT_TRUE(ViewFile::Write(ini, d));
    EXPECT_FALSE(ViewFile::Differs(ini, d));

    ViewFile::Description moved = d;
    moved.values[119].x += 1;
    EXPECT_TRUE(ViewFile::Differs(ini, moved));
    ViewFile::Description titles = d;
    titles.showTitle = 0;
    EXPECT_TRUE(ViewFile::Differs(ini, titles));
    ViewFile::Description fewer = d;
    // The file then holds one touch section more than the description, which counts as a
    // difference.
    fewer.touches.pop_back();
    EXPECT_TRUE(ViewFile::Differs(ini, fewer));

    // Texts are compared: "10.0" is not how a save writes 10.
    WriteIni("006", "[INFO]\nSHOWTITLE=1\n[VALUE_001]\nZONE=3\nX=10.0\nY=0\nW=37\nH=26\nWHAT=0\n");
    ViewFile::Description one;
    one.values = {{3, 0, 10, 0, 37, 26}};
    // "10.0" and the written "10" are different texts, so equal values still differ.
    EXPECT_TRUE(ViewFile::Differs(file("BILD006.INI"), one));
    // A missing file is no difference, and asking does not make one.
    EXPECT_FALSE(ViewFile::Differs(file("BILD404.INI"), one));
    EXPECT_FALSE(QFile::exists(file("BILD404.INI")));
}

}  // namespace
