/*
 * Draws a protocol's preview pages onto canvases whose coordinates are millimetres; ImageCanvas
 * maps them onto a white QImage at 96 pixels per inch. ProtocolLayout holds what preview and
 * printout share: the result line, the header column and the state icons. Render walks the input
 * once with a cursor x_, y_ in whole millimetres. Each Zeichne helper draws at the cursor, moves
 * y_ down and sets x_ back to 0, so callers set x_ again before every indented call. When y_ nears
 * the bottom margin, the page gets its footer and the factory is asked for the next canvas.
 */
#include "alarms/diagnosis/ProtocolPreview.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "platform/Drucker.h"

namespace {

// Whole millimetres, a half to the even neighbour.
int Round(double v) { return int(std::nearbyint(v)); }

// Goes through the printing layer's horizontal scale, so preview and printout convert twips alike;
// the result keeps its fraction until a caller rounds it.
double TwipsToMm(double twips) { return double(Drucker::ScaleXToMM(float(twips), 1)); }

// The colour word is 0x00BBGGRR with red in the low byte: ColourRed 0x0000FF becomes QColor(255,
// 0, 0), and ColourComment 0xFF0000 becomes blue.
QColor FromBgr(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

// ---- the picture canvas --------------------------------------------------------

ImageCanvas::ImageCanvas(double widthMm, double heightMm)
    : image_(SizeFor(widthMm, heightMm), QImage::Format_RGB32),
      font_(new QFont(QStringLiteral("Arial"))) {
    // 9.75 points until the first SetFont; the font is allocated here and owned by this canvas
    // alone.
    font_->setPointSizeF(9.75);
    // A new QImage's pixels are uninitialised, so the page is filled white before anything is
    // drawn.
    Clear();
}

ImageCanvas::~ImageCanvas() { delete font_; }

// 1440 twips per inch at 15 twips per pixel is 96 pixels per inch; 96 / 25.4 is about 3.78 pixels
// per millimetre.
double ImageCanvas::PixelsPerMm() { return 1440.0 / 15.0 / 25.4; }

QSize ImageCanvas::SizeFor(double widthMm, double heightMm) {
    // For example, a page 180.6 mm wide (0.86 of A4) gives 180.6 * 3.78 = 682.6, so 683 pixels.
    return QSize(int(std::lround(widthMm * PixelsPerMm())), int(std::lround(heightMm * PixelsPerMm())));
}

void ImageCanvas::Clear() { image_.fill(Qt::white); }

void ImageCanvas::SetFont(double points, bool bold, bool italic) {
    font_->setPointSizeF(points);
    font_->setBold(bold);
    font_->setItalic(italic);
}

void ImageCanvas::SetForeColor(int32_t bgr) { colour_ = uint32_t(bgr); }

double ImageCanvas::TextWidth(const QString& text) const {
    // Measured against the image as paint device so the point size matches its resolution, then
    // turned back into millimetres.
    return QFontMetricsF(*font_, &image_).horizontalAdvance(text) / PixelsPerMm();
}

// The font's line height; the text argument plays no part, so every line of one font is equally
// high.
double ImageCanvas::TextHeight(const QString&) const { return QFontMetricsF(*font_, &image_).height() / PixelsPerMm(); }

void ImageCanvas::Text(double x, double y, const QString& text) {
    QPainter p(&image_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(*font_);
    p.setPen(FromBgr(int32_t(colour_)));
    const double k = PixelsPerMm();
    // drawText places the baseline, so adding the ascent puts the text's top at y; both positions
    // are rounded to whole pixels first.
    p.drawText(QPointF(std::round(x * k), std::round(y * k) + QFontMetricsF(*font_, &image_).ascent()), text);
}

void ImageCanvas::Line(double x1, double y1, double x2, double y2) {
    QPainter p(&image_);
    p.setPen(FromBgr(int32_t(colour_)));
    const double k = PixelsPerMm();
    p.drawLine(QPointF(std::round(x1 * k), std::round(y1 * k)), QPointF(std::round(x2 * k), std::round(y2 * k)));
}

void ImageCanvas::Picture(const QImage& picture, const QRectF& target) {
    // A null picture draws nothing, e.g. StateIcon of state 0 or a missing view picture.
    if (picture.isNull())
        return;
    QPainter p(&image_);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double k = PixelsPerMm();
    p.drawImage(QRectF(target.x() * k, target.y() * k, target.width() * k, target.height() * k), picture);
}

// ---- what preview and printout share ---------------------------------------------

namespace ProtocolLayout {

// Each line of state 2 counts as a fault, and any line of state 3 makes the run incomplete. Faults
// take precedence: states 1, 2, 3, 2 give two faults, red, with 2 formatted into text 1284. Only
// without faults and without state 3 is the result green (text 1192).
Result GetState(const std::vector<RunList::Line>& lines) {
    int faults = 0;
    bool complete = true;
    for (const RunList::Line& line : lines) {
        faults += line.state == 2 ? 1 : 0;
        complete = complete && line.state != 3;
    }
    if (faults > 0)
        return {StringFunctions::Sprintf(LNG_Main::GetText(1284), faults), ColourRed};
    if (!complete)
        return {QStringLiteral("\t") + LNG_Main::GetText(1193), ColourRed};
    return {QStringLiteral("\t") + LNG_Main::GetText(1192), ColourGreen};
}

// The same text and red as an incomplete run.
Result Unreadable() { return {QStringLiteral("\t") + LNG_Main::GetText(1193), ColourRed}; }

// Whole millimetres, because it is assigned to the integer cursor x_.
int HeaderColumnMm() { return Round(TwipsToMm(2133)); }

// A filled circle (green, red or orange) with a white mark: a tick for 1, a cross for 2, a stroke
// and dot for 3. The transparent background lets the page show around the circle; states outside 1
// to 3 give a null image.
QImage StateIcon(int state) {
    if (state < 1 || state > 3)
        return {};
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = state == 1 ? QColor(0, 160, 60) : state == 2 ? QColor(220, 30, 30) : QColor(240, 150, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (state == 1) {
        QPainterPath tick;
        tick.moveTo(8, 16);
        tick.lineTo(14, 22);
        tick.lineTo(24, 10);
        // The tick is an open path; with the fill brush still set, drawPath would fill the
        // triangle it encloses.
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (state == 2) {
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
    } else {
        p.drawLine(QPointF(16, 8), QPointF(16, 18));
        p.drawPoint(QPointF(16, 24));
    }
    return icon;
}

}  // namespace ProtocolLayout

// ---- the preview ------------------------------------------------------------------

void ProtocolPreview::PageSizeMm(double& widthMm, double& heightMm) {
    // A4 portrait in twips, about 11906 by 16838; kept when there is no printer or the printer
    // reports a zero paper size.
    double wTwips = 210.0 / 25.4 * 1440.0, hTwips = 297.0 / 25.4 * 1440.0;
    if (Drucker::PrinterCount() > 0) {
        PrinterSurface& printer = Drucker::Printer();
        printer.SetScaleModeMillimetres();
        if (printer.PaperWidthTwips() > 0 && printer.PaperHeightTwips() > 0) {
            wTwips = printer.PaperWidthTwips();
            hTwips = printer.PaperHeightTwips();
        }
    }
    widthMm = TwipsToMm(0.86 * wTwips);
    // The height goes through the vertical scale, the width through the horizontal one.
    heightMm = double(Drucker::ScaleYToMM(float(0.86 * hTwips), 1));
}

void ProtocolPreview::Font(double points, bool bold, bool italic) { c_->SetFont(points, bold, italic); }

void ProtocolPreview::ZeichneZeilenvorschub() {
    // One line of "A" in the current font plus 30 twips of spacing, rounded to whole millimetres.
    y_ = Round(y_ + c_->TextHeight(QStringLiteral("A")) + TwipsToMm(30));
    x_ = 0;
}

void ProtocolPreview::ZeichneLinks(const QString& text, int32_t colour) {
    c_->SetForeColor(colour);
    // The left margin is added to whatever x_ the caller set, so header lines start at column plus
    // margin.
    x_ += PrintLayout.MarginLeft;
    const QStringList parts = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        // A text ending in CR LF gives an empty last piece that is skipped: "a\r\nb\r\n" draws two
        // rows. An empty text draws nothing and leaves y_ unchanged.
        if (last && parts[i].isEmpty())
            break;
        drwRow(parts[i]);
        y_ = Round(y_ + c_->TextHeight(QStringLiteral("A")) + TwipsToMm(30));
    }
    x_ = 0;
}

// Each tab ends a piece: the piece is drawn at x_, then x_ becomes (x_ + piece width) * 1.15,
// rounded. With x_ = 50 and a piece 20 mm wide: 70 * 1.15 = 80.5, which rounds to 80. A leading
// tab has an empty piece and only multiplies x_ by 1.15.
void ProtocolPreview::drwRow(QString text) {
    for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0; tab = text.indexOf(QLatin1Char('\t'))) {
        const QString part = text.left(tab);
        if (!part.isEmpty())
            c_->Text(x_, y_, part);
        text.remove(0, tab + 1);
        x_ = Round((x_ + c_->TextWidth(part)) / 100.0 * 115.0);
    }
    if (!text.isEmpty())
        c_->Text(x_, y_, text);
}

void ProtocolPreview::ZeichneRechts(const QString& text, int32_t colour) {
    c_->SetForeColor(colour);
    // Right-aligned to the right margin, ignoring x_; y_ advances by one text height without the
    // 30-twip spacing.
    c_->Text(Round(w_ - PrintLayout.MarginRight - c_->TextWidth(text)), y_, text);
    y_ = Round(y_ + c_->TextHeight(QStringLiteral("A")));
    x_ = 0;
}

void ProtocolPreview::ZeichneZentriert(const QString& text) {
    // Integer halving: 101 mm of free space puts the text 50 mm after the left margin.
    const int free = Round(w_ - PrintLayout.MarginLeft - PrintLayout.MarginRight - c_->TextWidth(text));
    c_->Text(PrintLayout.MarginLeft + free / 2, y_, text);
    y_ = Round(y_ + c_->TextHeight(QStringLiteral("A")));
    x_ = 0;
}

// Drawn in the current colour at y_; the cursor does not move.
void ProtocolPreview::Rule() { c_->Line(PrintLayout.MarginLeft, y_, w_ - PrintLayout.MarginRight, y_); }

void ProtocolPreview::ZeichneSeitenNummer(int& page) {
    // The footer's top lies one "S" height above the bottom margin, with its rule 1 mm higher.
    const int y = Round(h_ - PrintLayout.MarginBottom - c_->TextHeight(QStringLiteral("S")));
    c_->SetForeColor(ProtocolLayout::ColourWindowText);
    c_->Line(PrintLayout.MarginLeft, y - 1, w_ - PrintLayout.MarginRight, y - 1);
    c_->SetForeColor(ProtocolLayout::ColourFooter);
    c_->Text(PrintLayout.MarginLeft, y, footer_);
    const QString number = LNG_Main::GetText(1198) + QString::number(page + 1);
    c_->SetForeColor(ProtocolLayout::ColourWindowText);
    c_->Text(Round(w_ - PrintLayout.MarginRight - c_->TextWidth(number)), y, number);
    // The caller's counter now names the next page, which is also the number of pages finished.
    ++page;
}

// All cursor and page state is reset here, so one ProtocolPreview can render again and again; page
// 0 is always requested and cleared.
int ProtocolPreview::Render(const PreviewInput& in, double pageWidthMm, double pageHeightMm, const CanvasFactory& page) {
    w_ = pageWidthMm;
    h_ = pageHeightMm;
    x_ = 0;
    y_ = 0;
    footer_ = in.footerPath;
    int index = 0;
    c_ = &page(0);
    c_->Clear();
    if (!in.selected)
        return 1;

    const int column = ProtocolLayout::HeaderColumnMm();
    y_ = PrintLayout.MarginTop;
    c_->SetForeColor(ProtocolLayout::ColourWindowText);
    Font(13, true, true);
    ZeichneZentriert(LNG_Main::GetText(1195));
    Rule();
    ZeichneZeilenvorschub();

    // A box 2133 twips wide and 1600 twips high at the left margin; y_ then advances by one text
    // line only, not by the box's height.
    c_->Picture(in.viewPicture, QRectF(PrintLayout.MarginLeft, y_, TwipsToMm(2133), double(Drucker::ScaleYToMM(1600, 1))));
    ZeichneZeilenvorschub();

    Font(11, true, true);
    // Set before each header call, because ZeichneLinks returns x_ to 0.
    x_ = column;
    ZeichneLinks(QStringLiteral("\t") + LNG_Main::GetText(1196) + in.toolName, ProtocolLayout::ColourWindowText);
    ZeichneZeilenvorschub();
    x_ = column;
    ZeichneLinks(QStringLiteral("\t") + LNG_Main::GetText(1197) + in.date, ProtocolLayout::ColourWindowText);
    const ProtocolLayout::Result result = in.readable ? ProtocolLayout::GetState(in.lines) : ProtocolLayout::Unreadable();
    x_ = column;
    ZeichneLinks(result.text, result.colour);
    ZeichneZeilenvorschub();

    Font(10, false, true);
    // No column here: the comment starts at the left margin.
    ZeichneLinks(in.comment, ProtocolLayout::ColourComment);
    ZeichneZeilenvorschub();

    Font(10, false, false);
    // Icons are 240 twips square, flush with the right margin, at the top of their line.
    const double iconMm = TwipsToMm(240);
    for (const RunList::Line& line : in.lines) {
        if (line.state > 0)
            c_->Picture(ProtocolLayout::StateIcon(line.state), QRectF(w_ - PrintLayout.MarginRight - iconMm, y_, iconMm, iconMm));
        ZeichneLinks(line.text, ProtocolLayout::ColourWindowText);
        // Tested after each line is drawn: within three "S" heights of the bottom margin, the page
        // is closed and the next one starts with the tool name on the left and the first 10
        // characters of the birth time on the right of the same row (y_ is reset for both),
        // followed by a rule.
        if (y_ >= h_ - PrintLayout.MarginBottom - 3 * c_->TextHeight(QStringLiteral("S"))) {
            ZeichneSeitenNummer(index);
            c_ = &page(index);
            c_->Clear();
            Font(11, true, true);
            y_ = PrintLayout.MarginTop;
            ZeichneLinks(in.toolName, ProtocolLayout::ColourWindowText);
            y_ = PrintLayout.MarginTop;
            ZeichneRechts(in.createdText.left(10), ProtocolLayout::ColourWindowText);
            Rule();
            ZeichneZeilenvorschub();
            Font(10, false, false);
        }
    }
    ZeichneSeitenNummer(index);
    // The page count: one page gives 1, because ZeichneSeitenNummer has incremented index.
    return index;
}
