/*
 * Tests the Drucker printing helpers against a fake surface that draws nothing and records each
 * line, text and job call as an op. The fake measures text at 2 mm per character unless `widths`
 * overrides it, and gives lines half the font size in height. Each test starts with a new fake
 * surface, a printer source naming one printer and a reset global `PrintLayout`, and the fixture
 * clears all three afterwards. The last test drops the fake and prints to the PDF printer, then
 * checks the file's words and where its ink lands using the poppler command-line tools.
 */
#include "support/TestSupport.h"

#include "platform/Drucker.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>

namespace {

// A printer that draws nothing and remembers everything, with simple
// metrics: 2 mm per character (unless told otherwise), lines of half the
// font size in millimetres.
struct RecordingSurface : PrinterSurface {
    // One recorded call: "line" fills x, y, x2 and y2; "text" fills x, y and text; "kill" and
    // "end" carry nothing.
    struct Op {
        QString kind;
        double x = 0, y = 0, x2 = 0, y2 = 0;
        QString text;
    };
    std::vector<Op> ops;
    // Per-string width overrides; any other string measures 2 mm per character, so "abc" is 6 mm
    // and "Seite 12" is 16 mm.
    QHash<QString, double> widths;
    // By default the printable area is 200 x 280 mm on 210 x 297 paper, offset 5 mm from each
    // top-left edge.
    double w = 200, h = 280, paperW = 210, paperH = 297, offX = 5, offY = 5;
    int orientation = 0, colorMode = 0;
    double size = 10;
    bool bold = false, italic = false;

    void KillDoc() override { ops.push_back({"kill"}); }
    // Only advances the base page counter and records no op, so a test can reach a later page
    // without drawing anything.
    void NewPage() override { ++page_; }
    void EndDoc() override { ops.push_back({"end"}); }
    void SetOrientation(int o) override { orientation = o; }
    int Orientation() const override { return orientation; }
    void SetColorMode(int m) override { colorMode = m; }
    int ColorMode() const override { return colorMode; }
    double ScaleWidth() const override { return w; }
    double ScaleHeight() const override { return h; }
    // Millimetres to twips at 1440 per inch, so 210 mm becomes 11905.5 twips.
    double PaperWidthTwips() const override { return paperW / 25.4 * 1440; }
    double PaperHeightTwips() const override { return paperH / 25.4 * 1440; }
    double PhysicalOffsetX() const override { return offX; }
    double PhysicalOffsetY() const override { return offY; }
    void SetFontBold(bool b) override { bold = b; }
    void SetFontSize(double s) override { size = s; }
    void SetFontItalic(bool i) override { italic = i; }
    double FontSize() const override { return size; }
    bool FontBold() const override { return bold; }
    bool FontItalic() const override { return italic; }
    double TextWidth(const QString& t) const override { return widths.value(t, 2.0 * t.size()); }
    // With the default size 10, each line is 5 mm, which is why the second line of "A\r\nB" sits 5
    // mm below the first.
    double TextHeight(const QString&) const override { return size / 2; }
    void Line(double x1, double y1, double x2, double y2) override { ops.push_back({"line", x1, y1, x2, y2}); }

    std::vector<Op> texts() const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.kind == "text")
                out.push_back(o);
        return out;
    }

protected:
    // Records the text op with the exact position it was drawn at; the tests compare these
    // positions.
    void DrawText(double x, double y, const QString& t) override { ops.push_back({"text", x, y, 0, 0, t}); }
};

class DruckerTest : public kvztest::WorkDirFixture {
protected:
    // PrintLayout is reset before the surface is installed, and a raw pointer is kept because
    // ownership moves into Drucker.
    void SetUp() override {
        kvztest::WorkDirFixture::SetUp();
        PrintLayout = PrintLayoutRecord{};
        auto s = std::make_unique<RecordingSurface>();
        surface = s.get();
        Drucker::SetSurface(std::move(s));
        Drucker::SetPrinterSource([] { return QStringList{"Office"}; });
    }
    void TearDown() override {
        // The null surface and empty source leave nothing installed for the next test.
        Drucker::SetSurface(nullptr);
        Drucker::SetPrinterSource({});
        PrintLayout = PrintLayoutRecord{};
        kvztest::WorkDirFixture::TearDown();
    }
    RecordingSurface* surface = nullptr;
};

