/*
 * Paints the view model onto a canvas widget and turns pointer events into editor calls. Render
 * draws, in order, the grey ground, the picture, touch areas, value labels, their titles and then
 * the inverting focus frame and the alignment band. paintEvent runs Render for the exposed
 * rectangle, and Refresh compares a fingerprint of every element with the one last painted, so
 * only the changed places are scheduled. Mouse handlers hit-test the model and pass element
 * coordinates in twips and canvas coordinates in pixels to the editor; while the model reports a
 * drag, they send moves and the drop to the DragHost instead. OverviewPicture does the same for
 * the thumbnails.
 */
#include "views/ViewCanvas.h"

#include "views/ViewEditor.h"
#include "views/ViewGeometry.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

// Masks the buttons held during the event to the three standard ones, so a move with only an extra
// button held counts as no button (0).
int buttonsOf(const QMouseEvent* e) { return int(e->buttons() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)); }
// The single button that caused a press or release, masked the same way; for a move it is
// Qt::NoButton, which is why moves use buttonsOf.
int buttonOf(const QMouseEvent* e) { return int(e->button() & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)); }

// Any other shape, Arrow included, falls back to the arrow cursor.
Qt::CursorShape shapeOf(CursorShape c) {
    switch (c) {
    case CursorShape::SizeAll: return Qt::SizeAllCursor;
    case CursorShape::SizeWE: return Qt::SizeHorCursor;
    case CursorShape::SizeNS: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
    }
}

// Keeps drawing within what the raster engine handles for any rectangle a
// file may hold.
QRectF drawable(const QRectF& r) {
    // Each of left, top, width and height is clamped on its own, then normalized so a negative
    // width or height flips the rectangle: (5e6, 0, -10, 20) becomes (1e6, 0, -10, 20) and then
    // (999990, 0, 10, 20).
    constexpr double lim = 1e6;
    const double l = std::clamp(r.left(), -lim, lim), t = std::clamp(r.top(), -lim, lim);
    const double w = std::clamp(r.width(), -lim, lim), h = std::clamp(r.height(), -lim, lim);
    return QRectF(l, t, w, h).normalized();
}

}  // namespace

void PaintFocusFrame(QPainter& p, const QRectF& frame) {
    // Border and interior invert what lies beneath: the chosen element shows
    // inverted and framed whatever the picture's colours.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // This operation ignores the fill colour. toAlignedRect widens the frame to whole pixels, so
    // (0.5, 0.5, 2, 2) inverts the pixels (0, 0, 3, 3).
    p.fillRect(drawable(frame).toAlignedRect(), Qt::black);
    p.restore();
}

