// The editor's choice, its focus frame and readouts, and the context panel
// with the zone list and the target strip.
#include "views/ViewEditor.h"

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "views/ViewFile.h"
#include "views/ViewGeometry.h"
#include "views/ViewEditorNotify.h"

#include <QTimer>

using namespace ViewGeometry;

namespace {
// Keeps the editor's single chosen element in m_.focus, frames it, keeps the position and size
// readouts in step with it, and runs the context panel beside it. SetFocus2 sets or clears the
// choice. ShowContextMenu fills the panel for the element's kind, then ContextMenuMove places it:
// a zone list for value labels, a strip of up to three target images for touch areas, or a
// main-view switch for thumbnails. The scroll buttons step whichever list is showing, and holding
// one repeats the step through a timer that starts slow and then speeds up. Most methods hold a
// ViewEditorNotify while they run and skip their later ErrPtnr steps once a Step returns false.
const QString kModule = QStringLiteral("main_form");

// The strip inside fraOverview, in twips: the template image and the frame.
constexpr int kStripTop = 75;
// Each strip slot is 1155 + 75 = 1230 twips tall, so the three slots start at 75, 1305 and 2535.
constexpr int kStripHeight = 1155;
constexpr int kStripGap = 75;
// Zones are stored 1-based (1..270) on value labels, while list rows are 0-based (0..269).
constexpr int kZoneRows = 270;
}  // namespace

QString ViewEditor::iconTip(int index) const {
    static const int ids[9] = {1540, 1539, 1545, 1538, 1541, 1542, 1543, 1544, 1546};
    return index >= 0 && index < 9 ? LNG_Main::GetText(ids[index]) : QString();
}

// Besides comparing, a query for any element other than the focus hides the context panel.
bool ViewEditor::IsFocused(const ElementRef& e) {
    ViewEditorNotify n(this);
    const bool r = e == m_.focus;
    if (!r && m_.panel.visible)
        m_.panel.visible = false;
    return r;
}

// Offsets differ per kind. Value frames grow by 2, touch frames shrink by 2, and thumbnail frames
// start 1 up and left and grow by 3. For example, a value at (10, 20, 65, 24) gets the frame (10,
// 20, 67, 26). Other kinds leave the frame and its visibility as they were.
void ViewEditor::placeFocusFrame(const ElementRef& e) {
    const QRectF b = m_.Bounds(e);
    switch (e.kind) {
    case ElementKind::Value: m_.focusFrame = QRectF(b.x(), b.y(), b.width() + 2, b.height() + 2); break;
    case ElementKind::Touch: m_.focusFrame = QRectF(b.x(), b.y(), b.width() - 2, b.height() - 2); break;
    case ElementKind::Thumbnail: m_.focusFrame = QRectF(b.x() - 1, b.y() - 1, b.width() + 3, b.height() + 3); break;
    default: return;
    }
    m_.focusVisible = true;
}

// Returns whether the choice changed. A ref to an element that no longer exists is treated as
// empty and clears the choice.
bool ViewEditor::SetFocus2(const ElementRef& e) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetFocus2"));
    bool changedChoice = false;
    ep.Step(1, [&] {
        const ElementRef element = m_.Exists(e) ? e : ElementRef{};
        changedChoice = !(element == m_.focus);
        m_.focus = element;
        // With nothing chosen, the frame and panel are hidden and the readouts show the canvas
        // size and the origin.
        if (!element) {
            m_.focusVisible = false;
            m_.panel.visible = false;
            m_.lblSize = QString::number(m_.canvasSize.width()) + QStringLiteral(" x ") +
                         QString::number(m_.canvasSize.height());
            m_.lblPos = QStringLiteral("0, 0");
            if (m_.overviewVisible)
                m_.title = LNG_Main::GetText(1379);
            return;
        }
        const QRectF b = m_.Bounds(element);
        // Readouts are rewritten only when the choice changes, so a repeat call for the same
        // element keeps the text that MoveObject or resizeStep just wrote.
        if (changedChoice) {
            m_.lblPos = ViewFile::FormatSingle(b.x()) + QStringLiteral(", ") + ViewFile::FormatSingle(b.y());
            m_.lblSize = ViewFile::FormatSingle(b.width()) + QStringLiteral(" x ") + ViewFile::FormatSingle(b.height());
        }
        if (element.kind == ElementKind::Thumbnail)
            m_.title = m_.Thumb(element.index).name;
        placeFocusFrame(element);
    });
    return changedChoice;
}