TEST_F(DruckerTest, InitPrintingMeasuresTheStripsAndSetsTheJob) {
    surface->w = 200.2;
    surface->h = 287.6;
    surface->offX = 5.4;
    surface->offY = 4.5;
    ASSERT_TRUE(Drucker::InitPrinting(2));
    EXPECT_EQ(surface->orientation, 2);
    EXPECT_TRUE(surface->IsMillimetres());
    // With ColorPrint still unset, colour mode 1 is expected; setting ColorPrint to 1 below makes
    // it 2.
    EXPECT_EQ(surface->colorMode, 1);  // colour printing is off unless chosen
    ASSERT_FALSE(surface->ops.empty());
    // The surface's first op is the kill, so a job already on the surface is dropped before the
    // new one is set up.
    EXPECT_EQ(surface->ops.front().kind, "kill");
    EXPECT_EQ(PrintLayout.PhysOffsetX, 5);
    EXPECT_EQ(PrintLayout.PhysOffsetY, 4);        // 4.5: a half goes to the even neighbour
    EXPECT_EQ(PrintLayout.UnprintableRight, 5);   // round(210 - 200.2 - 5)
    EXPECT_EQ(PrintLayout.UnprintableBottom, 5);  // round(297 - 287.6 - 4)
    PrintLayout.ColorPrint = 1;
    ASSERT_TRUE(Drucker::InitPrinting(1));
    EXPECT_EQ(surface->colorMode, 2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DruckerTest, WithoutAPrinterInitPrintingSaysSoAndTouchesNothing) {
    Drucker::SetPrinterSource([] { return QStringList{}; });
    EXPECT_FALSE(Drucker::InitPrinting(2));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Es wurde kein Drucker gefunden.");
    EXPECT_EQ(messages[0].kind, 4);
    // Only the middle button carries a label: a plain OK box.
    EXPECT_EQ(messages[0].buttons, (QStringList{"", "OK", ""}));
    EXPECT_EQ(surface->orientation, 0);
    EXPECT_EQ(surface->colorMode, 0);
    EXPECT_FALSE(surface->IsMillimetres());
    EXPECT_TRUE(surface->ops.empty());
}

TEST_F(DruckerTest, CentredTextUsesTheMarginsAndWholeMillimetres) {
    PrintLayout.PhysOffsetX = 5;
    surface->widths["Titel"] = 50.4;
    Drucker::DruckeZentriert("Titel");
    ASSERT_EQ(surface->texts().size(), 1u);
    EXPECT_DOUBLE_EQ(surface->texts()[0].x, 72);  // 15 + round(114.6) \ 2
}

TEST_F(DruckerTest, LeftTextLineByLine) {
    PrintLayout.PhysOffsetX = 5;
    surface->CurrentY = 30.3;
    Drucker::DruckeLinks("A\r\nB", false);
    auto t = surface->texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_DOUBLE_EQ(t[0].x, 15);
    EXPECT_DOUBLE_EQ(t[0].y, 30.3);
    EXPECT_DOUBLE_EQ(t[1].x, 15);
    EXPECT_DOUBLE_EQ(t[1].y, 35.3);
    // Leaving CurrentY on the last printed line, 35.3 rounds to 35.
    EXPECT_DOUBLE_EQ(surface->CurrentY, 35);  // back on the line of "B", rounded

    surface->ops.clear();
    surface->CurrentY = 50;
    // With the second argument true, the feed goes past the last line: "C" is printed, CurrentY
    // moves from 50 to 55, and CurrentX returns to the margin at 15.
    Drucker::DruckeLinks("C\r\n", true);
    t = surface->texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "C");
    EXPECT_DOUBLE_EQ(surface->CurrentY, 55);
    EXPECT_DOUBLE_EQ(surface->CurrentX, 15);

    surface->ops.clear();
    surface->CurrentX = 0;
    surface->CurrentY = 60.6;
    // An empty text prints nothing but still sets CurrentX to the margin and rounds CurrentY, from
    // 60.6 to 61.
    Drucker::DruckeLinks("", false);
    EXPECT_TRUE(surface->texts().empty());
    EXPECT_DOUBLE_EQ(surface->CurrentX, 15);
    EXPECT_DOUBLE_EQ(surface->CurrentY, 61);

    surface->CurrentX = 25;
    surface->CurrentY = 70;
    Drucker::DruckeLinks("D", true);
    // A CurrentX already set is measured from the margin: 15 + 25 = 40.
    EXPECT_DOUBLE_EQ(surface->texts().back().x, 40);  // 25 right of the margin line
}