// Mouse tracking delivers moves with no button held, which drive the hover cursor and the editor's
// hover moves. The opaque-paint attribute lets Qt skip clearing, because Render fills the canvas
// part it repaints.
ViewCanvas::ViewCanvas(ViewEditor& editor, DragHost& drag, QWidget* parent)
    : QWidget(parent), editor_(editor), m_(editor.Model()), drag_(drag) {
    setObjectName(QStringLiteral("picZiroDidirov"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewCanvas::Render(QPainter& p, const ViewModel& m, bool decorations, const QRectF& clip) {
    const QRectF all(QPointF(0, 0), QSizeF(m.canvasSize));
    // Example: an exposed rect (500, 0, 200, 100) on a canvas 600 wide gives area (500, 0, 100,
    // 100).
    const QRectF area = clip.isEmpty() ? all : clip & all;
    // The 2-pixel margin keeps an element whose pen or text reaches just past its rectangle from
    // being skipped: a label ending at x 99 is still drawn when area starts at 100.
    auto inArea = [&](const QRectF& r) { return drawable(r).adjusted(-2, -2, 2, 2).intersects(area); };
    if (!clip.isEmpty())
        p.setClipRect(area);
    p.fillRect(area, QColor(224, 224, 224));
    // Source and target are the same rectangle, so the picture is drawn 1:1 from the origin, and
    // only its part inside area.
    if (!m.picture.isNull())
        p.drawImage(area, m.picture, area);

    for (const TouchArea& t : m.touches) {
        if (!inArea(t.rect))
            continue;
        if (t.shapeVisible) {
            const QRectF s = drawable(t.shape);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QBrush(t.shapeColor, Qt::BDiagPattern));
            p.drawRect(s);
            // A border of 2 drawn inside the outline.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(t.shapeColor, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            // The 2-pixel pen is centred on a rectangle inset by 1, so its outer edge falls on the
            // shape's outline and nothing is painted outside it.
            p.drawRect(s.adjusted(1, 1, -1, -1));
            p.restore();
        }
        // The hatched shape depends only on shapeVisible; the caption needs visible and a
        // non-empty text.
        if (t.visible && !t.caption.isEmpty()) {
            p.setFont(ViewEditor::TouchFont());
            p.setPen(Qt::black);
            p.drawText(drawable(t.rect), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t.caption);
        }
    }

    for (const ValueLabel& v : m.values) {
        if (!inArea(v.rect))
            continue;
        const QRectF r = drawable(v.rect);
        p.fillRect(r, v.back);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // Insetting by half a pixel puts the 1-pixel border on the pixel row and column just
        // inside r, instead of straddling two.
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setFont(ViewEditor::ValueFont(v.fontSize, v.bold));
        p.setPen(v.fore);
        p.save();
        // setClipRect replaces the area clip set above, so the caption is cut at the label's edge;
        // restore brings the area clip back for the next element.
        p.setClipRect(r);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, v.caption);
        p.restore();
    }
    // Titles get their own pass so each one lies above every value label, not only its own. A
    // hidden title is neither drawn nor tested.
    for (const ValueLabel& v : m.values) {
        if (!v.title.visible || !inArea(v.title.rect))
            continue;
        const QRectF r = drawable(v.title.rect);
        p.fillRect(r, v.title.back);
        p.setFont(ViewEditor::TitleFont());
        p.setPen(v.title.fore);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, v.title.caption);
    }

    // Without decorations only the picture and the elements are painted.
    if (!decorations)
        return;
    // The frame is drawn here only while the choice is on the canvas; OverviewPicture draws it
    // otherwise.
    if (m.focusVisible && !m.focusOnOverview)
        PaintFocusFrame(p, m.focusFrame);
    if (m.align.shown) {
        // Merge pen not: the line's colour combined with the inverse of
        // what lies beneath, so it shows on any picture.
        p.save();
        p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
        const double at = m.align.pos;
        // The band is 3 pixels wide around pos: pos 50 on a vertical line covers x 49 to 51 over
        // the full canvas height.
        const QRectF band = m.align.vertical ? QRectF(at - 1, 0, 3, m.canvasSize.height())
                                             : QRectF(0, at - 1, m.canvasSize.width(), 3);
        p.fillRect(drawable(band).toAlignedRect(), QColor(192, 0, 0));
        p.restore();
    }
}

void ViewCanvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Only the exposed rectangle is repainted, always with decorations.
    Render(p, m_, true, QRectF(e->rect()));
}

namespace {

// Each step xors the value in and multiplies by a fixed odd constant, so the same values in
// another order give another hash.
quint64 mix(quint64 h, quint64 v) { return (h ^ v) * 0x100000001B3ULL; }
quint64 mixText(quint64 h, const QString& s) { return mix(h, qHash(s)); }
quint64 mixColour(quint64 h, const QColor& c) { return mix(h, c.rgba()); }

}  // namespace

// The entry order is fixed, and Refresh compares entries by position: one per touch area, two per
// value label (label, then title), then the focus frame and the line. look hashes what changes
// pixels without moving the rect; a hidden frame or line gives an empty rect.
std::vector<ViewCanvas::Shown> ViewCanvas::shownElements() const {
    std::vector<Shown> v;
    v.reserve(size_t(m_.TouchCount() + 2 * m_.ValueCount() + 2));
    for (const TouchArea& t : m_.touches) {
        quint64 h = mixText(1469598103934665603ULL, t.caption);
        // The bool flags enter the hash as 0 or 1.
        h = mix(mix(mix(h, t.shapeVisible), t.visible), t.shapeColor.rgba());
        v.push_back({t.rect, h});
    }
    for (const ValueLabel& l : m_.values) {
        quint64 h = mixText(1469598103934665603ULL, l.caption);
        h = mixColour(mixColour(h, l.back), l.fore);
        h = mix(mix(h, l.bold), quint64(l.fontSize));
        v.push_back({l.rect, h});
        quint64 t = mixText(1469598103934665603ULL, l.title.caption);
        t = mix(mixColour(mixColour(t, l.title.back), l.title.fore), l.title.visible);
        v.push_back({l.title.rect, t});
    }
    // The frame and the line carry a constant look, so only a change of their rect marks them
    // dirty.
    v.push_back({m_.focusVisible && !m_.focusOnOverview ? m_.focusFrame : QRectF(), 7});
    const AlignLine& a = m_.align;
    const QRectF line = !a.shown ? QRectF()
                        : a.vertical ? QRectF(a.pos - 1, 0, 3, m_.canvasSize.height())
                                     : QRectF(0, a.pos - 1, m_.canvasSize.width(), 3);
    v.push_back({line, 9});
    return v;
}

