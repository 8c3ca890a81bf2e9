/*
 * Prints text pages on the currently chosen printer through a PrinterSurface whose positions are
 * in millimetres. Printer() creates one global surface on demand for the current printer name and
 * replaces it when the name changes, unless a test surface has been set. QtPrinterSurface wraps a
 * QPrinter and a QPainter that begins at the first drawing and is either ended by EndDoc, which
 * records the finished PDF, or aborted by KillDoc. The free functions place text using the margins
 * and offsets in PrintLayout, which GetPhysicalOffsets fills after InitPrinting has set
 * orientation, scale mode and colour mode. Each function stops at its first failing ErrPtnr step.
 */
#include "platform/Drucker.h"

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"
#include "platform/PathMatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

// Layout state shared by all print functions: margins from the caller, and offsets and unprintable
// edges from GetPhysicalOffsets.
PrintLayoutRecord PrintLayout;

// Draws at the current position, then moves to the start of the next line. Empty text draws
// nothing but still advances by the height of "S".
void PrinterSurface::Print(const QString& text) {
    if (!text.isEmpty())
        DrawText(CurrentX, CurrentY, text);
    CurrentX = 0;
    CurrentY += TextHeight(text.isEmpty() ? QStringLiteral("S") : text);
}

// Surfaces that cannot draw pictures (a recording surface) say so.
void PrinterSurface::PaintPicture(const QImage&, const QRectF&)
{
    ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("The printer cannot print pictures."));
}

namespace {

const QString kModule = QStringLiteral("Drucker");

// Whole millimetres, a half to the even neighbour.
int16_t roundMm(double v) {
    const double r = std::nearbyint(v);
    // A value outside the int16_t range raises ErrOverflow instead of wrapping; within range, 2.5
    // becomes 2 and 3.5 becomes 4.
    if (r < -32768.0 || r > 32767.0)
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    return int16_t(r);
}

// Output file of the last PDF job that EndDoc finished; LastPdfFile returns it.
QString g_lastPdf;

// A printer of the system, or the PDF printer, behind the surface.
class QtPrinterSurface : public PrinterSurface {
public:
    // Starts with 10-point Arial and builds its QPrinter at once, so the page queries work before
    // anything is drawn.
    explicit QtPrinterSurface(QString name) : name_(std::move(name)) {
        font_ = QFont(QStringLiteral("Arial"));
        font_.setPointSizeF(10);
        makePrinter();
    }
    // A job that was started but never ended is aborted, which deletes a partly written PDF.
    ~QtPrinterSurface() override { abortJob(); }

    const QString& name() const { return name_; }

    // Discards the running job and starts over with a fresh QPrinter; for the PDF printer this
    // also picks a new file name. Orientation and colour mode are kept because makePrinter applies
    // them again.
    void KillDoc() override {
        abortJob();
        page_ = 1;
        foreColor_ = 0;
        makePrinter();
    }

    void NewPage() override {
        // Starts the job first, so a page break before any drawing still works.
        painter();
        if (!printer_->newPage())
            ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("The printer refused a new page."));
        ++page_;
    }