TEST_F(DruckerTest, LineFeedOfAGivenSizeAndTheFontAfterIt) {
    surface->size = 8.25;
    surface->CurrentY = 10;
    // Feeding for size 4 adds 4 / 2 = 2 mm; afterwards the font size reads 8, not 8.25.
    Drucker::Zeilenvorschub(4.0);
    EXPECT_DOUBLE_EQ(surface->CurrentY, 12);  // the narrow gap of a 4-point line
    EXPECT_DOUBLE_EQ(surface->size, 8);
    Drucker::Zeilenvorschub();
    // The default feed uses the current size: 8 / 2 = 4 mm.
    EXPECT_DOUBLE_EQ(surface->CurrentY, 16);
    Drucker::SetPrinterFont(12, true, true);
    EXPECT_TRUE(surface->bold && surface->italic);
    EXPECT_DOUBLE_EQ(surface->size, 12);
}

TEST_F(DruckerTest, RightTextAndThePageFoot) {
    PrintLayout.PhysOffsetX = 5;
    PrintLayout.UnprintableRight = 4;
    PrintLayout.UnprintableBottom = 6;
    Drucker::DruckeRechts("abc");
    // The right edge lands at 200 - 15 + 4 = 189, and the 6 mm width of "abc" is taken off it.
    EXPECT_DOUBLE_EQ(surface->texts().back().x, 200 - 15 + 4 - 6);

    for (int i = 1; i < 12; ++i)
        surface->NewPage();
    surface->ops.clear();
    Drucker::DruckeSeitenNummer();
    ASSERT_EQ(surface->ops.size(), 2u);
    const auto& rule = surface->ops[0];
    const double footY = 280 - 10 + 6 - 5;  // bottom margin line minus one line
    EXPECT_EQ(rule.kind, "line");
    EXPECT_DOUBLE_EQ(rule.x, 15);
    EXPECT_DOUBLE_EQ(rule.x2, 189);
    // The rule sits 115 twips, about 2.03 mm, above the foot line.
    EXPECT_NEAR(footY - rule.y, 115.0 / 1440 * 25.4, 1e-4);
    EXPECT_EQ(surface->ops[1].text, "Seite 12");
    EXPECT_DOUBLE_EQ(surface->ops[1].y, footY);
    // The page number ends at the rule's right end, 189, minus its 16 mm width.
    EXPECT_DOUBLE_EQ(surface->ops[1].x, 189 - 2.0 * 8);
}

TEST_F(DruckerTest, UnitConversionsOfTheScreen) {
    // Mode 1 takes twips: 1440 twips are 25.4 mm.
    EXPECT_NEAR(Drucker::ScaleXToMM(1440, 1), 25.4f, 1e-4);
    EXPECT_NEAR(Drucker::ScaleYToMM(96, 3), 25.4f, 1e-4);  // 15 twips per pixel
    // Mode 6 passes millimetres through unchanged.
    EXPECT_FLOAT_EQ(Drucker::ScaleXToMM(12.5f, 6), 12.5f);
}

