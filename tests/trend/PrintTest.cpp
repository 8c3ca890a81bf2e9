/*
 * Tests the trend printout in two ways. One is a real print through imgTrendCommand_Click(2),
 * which is then read back as text and as an image with the external pdftotext and pdftoppm tools.
 * The others print into RecordingSurface, which keeps each picture and its millimetre rectangle,
 * so the layout can be compared number by number. The fixture writes an hour of day-file data for
 * zones 1 and 2 and fixes the program clock at 11:00, so every print shows the same window. Call
 * Kinds before each print, because the axis checkboxes take effect only through
 * TimerAuswahl_Timer.
 */
#include "TrendTestSupport.h"

#include "frame/LNG_Main.h"
#include "platform/Drucker.h"
#include "trend/PictureBox.h"
#include "trend/TrendPage.h"
#include "trend/TrendPrint.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>

using namespace trendtest;

namespace {

// A sheet of A4 landscape that keeps what is drawn on it.
class RecordingSurface : public PrinterSurface {
public:
    // Only the pixel size of each image and its placement in millimetres are kept. The tests read
    // the chart as the first entry, the time axis as the last, and the left axis as entry 1 when
    // it is shown.
    struct Picture {
        QSize size;
        QRectF mm;
    };
    std::vector<Picture> pictures;
    std::vector<QLineF> lines;
    QStringList texts;
    // ends counts EndDoc calls, which is one per finished print; kills counts KillDoc calls.
    int ends = 0, kills = 0;

    void KillDoc() override { ++kills; }
    void NewPage() override {}
    void EndDoc() override { ++ends; }
    void SetOrientation(int o) override { orientation_ = o; }
    int Orientation() const override { return orientation_; }
    void SetColorMode(int m) override { colour_ = m; }
    int ColorMode() const override { return colour_; }
    // The sheet is 297 by 210 mm with no physical offset, so expected positions need no printer
    // margin. The twip sizes are the same millimetres at 1440 twips per inch.
    double ScaleWidth() const override { return 297; }
    double ScaleHeight() const override { return 210; }
    double PaperWidthTwips() const override { return 297 / 25.4 * 1440; }
    double PaperHeightTwips() const override { return 210 / 25.4 * 1440; }
    double PhysicalOffsetX() const override { return 0; }
    double PhysicalOffsetY() const override { return 0; }
    void SetFontBold(bool) override {}
    void SetFontSize(double p) override { size_ = p; }
    void SetFontItalic(bool) override {}
    double FontSize() const override { return size_; }
    bool FontBold() const override { return false; }
    bool FontItalic() const override { return false; }
    // Fixed metrics of 2 mm per character and 5 mm height keep the header layout independent of
    // installed fonts.
    double TextWidth(const QString& t) const override { return t.size() * 2.0; }
    double TextHeight(const QString&) const override { return 5; }
    void Line(double x1, double y1, double x2, double y2) override { lines.emplace_back(x1, y1, x2, y2); }
    void PaintPicture(const QImage& p, const QRectF& mm) override { pictures.push_back({p.size(), mm}); }

protected:
    void DrawText(double, double, const QString& t) override { texts << t; }

private:
    int orientation_ = 1, colour_ = 1;
    double size_ = 10;
};

// Millimetres of screen pixels, as the printout converts them.
double Mm(double px) { return Drucker::ScaleXToMM(float(px * 15), 1); }

class PrintTest : public kvztest::WorkDirFixture {
protected:
    void SetUp() override
    {
        kvztest::WorkDirFixture::SetUp();
        KvzModel::Reset();
        ZoneCount = 2;
        ModelRig::Zones1To(2);
        logs = root + QStringLiteral("TOOL/LOGFILES/");
        LogFilesDir = logs;
        ActiveToolName = QStringLiteral("Werkzeug-7");
        // Seconds 36000 to 39600 are 10:00 to 11:00. Zone 1's second field rises by one each
        // minute and wraps every 40 minutes within 150..189, which gives the line visible
        // movement.
        DayFileWriter w(logs, today);
        for (int s = 36000; s <= 39600; ++s)
            w.Put(s, {{1, {220, int16_t(150 + (s / 60) % 40), 60, 40}}, {2, {220, 210, 30, 40}}});
        choice.boxes.Ticked[0] = true;
        page = std::make_unique<trend::TrendPage>();
        // The clock stands at 11:00, the last written second, so the live window ends where the
        // data ends.
        page->Model().programClock = [this] { return At(today, 11, 0, 0); };
        page->Init();
        page->Enable_TimerTrend(true);
        page->UpdateLines();
    }
    void TearDown() override
    {
        page.reset();
        // Replacing the surface with nullptr destroys any RecordingSurface a test handed over, so
        // a test's raw pointer to it must not be used after this.
        Drucker::SetSurface(nullptr);
        LogFilesDir.clear();
        ActiveToolName.clear();
        KvzModel::Reset();
        kvztest::WorkDirFixture::TearDown();
    }
    // The first two checkboxes are the left scales and the third is the right one. Calling
    // TimerAuswahl_Timer directly applies them before the next print instead of waiting for its
    // timer.
    void Kinds(bool a, bool s, bool o)
    {
        page->chkScaleLeft[0]->setChecked(a);
        page->chkScaleLeft[1]->setChecked(s);
        page->chkScaleRight->setChecked(o);
        page->TimerAuswahl_Timer();
    }