    void EndDoc() override {
        if (painter_ && painter_->isActive()) {
            // The name is read before the printer is replaced below.
            const QString file = printer_->outputFileName();
            if (!painter_->end())
                ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("The printer could not finish the job."));
            if (isPdf())
                g_lastPdf = file;
        }
        painter_.reset();
        page_ = 1;
        foreColor_ = 0;
        makePrinter();
    }

    void SetOrientation(int orientation) override {
        orientation_ = orientation;
        // 2 selects landscape; any other value selects portrait.
        printer_->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    int Orientation() const override { return orientation_; }

    void SetColorMode(int mode) override {
        colorMode_ = mode;
        printer_->setColorMode(mode == 2 ? QPrinter::Color : QPrinter::GrayScale);
    }
    int ColorMode() const override { return colorMode_; }

    double ScaleWidth() const override { return printer_->pageRect(QPrinter::Millimeter).width(); }
    double ScaleHeight() const override { return printer_->pageRect(QPrinter::Millimeter).height(); }
    // 1440 twips per inch: 210 mm of paper give 210 / 25.4 × 1440 ≈ 11905.5 twips.
    double PaperWidthTwips() const override { return printer_->paperRect(QPrinter::Millimeter).width() / 25.4 * 1440.0; }
    double PaperHeightTwips() const override {
        return printer_->paperRect(QPrinter::Millimeter).height() / 25.4 * 1440.0;
    }
    // Distance in millimetres from the paper edge to the printable area, taken in device pixels
    // and divided by pixels per millimetre.
    double PhysicalOffsetX() const override {
        return (printer_->pageRect(QPrinter::DevicePixel).left() - printer_->paperRect(QPrinter::DevicePixel).left()) /
               pxPerMm();
    }
    double PhysicalOffsetY() const override {
        return (printer_->pageRect(QPrinter::DevicePixel).top() - printer_->paperRect(QPrinter::DevicePixel).top()) /
               pxPerMm();
    }

    void SetFontName(const QString& face) override {
        PrinterSurface::SetFontName(face);
        // The system's substitute stands in for a face it does not have.
        font_.setFamily(face);
    }
    QString FontName() const override { return font_.family(); }
    void SetFontBold(bool bold) override { font_.setBold(bold); }
    void SetFontSize(double points) override { font_.setPointSizeF(points); }
    void SetFontItalic(bool italic) override { font_.setItalic(italic); }
    double FontSize() const override { return font_.pointSizeF(); }
    bool FontBold() const override { return font_.bold(); }
    bool FontItalic() const override { return font_.italic(); }
    // Font metrics are measured on the printer device and converted from device pixels to
    // millimetres.
    double TextWidth(const QString& text) const override { return metrics().horizontalAdvance(text) / pxPerMm(); }
    double TextHeight(const QString&) const override { return metrics().height() / pxPerMm(); }

    void Line(double x1, double y1, double x2, double y2) override {
        QPainter& p = painter();
        const double k = pxPerMm();
        // Pen width 0.2 mm at any resolution.
        p.setPen(QPen(Qt::black, 0.2 * k));
        p.drawLine(QPointF(x1 * k, y1 * k), QPointF(x2 * k, y2 * k));
    }

    double DotsPerInch() const override { return printer_->resolution(); }

    void DrawUpright(double x, double y, const QString& text, double points, bool bold) override {
        QPainter& p = painter();
        const double k = pxPerMm();
        QFont f = font_;
        f.setPointSizeF(points);
        f.setBold(bold);
        p.save();
        p.setFont(f);
        p.setPen(Qt::black);
        p.translate(x * k, y * k);
        // The text is rotated a quarter turn about (x, y); save and restore keep the rotation and
        // font from affecting later drawing.
        p.rotate(-90);
        p.drawText(QPointF(0, QFontMetricsF(f, printer_.get()).ascent()), text);
        p.restore();
    }

    void PaintPicture(const QImage& picture, const QRectF& mm) override {
        QPainter& p = painter();
        const double k = pxPerMm();
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k), picture);
        p.restore();
    }

protected:
    void DrawText(double x, double y, const QString& text) override {
        QPainter& p = painter();
        const double k = pxPerMm();
        p.setFont(font_);
        // foreColor_ keeps red in its low byte, then green, then blue, so 0x0000FF draws red.
        p.setPen(QColor(foreColor_ & 0xFF, (foreColor_ >> 8) & 0xFF, (foreColor_ >> 16) & 0xFF));
        // y is the top of the line; adding the ascent puts the baseline below it.
        p.drawText(QPointF(x * k, y * k + metrics().ascent()), text);
    }

