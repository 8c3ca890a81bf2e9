// The parameter printouts, printed as PDF files through the printer module
// and read back with pdftotext; the page split of the columns; a printer
// that fails.

#include "ParamTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "devices/TemperatureUnit.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ErrPtnr.h"
#include "parameters/GlobalGrid.h"
#include "parameters/Printouts.h"
#include "parameters/RecipeGrids.h"
#include "platform/Drucker.h"

using namespace paramtest;

namespace {

// Up to 17 columns fit one page. Beyond that, 32 columns split as 16+16 and 34 as 17+17, while 18,
// 20 and 270 use 15 a page.
TEST(PrintoutColumns, FifteenSixteenOrSeventeenToAPage) {
    const std::pair<int, int> cases[] = {{5, 5},   {15, 15}, {16, 16}, {17, 17}, {18, 15},
                                         {20, 15}, {30, 15}, {32, 16}, {34, 17}, {270, 15}};
    for (auto [n, per] : cases) EXPECT_EQ(Printouts::ColumnsPerPage(n), per) << n;
}

// Waits up to 30 seconds and returns whatever the program wrote to stdout, ignoring its exit
// status.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintoutTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // Skips the test when pdftotext is not on the path.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils missing";
        // No custom surface, and the PDF printer is the only one offered, so output lands as PDF
        // files under the work root.
        Drucker::SetSurface(nullptr);
        Drucker::SetPrinterSource([] { return QStringList{Drucker::PdfPrinterName()}; });
        IniFile::SetIni("Printer", "PdfFolder", root + "pdf");
        ASSERT_TRUE(Drucker::SetCurrentPrinter(Drucker::PdfPrinterName()));
        TemperatureUnitText = QStringLiteral("°C");
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override {
        Drucker::SetSurface(nullptr);
        Drucker::SetPrinterSource({});
        ParamFixture::TearDown();
    }
    // The text of every page of the last PDF.
    QStringList Pages() const {
        const QString pdf = Drucker::LastPdfFile();
        QStringList pages;
        const QString info = run("pdfinfo", {pdf});
        // The page count comes from pdfinfo's "Pages:" line. If the line is absent the count is 0
        // and no pages are read.
        const int count = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
        for (int i = 1; i <= count; ++i)
            pages << run("pdftotext", {"-layout", "-f", QString::number(i), "-l", QString::number(i), pdf, "-"});
        return pages;
    }
    std::unique_ptr<QWidget> parent;
};

