/*
 * Builds the views page's toolbar icons, trash can, target strip and context panel, and forwards
 * their mouse and button events to the ViewEditor. The widgets keep no page state of their own:
 * painting and Sync read the ViewModel through editor_.Model(), and every click calls an editor
 * handler, so the model changes first and the widgets follow on the next repaint or Sync. Places
 * and sizes in the model are in twips and are turned into pixels by px, while mouse positions go
 * back to the editor multiplied by 15. ContextPanelWidget::Sync copies the panel state onto its
 * children and sets syncing_ so that its own list changes are not reported back as clicks.
 */
#include "views/PageControls.h"

#include "devices/Model.h"
#include "frame/LNG_Main.h"
#include "frame/WrapButton.h"
#include "views/ViewCanvas.h"
#include "views/ViewEditor.h"
#include "views/ViewModel.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Twips to pixels at 15 twips per pixel, truncating: 1650 twips give 110 pixels, 20 twips give 1.
int px(int twips) { return twips / 15; }

const QColor kStripGreen(0x80, 0xFF, 0x80);  // &H0080FF80
const QColor kListGreen(0xD0, 0xFF, 0xD0);   // &H00D0FFD0

}  // namespace

// ---- toolbar icons and the trash can -------------------------------------------------

PageIconWidget::PageIconWidget(int index, ViewEditor& editor, DragHost& drag, QWidget* parent)
    : QWidget(parent), index_(index), editor_(editor), drag_(drag) {
    // A non-negative index gives the name imgCmd plus the index, such as imgCmd3, and a 40 x 40
    // size; a negative index makes the 32 x 32 trash can imgHlp0.
    setObjectName(index >= 0 ? QStringLiteral("imgCmd%1").arg(index) : QStringLiteral("imgHlp0"));
    resize(index >= 0 ? QSize(40, 40) : QSize(32, 32));
}

// Repaints only when the lit state really changes, so repeated calls with the same value cost no
// repaint.
void PageIconWidget::SetLit(bool lit) {
    if (lit_ != lit) {
        lit_ = lit;
        update();
    }
}