private:
    bool isPdf() const { return name_ == Drucker::PdfPrinterName(); }

    // Called while a job is running: aborts it and deletes the partial PDF. The painter is always
    // dropped so that the next drawing begins a new job.
    void abortJob() {
        if (painter_ && painter_->isActive()) {
            printer_->abort();
            painter_->end();
            if (isPdf())
                QFile::remove(printer_->outputFileName());
        }
        painter_.reset();
    }
    double pxPerMm() const { return printer_->resolution() / 25.4; }
    QFontMetricsF metrics() const { return QFontMetricsF(font_, printer_.get()); }

    // Creates and begins the painter on first use. The PDF folder is made first so that the output
    // file can be written.
    QPainter& painter() {
        if (!painter_)
            painter_ = std::make_unique<QPainter>();
        if (!painter_->isActive()) {
            if (isPdf())
                QDir().mkpath(QFileInfo(printer_->outputFileName()).absolutePath());
            if (!painter_->begin(printer_.get()))
                ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("The printer could not start the job."));
        }
        return *painter_;
    }

    void makePrinter() {
        if (isPdf()) {
            // The PDF printer prints A4 with zero margins into a new file in PdfFolder.
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer_->setOutputFormat(QPrinter::PdfFormat);
            printer_->setPageSize(QPageSize(QPageSize::A4));
            printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
            printer_->setOutputFileName(nextPdfName());
        } else {
            printer_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name_), QPrinter::HighResolution);
        }
        printer_->setDocName(QStringLiteral("KVZ3"));
        printer_->setPageOrientation(orientation_ == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        printer_->setColorMode(colorMode_ == 2 ? QPrinter::Color : QPrinter::GrayScale);
    }

    // If stem.pdf exists, tries stem_2.pdf, stem_3.pdf and so on until a free name is found.
    static QString nextPdfName() {
        const QString folder = Drucker::PdfFolder();
        const QString stem = QStringLiteral("KVZ3_") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QString name = folder + stem + QStringLiteral(".pdf");
        for (int n = 2; QFileInfo::exists(name); ++n)
            name = folder + stem + QStringLiteral("_%1.pdf").arg(n);
        return name;
    }

    QString name_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QFont font_;
    // Defaults: 1 is portrait, 2 is colour.
    int orientation_ = 1;
    int colorMode_ = 2;
};

// Empty until CurrentPrinterName first resolves it.
QString g_current;
std::unique_ptr<PrinterSurface> g_surface;
// Set while a surface from SetSurface is in use, so Printer() does not replace it.
bool g_surfaceFromTest = false;
// When set, replaces the system's printer list.
std::function<QStringList()> g_printerSource;

}  // namespace