TEST_F(PrintoutTest, GlobalParametersWithTheZonesOfEachCabinet) {
    // Master 1 with its slave 2 (zones 1-4), master 3 (zones 5-6).
    Controllers(1, {2, 2, 2}, {1, 1, 3});
    EXPECT_EQ(Printouts::MasterZoneRanges(), (QStringList{"[Zone 1-4]", "[Zone 5-6]"}));
    AddGlobal("?HIW", {1, 3});
    // Master 1 answers 450 and master 3 answers 460, so the printout must show one value per
    // cabinet.
    bus.answer = [](const QByteArray& r) -> QByteArray { return Frame(r.left(3) + (r.startsWith("G01") ? "=0450" : "=0460")); };
    GridAdapter* adapter = new GridAdapter(parent.get());
    GlobalGrid grid(adapter, {[] { return 1; }, [] { return int(TabParameters); }, {}, {}});
    grid.LoadGlobalParameter();
    grid.Aktualisize_gridParaGlob();
    Printouts::PrintGrid_GlobalParam(*adapter);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(messages.empty());
    // The wait text 1210 is shown while printing and cleared afterwards.
    EXPECT_EQ(display.waitTexts, (QStringList{LNG_Main::GetText(1210), ""}));
    const QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    const QString& text = pages[0];
    // The column titles stand upright: their words come out one by one.
    EXPECT_EQ(text.count("Schrank"), 2) << text.toStdString();
    for (const char* w : {"Globale", "KVZ", "-Parameter", "Werkzeug: FORM1", "[Zone 1-4]",
                          "[Zone 5-6]", "Global ?HIW", "450", "460", "Alle Temperatureinheiten in °C", "Seite 1 / 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(w))) << w << "\n" << text.toStdString();
}

TEST_F(PrintoutTest, ZoneParametersSpreadOverPagesWithTheGroupOfEachColumn) {
    Controllers(1, {10, 10});
    GroupInfos(1).UseGroup = true;
    GroupInfos(1).name = QStringLiteral("Heizung");
    // Two zones of the same name: each column names its own zone's group.
    Zones(3).ZoneName = QStringLiteral("Anguss");
    Zones(4).ZoneName = QStringLiteral("Anguss");
    // Only zone 4 joins group 1, so the two columns named "Anguss" must print different groups.
    Zones(4).SetGRUPPE(1);
    for (int nr = 1; nr <= 60; ++nr) {
        AddZoneParameter(nr, 0, 999, 20);
        ZoneParameters().Item(nr)->paramname = QStringLiteral("Parameter%1").arg(nr, 2, 10, QLatin1Char('0'));
    }
    // Zone 1 reads 7 and the others read 150. This gives a short value for the padding check at
    // the end.
    for (int z = 1; z <= 20; ++z) Param(z, 1, int16_t(z == 1 ? 7 : 150));
    overview.ChooseAll(20);
    GridAdapter* zones = new GridAdapter(parent.get());
    RecipeGrids grids(new GridAdapter(parent.get()), zones);
    grids.InitGrid_ZonenParameter();
    grids.FillValuesParameterTable(2);
    // Columns 3 and 4 are zones 3 and 4. The ungrouped zone 3 prints "-", and zone 4 prints its
    // group between dashes.
    EXPECT_EQ(Printouts::ZoneGroupTexts(grids.ColumnZones()).mid(2, 2), (QStringList{"-", "-Heizung-"}));

    Printouts::PrintGrid_ZonenParameter(*zones, grids.ColumnZones());
    EXPECT_TRUE(reports.empty());
    const QStringList pages = Pages();
    // 20 zones: 15 and 5 columns; 60 rows do not fit one page.
    ASSERT_GE(pages.size(), 4);
    // The pages come in two equal halves, one for each group of columns (15, then 5).
    ASSERT_EQ(pages.size() % 2, 0);
    const int perColumns = int(pages.size()) / 2;
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Seite %1 / %2").arg(i + 1).arg(pages.size()))) << i;
        EXPECT_TRUE(pages[i].contains("KVZ")) << i;
        EXPECT_TRUE(pages[i].contains("-Zonenparameter")) << i;
    }
    // Every row is printed once for each group of columns, none lost in the footer.
    for (int nr = 1; nr <= 60; ++nr) {
        const QString name = QStringLiteral("Parameter%1").arg(nr, 2, 10, QLatin1Char('0'));
        int found = 0;
        for (const QString& p : pages) found += int(p.count(name));
        // Each parameter row appears exactly twice, once in each half.
        EXPECT_EQ(found, 2) << name.toStdString();
    }
    EXPECT_TRUE(pages[0].contains("Zone 015"));
    EXPECT_FALSE(pages[0].contains("Zone 016"));
    EXPECT_TRUE(pages[perColumns].contains("Zone 016"));
    // A short value gets blanks in front; a long one none.
    EXPECT_TRUE(pages[0].contains("  7")) << pages[0].toStdString();
}

// One grid shape gives the global printout nothing to print (message 1209), and an empty zone
// choice gives 1221.
TEST_F(PrintoutTest, NothingToPrintAndNoPrinter) {
    GridAdapter* adapter = new GridAdapter(parent.get());
    adapter->SetShape(3, 1, 1);
    Printouts::PrintGrid_GlobalParam(*adapter);
    overview.Choose({});
    Printouts::PrintGrid_ZonenParameter(*adapter, {});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1209));
    EXPECT_EQ(messages[1].text, LNG_Main::GetText(1221));
    EXPECT_EQ(messages[0].kind, 4);

    messages.clear();
    // With no printer available, message 418 comes before printing starts, so no wait text is ever
    // shown.
    Drucker::SetPrinterSource([] { return QStringList(); });
    adapter->SetShape(3, 2, 1);
    Printouts::PrintGrid_GlobalParam(*adapter);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(418));
    EXPECT_TRUE(display.waitTexts.isEmpty());
}

// A printer that gives up at its first line.
class FailingSurface final : public PrinterSurface {
public:
    int killed = 0;
    void KillDoc() override { ++killed; }
    void NewPage() override {}
    void EndDoc() override {}
    void SetOrientation(int) override {}
    int Orientation() const override { return 2; }
    void SetColorMode(int) override {}
    int ColorMode() const override { return 2; }
    double ScaleWidth() const override { return 297; }
    double ScaleHeight() const override { return 210; }
    double PaperWidthTwips() const override { return 297 / 25.4 * 1440; }
    double PaperHeightTwips() const override { return 210 / 25.4 * 1440; }
    double PhysicalOffsetX() const override { return 0; }
    double PhysicalOffsetY() const override { return 0; }
    void SetFontBold(bool) override {}
    void SetFontSize(double s) override { size = s; }
    void SetFontItalic(bool) override {}
    double FontSize() const override { return size; }
    bool FontBold() const override { return false; }
    bool FontItalic() const override { return false; }
    // Every character is 2 units wide, so a text's width grows linearly with its length.
    double TextWidth(const QString& t) const override { return 2.0 * double(t.size()); }
    double TextHeight(const QString&) const override { return 4; }
    void Line(double, double, double, double) override { ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, "paper jam"); }

protected:
    void DrawText(double, double, const QString&) override {}

private:
    double size = 10;
};

TEST_F(PrintoutTest, APrinterFailureDiscardsTheDocumentWithOneMessage) {
    Controllers(1, {2});
    AddGlobal("?HIW", {1});
    auto surface = std::make_unique<FailingSurface>();
    FailingSurface* s = surface.get();
    Drucker::SetSurface(std::move(surface));
    Drucker::SetPrinterSource([] { return QStringList{"Office"}; });
    GridAdapter* adapter = new GridAdapter(parent.get());
    GlobalGrid grid(adapter, {});
    grid.Init_gridParaGlob();
    Printouts::PrintGrid_GlobalParam(*adapter);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    // The message is text 1220 followed by the raised error's text.
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1220) + "paper jam");
    EXPECT_EQ(s->killed, 2);  // InitPrinting's and the failure's
    // The wait text is cleared even though printing failed.
    EXPECT_EQ(display.waitTexts.last(), "");
    EXPECT_TRUE(reports.empty());
}

}  // namespace
