/*
 * Renders the trend chart into images and checks single pixels. The fixture builds a model with
 * zones 1 to 4 and a 706 × 612 chart with the temperature axis at 100..300. It adds one
 * actual-value line at 200 across all 705 columns. The tests cover the empty background file, step
 * lines with gaps, partial repaints that scroll the chart, and the choice between curves and
 * steps. They also cover the legend, the note and the magnifier, the energy bar picture, and the
 * axis pictures.
 */
#include "TrendTestSupport.h"

#include "trend/TrendChart.h"

#include <QImageReader>

using namespace trendtest;
using namespace trend;

namespace {

QRgb Rgb(int32_t winColour) { return WinColor(winColour).rgb(); }

class ChartRenderTest : public kvztest::WorkDirFixture {
protected:
    void SetUp() override
    {
        kvztest::WorkDirFixture::SetUp();
        KvzModel::Reset();
        ModelRig::Zones1To(4);
        chart.Init(706, 612, m().Geometry);
        // Over the 520 pixels from row 572 to row 52, the 200 degrees give 2.6 pixels per degree.
        m().TempAxis.Rescale(100, 300, m().Geometry.AxisStep);  // 2.6 px per degree
        m().TrendLineCount = 1;
        m().TrendLines[1].Zone = 1;
        m().TrendLines[1].Kind = KindActual;
        m().TrendLines[1].Colour = ActualColour;
        m().TrendLines[1].Values.assign(705, 200);
    }
    void TearDown() override
    {
        KvzModel::Reset();
        kvztest::WorkDirFixture::TearDown();
    }
    TrendModel& m() { return rig.model; }
    QRgb At(int x, int y) const { return chart.Fore().pixel(x, y); }
    // Turns a value into its row in the same way as the axis: 200 gives 572 − 100 × 2.6 = 312, and
    // 250 gives 182.
    static int RowOf(double v) { return CLng(572 - (v - 100) * 2.6); }