namespace Drucker {

QString PdfPrinterName() { return QStringLiteral("PDF file"); }

// Read from the ini file with WorkDir/PDF/ as default; the result always ends in "/".
QString PdfFolder() {
    QString folder = IniFile::GetIni(QStringLiteral("Printer"), QStringLiteral("PdfFolder"),
                                     Functions::WorkDir() + QStringLiteral("/PDF/"), QString(), true);
    folder = PathMatch::ResolveCase(PathMatch::NativeSeparators(folder));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QStringList Printers() {
    if (g_printerSource)
        return g_printerSource();
    // The PDF printer is always listed last, so the count is never 0 unless a printer source
    // returns nothing.
    return QPrinterInfo::availablePrinterNames() << PdfPrinterName();
}

int PrinterCount() { return int(Printers().size()); }

// The system default printer, or the PDF printer when the system has none.
QString CurrentPrinterName() {
    if (g_current.isEmpty()) {
        const QString system = QPrinterInfo::defaultPrinterName();
        g_current = system.isEmpty() ? PdfPrinterName() : system;
    }
    return g_current;
}

// The name must match exactly; an unknown name keeps the current printer. After a change, the next
// Printer() call builds a new surface.
bool SetCurrentPrinter(const QString& name) {
    for (const QString& p : Printers()) {
        if (p == name) {
            g_current = p;
            return true;
        }
    }
    return false;
}

// 2^24 for the PDF printer and for printers that support colour, 2 for monochrome printers, and 0
// for unknown names.
double ColorCount(const QString& name) {
    if (name == PdfPrinterName())
        return std::pow(2.0, 24);
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return 0;
    return info.supportedColorModes().contains(QPrinter::Color) ? std::pow(2.0, 24) : 2.0;
}

PrinterSurface& Printer() {
    if (g_surfaceFromTest && g_surface)
        return *g_surface;
    // A surface of another type, or one for another printer name, is replaced, which drops any job
    // it had running.
    auto* current = dynamic_cast<QtPrinterSurface*>(g_surface.get());
    if (!current || current->name() != CurrentPrinterName())
        g_surface = std::make_unique<QtPrinterSurface>(CurrentPrinterName());
    return *g_surface;
}

QString LastPdfFile() { return g_lastPdf; }

void SetSurface(std::unique_ptr<PrinterSurface> surface) {
    // Passing null clears the flag, so the next Printer() builds a real surface again.
    g_surfaceFromTest = surface != nullptr;
    g_surface = std::move(surface);
}

void SetPrinterSource(std::function<QStringList()> source) { g_printerSource = std::move(source); }

// The order matters: KillDoc discards any unfinished job, and the orientation must be set before
// the offsets are measured because they depend on the page layout.
bool InitPrinting(int orientation) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitPrinting"));
    bool ready = false;
    int count = 0;
    if (!ep.Step(1, [&] { count = PrinterCount(); }))
        return ready;
    if (count == 0) {
        ep.Step(2, [&] { modHinweis::ShowMsg(LNG_Main::GetText(418), QString(), QStringLiteral("OK"), QString(), 4); });
        return false;
    }
    if (!ep.Step(3, [&] { Printer().KillDoc(); }))
        return ready;
    if (!ep.Step(4, [&] { Printer().SetOrientation(orientation); }))
        return ready;
    if (!ep.Step(5, [&] { Printer().SetScaleModeMillimetres(); }))
        return ready;
    if (!ep.Step(6, [&] { GetPhysicalOffsets(); }))
        return ready;
    if (!ep.Step(7, [&] { Printer().SetColorMode(PrintLayout.ColorPrint ? 2 : 1); }))
        return ready;
    ready = true;
    return ready;
}

void GetPhysicalOffsets() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetPhysicalOffsets"));
    PrinterSurface* p = nullptr;
    if (!ep.Step(1, [&] {
            p = &Printer();
            p->SetScaleModeMillimetres();
        }))
        return;
    const double twipsToMm = 25.4 / 1440.0;
    if (!ep.Step(2, [&] { PrintLayout.PhysOffsetX = roundMm(p->PhysicalOffsetX()); }))
        return;
    if (!ep.Step(3, [&] { PrintLayout.PhysOffsetY = roundMm(p->PhysicalOffsetY()); }))
        return;
    // Unprintable right edge = paper width − printable width − left offset. For example, paper of
    // 210 mm, printable width 200 and offset 4 leave 6.
    if (!ep.Step(4, [&] {
            PrintLayout.UnprintableRight =
                roundMm(p->PaperWidthTwips() * twipsToMm - p->ScaleWidth() - PrintLayout.PhysOffsetX);
        }))
        return;
    ep.Step(5, [&] {
        PrintLayout.UnprintableBottom =
            roundMm(p->PaperHeightTwips() * twipsToMm - p->ScaleHeight() - PrintLayout.PhysOffsetY);
    });
}

void SetPrinterFont(int16_t size, bool bold, bool italic) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetPrinterFont"));
    if (!ep.Step(1, [&] { Printer().SetFontBold(bold); }))
        return;
    if (!ep.Step(2, [&] { Printer().SetFontSize(size); }))
        return;
    ep.Step(3, [&] { Printer().SetFontItalic(italic); });
}

void Zeilenvorschub(std::optional<double> size) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Zeilenvorschub"));
    if (!size) {
        ep.Step(1, [&] { Printer().Print(QString()); });
        return;
    }
    double remembered = 0;
    // The size is restored rounded to whole points, so 10.5 comes back as 10.
    if (!ep.Step(2, [&] { remembered = std::nearbyint(Printer().FontSize()); }))
        return;
    if (!ep.Step(3, [&] { Printer().SetFontSize(*size); }))
        return;
    if (!ep.Step(4, [&] { Printer().Print(QString()); }))
        return;
    ep.Step(5, [&] { Printer().SetFontSize(remembered); });
}