// Draws into r shrunk by 4 pixels on each side, with grey ink and grey fills when disabled. Being
// static, it uses only its arguments and needs no widget. Indices 4 to 7 share valueBox; any index
// outside 0 to 8, the trash can's -1 among them, falls to the default case.
void PageIconWidget::PaintPictogram(QPainter& p, int index, const QRect& r, bool enabled) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = enabled ? QColor(30, 30, 30) : QColor(150, 150, 150);
    const QRectF b = QRectF(r).adjusted(4, 4, -4, -4);
    auto valueBox = [&](const QString& text, const QColor& back, const QColor& fore) {
        // The box covers the middle half of b: for a 40-pixel icon b is 32 high, so the box starts
        // 8 pixels down, is 16 high, and its font is int(12.8) = 12 pixels.
        const QRectF box(b.x(), b.y() + b.height() * 0.25, b.width(), b.height() * 0.5);
        p.fillRect(box, back);
        p.setPen(QPen(ink, 1));
        p.drawRect(box);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(int(box.height() * 0.8));
        f.setBold(true);
        p.setFont(f);
        p.setPen(fore);
        p.drawText(box, Qt::AlignCenter, text);
    };
    switch (index) {
    case 0: {  // back to the main view: a house
        QPainterPath house;
        // The roof's peak is at the top centre and its eaves at 45% of the height; the walls stand
        // 4 pixels inside the eaves.
        house.moveTo(b.center().x(), b.top());
        house.lineTo(b.right(), b.top() + b.height() * 0.45);
        house.lineTo(b.right() - 4, b.top() + b.height() * 0.45);
        house.lineTo(b.right() - 4, b.bottom());
        house.lineTo(b.left() + 4, b.bottom());
        house.lineTo(b.left() + 4, b.top() + b.height() * 0.45);
        house.lineTo(b.left(), b.top() + b.height() * 0.45);
        house.closeSubpath();
        p.fillPath(house, enabled ? QColor(200, 60, 40) : QColor(190, 190, 190));
        p.setPen(QPen(ink, 1.5));
        p.drawPath(house);
        break;
    }
    case 1: {  // the editor: a pencil over a frame
        p.setPen(QPen(ink, 1.5));
        p.drawRect(b.adjusted(0, 6, -6, 0));
        p.setPen(QPen(enabled ? QColor(230, 160, 20) : QColor(170, 170, 170), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(b.right() - 2, b.top() + 2), QPointF(b.left() + 10, b.bottom() - 10));
        break;
    }
    case 2: {  // overview: four small pictures
        p.setPen(QPen(ink, 1.5));
        // A two-by-two grid with 4-pixel gaps: for a 32-pixel b each cell is 14 x 14, placed by k
        // % 2 for the column and k / 2 for the row.
        const double w = (b.width() - 4) / 2, h = (b.height() - 4) / 2;
        for (int k = 0; k < 4; ++k)
            p.drawRect(QRectF(b.x() + (k % 2) * (w + 4), b.y() + (k / 2) * (h + 4), w, h));
        break;
    }
    case 3: {  // a touch area
        // BDiagPattern fills the rectangle with diagonal hatching instead of a solid colour.
        p.setBrush(QBrush(enabled ? ViewColors::kYellow : QColor(200, 200, 200), Qt::BDiagPattern));
        p.setPen(QPen(enabled ? QColor(210, 180, 0) : QColor(170, 170, 170), 2));
        p.drawRect(b);
        break;
    }
    case 4: valueBox(QStringLiteral("123"), Qt::white, ink); break;
    case 5: valueBox(QStringLiteral("SP"), Qt::white, enabled ? QColor(200, 160, 0) : ink); break;
    case 6: valueBox(QStringLiteral("%"), Qt::white, ink); break;
    case 7: valueBox(QStringLiteral("A"), Qt::white, ink); break;
    case 8: {  // import: an arrow into a picture
        p.setPen(QPen(ink, 1.5));
        p.drawRect(b.adjusted(0, 10, -10, 0));
        p.setPen(QPen(enabled ? QColor(40, 120, 200) : QColor(170, 170, 170), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(b.right() - 1, b.top() + 1), QPointF(b.center().x(), b.center().y() + 4));
        p.drawLine(QPointF(b.center().x(), b.center().y() + 4), QPointF(b.center().x() + 8, b.center().y() + 4));
        p.drawLine(QPointF(b.center().x(), b.center().y() + 4), QPointF(b.center().x(), b.center().y() - 4));
        break;
    }
    default: {  // the trash can
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(b.left(), b.top() + 4), QPointF(b.right(), b.top() + 4));
        p.drawRect(QRectF(b.center().x() - 4, b.top(), 8, 4));
        QPainterPath can;
        can.moveTo(b.left() + 3, b.top() + 6);
        can.lineTo(b.right() - 3, b.top() + 6);
        can.lineTo(b.right() - 5, b.bottom());
        can.lineTo(b.left() + 5, b.bottom());
        can.closeSubpath();
        p.fillPath(can, QColor(170, 170, 170));
        p.drawPath(can);
        break;
    }
    }
    // Restoring undoes the render hint, pen, brush and font set here, so the caller's painter is
    // left as it was given.
    p.restore();
}

void PageIconWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintPictogram(p, index_, rect(), isEnabled());
    // The outline rectangle is one pixel smaller so its right and bottom edges fall inside the
    // widget.
    if (lit_) {
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Presses on the trash can (negative index) are ignored. The press point goes to the editor in
// twips, then the drag host is moved to the press's global point at once, so a drag begun by the
// handler has a position before any move event.
void PageIconWidget::mousePressEvent(QMouseEvent* e) {
    if (index_ < 0)
        return;
    editor_.imgCmd_MouseDown(index_, int(e->button()), e->position().x() * 15, e->position().y() * 15);
    drag_.DragMove(e->globalPosition().toPoint());
}

// The widget that took the press keeps getting moves while the button is held, so the drag follows
// the cursor even outside the icon, but only while the model reports a drag.
void PageIconWidget::mouseMoveEvent(QMouseEvent* e) {
    if (editor_.Model().dragging)
        drag_.DragMove(e->globalPosition().toPoint());
}

// DragDrop runs before EndDrag, while the model still reports the drag; a release with no drag
// running does nothing.
void PageIconWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (editor_.Model().dragging) {
        drag_.DragDrop(e->globalPosition().toPoint());
        editor_.EndDrag();
    }
}