    ModelRig rig;
    TrendChart chart;
    TrendOptions options;
};

TEST_F(ChartRenderTest, TheEmptyChartIsWrittenOnceAndKeptInMemory)
{
    // The folder is passed without its trailing slash. The grid lines in the saved BACK.BMP run
    // from row 52 to row 572, with white between them.
    ASSERT_TRUE(chart.WriteBackground(root.chopped(1)));
    const QImage back(root + QStringLiteral("BACK.BMP"));
    ASSERT_EQ(back.size(), QSize(706, 612));
    EXPECT_EQ(back.pixel(100, 52), Rgb(GridColour));
    EXPECT_EQ(back.pixel(100, 53), qRgb(255, 255, 255));
    EXPECT_EQ(back.pixel(100, 572), Rgb(GridColour));
    EXPECT_EQ(back.pixel(705, 572), Rgb(GridColour)) << "to the last column";
    EXPECT_EQ(back.pixel(100, 26), qRgb(255, 255, 255)) << "no grid line above the top tick";
    // A full repaint starts from the kept picture, not from the file.
    QFile::remove(root + QStringLiteral("BACK.BMP"));
    m().TrendLineCount = 0;
    chart.PaintLines(m(), options, -1);
    EXPECT_EQ(chart.Fore(), chart.Back());
    EXPECT_EQ(chart.Lines(), chart.Back());
    EXPECT_TRUE(reports.empty());
}

TEST_F(ChartRenderTest, StepLinesStopAtGapsAndScrollByThePartialRepaint)
{
    std::vector<int16_t>& v = m().TrendLines[1].Values;
    // Columns 400..450 hold no value, and from column 600 on the value jumps to 250.
    for (int i = 400; i <= 450; ++i) v[size_t(i)] = NoValue;
    for (int i = 600; i <= 704; ++i) v[size_t(i)] = 250;
    chart.PaintLines(m(), options, -1);
    const int y200 = RowOf(200), y250 = RowOf(250);
    EXPECT_EQ(At(350, y200), Rgb(ActualColour));
    EXPECT_EQ(At(399, y200), Rgb(ActualColour)) << "flat up to the first column of the gap";
    EXPECT_NE(At(425, y200), Rgb(ActualColour)) << "no segment across the gap";
    EXPECT_EQ(At(600, (y200 + y250) / 2), Rgb(ActualColour)) << "the step";
    EXPECT_EQ(At(650, y250), Rgb(ActualColour));

    // Ten new points: the old chart moves ten columns left.
    std::memmove(v.data(), v.data() + 10, (705 - 10) * sizeof(int16_t));
    // Passing 10 shifts the old picture ten columns left and draws only the newest points. So the
    // step moves from column 600 to 590, and the gap moves to columns 390..440.
    chart.PaintLines(m(), options, 10);
    EXPECT_EQ(At(590, (y200 + y250) / 2), Rgb(ActualColour));
    EXPECT_NE(At(600, (y200 + y250) / 2), Rgb(ActualColour));
    EXPECT_EQ(At(700, y250), Rgb(ActualColour)) << "the new points drawn";
    EXPECT_NE(At(415, y200), Rgb(ActualColour)) << "the gap moved too";
    EXPECT_EQ(At(445, y200), Rgb(ActualColour));
    EXPECT_EQ(chart.Fore().pixel(300, 52), Rgb(GridColour)) << "grid kept";
    // The new columns come from the empty chart: the grid runs on to the
    // right edge, also after many scrolls.
    for (int k = 0; k < 5; ++k) chart.PaintLines(m(), options, 1);
    for (int x : {690, 700, 705}) EXPECT_EQ(chart.Fore().pixel(x, 52), Rgb(GridColour)) << x;
}

TEST_F(ChartRenderTest, SmoothedCurvesOnlyUpToTwoHours)
{
    std::vector<int16_t>& v = m().TrendLines[1].Values;
    // The values switch between 150 and 250 every 40 columns, so the first change is at column 40.
    for (int i = 0; i <= 704; ++i) v[size_t(i)] = int16_t(150 + (i / 40) % 2 * 100);
    options.standard = false;
    for (int32_t span : {1800, 14400}) {
        m().TrendSpan = span;
        // Spreads the span over the 704 intervals between the 705 points.
        m().TrendSecPerPoint = float(span / 704.0);
        chart.PaintLines(m(), options, -1);
        // A step line has its vertical at the change column; the curve
        // crosses the middle between the anchors.
        const bool vertical = chart.Fore().pixel(40, RowOf(200)) == Rgb(ActualColour) &&
                              chart.Fore().pixel(40, RowOf(230)) == Rgb(ActualColour);
        // A short span (1800 s) draws a curve that misses both rows at column 40. The long span
        // (14400 s) draws a vertical step that hits both of them.
        EXPECT_EQ(vertical, span > 7200) << span;
    }
}

TEST_F(ChartRenderTest, LegendNoteAndMagnifierOnTheForeground)
{
    m().TrendLegendCount = 1;
    m().TrendLegend[0].Text = QStringLiteral("Istwert Z1");
    m().TrendLegend[0].Colour = ActualColour;
    m().TrendLegend[0].X = 25;
    m().TrendLegend[0].Y = 5;
    m().TrendLinesCapped = true;
    chart.PaintLines(m(), options, -1);
    // The lens has its left edge at 254 and its top at 130. The square checked below starts 62 to
    // the right and 20 down, at (316, 150).
    LensState lens{true, 254, 130};
    chart.LupeRefresh(m(), options, lens);
    EXPECT_EQ(At(10, 11), Rgb(ActualColour)) << "legend mark";
    EXPECT_EQ(At(15, 585), Rgb(0x80FF)) << "the orange exclamation mark";
    // The glass ring around the lens square, grey; the chart inside shows
    // the line enlarged twice around row 312.
    const QRgb ring = At(254 + 86 + 38, 130 + 44);
    EXPECT_EQ(qRed(ring), qGreen(ring));
    EXPECT_LT(qRed(ring), 200);
    const QRect lensSquare(316, 150, 48, 48);
    int green = 0;
    for (int y = lensSquare.top(); y <= lensSquare.bottom(); ++y)
        if (At(340, y) == Rgb(ActualColour)) ++green;
    EXPECT_EQ(green, 0) << "row 312 is below this lens";
    // Sets the top to 312 − 44 = 268, so the 48-pixel square runs over rows 288..335 and its
    // middle falls on row 312.
    lens.top = RowOf(200) - 20 - 24;  // the lens square centred on the line
    chart.LupeRefresh(m(), options, lens);
    green = 0;
    for (int y = lens.top + 20; y < lens.top + 68; ++y)
        if (At(lens.left + 62 + 24, y) == Rgb(ActualColour)) ++green;
    EXPECT_EQ(green, 4) << "two rows of line, zoomed twice";
    // The list names the zone beside the lens (text in black; its yellow box
    // is merged with the chart, so it is white over white).
    int dark = 0;
    for (int y = lens.top - 14; y < lens.top; ++y)
        for (int x = lens.left + 85 + 30 + 7; x < lens.left + 200; ++x)
            if (qGray(At(x, y)) < 80) ++dark;
    EXPECT_GT(dark, 10);
}

TEST_F(ChartRenderTest, EnergyBarsMeanLineAndEmptyGrid)
{
    // The bars are read from index 1 up to the count, and index 0 is not drawn. The mean is 4.5
    // bar-heights spread over 6 bars, which is 750.
    EnergyResult r;
    r.count = 6;
    r.barWidth = 117;
    r.bars = {0, 1000, 1000, 500, 0, 1000, 1000};
    r.maxPower = 1000;
    r.meanPower = 1000 * 4.5 / 6;
    const TrendChart::EnergyPicture pic = TrendChart::EnergyImage(r);
    EXPECT_EQ(pic.top, 1250);
    EXPECT_EQ(pic.unit, QStringLiteral(" W"));
    // The bar rows follow 610 − 510 / top × power. With the top at 1250, power 1000 gives row 202,
    // and the mean of 750 gives row 304.
    const int top1000 = CLng(610 - 510.0 / 1250 * 1000);
    EXPECT_EQ(pic.image.pixel(54 + 50, top1000 + 5), Rgb(0xFF0000)) << "first bar";
    EXPECT_NE(pic.image.pixel(54 + 50, top1000 - 5), Rgb(0xFF0000));
    EXPECT_EQ(pic.image.pixel(54 + 115, 600), Rgb(0xFF0000));
    // Bars are 117 columns apart from x 54, and each is drawn one column narrower than that.
    EXPECT_NE(pic.image.pixel(54 + 116, 600), Rgb(0xFF0000)) << "a bar is its width less one";
    EXPECT_NE(pic.image.pixel(54 + 117 * 3 + 50, 600), Rgb(0xFF0000)) << "the empty fourth bar";
    const int mean = CLng(610 - 510.0 / 1250 * r.meanPower);
    EXPECT_EQ(pic.image.pixel(790 - 20, mean), Rgb(0x108DFE));
    // Without any result, the scale top is 5 and the plot area shows only the axis background.
    const TrendChart::EnergyPicture empty = TrendChart::EnergyImage(EnergyResult{});
    EXPECT_EQ(empty.top, 5);
    EXPECT_EQ(empty.image.pixel(100, 600), AxisBackground);
}

TEST_F(ChartRenderTest, AxisPicturesOnlyWhileInUse)
{
    ValueAxis a;
    a.RescaleTo(0, 1000, 26);
    // The fourth argument tells whether the axis is in use. Only then does it get a tick drawn at
    // row 52.
    const QImage used = TrendChart::ScaleImage(a, m().Geometry, true, true, AxisBackground, QStringLiteral("[°C]"));
    EXPECT_EQ(used.pixel(45, 52), Rgb(GridColour)) << "a tick at the top row";
    const QImage unused = TrendChart::ScaleImage(a, m().Geometry, true, false, AxisBackground, QStringLiteral("[°C]"));
    EXPECT_EQ(unused.pixel(45, 52), AxisBackground);
}

}  // namespace