// If the panel already shows this element, step 1 is skipped and the panel is only moved and shown
// again. Refs to missing elements are ignored.
void ViewEditor::ShowContextMenu(const ElementRef& e, bool isNew) {
    if (!m_.Exists(e))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("ShowContextMenu"));
    ContextPanel& p = m_.panel;
    if (!(p.visible && e == m_.focus)) {
        if (!ep.Step(1, [&] {
                switch (e.kind) {
                case ElementKind::Value: {
                    const ValueLabel& v = m_.Value(e.index);
                    // Refilled with every zone: the selection starts anew.
                    ++p.zoneListGeneration;
                    p.zoneRow = -1;
                    p.zoneTop = 0;
                    // A bound zone selects row zone - 1 through lstZonename_Click, which also sets
                    // zoneRow and zoneTag; zone 0 leaves zoneRow at -1.
                    if (v.binding.zone >= 1 && v.binding.zone <= kZoneRows)
                        lstZonename_Click(v.binding.zone - 1);
                    // A new label scrolls to the remembered top (last clicked row minus 8, never
                    // below 0). Otherwise a row past 9 is shown ninth from the top: row 15 gives
                    // top 7.
                    if (isNew) {
                        const int remembered = p.zoneTag.isEmpty() ? 0 : p.zoneTag.toInt();
                        p.zoneTop = remembered > 0 ? remembered : 0;
                    } else if (p.zoneRow > 9) {
                        p.zoneTop = p.zoneRow - 8;
                    }
                    p.zoneListVisible = true;
                    p.action = iconTip(m_.Value(e.index).binding.what + 4);
                    // Index 0 hides the strip's selection frame.
                    SetImgFocus2(0);
                    break;
                }
                case ElementKind::Touch: {
                    p.zoneListVisible = false;
                    const QString target = m_.Touch(e.index).target;
                    // k ends as the 1-based strip position whose number matches the target, or 0
                    // when none matches, for example the "-1" of a fresh touch area.
                    int k = 0;
                    for (int i = 1; i <= int(m_.strip.size()); ++i) {
                        if (m_.strip[size_t(i - 1)].number == target) {
                            k = i;
                            break;
                        }
                    }
                    p.action = LNG_Main::GetText(1382);
                    SetImgFocus2(k);
                    break;
                }
                case ElementKind::Thumbnail: {
                    // The thumbnail numbered "000" cannot be made main again.
                    const bool main = m_.Thumb(e.index).number == QStringLiteral("000");
                    p.setMainEnabled = !main;
                    p.action = LNG_Main::GetText(main ? 1384 : 1383);
                    break;
                }
                default: break;
                }
            }))
            return;
    }
    if (!ep.Step(3, [&] { ContextMenuMove(e); }))
        return;
    ep.Step(4, [&] { p.visible = true; });
}

// Bounds are scaled by 15 into the units of mainWidth, canvasLeft and the panel size. The panel
// goes right of the element, 80 past its edge. If that overflows, it goes left with a 1200 gap,
// and if the element is too wide it goes against the right side. For example, with F = 12000, b =
// (600, y, 100, h), cl = 0 and a panel width of 3000, x = 11700 overflows, so x = 9000 - 3000 -
// 1200 = 4800.
void ViewEditor::ContextMenuMove(const ElementRef& e) {
    if (!m_.Exists(e))
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("ContextMenuMove"));
    ep.Step(1, [&] {
        ContextPanel& p = m_.panel;
        const QRectF b = m_.Bounds(e);
        const double F = m_.mainWidth;
        const double cl = m_.canvasLeft, ct = m_.canvasTop, ch = m_.canvasSize.height() * 15.0;
        double x = 0;
        if (F - 15 * b.width() > p.width + 1200) {
            x = cl + 15 * (b.x() + b.width() + 80);
            if (x + p.width >= F)
                x = cl + 15 * b.x() - p.width - 1200;
        } else {
            x = F - p.width - 1200;
        }
        // Centred vertically on the element, then clamped so the panel stays between ct and ct +
        // ch.
        double y = ct + 15 * (b.y() + IntDiv(b.height(), 2)) - IntDiv(p.height, 2);
        if (y < ct)
            y = ct;
        else if (y + p.height - ct > ch)
            y = ct + ch - p.height;
        p.left = int(RoundToLong(x));
        p.top = int(RoundToLong(y));
    });
}

