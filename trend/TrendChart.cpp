/*
 * Renders the trend page's pictures. There is a background of grid rows, a layer holding the trend
 * lines, and a foreground that adds the legend, the capped-lines marker, the magnifier and its
 * zone list; separate images hold the value scales, the time axis and the energy bar chart. Init
 * must run first to size back_, fore_ and trend_. PaintLines builds fore_ from back_, rasterizes
 * the lines, keeps the result as trend_ and stores the line width. LupeRefresh rebuilds fore_ from
 * trend_ whenever the overlay changes, without drawing lines again. Each stage runs as ErrPtnr
 * steps and stops at the first step that returns false.
 */
#include "trend/TrendChart.h"

#include "devices/Model.h"
#include "frame/AtomicFile.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "trend/Magnifier.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace trend {

namespace {

const QString kModule = QStringLiteral("main_form");

QPen GridPen() { return QPen(WinColor(GridColour), 1, Qt::SolidLine, Qt::FlatCap); }

// A pixel size rather than a point size keeps text the same number of pixels on any screen, and
// antialiasing is off so text keeps the chart's exact colours.
QFont PixelFont(int px, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Text with its top-left corner at (x, y), as the pictures print.
void TextAt(QPainter& p, int x, int y, const QString& text)
{
    // The 2000 x 200 box with clipping off only anchors the text's top-left corner.
    p.drawText(QRect(x, y, 2000, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// Text widths and heights the way the measuring label gives them: twips.
int TwipsWidth(const QFontMetrics& fm, const QString& t) { return fm.horizontalAdvance(t) * 15; }
// 15 twips per pixel, which is 1440 twips per inch at 96 pixels per inch.
int TwipsHeight(const QFontMetrics& fm) { return fm.height() * 15; }

// Lines straight into the picture's pixels: each segment from its first
// pixel up to, not including, its last (the next segment starts there), with
// a square brush as wide as the pen. The painter's own wide strokes build a
// polygon per segment, which is far too slow for 270 lines of 704 points.
class LineRaster {
public:
    // stride_ counts pixels per row because each RGB32 pixel is four bytes. from_ centres the
    // square, so width 3 covers -1..1 and width 2 covers -1..0, and a width below 1 is raised to
    // 1.
    LineRaster(QImage& img, QRgb colour, int width)
        : bits_(reinterpret_cast<QRgb*>(img.bits())), stride_(int(img.bytesPerLine() / 4)), w_(img.width()),
          h_(img.height()), colour_(colour), width_(std::max(width, 1)), from_(-(std::max(width, 1) / 2))
    {
    }

    void Polyline(const QPoint* pts, int n)
    {
        // Consecutive segments share their joining point, which each segment leaves for the next
        // one to plot.
        for (int i = 1; i < n; ++i) Segment(pts[i - 1], pts[i]);
    }

private:
    // Paints the width x width square at (x, y) and drops any of its pixels that fall outside the
    // image.
    void Plot(int x, int y)
    {
        for (int dy = from_; dy < from_ + width_; ++dy) {
            const int yy = y + dy;
            if (yy < 0 || yy >= h_) continue;
            QRgb* row = bits_ + size_t(yy) * size_t(stride_);
            for (int dx = from_; dx < from_ + width_; ++dx) {
                const int xx = x + dx;
                if (xx >= 0 && xx < w_) row[xx] = colour_;
            }
        }
    }

    void Segment(QPoint a, QPoint b)
    {
        // A value far beyond the axis gives a row far outside the picture:
        // such a segment is clipped first, so that no long run of invisible
        // pixels is walked.
        const double lo = -width_, hiX = w_ + width_, hiY = h_ + width_;
        // The clip box reaches width_ beyond each edge, so a square centred just outside still
        // paints its visible part. endClipped records that the end point was moved, so that its
        // pixel is plotted here.
        bool endClipped = false;
        auto inside = [&](QPoint q) { return q.x() >= lo && q.x() < hiX && q.y() >= lo && q.y() < hiY; };
        if (!inside(a) || !inside(b)) {
            double t0 = 0, t1 = 1;
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            // Liang-Barsky clipping. For each box edge, p is how fast the coordinate moves outward
            // and q is the room left. A p of 0 means the segment runs parallel to that edge and is
            // kept only if it is inside. A negative p can only raise the entry t0 and a positive
            // one can only lower the exit t1, and t0 passing t1 rejects the segment.
            auto clip = [&](double p, double q) {
                if (p == 0) return q >= 0;
                const double r = q / p;
                if (p < 0) {
                    if (r > t1) return false;
                    if (r > t0) t0 = r;
                } else {
                    if (r < t0) return false;
                    if (r < t1) t1 = r;
                }
                return true;
            };
            // Example: a segment from (10, 10) to (10, 1000) in a 100-row image with width 1 meets
            // the limit hiY - 1 = 100 at t1 = 90 / 990, so b becomes (10, 100).
            if (!clip(-dx, a.x() - lo) || !clip(dx, hiX - 1 - a.x()) || !clip(-dy, a.y() - lo) ||
                !clip(dy, hiY - 1 - a.y()))
                return;
            const QPoint ca(int(std::lround(a.x() + t0 * dx)), int(std::lround(a.y() + t0 * dy)));
            const QPoint cb(int(std::lround(a.x() + t1 * dx)), int(std::lround(a.y() + t1 * dy)));
            endClipped = t1 < 1;
            a = ca;
            b = cb;
        }
        // Bresenham over all directions: err tracks the distance from the true line, each pass
        // moves in x, in y or in both, and the loop stops on reaching b without plotting it.
        int x0 = a.x(), y0 = a.y();
        const int x1 = b.x(), y1 = b.y();
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (!(x0 == x1 && y0 == y1)) {
            Plot(x0, y0);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
        if (endClipped) Plot(x1, y1);
    }

    QRgb* bits_;
    int stride_;
    int w_, h_;
    QRgb colour_;
    int width_;
    int from_;
};

// Runs of coordinates come from GetLineKoords in dp[1..c], and the loop repeats until index
// reaches N. pts is the caller's buffer, reused across lines so they do not reallocate.
void DrawStepLine(LineRaster& p, TrendModel& m, const TrendLine& l, int16_t start, const ValueAxis& axis,
                  std::vector<QPoint>& pts)
{
    const int16_t N = m.TrendPointCount;
    DrawPoints& dp = m.TrendDrawPoints;
    int16_t index = start;
    do {
        const int16_t c = int16_t(GetLineKoords(index, l.Values, N, dp));
        if (c != 0) {
            pts.resize(size_t(c));
            for (int j = 1; j <= c; ++j) {
                DrawPoint& q = dp[j];
                // Row = AxisBottomRow - Scale x (value - Min): bottom row 500, Scale 2, Min 0 and
                // value 100 give row 300.
                q.y = CLng(m.Geometry.AxisBottomRow - double(axis.Scale) * double(q.y - axis.Min));
                pts[size_t(j - 1)] = QPoint(q.x, q.y);
            }
            p.Polyline(pts.data(), int(c));
        }
    } while (index < N);
}

// The chain of cubic segments start, control, control, end, ... as a
// polyline fine enough that no step exceeds about two pixels.
void FlattenBeziers(const DrawPoints& dp, int c, std::vector<QPoint>& out)
{
    out.clear();
    out.emplace_back(dp[1].x, dp[1].y);
    // Points are 1-based. dp[1] starts the chain and each segment takes the next three points, the
    // last of which starts the following segment; leftover points short of a full triple are not
    // drawn.
    for (int j = 2; j + 2 <= c; j += 3) {
        const QPointF a(dp[j - 1].x, dp[j - 1].y), b(dp[j].x, dp[j].y), cc(dp[j + 1].x, dp[j + 1].y),
            d(dp[j + 2].x, dp[j + 2].y);
        const double len = QLineF(a, b).length() + QLineF(b, cc).length() + QLineF(cc, d).length();
        // A Bezier curve is never longer than its control polygon, so half the polygon's length in
        // steps keeps each step near two pixels. A polygon 30 pixels long gives 15 steps, and 64
        // is the cap.
        const int steps = std::clamp(int(len / 2.0), 1, 64);
        for (int k = 1; k <= steps; ++k) {
            const double t = double(k) / steps, u = 1 - t;
            const QPointF q = a * (u * u * u) + b * (3 * u * u * t) + cc * (3 * u * t * t) + d * (t * t * t);
            const QPoint r = q.toPoint();
            // A point that rounds to the same pixel as the last kept one is dropped.
            if (r != out.back()) out.push_back(r);
        }
    }
}

// Smooth lines always use the temperature axis and are drawn from point 0 on every call. f and the
// seconds per point are handed to GetPolyLineKoords.
void DrawSmoothLine(LineRaster& p, TrendModel& m, const TrendLine& l, int32_t f, std::vector<QPoint>& pts)
{
    const int16_t N = m.TrendPointCount;
    DrawPoints& dp = m.TrendDrawPoints;
    const ValueAxis& axis = m.TempAxis;
    int16_t index = 0;
    do {
        const int16_t c = int16_t(GetPolyLineKoords(index, l.Values, N, dp, f, m.TrendSecPerPoint));
        if (c != 0) {
            for (int j = 1; j <= c; ++j) {
                // The y values arrive in thousandths of a value: 123456 becomes 123.456 before Min
                // and Scale turn it into a row.
                float r = float(dp[j].y) / 1000.0f;
                r = (r - float(axis.Min)) * axis.Scale;
                dp[j].y = CLng(double(float(m.Geometry.AxisBottomRow) - r));
            }
            // Fewer than four points hold no whole cubic segment.
            if (c >= 4) {
                FlattenBeziers(dp, c, pts);
                p.Polyline(pts.data(), int(pts.size()));
            }
        }
    } while (index < N);
}

// Draws the magnifier either as a mask, black ring and handle on white, or as the grey picture on
// white. Both use the same geometry, so the mask covers the picture's shape exactly.
QImage MakeLensArt(bool mask)
{
    QImage img(LensPictureWidth, LensPictureHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The glass ring around the lens square (62, 20)-(110, 68), centre (86, 44).
    const QPointF centre(86, 44);
    // The handle runs from the ring through (46, 70) down to the lower left.
    const QPointF dir(-40.0 / 47.7, 26.0 / 47.7);
    // dir is a unit vector, 47.7 being the length of (-40, 26). The handle runs from 40 to 86
    // pixels out along it, about (52.5, 65.8) to (13.9, 90.9), and (46, 70) lies on it 47.7 out.
    const QPointF from = centre + dir * 40.0, to = centre + dir * 86.0;
    if (mask) {
        p.setPen(QPen(Qt::black, 13, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        p.setPen(QPen(Qt::black, 7));
        p.setBrush(Qt::NoBrush);
        // Radius 38 with a 7-pixel pen covers 34.5 to 41.5 pixels from the centre, which lies just
        // outside the lens square's corners at 34.
        p.drawEllipse(centre, 38, 38);
    } else {
        p.setPen(QPen(QColor(64, 64, 64), 13, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from, to);
        p.setPen(QPen(QColor(150, 150, 150), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(from + QPointF(1, -3), to + QPointF(1, -3));
        p.setPen(QPen(QColor(110, 110, 110), 7));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, 38, 38);
        p.setPen(QPen(QColor(200, 200, 200), 2));
        p.drawArc(QRectF(centre.x() - 38, centre.y() - 38, 76, 76), 60 * 16, 80 * 16);
    }
    return img;
}

}  // namespace

QFont TrendChart::ChartFont() { return PixelFont(11); }

const QImage& TrendChart::LensMask()
{
    // Built once on first use and kept from then on.
    static const QImage img = MakeLensArt(true);
    return img;
}

const QImage& TrendChart::LensPicture()
{
    static const QImage img = MakeLensArt(false);
    return img;
}

void TrendChart::Init(int width, int height, const AxisGeometry& g)
{
    back_ = QImage(width, height, QImage::Format_RGB32);
    // The value axes' grid rows go into the background. fore_ and trend_ start as copies, so both
    // already have the right size before PaintLines runs.
    back_.fill(ChartBackground);
    // Across the whole width: the live scroll takes its new columns from here.
    QPainter p(&back_);
    for (int32_t y : g.TickRows()) p.fillRect(QRect(0, y, width, 1), WinColor(GridColour));
    p.end();
    fore_ = back_;
    trend_ = back_;
}

bool TrendChart::WriteBackground(const QString& folder, QString* error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means AtomicFile receives the whole file at once, and a failed
    // encoding leaves any earlier BACK.BMP as it was.
    if (!back_.save(&buffer, "BMP")) {
        if (error) *error = QStringLiteral("BACK.BMP could not be encoded");
        return false;
    }
    return AtomicFile::Write(folder + QStringLiteral("/BACK.BMP"), bytes, error);
}

// An n below 0 redraws every line from back_. Otherwise the old lines move n columns left, the
// rightmost n columns keep back_'s grid, and step lines are drawn only from point N - count on.
void TrendChart::PaintLines(TrendModel& m, const TrendOptions& o, int16_t n)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("PaintLines"));
    const int16_t N = m.TrendPointCount;
    const bool full = n < 0;
    if (!ep.Step(1, [&] {
            fore_ = back_;
            if (!full) {
                QPainter p(&fore_);
                // Source mode copies trend_'s pixels unchanged. Reading from column n moves the
                // picture n columns left, and only the axis height is taken.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPoint(0, 0), trend_, QRect(n, 0, fore_.width(), m.Geometry.AxisHeight));
            }
        }))
        return;
    int16_t count = full ? N : n;
    if (count > N) count = N;
    // LupeRefresh draws its legend swatches with this width.
    if (!ep.Step(2, [&] { lineWidth_ = o.lineWidth; })) return;
    std::vector<QPoint> pts;
    for (int i = 1; i <= m.TrendLineCount; ++i) {
        if (!ep.Step(3, [&] {
                const TrendLine& l = m.TrendLines[size_t(i)];
                LineRaster p(fore_, WinColor(l.Colour).rgb(), o.lineWidth);
                switch (l.Kind) {
                case KindActual:
                    // Actual values are drawn as steps when standard drawing is chosen or the span
                    // exceeds 7200 s, and as a smooth line otherwise.
                    if (o.standard || m.TrendSpan > 7200)
                        DrawStepLine(p, m, l, int16_t(N - count), m.TempAxis, pts);
                    else
                        DrawSmoothLine(p, m, l, o.lineFactor, pts);
                    break;
                case KindSetpoint: DrawStepLine(p, m, l, int16_t(N - count), m.TempAxis, pts); break;
                case KindOutput: DrawStepLine(p, m, l, int16_t(N - count), m.OutputAxis, pts); break;
                default: break;
                }
            }))
            return;
    }
    ep.Step(4, [&] {
        // trend_ keeps only the chart area down to the axis height, padded to fore_'s full size
        // with background below.
        trend_ = fore_.copy(0, 0, fore_.width(), m.Geometry.AxisHeight);
        if (trend_.height() < fore_.height()) {
            QImage full(fore_.size(), QImage::Format_RGB32);
            full.fill(ChartBackground);
            QPainter q(&full);
            q.drawImage(0, 0, trend_);
            trend_ = full;
        }
    });
}

void TrendChart::LupeRefresh(TrendModel& m, const TrendOptions& o, const LensState& lens)
{
    ErrPtnr::Proc ep(kModule, QStringLiteral("LupeRefresh"));
    QPainter p;
    if (!ep.Step(1, [&] {
            // Each overlay starts from the stored lines, so the previous legend, lens and list
            // disappear without any line being redrawn.
            fore_ = trend_;
            p.begin(&fore_);
            p.setFont(ChartFont());
        }))
        return;
    if (!ep.Step(2, [&] {
            for (int i = 0; i < m.TrendLegendCount; ++i) {
                const TrendLegendRow& r = m.TrendLegend[size_t(i)];
                if (r.Text.isEmpty()) continue;
                p.setPen(QPen(WinColor(r.Colour), lineWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(WinColor(r.Colour));
                // Each legend swatch sits 18 pixels left of its text, drawn in the line's colour
                // and width.
                p.drawRect(QRect(r.X - 18, r.Y + 3, 10, 7));
                p.setPen(Qt::black);
                TextAt(p, r.X, r.Y, r.Text);
            }
        })) {
        p.end();
        return;
    }
    if (!ep.Step(3, [&] {
            if (!m.TrendLinesCapped) return;
            p.setPen(QPen(WinColor(0xFF), 1));
            p.setBrush(WinColor(0x80FF));
            // Fixed places at the bottom left: a bar, a dot below it and text 1332 beside them.
            p.drawRect(QRect(14, 580, 4, 12));
            p.drawRect(QRect(14, 595, 4, 4));
            p.setPen(Qt::black);
            TextAt(p, 28, 586, LNG_Main::GetText(1332));
        })) {
        p.end();
        return;
    }
    if (lens.visible) {
        LensGeometry g;
        if (!ep.Step(4, [&] {
                g = LensFor(lens.left, lens.top, o.zoom, m.TrendPointCount, m.TempAxis, m.OutputAxis,
                            m.Geometry.AxisBottomRow);
                // Scaling the source square of trend_ onto the 48 x 48 lens gives the zoom.
                p.drawImage(g.Lens(), trend_, g.source);
                // Mask, then picture. NOT mask OR destination turns the area under the mask's
                // black ring and handle white and leaves the rest. Picture AND destination then
                // leaves the destination under the picture's white and puts the picture's greys
                // into the whitened shape.
                p.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
                p.drawImage(QPoint(lens.left, lens.top), LensMask());
                p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                p.drawImage(QPoint(lens.left, lens.top), LensPicture());
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            })) {
            p.end();
            return;
        }
        QStringList texts;
        if (!ep.Step(5, [&] {
                if (m.TrendLineCount == 0) return;
                const bool ext = o.extIdent;
                auto T = [&](int extId, int simpleId) { return LNG_Main::GetText(ext ? extId : simpleId); };
                // The extended test compares the int16 values with whole-number bands, while the
                // simple one keeps the fractional bands.
                const int16_t tLo = CInt(g.tLo), tHi = CInt(g.tHi), oLo = CInt(g.oLo), oHi = CInt(g.oHi);
                auto passes = [&](const TrendLine& l, bool temperature) {
                    // first is above last when the lens range starts past pointCount, and then no
                    // line matches.
                    if (g.first > g.last) return false;
                    if (ext)
                        return temperature ? InLupeRect(l.Values, g.first, g.last, tLo, tHi)
                                           : InLupeRect(l.Values, g.first, g.last, oLo, oHi);
                    return temperature ? InBandSimple(l.Values, g.first, g.last, g.tLo, g.tHi)
                                       : InBandSimple(l.Values, g.first, g.last, g.oLo, g.oHi);
                };
                // Setpoint and output lines of the zone in the last row are added to that row
                // instead of starting a new one. Only actual and setpoint lines set lastZone.
                int lastZone = 0;
                for (int i = 1; i <= m.TrendLineCount; ++i) {
                    const TrendLine& l = m.TrendLines[size_t(i)];
                    switch (l.Kind) {
                    case KindActual:
                        if (passes(l, true)) {
                            texts << Zones(l.Zone).ZoneName + T(1357, 1352);
                            lastZone = l.Zone;
                        }
                        break;
                    case KindSetpoint:
                        if (passes(l, true)) {
                            if (l.Zone == lastZone && !texts.isEmpty())
                                texts.last() += T(1355, 1350);
                            else
                                texts << Zones(l.Zone).ZoneName + T(1356, 1351);
                            lastZone = l.Zone;
                        }
                        break;
                    case KindOutput:
                        if (passes(l, false)) {
                            if (l.Zone == lastZone && !texts.isEmpty())
                                texts.last() += T(1353, 1348);
                            else
                                texts << Zones(l.Zone).ZoneName + T(1354, 1349);
                        }
                        break;
                    default: break;
                    }
                }
            })) {
            p.end();
            return;
        }
        ep.Step(6, [&] {
            const QFontMetrics fm(p.font());
            // Widths are measured in the same font the texts are printed in.
            const LensTextLayout layout = LayoutLensTexts(
                texts, lens.left, lens.top, fore_.width(), [&](const QString& t) { return fm.horizontalAdvance(t); });
            for (const LensTextColumn& col : layout.columns) {
                // Each box is combined by OR with the picture. Normal drawing then resumes for the
                // texts, 7 pixels in and 14 apart.
                p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
                p.setPen(Qt::black);
                p.setBrush(WinColor(0xFFFF));
                p.drawRect(QRect(col.x, layout.y - 3, col.width + 1, layout.height + 6));
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                for (int j = 0; j < col.texts.size(); ++j) TextAt(p, col.x + 7, layout.y + j * 14, col.texts[j]);
            }
        });
    }
    p.end();
}

// A 50-pixel-wide strip of the axis height, left blank when the axis is not in use.
QImage TrendChart::ScaleImage(const ValueAxis& axis, const AxisGeometry& g, bool left, bool inUse, QRgb background,
                              const QString& title)
{
    QImage img(50, g.AxisHeight, QImage::Format_RGB32);
    img.fill(background);
    if (!inUse) return img;
    QPainter p(&img);
    const QFont font = PixelFont(16);
    p.setFont(font);
    const QFontMetrics fm(font);
    const int W = img.width();
    p.setPen(Qt::black);
    // A width in twips divided by 30 is half the pixel width. In a 50-pixel strip, a 20-pixel
    // title gives (750 - 300) / 30 = 15, which centres it.
    TextAt(p, (W * 15 - TwipsWidth(fm, title)) / 30, 5, title);
    // About half the text height, used to lift each label so it centres on its tick row. The
    // divisor is 32 for the left scale and 34 for the right one.
    const int h = TwipsHeight(fm) / (left ? 32 : 34);
    for (const AxisTick& t : AxisTicks(axis, g)) {
        p.setPen(GridPen());
        // A left scale gets 10-pixel ticks at its right edge and a right scale gets 13-pixel ticks
        // at its left edge. Labels are placed by half their width back from those ticks.
        if (left)
            p.drawLine(W - 10, t.row, W, t.row);
        else
            p.drawLine(0, t.row, 13, t.row);
        p.setPen(Qt::black);
        const int x = left ? (W - 10) - TwipsWidth(fm, t.label) / 30 - 15 : (W - 13) - TwipsWidth(fm, t.label) / 30;
        TextAt(p, x, t.row - h, t.label);
    }
    return img;
}

QImage TrendChart::TimeImage(int width, int height, double end, const TrendModel& m, QRgb background)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    p.setFont(PixelFont(14));
    const QFontMetrics fm(p.font());
    for (const TimeTick& t : TimeTicks(end, m.TrendSpan, m.TrendPointCount, m.TrendSecPerPoint)) {
        p.setPen(GridPen());
        // Each tick is an 8-pixel mark down from the top, and its label starts 12 pixels to its
        // left, just below the mark.
        p.drawLine(t.x, 0, t.x, 8);
        // A time the axis can show only in part ("35", "00:0") is left out;
        // its tick stays.
        const int left = t.x - 12;
        if (left < 0 || left + fm.horizontalAdvance(t.label) > width)
            continue;
        p.setPen(Qt::black);
        TextAt(p, left, 8, t.label);
    }
    return img;
}

// Bars and the mean map power to rows as 610 - 510 / top x power, and grid lines use T in the same
// way, so zero is row 610 and the scale's top is row 100.
TrendChart::EnergyPicture TrendChart::EnergyImage(const EnergyResult& r)
{
    EnergyPicture pic;
    pic.image = QImage(804, 620, QImage::Format_RGB32);
    pic.image.fill(AxisBackground);
    // With no bars the scale is chosen for a power of 0.
    const EnergyScale s = ScaleFor(r.count > 0 ? r.maxPower : 0);
    pic.unit = s.unit;
    pic.top = s.top;
    QPainter p(&pic.image);
    const QFont font = PixelFont(11);
    p.setFont(font);
    const QFontMetrics fm(font);
    const QColor grid = WinColor(GridColour);
    for (int i = 0; i <= s.steps; ++i) {
        const int y = CInt(610.0 - 510.0 / double(s.T) * i * double(s.step));
        // Odd lines are one pixel high and unlabelled. Even ones are two pixels high, start 5
        // pixels further left and carry a label.
        if (i % 2 == 1) {
            p.fillRect(QRect(45, y, 755 - 45, 1), grid);
        } else {
            p.fillRect(QRect(40, y, 755 - 40, 2), grid);
            const QString label = GridLabel(float(i) * s.step);
            p.setPen(Qt::black);
            TextAt(p, 20 - fm.horizontalAdvance(label) / 30, y - 5, label);
        }
    }
    if (r.count > 0) {
        const QColor bar = WinColor(0xFF0000);
        for (int i = 1; i <= r.count; ++i) {
            // Bars are 1-based, and each is barWidth - 1 wide so a pixel column separates
            // neighbours. A bar with no width, or with no height above row 610, is left out.
            const int left = (i - 1) * r.barWidth + 54;
            const int top = CLng(610.0 - 510.0 / s.top * double(r.bars[size_t(i)]));
            const int right = left + r.barWidth - 1;
            if (right > left && top < 610) p.fillRect(QRect(left, top, right - left, 610 - top), bar);
        }
        // The mean power line runs across the plot, two pixels high.
        const int y = CLng(610.0 - 510.0 / s.top * r.meanPower);
        p.fillRect(QRect(45, y, 779 - 45, 2), WinColor(0x108DFE));
    }
    // The two fixed axis lines, drawn by inverting.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // Inverting makes both axes stand out against whatever lies beneath them, bars and grid
    // included.
    p.fillRect(QRect(40, 612, 793 - 40, 2), Qt::black);
    p.fillRect(QRect(51, 35, 2, 617 - 35), Qt::black);
    return pic;
}

}  // namespace trend
