// The editor on the canvas: pressing, hovering, moving and resizing value
// labels and touch areas, drops, the alignment line, creating and deleting.
#include "views/ViewEditor.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "mainwindow/OverviewApi.h"
#include "views/ViewEditorNotify.h"
#include "views/ViewFile.h"
#include "views/ViewGeometry.h"

using namespace ViewGeometry;

namespace {

// Handles pointer input on the edit canvas for value labels and touch areas. A press picks an
// element or opens its panel. A button-1 move drags or resizes, depending on the cursor chosen
// while hovering. A drop moves elements, creates them from icons, copies sizes or sets a label's
// what. An alignment line, created by pressing near the canvas's left or top edge, snaps moved
// elements. New elements are appended, placed through MoveObject, focused and given their panel.
// Values and touch areas dropped on imgHlp 0 are deleted after a question, and the last element
// takes the freed 1-based number.
const QString kModule = QStringLiteral("main_form");

// Hover band and minimum sizes per kind.
struct KindRules {
    double band;      // width of the edge bands
    double minWidth;  // smallest size a resize step sets
    double minHeight;
};

// Touch areas get a band of 15 and a minimum of 60 x 50; every other kind gets 5 and 45 x 20.
KindRules rulesOf(ElementKind k) {
    return k == ElementKind::Touch ? KindRules{15, 60, 50} : KindRules{5, 45, 20};
}

// The pointer inside an element arrives in twips.
double px(double twips) { return double(TwipsToPixel(twips)); }

QString pair(double a, double b, const char* joint) {
    return ViewFile::FormatSingle(a) + QLatin1String(joint) + ViewFile::FormatSingle(b);
}

}  // namespace

// Returns the stored cursor of a live value label or touch area, and null for other kinds or
// missing elements.
static CursorShape* cursorOf(ViewModel& m, const ElementRef& e) {
    if (!m.Exists(e))
        return nullptr;
    if (e.kind == ElementKind::Value)
        return &m.Value(e.index).cursor;
    if (e.kind == ElementKind::Touch)
        return &m.Touch(e.index).cursor;
    return nullptr;
}

// Works only in edit mode. The press point inside the element, in pixels, is the grab offset that
// later moves and drops subtract.
void ViewEditor::Element_MouseDown(const ElementRef& e, int /*button*/, double xTwips, double yTwips) {
    if (!m_.editMode || !m_.Exists(e))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, e.kind == ElementKind::Touch ? QStringLiteral("lblGoto_MouseDown")
                                                           : QStringLiteral("lblMesswert_MouseDown"));
    if (!ep.Step(1, [&] {
            m_.grabX = px(xTwips);
            m_.grabY = px(yTwips);
        }))
        return;
    bool held = false;
    if (!ep.Step(2, [&] {
            // On a touch area, a press may land on the alignment line. It is tested in canvas
            // coordinates, and if it hits, the line is grabbed and focus handling is skipped.
            if (e.kind == ElementKind::Touch && m_.align.shown) {
                const QRectF b = m_.Bounds(e);
                m_.alignGrabbed = LineClicked(b.x() + m_.grabX, b.y() + m_.grabY);
                held = m_.alignGrabbed;
            }
        }))
        return;
    if (held)
        return;
    // A second press on the focused element opens its panel; a first press only chooses it.
    ep.Step(3, [&] {
        if (IsFocused(e))
            ShowContextMenu(e, false);
        else
            SetFocus2(e);
    });
}