    ChoiceStandIn choice;
    std::unique_ptr<trend::TrendPage> page;
    QString logs;
    const QDate today{2024, 3, 24};
};

TEST_F(PrintTest, ThePrintoutIsAPdfWithHeaderChartAxesAndTimeAxis)
{
    Kinds(true, true, true);
    // Colour printing is on only for this print and is reset straight after it; the green search
    // below depends on it.
    PrintLayout.ColorPrint = 1;
    // Comparing the last PDF name before and after proves this print wrote a new file rather than
    // finding an old one.
    const QString before = Drucker::LastPdfFile();
    page->imgTrendCommand_Click(2);
    PrintLayout.ColorPrint = 0;
    const QString pdf = Drucker::LastPdfFile();
    ASSERT_NE(pdf, before);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("Werkzeug: Werkzeug-7"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("LiveTrend 24.03.24"))) << out.toStdString();
    const QString png = root + QStringLiteral("print");
    QProcess ppm;
    // At 60 dpi page one becomes print-1.png, which is wider than it is high only for a landscape
    // sheet.
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf, png});
    ASSERT_TRUE(ppm.waitForFinished(30000));
    const QImage page1(png + QStringLiteral("-1.png"));
    ASSERT_FALSE(page1.isNull());
    EXPECT_GT(page1.width(), page1.height()) << "landscape";
    // Somewhere on the paper the green of the actual-value lines.
    bool green = false;
    for (int y = 0; y < page1.height() && !green; ++y)
        for (int x = 0; x < page1.width() && !green; ++x) {
            const QRgb c = page1.pixel(x, y);
            green = qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80;
        }
    EXPECT_TRUE(green);
    if (const QByteArray keep = qgetenv("KVZ_TREND_SHOTS"); !keep.isEmpty())
        QFile::copy(png + QStringLiteral("-1.png"), QString::fromLocal8Bit(keep) + QStringLiteral("/trend-print.png"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(PrintTest, TheBlockOfChartAndTimeAxisIsCentred)
{
    // Ownership passes to Drucker through the unique_ptr; the raw pointer stays valid until
    // TearDown replaces the surface.
    auto* surface = new RecordingSurface;
    Drucker::SetSurface(std::unique_ptr<PrinterSurface>(surface));
    struct Case {
        bool a, o;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
        Kinds(c.a, false, c.o);
        surface->pictures.clear();
        surface->lines.clear();
        page->PrintTrend();
        ASSERT_GE(surface->pictures.size(), 3u);
        const QRectF chart = surface->pictures.front().mm;
        const QRectF time = surface->pictures.back().mm;
        EXPECT_EQ(surface->pictures.back().size, QSize(806, 24));
        // Vertically: chart and time axis below it, centred under the header
        // offset (top margin 10 mm).
        const double h = Drucker::ScaleYToMM(float((trend::TrendPage::ChartHeight + trend::TrendPage::TimeHeight - page->lblTrendCaption->height()) * 15), 1);
        // The block height is the chart plus the time axis, less the caption height, in
        // millimetres. The chart's top is half of what remains of 210 mm, rounded through CLng and
        // IDiv, plus the top margin.
        EXPECT_NEAR(chart.top(), trend::IDiv(trend::CLng(210 - h), 2) + PrintLayout.MarginTop, 1e-3);
        EXPECT_NEAR(time.top(), chart.bottom(), 1e-3);
        // Horizontally: the printed block (axes shown and chart) centred.
        const double w = Mm(706 + (c.a ? 50 : 0) + (c.o ? 50 : 0));
        const double left = c.a ? surface->pictures[1].mm.left() : chart.left();
        // With both axes the block is 806 pixels wide, so its left edge is half of 297 mm less
        // Mm(806).
        EXPECT_NEAR(left, trend::IDiv(trend::CLng(297 - w), 2), 1e-3);
        EXPECT_NEAR(chart.left() - left, c.a ? Mm(50) : 0.0, 1e-3);
    }
    // Three cases, three EndDoc calls: each print was finished.
    EXPECT_EQ(surface->ends, 3);
}

TEST_F(PrintTest, NothingToPrintOrTooSmallPaper)
{
    auto* surface = new RecordingSurface;
    Drucker::SetSurface(std::unique_ptr<PrinterSurface>(surface));
    choice.boxes = {};
    page->UpdateLines();
    page->PrintTrend();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1261));
    EXPECT_TRUE(surface->pictures.empty());

    // A hand-filled TrendPrintout reaches the paper check directly; a 2000-pixel chart cannot fit
    // on 297 mm.
    trend::TrendPrintout t;
    t.lineCount = 1;
    t.tempAxis = true;
    t.fore = QRect(54, 50, 2000, 612);  // wider than the paper
    t.left = QRect(4, 50, 50, 612);
    t.time = QRect(4, 664, 806, 24);
    // The oversized block is refused with message 1262 before anything is drawn, so there are no
    // pictures and EndDoc is not called.
    EXPECT_FALSE(trend::PrintTrend(t));
    EXPECT_EQ(messages.back().text, LNG_Main::GetText(1262));
    EXPECT_TRUE(surface->pictures.empty());
    EXPECT_EQ(surface->ends, 0);
}

}  // namespace