// The whole road on a machine without printers: the PDF printer.
TEST_F(DruckerTest, APrintoutAsPdfRenderedAndRasterised) {
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils missing";
    // Removing the fake and the fixed source lets Drucker list its real printers, which include
    // the PDF printer.
    Drucker::SetSurface(nullptr);
    Drucker::SetPrinterSource({});
    IniFile::SetIni("Printer", "PdfFolder", root + "pdf");
    ASSERT_TRUE(Drucker::Printers().contains(Drucker::PdfPrinterName()));
    ASSERT_TRUE(Drucker::SetCurrentPrinter(Drucker::PdfPrinterName()));
    // A colour count above 1 means the PDF printer counts as a colour printer.
    EXPECT_GT(Drucker::ColorCount(Drucker::PdfPrinterName()), 1.0);

    ASSERT_TRUE(Drucker::InitPrinting(1));
    PrinterSurface& p = Drucker::Printer();
    EXPECT_NEAR(p.ScaleWidth(), 210, 0.5);
    // The PDF page has no unprintable border, so the offset is 0 and the width is the full 210 mm.
    EXPECT_EQ(PrintLayout.PhysOffsetX, 0);
    p.CurrentY = PrintLayout.TopLine();
    Drucker::SetPrinterFont(14, true, false);
    Drucker::DruckeZentriert("Diagnoseprotokoll");
    Drucker::SetPrinterFont(10, false, false);
    Drucker::Zeilenvorschub();
    Drucker::DruckeLinks("Zone 1   OK\r\nZone 2   Fehler", true);
    Drucker::DruckeRechts("rechts");
    Drucker::DruckeSeitenNummer();
    // Ending the job writes the PDF into the configured folder; LastPdfFile reports its path.
    p.EndDoc();
    EXPECT_TRUE(reports.empty());

    const QString pdf = Drucker::LastPdfFile();
    ASSERT_TRUE(pdf.startsWith(root + "pdf/")) << pdf.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));

    QProcess text;
    // "-layout" keeps each line's words together, so "Zone 1" can be found as one string.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* w : {"Diagnoseprotokoll", "Zone 1", "Zone 2", "Fehler", "rechts", "Seite 1"})
        EXPECT_TRUE(words.contains(w)) << w << "\n" << words.toStdString();

    // 50 dpi: about 2 pixels per millimetre.
    QProcess raster;
    // "-singlefile" writes page.png without a page-number suffix.
    raster.start("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, root + "page"});
    ASSERT_TRUE(raster.waitForFinished(30000));
    const QImage page(root + "page.png");
    ASSERT_FALSE(page.isNull());
    const double pxPerMm = 50 / 25.4;
    EXPECT_NEAR(page.width(), 210 * pxPerMm, 2);
    // Counts pixels darker than mid-grey inside a rectangle given in millimetres, converted at
    // pxPerMm (about 1.97).
    auto inkIn = [&](double x0, double y0, double x1, double y1) {
        int ink = 0;
        for (int y = int(y0 * pxPerMm); y < int(y1 * pxPerMm); ++y)
            for (int x = int(x0 * pxPerMm); x < int(x1 * pxPerMm); ++x)
                ink += qGray(page.pixel(x, y)) < 128;
        return ink;
    };
    // The first printed column is at 20 mm, so a strip up to 19 mm must stay blank.
    EXPECT_EQ(inkIn(0, 0, 19, 297), 0);     // nothing in the left margin
    EXPECT_EQ(inkIn(196, 0, 210, 297), 0);  // nor in the right one
    EXPECT_EQ(inkIn(0, 0, 210, 9), 0);      // nor above the top margin
    EXPECT_GT(inkIn(20, 20, 60, 35), 0);    // the lines at the left margin
    // The foot's rule spans the margins some 2 mm above the page number.
    EXPECT_GT(inkIn(20, 270, 190, 284), 50);
    // If set, the variable holds the file path where the rendered page is saved.
    if (qEnvironmentVariableIsSet("KVZ_KEEP_PAGE"))  // to look at the page by eye
        page.save(qEnvironmentVariable("KVZ_KEEP_PAGE"));
}

}  // namespace