void ViewEditor::Element_MouseMove(const ElementRef& e, int button, double xTwips, double yTwips) {
    CursorShape* cursor = cursorOf(m_, e);
    if (!cursor)
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, e.kind == ElementKind::Touch ? QStringLiteral("lblGoto_MouseMove")
                                                           : QStringLiteral("lblMesswert_MouseMove"));
    // Outside edit mode the cursor stays an arrow.
    if (!m_.editMode) {
        if (*cursor != CursorShape::Arrow)
            *cursor = CursorShape::Arrow;
        return;
    }
    const double x = px(xTwips), y = px(yTwips);
    const QRectF b = m_.Bounds(e);
    // Without button 1 only the cursor is chosen. Move mode (kindOfAction 0) always shows SizeAll.
    // Otherwise the side bands give SizeWE and the top and bottom bands give SizeNS. For example,
    // on a 65-wide value with band 5, x = 62 lies past 60 and gives SizeWE.
    if (button != 1) {
        ep.Step(1, [&] {
            if (m_.kindOfAction == 0) {
                *cursor = CursorShape::SizeAll;
                return;
            }
            const double band = rulesOf(e.kind).band;
            if (x < band || x > b.width() - band)
                *cursor = CursorShape::SizeWE;
            else if (y < band || y > b.height() - band)
                *cursor = CursorShape::SizeNS;
            else
                *cursor = CursorShape::Arrow;
        });
        return;
    }
    // While the line is grabbed, moves go to the line in canvas coordinates.
    if (e.kind == ElementKind::Touch && m_.align.shown && m_.alignGrabbed) {
        ep.Step(2, [&] { picZiroDidirov_MouseMove(1, b.x() + x, b.y() + y); });
        return;
    }
    // The size follows half the pointer's travel since the last step.
    const long dx = long((x - m_.grabX) / 2), dy = long((y - m_.grabY) / 2);
    // Travel under 2 pixels on both axes does nothing and keeps the old grab point, so small moves
    // add up: 7 pixels gives dx = 3.
    if (dx == 0 && dy == 0)
        return;
    if (!ep.Step(3, [&] {
            // SizeAll and Arrow start a drag and hide the panel; the other cursors resize.
            switch (*cursor) {
            case CursorShape::SizeAll:
            case CursorShape::Arrow:
                m_.panel.visible = false;
                m_.dragging = e;
                break;
            default: resizeStep(e, int(dx), int(dy)); break;
            }
        }))
        return;
    ep.Step(4, [&] {
        // The grab point follows the pointer, so the next delta counts from here.
        m_.grabX = x;
        m_.grabY = y;
    });
}

// SizeNS changes only the height and SizeWE only the width. A step is refused if the edge would
// reach the canvas edge or the size would fall below the kind's minimum. For example, a touch
// height of 120 with dy 3 becomes 123 only if top + 123 < canvas height.
void ViewEditor::resizeStep(const ElementRef& e, int dx, int dy) {
    const KindRules r = rulesOf(e.kind);
    CursorShape cursor = *cursorOf(m_, e);
    QRectF& rect = e.kind == ElementKind::Touch ? m_.Touch(e.index).rect : m_.Value(e.index).rect;
    if (cursor == CursorShape::SizeNS) {
        const double h = RoundHalfEven(rect.height() + dy);
        if (rect.top() + h < m_.canvasSize.height() && h >= r.minHeight)
            rect.setHeight(h);
    } else if (cursor == CursorShape::SizeWE) {
        const double w = RoundHalfEven(rect.width() + dx);
        if (rect.left() + w < m_.canvasSize.width() && w >= r.minWidth)
            rect.setWidth(w);
    }
    if (e.kind == ElementKind::Touch) {
        TouchArea& t = m_.Touch(e.index);
        // Touch sizes are shown 5 smaller, and the focus frame is the rebuilt shape.
        m_.lblSize = pair(rect.width() - 5, rect.height() - 5, " x ");
        t.shape = ShapeOf(rect);
        m_.focusFrame = t.shape;
    } else {
        ValueLabel& v = m_.Value(e.index);
        m_.lblSize = pair(rect.width(), rect.height(), " x ");
        v.fontSize = fitFont(v);
        m_.focusFrame = QRectF(rect.x(), rect.y(), rect.width() + 2, rect.height() + 2);
    }
}

// The panel text follows only for the focused element while the panel is visible.
void ViewEditor::setActionIfPanel(const ElementRef& e, const QString& text) {
    if (e == m_.focus && m_.panel.visible)
        m_.panel.action = text;
}

void ViewEditor::setWhat(const ElementRef& e, int what) {
    ValueLabel& v = m_.Value(e.index);
    v.binding.what = int16_t(what);
    // The tooltip and the panel text use iconTip(what + 4), the same text ShowContextMenu shows.
    v.toolTip = iconTip(what + 4);
    setActionIfPanel(e, v.toolTip);
}

