#pragma once

#include <QImage>
#include <QRectF>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The printer surface every printout draws on: millimetres, the origin at the
// top-left corner of the page's printable area, a current position that
// printing a text moves to the start of the next line.
class PrinterSurface {
public:
    virtual ~PrinterSurface() = default;

    // ---- job -------------------------------------------------------------
    // Abandons an unfinished job; the next drawing starts a new one.
    virtual void KillDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    int Page() const { return page_; }

    // ---- set-up ------------------------------------------------------------
    virtual void SetOrientation(int orientation) = 0;  // 1 portrait, 2 landscape
    virtual int Orientation() const = 0;
    virtual void SetColorMode(int mode) = 0;  // 1 monochrome, 2 colour
    virtual int ColorMode() const = 0;
    // The unit is millimetres from the first call on (the original's scale mode).
    void SetScaleModeMillimetres() { millimetres_ = true; }
    bool IsMillimetres() const { return millimetres_; }

    // ---- page geometry (millimetres; the paper in twips) ----------------
    virtual double ScaleWidth() const = 0;   // printable width W
    virtual double ScaleHeight() const = 0;  // printable height H
    virtual double PaperWidthTwips() const = 0;
    virtual double PaperHeightTwips() const = 0;
    // The device's unprintable strip at the left and top edge, converted by
    // the printer into millimetres.
    virtual double PhysicalOffsetX() const = 0;
    virtual double PhysicalOffsetY() const = 0;

    // ---- font ------------------------------------------------------------
    virtual void SetFontBold(bool bold) = 0;
    virtual void SetFontSize(double points) = 0;
    virtual void SetFontItalic(bool italic) = 0;
    virtual double FontSize() const = 0;
    virtual bool FontBold() const = 0;
    virtual bool FontItalic() const = 0;
    virtual double TextWidth(const QString& text) const = 0;
    // The height of a line of the text in the current font.
    virtual double TextHeight(const QString& text) const = 0;
    // The face of the font; a face the system lacks is substituted by the
    // font system, never an error. Surfaces without faces ignore it.
    virtual void SetFontName(const QString& face) { fontName_ = face; }
    virtual QString FontName() const { return fontName_; }

    // ---- drawing -----------------------------------------------------------
    double CurrentX = 0;
    double CurrentY = 0;
    // Draws the text at the current position, then x becomes 0 and y grows by
    // the line height; an empty text only moves to the next line.
    void Print(const QString& text);
    // A straight line in the current colour.
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    // The colour of the texts that follow (0x00BBGGRR); black at the start of a job.
    void SetForeColor(int32_t bgr) { foreColor_ = bgr; }
    int32_t ForeColor() const { return foreColor_; }
    // The device's dots per inch, for printouts that size pictures by dots.
    virtual double DotsPerInch() const { return 600; }
    // The picture stretched smoothly into the rectangle (millimetres).
    virtual void PaintPicture(const QImage& picture, const QRectF& millimetres);
    // Text running upwards (turned by 90 degrees) in the current face at the
    // size and weight given: it starts at (x, y), its foot, and its top faces
    // the left. The current position and font stay as they are.
    virtual void DrawUpright(double x, double y, const QString& text, double points, bool bold) {
        (void)x; (void)y; (void)text; (void)points; (void)bold;
    }

protected:
    virtual void DrawText(double x, double y, const QString& text) = 0;
    int page_ = 1;
    int32_t foreColor_ = 0;

private:
    bool millimetres_ = false;
    QString fontName_;
};

// The page layout of every printout, in whole millimetres: the margins
// measured from the paper's edges, and the printer's unprintable strips.
struct PrintLayoutRecord {
    int16_t ColorPrint = 0;  // Boolean: print in colour
    int16_t MarginLeft = 20;
    int16_t MarginTop = 10;
    int16_t MarginBottom = 10;
    int16_t MarginRight = 15;
    int16_t PhysOffsetX = 0;
    int16_t PhysOffsetY = 0;
    int16_t UnprintableBottom = 0;
    int16_t UnprintableRight = 0;

    // The layout lines on the surface.
    double LeftLine() const { return MarginLeft - PhysOffsetX; }
    double TopLine() const { return MarginTop - PhysOffsetY; }
    double RightLine(double printableWidth) const { return printableWidth - MarginRight + UnprintableRight; }
    double BottomLine(double printableHeight) const { return printableHeight - MarginBottom + UnprintableBottom; }
};

// Program-wide; the margins and the colour choice hold for the run and are
// stored nowhere.
extern PrintLayoutRecord PrintLayout;

namespace Drucker {

// The printer's name of the printer that writes PDF files into the folder
// kvz.ini [Printer] PdfFolder (default: the work directory's "PDF").
QString PdfPrinterName();  // "PDF file"
QString PdfFolder();

// The installed printers in the system's order, the PDF printer last.
QStringList Printers();
int PrinterCount();
// The printer of the next printout: the system's default at start, else
// the PDF printer.
QString CurrentPrinterName();
// Makes the printer of that exact name current; false when there is none.
bool SetCurrentPrinter(const QString& name);
// 2 to the power of the bits per pixel of the printer: 2 for a printer that
// prints black only, 2^24 for a colour printer.
double ColorCount(const QString& name);

// The surface of the current printer.
PrinterSurface& Printer();
// The file the last PDF job went to (empty before the first).
QString LastPdfFile();

// Tests: a surface of their own in place of the printers' (nullptr restores
// them), and their own list of installed printers (empty function restores).
void SetSurface(std::unique_ptr<PrinterSurface> surface);
void SetPrinterSource(std::function<QStringList()> source);

// ---- the printing procedures ----------------------------------------------
bool InitPrinting(int orientation);
void GetPhysicalOffsets();
void SetPrinterFont(int16_t size, bool bold, bool italic);
void Zeilenvorschub(std::optional<double> size = std::nullopt);
void DruckeLinks(const QString& text, bool lineFeed);
void DruckeZentriert(const QString& text);
void DruckeRechts(const QString& text);
void DruckeSeitenNummer();

// Lengths in millimetres on the main window's screen: from twips (1),
// screen pixels (3, at 15 twips per pixel) or millimetres (6).
float ScaleXToMM(float value, int fromUnit);
float ScaleYToMM(float value, int fromUnit);

}  // namespace Drucker