void ViewCanvas::Refresh() {
    std::vector<Shown> now = shownElements();
    // A new picture or a different element count repaints everything. The first call always does,
    // since shown_ starts empty and now holds at least the frame and line entries.
    if (m_.picture.cacheKey() != shownPicture_ || now.size() != shown_.size()) {
        update();
    } else {
        QRegion dirty;
        // Both the old and the new place of each changed entry are dirty, grown by 3 to cover
        // Render's margins. A label moved from (10, 10, 50, 20) to (30, 10, 50, 20) dirties (7, 7,
        // 56, 26) and (27, 7, 56, 26).
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == shown_[i])
                continue;
            for (const QRectF& r : {shown_[i].rect, now[i].rect})
                if (!r.isEmpty())
                    dirty += drawable(r).adjusted(-3, -3, 3, 3).toAlignedRect();
        }
        if (!dirty.isEmpty())
            update(dirty);
    }
    // Stored after scheduling, so the next call compares against what this one asked to paint.
    shown_ = std::move(now);
    shownPicture_ = m_.picture.cacheKey();
}

// Indices are 1-based and run backwards, so the element painted last wins on overlap. Value labels
// are hit whether or not they are shown; titles and touch areas are hit only when visible. A title
// hit returns an empty element and the title's index; no hit returns title 0.
ViewCanvas::Hit ViewCanvas::HitTest(QPointF pt) const {
    for (int i = m_.ValueCount(); i >= 1; --i)
        if (m_.Value(i).rect.contains(pt))
            return {{ElementKind::Value, i}, 0};
    for (int i = m_.ValueCount(); i >= 1; --i) {
        const ZoneTitle& t = m_.Value(i).title;
        if (t.visible && t.rect.contains(pt))
            return {{}, i};
    }
    for (int i = m_.TouchCount(); i >= 1; --i)
        if (m_.Touch(i).visible && m_.Touch(i).rect.contains(pt))
            return {{ElementKind::Touch, i}, 0};
    return {};
}

// Gives the point relative to the element's bounds, times 15: bounds at (100, 40) and a pointer at
// (103, 42) give (45, 30). The result is negative once the pointer has left the element up or to
// the left.
QPointF ViewCanvas::twipsIn(const ElementRef& e, QPointF p) const {
    const QRectF b = m_.Bounds(e);
    return QPointF((p.x() - b.x()) * 15, (p.y() - b.y()) * 15);
}

void ViewCanvas::updateCursor(const Hit& hit) {
    CursorShape c = CursorShape::Arrow;
    // The element's own cursor applies only in edit mode and only for an element that exists.
    if (m_.editMode && m_.Exists(hit.element))
        c = hit.element.kind == ElementKind::Value ? m_.Value(hit.element.index).cursor
                                                    : m_.Touch(hit.element.index).cursor;
    const Qt::CursorShape shape = shapeOf(c);
    // setCursor runs only when the shape differs, so hover moves do not reset the cursor each
    // time.
    if (cursor().shape() != shape)
        setCursor(shape);
}

void ViewCanvas::mousePressEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    afterDouble_ = false;
    pressed_ = HitTest(p);
    // A press on a title is neither an element press nor a canvas press: nothing is forwarded, and
    // later moves with a button fall through to hover handling.
    pressedCanvas_ = !pressed_.element && pressed_.title == 0;
    if (pressed_.element) {
        const QPointF t = twipsIn(pressed_.element, p);
        editor_.Element_MouseDown(pressed_.element, buttonOf(e), t.x(), t.y());
    } else if (pressedCanvas_) {
        editor_.picZiroDidirov_MouseDown(buttonOf(e), p.x(), p.y());
    }
}

void ViewCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    // While a drag runs, every move goes to the drag host and the editor sees none.
    if (m_.dragging) {
        drag_.DragMove(e->globalPosition().toPoint());
        return;
    }
    const int buttons = buttonsOf(e);
    // Moves with a button held after an element press go to that element even after the pointer
    // leaves it. If the editor starts a drag on this move, the host gets the same position at
    // once.
    if (buttons != 0 && pressed_.element) {
        const QPointF t = twipsIn(pressed_.element, p);
        editor_.Element_MouseMove(pressed_.element, buttons, t.x(), t.y());
        if (m_.dragging)
            drag_.DragMove(e->globalPosition().toPoint());
        return;
    }
    if (buttons != 0 && pressedCanvas_) {
        editor_.picZiroDidirov_MouseMove(buttons, p.x(), p.y());
        return;
    }
    // With no button held, or after a press on a title, the element under the pointer gets the
    // move with the current buttons, and the cursor follows the hit.
    const Hit hit = HitTest(p);
    if (hit.element) {
        const QPointF t = twipsIn(hit.element, p);
        editor_.Element_MouseMove(hit.element, buttons, t.x(), t.y());
    }
    updateCursor(hit);
}