void ViewEditor::Element_DragDrop(const ElementRef& target, ElementRef source, double xTwips, double yTwips) {
    if (!m_.Exists(target))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, target.kind == ElementKind::Touch ? QStringLiteral("lblGoto_DragDrop")
                                                                : QStringLiteral("lblMesswert_DragDrop"));
    ep.Step(1, [&] {
        // The drop point in canvas coordinates is the target's corner plus the pointer offset
        // inside it.
        const QRectF b = m_.Bounds(target);
        const double dropX = b.x() + px(xTwips), dropY = b.y() + px(yTwips);
        const bool moving = m_.kindOfAction == 0;
        if (target.kind == ElementKind::Touch) {
            // In move mode, drops on a touch area are passed to the canvas as if made there.
            // Otherwise a dropped touch area gives the target its width and height.
            if (moving) {
                if (source.kind == ElementKind::Icon || source.kind == ElementKind::Value || source.kind == ElementKind::Touch)
                    picZiroDidirov_DragDrop(source, dropX, dropY);
            } else if (source.kind == ElementKind::Touch && m_.Exists(source)) {
                const QRectF s = m_.Bounds(source);
                TouchArea& t = m_.Touch(target.index);
                t.rect.setHeight(s.height());
                t.rect.setWidth(s.width());
                m_.lblSize = pair(t.rect.width(), t.rect.height(), " x ");
                t.shape = ShapeOf(t.rect);
            }
            return;
        }
        // Icons 4..7 dropped on a label change its what instead of creating a label; other icons
        // go to the canvas drop.
        if (source.kind == ElementKind::Icon) {
            if (source.index >= 4 && source.index <= 7)
                setWhat(target, source.index - 4);
            else
                picZiroDidirov_DragDrop(source, dropX, dropY);
        } else if (moving) {
            if (source.kind == ElementKind::Value || source.kind == ElementKind::Touch)
                picZiroDidirov_DragDrop(source, dropX, dropY);
        } else if (source.kind == ElementKind::Value && m_.Exists(source)) {
            const QRectF s = m_.Bounds(source);
            ValueLabel& v = m_.Value(target.index);
            v.rect.setHeight(s.height());
            v.rect.setWidth(s.width());
            m_.lblSize = pair(v.rect.width(), v.rect.height(), " x ");
            v.fontSize = fitFont(v);
        }
    });
}

void ViewEditor::Element_DragOver(const ElementRef& target, double xTwips, double yTwips) {
    if (!m_.Exists(target))
        return;
    ViewEditorNotify n(this);
    const QRectF b = m_.Bounds(target);
    // Shows where the dragged element's top-left corner would land: pointer in canvas coordinates
    // minus the grab offset.
    m_.lblPos = pair(px(xTwips) - m_.grabX + b.x(), px(yTwips) - m_.grabY + b.y(), ", ");
}

void ViewEditor::Element_DblClick(const ElementRef& e) {
    if (!m_.Exists(e))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, e.kind == ElementKind::Touch ? QStringLiteral("lblGoto_DblClick")
                                                           : QStringLiteral("lblMesswert_DblClick"));
    // In edit mode a double click chooses the element and opens its panel. Otherwise a value label
    // opens its zone in the overview, and a touch area does nothing.
    ep.Step(1, [&] {
        if (m_.editMode) {
            SetFocus2(e);
            ShowContextMenu(e, false);
        } else if (e.kind == ElementKind::Value) {
            Overview().ShowSingleZone(m_.Value(e.index).binding.zone);
        }
    });
}

void ViewEditor::lblMesswert_Click(int i) {
    // Only outside edit mode, and only for numbers 1..ValueCount.
    if (m_.editMode || i < 1 || i > m_.ValueCount())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblMesswert_Click"));
    ep.Step(1, [&] { Overview().ShowSingleZone(m_.Value(i).binding.zone); });
}