// Each line starts at MarginLeft − PhysOffsetX because Print resets CurrentX to 0; the first line
// adds this to the existing CurrentX. Lines are split at "\r\n".
void DruckeLinks(const QString& text, bool lineFeed) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DruckeLinks"));
    QString rest = text;
    double lineY = 0;
    for (;;) {
        qsizetype cut = -1;
        if (!ep.Step(1, [&] {
                PrinterSurface& p = Printer();
                p.CurrentX += PrintLayout.MarginLeft - PrintLayout.PhysOffsetX;
                // Remembers where the last line started; without lineFeed, CurrentY goes back
                // there so that the next output continues on that line.
                lineY = std::nearbyint(p.CurrentY);
                cut = rest.indexOf(QLatin1String("\r\n"));
            }))
            return;
        if (cut < 0)
            break;
        if (!ep.Step(2, [&] {
                Printer().Print(rest.left(cut));
                rest = rest.mid(cut + 2);
            }))
            return;
    }
    // Text that ends in "\r\n" leaves nothing more to print.
    if (!rest.isEmpty() && !ep.Step(3, [&] { Printer().Print(rest); }))
        return;
    if (!lineFeed)
        ep.Step(4, [&] { Printer().CurrentY = lineY; });
}

void DruckeZentriert(const QString& text) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DruckeZentriert"));
    double w = 0;
    int16_t free = 0;
    if (!ep.Step(1, [&] { w = Printer().TextWidth(text); }))
        return;
    if (!ep.Step(2, [&] {
            // The free width is rounded to whole millimetres and then halved by integer division.
            // For example, 190 mm of page, margins 20 and 15 and a text of 50 leave 105, and the
            // text starts 52 mm right of the left margin.
            free = roundMm(Printer().ScaleWidth() - PrintLayout.MarginLeft - PrintLayout.MarginRight - w);
        }))
        return;
    if (!ep.Step(3, [&] { Printer().CurrentX = (PrintLayout.MarginLeft - PrintLayout.PhysOffsetX) + free / 2; }))
        return;
    ep.Step(4, [&] { Printer().Print(text); });
}

void DruckeRechts(const QString& text) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DruckeRechts"));
    if (!ep.Step(1, [&] {
            PrinterSurface& p = Printer();
            p.CurrentX = PrintLayout.RightLine(p.ScaleWidth()) - p.TextWidth(text);
        }))
        return;
    ep.Step(2, [&] { Printer().Print(text); });
}

void DruckeSeitenNummer() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DruckeSeitenNummer"));
    if (!ep.Step(1, [&] {
            PrinterSurface& p = Printer();
            // Places the page-number line one text height above the bottom line.
            p.CurrentY = PrintLayout.BottomLine(p.ScaleHeight()) - p.TextHeight(QStringLiteral("S"));
        }))
        return;
    if (!ep.Step(2, [&] {
            PrinterSurface& p = Printer();
            // 115 twips converted as twips, about 2.03 mm; the separator line runs this far above
            // the number.
            const double d = ScaleYToMM(115, 1);
            p.Line(PrintLayout.LeftLine(), p.CurrentY - d, PrintLayout.RightLine(p.ScaleWidth()), p.CurrentY - d);
        }))
        return;
    ep.Step(3, [&] { DruckeRechts(LNG_Main::GetText(417) + QString::number(Printer().Page())); });
}

namespace {
// Unit 1 converts as twips, unit 3 as pixels of 15 twips, and unit 6 passes through unchanged; any
// other unit raises ErrInvalidCall.
float toMillimetres(float value, int fromUnit) {
    switch (fromUnit) {
    case 1: return float(double(value) * 25.4 / 1440.0);
    case 3: return float(double(value) * 15.0 * 25.4 / 1440.0);  // 15 twips per screen pixel
    case 6: return value;
    default: ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("Invalid procedure call or argument"));
    }
}
}  // namespace

// The X and Y conversions are the same.
float ScaleXToMM(float value, int fromUnit) { return toMillimetres(value, fromUnit); }
float ScaleYToMM(float value, int fromUnit) { return toMillimetres(value, fromUnit); }

}  // namespace Drucker
