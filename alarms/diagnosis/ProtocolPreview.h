#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "alarms/diagnosis/RunList.h"

// The protocol preview: paper-like pages drawn in millimetres, each the same
// content as the printout (title, view picture, tool, date, result, comment,
// one line per run message with its state icon, footer with file and page).

// One page the preview draws on; millimetres from the page's top-left corner.
class PreviewCanvas {
public:
    virtual ~PreviewCanvas() = default;
    virtual void Clear() = 0;
    virtual void SetFont(double points, bool bold, bool italic) = 0;
    virtual void SetForeColor(int32_t bgr) = 0;  // 0x00BBGGRR
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text) const = 0;
    // The text with its top at y.
    virtual void Text(double x, double y, const QString& text) = 0;
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void Picture(const QImage& picture, const QRectF& target) = 0;
};

// A page kept as a picture at screen resolution (15 twips to a pixel).
class ImageCanvas final : public PreviewCanvas {
public:
    ImageCanvas(double widthMm, double heightMm);
    ~ImageCanvas() override;
    static double PixelsPerMm();
    // The picture's size in pixels for a page of that size.
    static QSize SizeFor(double widthMm, double heightMm);

    void Clear() override;
    void SetFont(double points, bool bold, bool italic) override;
    void SetForeColor(int32_t bgr) override;
    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text) const override;
    void Text(double x, double y, const QString& text) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void Picture(const QImage& picture, const QRectF& target) override;

    const QImage& Image() const { return image_; }

private:
    QImage image_;
    QFont* font_;
    uint32_t colour_ = 0;
};

namespace ProtocolLayout {

// GetState: the result line of the lines and its colour (0x00BBGGRR):
// faults found (red), incomplete (red) or no fault (green). Begins with a tab.
struct Result {
    QString text;
    int32_t colour = 0;
};
Result GetState(const std::vector<RunList::Line>& lines);
// The result of a protocol file that could not be read.
Result Unreadable();

// The header column: 2133 twips in whole millimetres.
int HeaderColumnMm();

// The state icons 1 passed, 2 fault, 3 aborted (32 x 32); null for 0.
QImage StateIcon(int state);

constexpr int32_t ColourWindowText = 0x000000;
constexpr int32_t ColourComment = 0xFF0000;  // blue
constexpr int32_t ColourFooter = 0xC0C0C0;   // silver
constexpr int32_t ColourGreen = 0x00C000;
constexpr int32_t ColourRed = 0x0000FF;

}  // namespace ProtocolLayout

// What a preview shows of one protocol.
struct PreviewInput {
    bool selected = false;  // a protocol is chosen in the list
    std::vector<RunList::Line> lines;
    bool readable = true;    // the file could be read
    QString comment;         // text 1194 when the file has none
    QString toolName;
    QString date;            // ProtokollDatum
    QString createdText;     // the birth time text; its first 10 characters head further pages
    QString footerPath;      // the protocol's real path
    QImage viewPicture;      // the process view last shown
};

// CreateDiagnoseProtokollPreview on canvases the factory makes (one per
// page, in order); the number of pages drawn. Without a chosen protocol one
// cleared page.
class ProtocolPreview {
public:
    using CanvasFactory = std::function<PreviewCanvas&(int page)>;

    // Page size: 0.86 times the paper (A4 portrait when there is no printer).
    static void PageSizeMm(double& widthMm, double& heightMm);

    int Render(const PreviewInput& input, double pageWidthMm, double pageHeightMm, const CanvasFactory& page);

    // The drawing cursor (whole millimetres) as the algorithm keeps it.
    int CursorX() const { return x_; }
    int CursorY() const { return y_; }

private:
    void Font(double points, bool bold, bool italic);
    void ZeichneZeilenvorschub();
    void ZeichneLinks(const QString& text, int32_t colour);
    void drwRow(QString text);
    void ZeichneRechts(const QString& text, int32_t colour);
    void ZeichneZentriert(const QString& text);
    void Rule();
    void ZeichneSeitenNummer(int& page);

    PreviewCanvas* c_ = nullptr;
    double w_ = 0, h_ = 0;
    int x_ = 0, y_ = 0;
    QString footer_;
};