// The snap window is L ± 10 around the rounded line. A near edge inside it moves to L + border. A
// far edge (p + extent) inside it puts the far edge on the line. For example, with L = 100, extent
// 50 and p = 45, the far edge 95 is inside, so the result is 50 + border; p = 95 gives 100 +
// border.
long ViewEditor::SnapToLine(long p, double extent, double linePos, int border) {
    const long L = RoundToLong(linePos);
    const long lo = L - 10, hi = L + 10;
    if (p > hi)
        return p;
    if (p >= lo)
        return L + border;
    const double far = double(p) + extent;
    if (far >= lo && far <= hi)
        return RoundToLong(L - extent + border);
    return p;
}

void ViewEditor::MoveObject(const ElementRef& e, double xIn, double yIn) {
    // Only live value labels and touch areas move.
    if (!m_.Exists(e) || (e.kind != ElementKind::Value && e.kind != ElementKind::Touch))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("MoveObject"));
    long x = RoundToLong(xIn), y = RoundToLong(yIn);
    QRectF& rect = e.kind == ElementKind::Touch ? m_.Touch(e.index).rect : m_.Value(e.index).rect;
    if (!ep.Step(1, [&] {
            if (!m_.align.shown)
                return;
            if (m_.align.vertical)
                x = SnapToLine(x, rect.width(), m_.align.pos);
            else
                y = SnapToLine(y, rect.height(), m_.align.pos);
        }))
        return;
    // Clamping comes after snapping, so a snap can never leave the element outside the canvas. For
    // example, x = 760 with width 65 on an 800-wide canvas becomes 735.
    if (!ep.Step(2, [&] {
            if (x < 0)
                x = 0;
            else if (x + rect.width() > m_.canvasSize.width())
                x = RoundToLong(m_.canvasSize.width() - rect.width());
            if (y < 0)
                y = 0;
            else if (y + rect.height() > m_.canvasSize.height())
                y = RoundToLong(m_.canvasSize.height() - rect.height());
        }))
        return;
    if (!ep.Step(3, [&] { rect.moveTo(double(x), double(y)); }))
        return;
    // The readout shows the whole numbers actually used.
    if (!ep.Step(4, [&] { m_.lblPos = QString::number(x) + QStringLiteral(", ") + QString::number(y); }))
        return;
    if (!ep.Step(5, [&] {
            if (e.kind == ElementKind::Touch) {
                m_.Touch(e.index).shape = ShapeOf(rect);
            } else {
                ValueLabel& v = m_.Value(e.index);
                placeTitle(v);
            }
        }))
        return;
    if (!ep.Step(6, [&] {
            // IsFocused hides the panel when a different element moves, and then step 7 does
            // nothing.
            if (IsFocused(e))
                SetFocus2(e);
        }))
        return;
    ep.Step(7, [&] {
        if (m_.panel.visible)
            ContextMenuMove(e);
    });
}

// ---- the canvas ---------------------------------------------------------------------

bool ViewEditor::LineClicked(double x, double y) {
    // A press within 17 of the left edge makes a vertical line there, and within 17 of the top
    // edge a horizontal one; both count as a grab, and the left edge wins in the corner. Otherwise
    // a press hits only within 10 of a shown line.
    ViewEditorNotify n(this);
    AlignLine& a = m_.align;
    if (x < 17) {
        a = {true, true, x};
        m_.lblPos = ViewFile::FormatSingle(x) + QStringLiteral(",  -");
        return true;
    }
    if (y < 17) {
        a = {true, false, y};
        m_.lblPos = QStringLiteral("- , ") + ViewFile::FormatSingle(y);
        return true;
    }
    if (a.shown)
        return a.vertical ? (a.pos - 10 < x && x < a.pos + 10) : (a.pos - 10 < y && y < a.pos + 10);
    return false;
}

void ViewEditor::picZiroDidirov_MouseDown(int button, double x, double y) {
    // Only button 1 in edit mode can grab the line.
    if (!m_.editMode || button != 1)
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("picZiroDidirov_MouseDown"));
    ep.Step(1, [&] { m_.alignGrabbed = LineClicked(x, y); });
}