void ViewCanvas::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF p = e->position();
    // A release during a drag is the drop: the host takes it, the editor ends the drag, and the
    // press is forgotten.
    if (m_.dragging) {
        drag_.DragDrop(e->globalPosition().toPoint());
        editor_.EndDrag();
        pressed_ = {};
        pressedCanvas_ = false;
        return;
    }
    // The press is copied and cleared before the editor runs, so no press outlives this release.
    const Hit pressed = pressed_;
    const bool canvas = pressedCanvas_;
    // The release that ends a double-click is not a click, and only the left button clicks.
    const bool click = !afterDouble_ && e->button() == Qt::LeftButton;
    pressed_ = {};
    pressedCanvas_ = false;
    afterDouble_ = false;
    if (canvas) {
        // The canvas always hears the release; a click also needs the pointer still inside the
        // widget.
        editor_.picZiroDidirov_MouseUp(buttonOf(e), p.x(), p.y());
        if (click && rect().contains(p.toPoint()))
            editor_.picZiroDidirov_Click();
        return;
    }
    if (!click)
        return;
    const Hit now = HitTest(p);
    // An element or title click needs the release over the same element or title that the press
    // hit. A press on one and a release on another does nothing.
    if (pressed.title > 0 && now.title == pressed.title)
        editor_.lblZoneTitle_Click(pressed.title);
    else if (pressed.element && now.element == pressed.element) {
        if (pressed.element.kind == ElementKind::Touch)
            editor_.lblGoto_Click(pressed.element.index);
        else
            editor_.lblMesswert_Click(pressed.element.index);
    }
}

void ViewCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    // With the press cleared and afterDouble_ set, the release that follows calls nothing. A
    // double-click on a title calls nothing either.
    afterDouble_ = true;
    const Hit hit = HitTest(e->position());
    pressed_ = {};
    pressedCanvas_ = false;
    if (hit.element)
        editor_.Element_DblClick(hit.element);
    else if (hit.title == 0)
        editor_.picZiroDidirov_DblClick();
}

// Once the pointer leaves, the widget falls back to its parent's cursor.
void ViewCanvas::leaveEvent(QEvent*) { unsetCursor(); }

// ---- overview -----------------------------------------------------------------------

OverviewPicture::OverviewPicture(ViewEditor& editor, DragHost& drag, QWidget* parent)
    : QWidget(parent), editor_(editor), m_(editor.Model()), drag_(drag) {
    // No mouse tracking here, so moves arrive only while a button is held.
    setObjectName(QStringLiteral("picOverview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Returns the 1-based index of the last visible thumbnail containing p, so the one painted on top
// wins; 0 means none.
int OverviewPicture::HitTest(QPointF p) const {
    for (int i = int(m_.thumbs.size()); i >= 1; --i)
        if (m_.thumbs[size_t(i - 1)].visible && m_.thumbs[size_t(i - 1)].rect.contains(p))
            return i;
    return 0;
}

void OverviewPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The whole widget is repainted on every event, ignoring the exposed rect.
    p.fillRect(rect(), QColor(200, 200, 200));
    for (const Thumbnail& t : m_.thumbs) {
        if (!t.visible)
            continue;
        if (!t.picture.isNull())
            p.drawImage(t.rect, t.picture);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(t.rect.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    if (m_.focusVisible && m_.focusOnOverview)
        PaintFocusFrame(p, m_.focusFrame);
}

void OverviewPicture::mousePressEvent(QMouseEvent* e) {
    pressed_ = HitTest(e->position());
    // A press outside every thumbnail reports nothing; its release may become an overview click.
    if (pressed_)
        editor_.imgView_MouseDown(pressed_, buttonOf(e));
}

void OverviewPicture::mouseMoveEvent(QMouseEvent* e) {
    if (m_.dragging) {
        drag_.DragMove(e->globalPosition().toPoint());
        return;
    }
    // Only moves after a press on a thumbnail reach the editor, with the held buttons. A drag
    // started by such a move gets this position at once.
    if (pressed_) {
        editor_.imgView_MouseMove(pressed_, buttonsOf(e));
        if (m_.dragging)
            drag_.DragMove(e->globalPosition().toPoint());
    }
}

void OverviewPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (m_.dragging) {
        drag_.DragDrop(e->globalPosition().toPoint());
        editor_.EndDrag();
    } else if (!pressed_ && e->button() == Qt::LeftButton) {
        editor_.picOverview_Click();
    }
    pressed_ = 0;
}

void OverviewPicture::mouseDoubleClickEvent(QMouseEvent* e) {
    // On a touch screen the second of two quick presses is a press.
    mousePressEvent(e);
}