void ViewEditor::SetImgFocus2(int k) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetImgFocus2"));
    ep.Step(1, [&] {
        ContextPanel& p = m_.panel;
        const int count = int(m_.strip.size());
        p.stripSelection = k;
        const int first = std::max(1, k - 2);
        for (Thumbnail& s : m_.strip)
            s.visible = false;
        for (int r = 0; r < 3; ++r) {
            const int i = first + r;
            if (i > count)
                break;
            Thumbnail& s = m_.strip[size_t(i - 1)];
            s.rect.moveTop(kStripTop + (kStripHeight + kStripGap) * r);
            s.visible = true;
        }
        if (k != 0) {
            p.selectFrameTop = kStripTop - 45 + (kStripHeight + kStripGap) * (k - first);
            p.selectFrameVisible = true;
            // Picking an image also retargets the focused touch area: it takes the image's number
            // and its name with a leading space.
            if (m_.focus.kind == ElementKind::Touch && m_.Exists(m_.focus) && k <= count) {
                TouchArea& t = m_.Touch(m_.focus.index);
                t.caption = QStringLiteral(" ") + m_.strip[size_t(k - 1)].name;
                t.target = m_.strip[size_t(k - 1)].number;
            }
        } else {
            p.selectFrameVisible = false;
        }
    });
}

// Strip clicks count only while the canvas is shown.
void ViewEditor::imgPreview_Click(int k) {
    if (m_.canvasVisible)
        SetImgFocus2(k);
}

void ViewEditor::cmdScroll_Click(int i) {
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdScroll_Click"));
    // i == 1 steps down and i == 0 steps up. The zone list takes precedence and stays within rows
    // 0..269; the strip stays within 1..count, so stepping up never returns to 0.
    ep.Step(1, [&] {
        ContextPanel& p = m_.panel;
        if (p.zoneListVisible) {
            if (i == 1 && p.zoneRow < kZoneRows - 1)
                lstZonename_Click(p.zoneRow + 1);
            else if (i == 0 && p.zoneRow >= 1)
                lstZonename_Click(p.zoneRow - 1);
            return;
        }
        const int c = p.stripSelection;
        if (i == 1 && c < int(m_.strip.size()))
            SetImgFocus2(c + 1);
        else if (i == 0 && c >= 2)
            SetImgFocus2(c - 1);
    });
}

void ViewEditor::cmdScroll_MouseDown(int i) {
    m_.panel.repeatIndex = i;
    m_.panel.repeatRunning = true;
    // The first repeat waits repeatInterval, which cmdScroll_MouseUp resets to 400.
    repeat_->start(m_.panel.repeatInterval);
}

void ViewEditor::RepeatTimer_Timer() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RepeatTimer_Timer"));
    // Each tick switches to 70 ms, steps once and restarts only while the button is still held, so
    // a long press steps after the first delay and then every 70 ms.
    ep.Step(1, [&] {
        repeat_->stop();
        m_.panel.repeatInterval = 70;
        cmdScroll_Click(m_.panel.repeatIndex);
        if (m_.panel.repeatRunning)
            repeat_->start(m_.panel.repeatInterval);
    });
}

void ViewEditor::cmdScroll_MouseUp() {
    repeat_->stop();
    m_.panel.repeatRunning = false;
    m_.panel.repeatInterval = 400;
}

void ViewEditor::lstZonename_Click(int row) {
    // Only a live focused value label accepts a row, and only rows 0..269.
    if (m_.focus.kind != ElementKind::Value || !m_.Exists(m_.focus) || row < 0 || row >= kZoneRows)
        return;
    ViewEditorNotify n(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("lstZonename_Click"));
    const int i = m_.focus.index;
    if (!ep.Step(1, [&] {
            m_.panel.zoneRow = row;
            m_.Value(i).binding.zone = int16_t(row + 1);
        }))
        return;
    if (!ep.Step(2, [&] {
            ValueLabel& v = m_.Value(i);
            fillTitleFromZone(v);
            placeTitle(v, false);
        }))
        return;
    // Stores row - 8 as the next new label's list top; rows below 8 give zero or less, which
    // ShowContextMenu reads as 0.
    if (!ep.Step(3, [&] { m_.panel.zoneTag = QString::number(row - 8); }))
        return;
    ep.Step(4, [&] { ShowZoneNumbers(i); });
}

// n > 0 refreshes that one label; n <= 0 refreshes all labels 1..ValueCount. Labels with zone 0
// get " ? " on kUnfinished, which blocks creating further elements until they get a zone.
void ViewEditor::ShowZoneNumbers(int n) {
    ViewEditorNotify notice(this);
    ErrPtnr::Proc ep(kModule, QStringLiteral("ShowZoneNumbers"));
    const int from = n > 0 ? n : 1, to = n > 0 ? n : m_.ValueCount();
    for (int i = from; i <= to && i <= m_.ValueCount(); ++i) {
        if (!ep.Step(1, [&] {
                ValueLabel& v = m_.Value(i);
                v.fore = ViewColors::kWindowText;
                if (v.binding.zone > 0) {
                    v.caption = QString::number(v.binding.zone);
                    v.back = ViewColors::kButtonFace;
                } else {
                    v.back = ViewColors::kUnfinished;
                    v.caption = QStringLiteral(" ? ");
                }
            }))
            return;
    }
}