void ViewEditor::picZiroDidirov_MouseMove(int button, double x, double y) {
    if (button != 1 || !m_.editMode || !m_.alignGrabbed || !m_.align.shown)
        return;
    ViewEditorNotify n(this);
    AlignLine& a = m_.align;
    // The line follows the pointer but ignores positions within 5 of the far canvas edge.
    if (a.vertical) {
        if (x < m_.canvasSize.width() - 5) {
            a.pos = x;
            m_.lblPos = ViewFile::FormatSingle(x) + QStringLiteral(",  -");
        }
    } else if (y < m_.canvasSize.height() - 5) {
        a.pos = y;
        m_.lblPos = QStringLiteral(" - , ") + ViewFile::FormatSingle(y);
    }
}

void ViewEditor::picZiroDidirov_MouseUp(int /*button*/, double x, double y) {
    // Releasing within 10 of the left or top edge hides the line, so dragging it back there
    // removes it.
    if (x <= 10 || y <= 10) {
        ViewEditorNotify n(this);
        m_.align.shown = false;
    }
}

void ViewEditor::picZiroDidirov_DragOver(double x, double y) {
    ViewEditorNotify n(this);
    // Same landing-corner readout as Element_DragOver, with the pointer already in canvas
    // coordinates.
    m_.lblPos = pair(x - m_.grabX, y - m_.grabY, ", ");
}

void ViewEditor::picZiroDidirov_DragDrop(ElementRef source, double x, double y) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("picZiroDidirov_DragDrop"));
    ep.Step(1, [&] {
        // Icon 3 creates a touch area and icons 4..7 create a label with what 0..3. Value labels
        // and touch areas move only in move mode.
        const double wx = x - m_.grabX, wy = y - m_.grabY;
        switch (source.kind) {
        case ElementKind::Icon:
            if (source.index == 3)
                CreateNewTouch(wx, wy);
            else if (source.index >= 4 && source.index <= 7)
                CreateNewValue(source.index - 4, wx, wy);
            break;
        case ElementKind::Value:
        case ElementKind::Touch:
            if (m_.kindOfAction == 0)
                MoveObject(source, RoundHalfEven(wx), RoundHalfEven(wy));
            break;
        default: break;
        }
    });
}

// ---- creating -----------------------------------------------------------------------

bool ViewEditor::unfinishedLastValue() const {
    // CreateNewValue and ShowZoneNumbers give a zone-less label the kUnfinished background;
    // ShowZoneNumbers replaces it once a zone is set.
    return !m_.values.empty() && m_.values.back().back == ViewColors::kUnfinished;
}

