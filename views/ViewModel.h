#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "mainwindow/ViewsApi.h"

// The state of the views page (main tab 1): the view on show with its value
// labels and touch areas, the editor's choice, alignment line and readouts,
// the overview of thumbnails, the context panel and the toolbar. Plain data;
// ViewEditor changes it and the widgets show it.
//
// Units: element positions and sizes are pixels of the view's bitmap (the
// canvas); the page's own controls (toolbar, trash, canvas and panel places)
// are twips, 15 to a pixel.

// What kind of thing a drag carries, a press hits or the editor has chosen.
// Told by kind, never by a control's name, so every language reads alike.
enum class ElementKind : uint8_t { None, Value, Touch, Thumbnail, Icon, Trash };

struct ElementRef {
    ElementKind kind = ElementKind::None;
    int index = 0;  // 1-based, as the elements are numbered
    bool operator==(const ElementRef&) const = default;
    explicit operator bool() const { return kind != ElementKind::None; }
};

// The pointer shape an element shows; also what the next left-button move
// does with it (drag, or resize width or height).
enum class CursorShape : uint8_t { Arrow, SizeAll, SizeWE, SizeNS };

namespace ViewColors {
inline const QColor kWindow(255, 255, 255);        // system window background
inline const QColor kWindowText(0, 0, 0);
inline const QColor kButtonFace(240, 240, 240);    // system button face
inline const QColor kUnfinished(192, 255, 255);    // &HFFFFC0: a label without a zone
inline const QColor kYellow(255, 255, 0);          // &H0000FFFF
inline const QColor kNaBack(0, 0, 0);
inline const QColor kNaText(128, 128, 128);        // &H808080
}  // namespace ViewColors

struct ZoneTitle {
    QString caption;
    QColor back = ViewColors::kWindow;
    QColor fore = ViewColors::kWindowText;
    QRectF rect;  // its size follows the caption
    bool visible = false;
};

struct ValueLabel {
    QRectF rect;
    ViewValueBinding binding;
    QString caption;
    QColor back = ViewColors::kWindow;
    QColor fore = ViewColors::kWindowText;
    bool bold = true;
    int fontSize = 14;
    QString toolTip;
    CursorShape cursor = CursorShape::Arrow;
    ZoneTitle title;
};

struct TouchArea {
    QRectF rect;
    QString target;  // ViewTouchTarget: "nnn", "-1" or a view's name
    QString caption;
    QRectF shape;    // the yellow frame, 5 pixels smaller than the area
    bool shapeVisible = false;
    QColor shapeColor = ViewColors::kYellow;
    bool visible = true;
    CursorShape cursor = CursorShape::Arrow;
};

// A thumbnail of the overview (or an image of the context panel's strip).
struct Thumbnail {
    QString number;  // Tag
    QString name;    // ToolTipText
    QImage picture;
    QRectF rect;     // overview pixels (strip: twips of the strip frame)
    bool visible = false;
};

struct AlignLine {
    bool shown = false;
    bool vertical = true;
    double pos = 0;  // Left of a vertical line, Top of a horizontal one
};

// One icon of the toolbar (imgCmd) or the trash can (imgHlp), in twips of
// the page.
struct PageIcon {
    bool shown = false;    // the flag in its Tag (toolbar only)
    bool enabled = false;
    bool visible = false;
    int left = 0, top = 0, width = 600, height = 600;
    bool border = false;   // the trash lit while something is dragged over it
};

struct ContextPanel {
    static constexpr int kWidth = 2055;
    static constexpr int kOverviewHeight = 2535;
    bool visible = false;
    int left = 0, top = 0, width = kWidth, height = 2550;
    QString action;               // lblAction
    bool fraOverviewVisible = true;
    bool viewButtons = false;     // the overview's three buttons
    bool setMainEnabled = true;
    // The zone list (row r is zone r + 1).
    bool zoneListVisible = false;
    int zoneListGeneration = 0;   // counts the refills with the 270 names
    int zoneRow = -1;             // selected row, -1 none
    int zoneTop = 0;              // top row shown
    QString zoneTag;              // remembered top row for a new label
    // The target strip.
    int stripSelection = 0;       // imgPreview(0).Tag
    bool selectFrameVisible = false;
    int selectFrameTop = 30;      // twips in fraOverview
    // The auto-repeat of the arrows.
    int repeatIndex = 0;          // RepeatTimer.Tag
    int repeatInterval = 400;
    bool repeatRunning = false;
};

struct ViewModel {
    // ---- the view on show ----------------------------------------------------
    QString tag;         // bitmap path of the view on show, empty: none
    QString name;        // the view's name (ANSICHT)
    int16_t showTitle = 1;  // "Titel einblenden"
    QString title;       // lblAnsicht
    int titleLeft = 0;   // twips
    QImage picture;
    QSize canvasSize{600, 400};
    int canvasLeft = 0, canvasTop = 900;  // twips in the page
    bool canvasVisible = true;
    std::vector<ValueLabel> values;   // value label i is values[i - 1]
    std::vector<TouchArea> touches;   // touch area i is touches[i - 1]

    // ---- editor ----------------------------------------------------------------
    bool editMode = false;
    ElementRef focus;
    bool focusVisible = false;
    QRectF focusFrame;
    bool focusOnOverview = false;  // the frame's picture: overview or canvas
    double grabX = 0, grabY = 0;
    bool alignGrabbed = false;
    AlignLine align;
    QString lblPos, lblSize;
    int kindOfAction = 0;  // 0 move, 1 resize
    bool frame1Visible = false, frame2Visible = false;
    ElementRef dragging;   // what is being dragged, none between drags

    // ---- overview -----------------------------------------------------------------
    bool overviewVisible = false;
    QSize overviewSize{880, 600};
    int overviewLeft = 1350, overviewTop = 900;  // twips in the page
    std::vector<Thumbnail> thumbs;   // imgView(1..n)
    std::vector<Thumbnail> strip;    // imgPreview(1..n)
    ContextPanel panel;

    // ---- toolbar and page ----------------------------------------------------------
    std::array<PageIcon, 9> icons{};
    PageIcon trash{false, false, false, 0, 0, 480, 480, false};
    int frameWidth = 14625, frameHeight = 10725;  // fraZiroDidirov_sstabWorkaround
    int mainWidth = 15270, mainHeight = 11520;    // the main window

    int ValueCount() const { return int(values.size()); }
    int TouchCount() const { return int(touches.size()); }
    ValueLabel& Value(int i) { return values.at(size_t(i - 1)); }
    const ValueLabel& Value(int i) const { return values.at(size_t(i - 1)); }
    TouchArea& Touch(int i) { return touches.at(size_t(i - 1)); }
    const TouchArea& Touch(int i) const { return touches.at(size_t(i - 1)); }
    Thumbnail& Thumb(int i) { return thumbs.at(size_t(i - 1)); }
    bool Exists(const ElementRef& e) const;
    // Left, top, width, height of an element in the pixels of its picture.
    QRectF Bounds(const ElementRef& e) const;
};