// ---- the target strip ----------------------------------------------------------------

StripFrame::StripFrame(ViewEditor& editor, QWidget* parent) : QFrame(parent), editor_(editor) {
    // The green fill comes from the palette's Window colour, which autoFillBackground paints under
    // the frame.
    setObjectName(QStringLiteral("fraOverview"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kStripGreen);
    setPalette(pal);
}

// The frame's own background is painted first; each visible thumbnail is then drawn at its twip
// rectangle scaled to pixels and outlined in black, the outline being drawn even when the picture
// is null.
void StripFrame::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    QPainter p(this);
    const ViewModel& m = editor_.Model();
    for (const Thumbnail& s : m.strip) {
        if (!s.visible)
            continue;
        const QRect r(px(int(s.rect.x())), px(int(s.rect.y())), px(int(s.rect.width())), px(int(s.rect.height())));
        if (!s.picture.isNull())
            p.drawImage(r, s.picture);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // The selection frame always sits 75 twips in, 1650 x 1260 twips (110 x 84 pixels), with only
    // its top taken from the model; the 4-pixel pen is inset by 2 so the whole stroke lies inside
    // that rectangle.
    if (m.panel.selectFrameVisible) {
        p.setPen(QPen(QColor(0, 0, 255), 4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(px(75), px(m.panel.selectFrameTop), px(1650), px(1260)).adjusted(2, 2, -2, -2));
    }
}

// Hit-tests with the same pixel rectangles as painting. k counts from 1, so a click on the first
// thumbnail reports 1; the first visible thumbnail containing the point wins, and a click on none
// does nothing.
void StripFrame::mousePressEvent(QMouseEvent* e) {
    const ViewModel& m = editor_.Model();
    for (int k = 1; k <= int(m.strip.size()); ++k) {
        const Thumbnail& s = m.strip[size_t(k - 1)];
        const QRect r(px(int(s.rect.x())), px(int(s.rect.y())), px(int(s.rect.width())), px(int(s.rect.height())));
        if (s.visible && r.contains(e->position().toPoint())) {
            editor_.imgPreview_Click(k);
            return;
        }
    }
}

// ---- the panel ---------------------------------------------------------------------

ContextPanelWidget::ContextPanelWidget(ViewEditor& editor, QWidget* parent) : QFrame(parent), editor_(editor) {
    setObjectName(QStringLiteral("sspContext"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);
    // The panel is ContextPanel::kWidth twips wide and 2550 twips (170 pixels) high until Sync
    // gives it the model's geometry.
    resize(px(ContextPanel::kWidth), px(2550));

    lblAction_ = new QLabel(this);
    lblAction_->setObjectName(QStringLiteral("lblAction"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(11.25);
    f.setBold(true);
    lblAction_->setFont(f);
    QPalette pal = lblAction_->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lblAction_->setPalette(pal);
    lblAction_->setGeometry(8, 4, 125, 20);

    fraOverview_ = new StripFrame(editor, this);
    // 1770 x 4440 twips, that is 118 x 296 pixels, holding the zone list and the two scroll
    // buttons below it.
    fraOverview_->setGeometry(8, 24, px(1770), px(4440));

    lstZonename_ = new QListWidget(fraOverview_);
    lstZonename_->setObjectName(QStringLiteral("lstZonename"));
    QFont lf(QStringLiteral("Microsoft Sans Serif"));
    lf.setPointSizeF(9.75);
    lstZonename_->setFont(lf);
    QPalette lp = lstZonename_->palette();
    lp.setColor(QPalette::Base, kListGreen);
    lstZonename_->setPalette(lp);
    lstZonename_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The list sits one pixel inside the strip and is 3780 twips (252 pixels) high, ending just
    // above the scroll buttons placed at 3810 twips.
    lstZonename_->setGeometry(1, 1, px(1770) - 2, px(3780));
    // Sync changes the current row itself, which emits this signal too; syncing_ keeps those
    // changes from calling lstZonename_Click, and row -1 (after clear) is never reported.
    connect(lstZonename_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_ && row >= 0)
            editor_.lstZonename_Click(row);
    });

    // Button 0 (up arrow) sits on the left and button 1 (down arrow) on the right; each reports
    // pressed, released and clicked separately, pressed and released bracketing a hold, clicked
    // following a release over the button.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(i == 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"), fraOverview_);
        b->setObjectName(QStringLiteral("cmdScroll%1").arg(i));
        b->setGeometry(px(i == 0 ? 75 : 915), px(3810), px(765), px(555));
        connect(b, &QPushButton::pressed, this, [this, i] { editor_.cmdScroll_MouseDown(i); });
        connect(b, &QPushButton::released, this, [this] { editor_.cmdScroll_MouseUp(); });
        connect(b, &QPushButton::clicked, this, [this, i] { editor_.cmdScroll_Click(i); });
        cmdScroll_[i] = b;
    }

    // Each call makes a 121 x 40 button, stacked 44 pixels apart from y 26, so rows 0, 1 and 2
    // start at 26, 70 and 114.
    auto viewButton = [this](const char* name, int row) {
        // "als Hauptansicht setzen" takes two lines of the narrow panel.
        auto* b = new WrapButton(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(8, 26 + row * 44, 121, 40);
        return b;
    };
    cmdEditView_ = viewButton("cmdEditView", 0);
    cmdSetMainView_ = viewButton("cmdSetMainView", 1);
    cmdRenameView_ = viewButton("cmdRenameView", 2);
    connect(cmdEditView_, &QPushButton::clicked, this, [this] { editor_.cmdEditView_Click(); });
    connect(cmdSetMainView_, &QPushButton::clicked, this, [this] { editor_.cmdSetMainView_Click(); });
    connect(cmdRenameView_, &QPushButton::clicked, this, [this] { editor_.cmdRenameView_Click(); });
    SetCaptions();
    // The panel starts hidden; only Sync shows it, when the model's panel is visible.
    hide();
}

void ContextPanelWidget::SetCaptions() {
    cmdEditView_->setText(LNG_Main::GetText(1474));
    cmdSetMainView_->setText(LNG_Main::GetText(1473));
    cmdRenameView_->setText(LNG_Main::GetText(1472));
}

// Copies the model's panel state onto the widgets, with geometry converted from twips. Everything
// between setting and clearing syncing_ is treated as programmatic, so list signals raised here do
// not reach the editor.
void ContextPanelWidget::Sync() {
    const ViewModel& m = editor_.Model();
    const ContextPanel& p = m.panel;
    syncing_ = true;
    setGeometry(px(p.left), px(p.top), px(p.width), px(p.height));
    // Setting the text only on a change spares the label a relayout on each Sync.
    if (lblAction_->text() != p.action)
        lblAction_->setText(p.action);
    fraOverview_->setVisible(p.fraOverviewVisible);
    for (QPushButton* b : {cmdEditView_, cmdSetMainView_, cmdRenameView_})
        b->setVisible(p.viewButtons);
    cmdSetMainView_->setEnabled(p.setMainEnabled);
    // generation_ starts at -1, so the first Sync always fills the list; after that the list is
    // rebuilt only when the model's generation number changes. Updates stay off during the refill,
    // and the selected row and scroll position are restored from zoneRow and zoneTop.
    if (generation_ != p.zoneListGeneration) {
        // The panel refills the list with the names of all 270 zones.
        generation_ = p.zoneListGeneration;
        lstZonename_->setUpdatesEnabled(false);
        lstZonename_->clear();
        QStringList names;
        for (int z = 1; z <= KvzModel::MaxZones; ++z)
            names << Zones(z).ZoneName;
        lstZonename_->addItems(names);
        lstZonename_->setCurrentRow(p.zoneRow);
        lstZonename_->verticalScrollBar()->setValue(p.zoneTop);
        lstZonename_->setUpdatesEnabled(true);
    } else if (lstZonename_->currentRow() != p.zoneRow) {
        lstZonename_->setCurrentRow(p.zoneRow);
        if (p.zoneRow >= 0)
            lstZonename_->scrollToItem(lstZonename_->item(p.zoneRow));
    }
    lstZonename_->setVisible(p.zoneListVisible);
    // The strip is repainted on every Sync because its thumbnails and selection frame come from
    // the model, not from any widget signal.
    fraOverview_->update();
    setVisible(p.visible);
    // raise puts the shown panel above its sibling widgets.
    if (p.visible)
        raise();
    syncing_ = false;
}