void ViewEditor::CreateNewTouch(double x, double y) {
    ViewEditorNotify notice(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateNewTouch"));
    // No touch area can be made while the last label still lacks a zone.
    if (unfinishedLastValue())
        return;
    const int n = m_.TouchCount() + 1;
    // A 31st touch area is refused with a message.
    if (n > 30) {
        ep.Step(2, [&] { modHinweis::ShowMsg(LNG_Main::GetText(1370), QString(), QString(), TextCancel, 3); });
        return;
    }
    if (!ep.Step(3, [&] {
            TouchArea t;
            // The target "-1" matches no strip number, so its panel opens with nothing selected.
            t.target = QStringLiteral("-1");
            t.rect = QRectF(0, 0, 180, 120);
            t.shape = ShapeOf(t.rect);
            t.visible = true;
            m_.touches.push_back(t);
        }))
        return;
    // The new area is appended, so its 1-based number is the old count + 1.
    const ElementRef e{ElementKind::Touch, n};
    if (!ep.Step(6, [&] { MoveObject(e, RoundHalfEven(x), RoundHalfEven(y)); }))
        return;
    if (!ep.Step(7, [&] { m_.Touch(n).shapeVisible = true; }))
        return;
    if (!ep.Step(8, [&] { SetFocus2(e); }))
        return;
    ep.Step(9, [&] { ShowContextMenu(e, false); });
}

void ViewEditor::CreateNewValue(int what, double x, double y) {
    ViewEditorNotify notice(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("CreateNewValue"));
    // n is the number the label will have; when the unfinished last label is reused, n is that
    // label's number and it is moved to the new point.
    int n = m_.ValueCount() + 1;
    if (!ep.Step(2, [&] {
            if (unfinishedLastValue()) {
                // The unfinished label is taken again rather than a second one.
                n -= 1;
                setWhat({ElementKind::Value, n}, what);
                return;
            }
            ValueLabel v;
            // A new label has zone 0 and is 65 x 24.
            v.binding = {0, int16_t(what)};
            v.rect = QRectF(0, 0, 65, 24);
            v.fontSize = fitFont(v);
            v.back = ViewColors::kUnfinished;
            fillTitleFromZone(v);
            placeTitle(v);
            v.title.visible = m_.showTitle == 1;
            m_.values.push_back(v);
        }))
        return;
    const ElementRef e{ElementKind::Value, n};
    if (!ep.Step(4, [&] { MoveObject(e, RoundHalfEven(x), RoundHalfEven(y)); }))
        return;
    if (!ep.Step(5, [&] { ShowZoneNumbers(n); }))
        return;
    if (!ep.Step(6, [&] { SetFocus2(e); }))
        return;
    // isNew makes the zone list open at the remembered top.
    ep.Step(7, [&] { ShowContextMenu(e, true); });
}

// ---- deleting -----------------------------------------------------------------------

void ViewEditor::imgHlp_DragOver(int index, int state) {
    // Only imgHlp 0 reacts: state 0 turns its border on, state 1 turns it off, and other states
    // leave it.
    if (index != 0)
        return;
    ViewEditorNotify n(this);
    if (state == 0)
        m_.trash.border = true;
    else if (state == 1)
        m_.trash.border = false;
}

void ViewEditor::imgHlp_DragDrop(int index, ElementRef source) {
    if (index != 0)
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("imgHlp_DragDrop"));
    if (!ep.Step(2, [&] {
            switch (source.kind) {
            case ElementKind::Value: DeleteZone(source.index); break;
            case ElementKind::Touch: DeleteTouch(source.index); break;
            case ElementKind::Thumbnail: DeleteView(source.index); break;
            default: break;
            }
        }))
        return;
    if (!ep.Step(3, [&] { m_.trash.border = false; }))
        return;
    // The choice is cleared after any drop, whatever the answer, since the chosen number may now
    // name another element.
    ep.Step(4, [&] { SetFocus2({}); });
}

namespace {

// Deletes element i of a kind after the question (texts: question, delete
// button, back button); the last element takes the freed number with all
// that makes it up, so the numbers run 1..count without gaps.
template <class Element>
void deleteAfterQuestion(std::vector<Element>& list, int i, const QString& procedure, int question) {
    if (i < 1 || i > int(list.size()))
        return;
    ErrPtnr::Proc ep(kModule, procedure);
    int16_t answer = 0;
    if (!ep.Step(1, [&] {
            answer = modHinweis::ShowMsg(LNG_Main::GetText(question), LNG_Main::GetText(question + 1), QString(),
                                         LNG_Main::GetText(question + 2), 1);
        }))
        return;
    // An answer of 3 leaves the list untouched.
    if (answer == 3)
        return;
    // For example, deleting 2 of 5 copies element 5 into slot 2 and drops the last slot, so the
    // former 5 is now 2.
    ep.Step(2, [&] {
        const size_t last = list.size() - 1;
        if (size_t(i - 1) != last)
            list[size_t(i - 1)] = list[last];
        list.pop_back();
    });
}

}  // namespace

void ViewEditor::DeleteZone(int i) {
    ViewEditorNotify n(this);
    // Question texts come from ids 1361, 1362 and 1363; an out-of-range number does nothing.
    deleteAfterQuestion(m_.values, i, QStringLiteral("DeleteZone"), 1361);
}

void ViewEditor::DeleteTouch(int i) {
    ViewEditorNotify n(this);
    // Touch areas use the same removal with question texts from ids 1358, 1359 and 1360.
    deleteAfterQuestion(m_.touches, i, QStringLiteral("DeleteTouch"), 1358);
}
