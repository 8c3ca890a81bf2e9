/*
 * Builds the views page's widgets, keeps them in step with the shared ViewModel and passes user
 * input on to the ViewEditor. The constructor places each control, then wires clicks, editor
 * signals and login messages to editor calls or to Sync. Sync is the one place that copies model
 * fields into widget positions, visibility and text, and the editor's changed signal triggers it.
 * Drag handling has two halves: DragMove draws an outline and reports hover targets, and DragDrop
 * sends the drop to the editor handler that matches the widget under the pointer, which targetAt
 * resolves.
 */
#include "views/ViewsPage.h"

#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "users/UserAccount.h"
#include "views/ImportWindow.h"
#include "views/PageControls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include <functional>

namespace {

// Integer division truncates, so 1305 twips gives 87 pixels, 1830 gives 122 and 900 gives 60.
int px(int twips) { return twips / 15; }

// Runs a function on a mouse release over the watched widget.
class ReleaseWatch : public QObject {
public:
    ReleaseWatch(QObject* parent, std::function<void(QMouseEvent*)> f) : QObject(parent), f_(std::move(f)) {}

protected:
    // Returning false lets the watched widget still handle the release itself, and the callback
    // runs for every mouse button.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease)
            f_(static_cast<QMouseEvent*>(e));
        return false;
    }

private:
    std::function<void(QMouseEvent*)> f_;
};

// The filter is parented to the widget, so it is deleted with it; each call adds one more filter.
void onRelease(QWidget* w, std::function<void(QMouseEvent*)> f) { w->installEventFilter(new ReleaseWatch(w, std::move(f))); }

// The small pictures beside the move and resize options.
class KindIcon : public QWidget {
public:
    KindIcon(int kind, QWidget* parent) : QWidget(parent), kind_(kind) { resize(20, 20); }

protected:
    // Kind 0 draws a cross through the 3-pixel inset; any other kind draws a square 5 pixels
    // smaller with a line from its corner to the inset's bottom-right corner.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (kind_ == 0) {
            p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        } else {
            p.drawRect(r.adjusted(0, 0, -5, -5));
            p.drawLine(r.bottomRight() - QPointF(5, 5), r.bottomRight());
        }
    }

private:
    int kind_;
};

// The outline that follows the pointer while something is dragged.
class DragOutline : public QWidget {
public:
    // Mouse events pass through the outline to the widgets beneath it, and it stays hidden until
    // the first DragMove shows it.
    explicit DragOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 2, Qt::DotLine));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

}  // namespace

ViewsPage::ViewsPage(QWidget* parent) : QWidget(parent), editor_(model_, this) {
    setObjectName(QStringLiteral("fraZiroDidirov_sstabWorkaround"));
    resize(kWidth, kHeight);

    canvas_ = new ViewCanvas(editor_, *this, this);
    overview_ = new OverviewPicture(editor_, *this, this);
    overview_->hide();

    lblAnsicht_ = new QLabel(this);
    lblAnsicht_->setObjectName(QStringLiteral("lblAnsicht"));
    lblAnsicht_->setFont(ViewEditor::HeadingFont());

    for (int i = 0; i < 9; ++i)
        icons_[size_t(i)] = new PageIconWidget(i, editor_, *this, this);
    trash_ = new PageIconWidget(-1, editor_, *this, this);

    frame1_ = new QFrame(this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setFrameShape(QFrame::Box);
    // With 15 twips to a pixel this frame is 87 by 122 pixels at y 60, which Frame2's top offset
    // below depends on.
    frame1_->setGeometry(0, 60, px(1305), px(1830));
    QFont option(QStringLiteral("Arial"));
    option.setPointSize(8);
    for (int i = 0; i < 2; ++i) {
        auto* icon = new KindIcon(i, frame1_);
        // The icons sit at y 5 and 65 next to the radio buttons at 3 and 63, and the separator at
        // px(900) - 1 = 59 lies between the two rows.
        icon->setGeometry(0, i == 0 ? 5 : 65, 15, 16);
        // The icon, the radio button and the readout label of a row all select the same kind, 0
        // for the first row and 1 for the second.
        onRelease(icon, [this, i](QMouseEvent*) { editor_.SelectKindOfAction(i); });
        auto* opt = new QRadioButton(frame1_);
        opt->setObjectName(QStringLiteral("optKindOfAction%1").arg(i));
        opt->setFont(option);
        opt->setGeometry(15, i == 0 ? 3 : 63, px(1305) - 16, 20);
        connect(opt, &QRadioButton::clicked, this, [this, i] { editor_.SelectKindOfAction(i); });
        optKindOfAction_[size_t(i)] = opt;
    }
    auto* line = new QFrame(frame1_);
    line->setObjectName(QStringLiteral("linOptionDelimiter"));
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(2, px(900) - 1, px(1305) - 4, 2);
    QFont readout(QStringLiteral("Arial"));
    readout.setPointSize(9);
    lblPos_ = new QLabel(frame1_);
    lblPos_->setObjectName(QStringLiteral("lblPos"));
    lblPos_->setFont(readout);
    lblPos_->setGeometry(4, 28, px(1305) - 8, 18);
    lblSize_ = new QLabel(frame1_);
    lblSize_->setObjectName(QStringLiteral("lblSize"));
    lblSize_->setFont(readout);
    lblSize_->setGeometry(4, 88, px(1305) - 8, 18);
    onRelease(lblPos_, [this](QMouseEvent*) { editor_.SelectKindOfAction(0); });
    onRelease(lblSize_, [this](QMouseEvent*) { editor_.SelectKindOfAction(1); });
    onRelease(frame1_, [this](QMouseEvent* e) {
        // The release's y is multiplied back by 15, so the editor gets twips relative to the
        // frame.
        editor_.Frame1_MouseUp(int(e->button()), e->position().y() * 15);
    });

    frame2_ = new QFrame(this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    frame2_->setFrameShape(QFrame::Box);
    // The top is 60 + 122 + 8 = 190, which puts it 8 pixels below Frame1.
    frame2_->setGeometry(0, 60 + px(1830) + 8, px(1305), 44);
    // The frame is narrow: the caption wraps beside the box and takes
    // clicks as the box does.
    chkZonenameVisible_ = new QCheckBox(frame2_);
    chkZonenameVisible_->setObjectName(QStringLiteral("chkZonenameVisible"));
    chkZonenameVisible_->setGeometry(3, 12, 18, 20);
    connect(chkZonenameVisible_, &QCheckBox::clicked, this,
            [this](bool on) { editor_.chkZonenameVisible_Click(on ? 1 : 0); });
    lblTitles_ = new QLabel(frame2_);
    lblTitles_->setFont(option);
    lblTitles_->setWordWrap(true);
    lblTitles_->setGeometry(22, 2, px(1305) - 26, 40);
    // click() toggles the box and emits clicked, so a click on the label takes the same path to
    // the editor as a click on the box.
    onRelease(lblTitles_, [this](QMouseEvent*) { chkZonenameVisible_->click(); });

    panel_ = new ContextPanelWidget(editor_, this);
    dragOutline_ = new DragOutline(this);

    // The editor asks the page to open the import window through this service hook.
    editor_.services.importPictures = [this] { importPictures(); };
    connect(&editor_, &ViewEditor::changed, this, [this] { Sync(); });
    connect(&editor_, &ViewEditor::canvasDirty, this,
            [this](const QRectF& r) { canvas_->update(r.toAlignedRect()); });

    // An automatic step-down of the login leaves the editor without saving.
    Messages().Subscribe(this, [this](int32_t msg, intptr_t, intptr_t) {
        if (msg == MsgUserLogin)
            editor_.OnUserLevel(UserAccount::GetUserLevel());
    });

    // Captions come first, then one Sync places every control according to the model's starting
    // state.
    setCaptions();
    Sync();
}

ViewsPage::~ViewsPage() {
    // The global views slot is cleared only while it still points at this page, so a different
    // page that was installed stays in place.
    if (PageSlot<ViewsApi>::Installed() && &Views() == static_cast<ViewsApi*>(this))
        SetViews(nullptr);
}

void ViewsPage::setCaptions() {
    // Each entry is a text id for the tooltip of the icon at the same index.
    static const int tips[9] = {1540, 1539, 1545, 1538, 1541, 1542, 1543, 1544, 1546};
    for (int i = 0; i < 9; ++i)
        icons_[size_t(i)]->setToolTip(LNG_Main::GetText(tips[i]));
    optKindOfAction_[0]->setText(LNG_Main::GetText(1469));
    optKindOfAction_[1]->setText(LNG_Main::GetText(1470));
    lblTitles_->setText(LNG_Main::GetText(1471));
    panel_->SetCaptions();
}

void ViewsPage::Init() {
    setCaptions();
    editor_.SetFocus2({});
    editor_.SetConfig(false, true);
}

void ViewsPage::Unload() {
    editor_.SetFocus2({});
    editor_.cmdScroll_MouseUp();
}

void ViewsPage::OnLanguage() { setCaptions(); }

ViewValueBinding ViewsPage::Binding(int k) const {
    // Value indices are 1-based; any k outside 1 to ValueCount gets a default-constructed binding.
    return k >= 1 && k <= model_.ValueCount() ? model_.Value(k).binding : ViewValueBinding{};
}

bool ViewsPage::Animate() {
    // All three run before they are combined, so each animation advances on every call; a direct
    // || would skip the later ones once one returned true.
    const bool picture = editor_.AnimatePicture();
    const bool menu = editor_.AnimateMainMenu();
    const bool tools = editor_.AnimateToolMenu();
    return picture || menu || tools;
}

void ViewsPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The frame's size in twips is what the page's places are computed from.
    model_.frameWidth = width() * 15;
    model_.frameHeight = height() * 15;
    // When the page is itself the top-level window, window() returns the page, and the stored main
    // size is left as it was.
    if (QWidget* w = window(); w && w != this) {
        model_.mainWidth = w->width() * 15;
        model_.mainHeight = w->height() * 15;
    }
}

void ViewsPage::mouseMoveEvent(QMouseEvent* e) {
    // Moves and releases matter here only while the model has a drag source.
    if (model_.dragging)
        DragMove(e->globalPosition().toPoint());
}

void ViewsPage::mouseReleaseEvent(QMouseEvent* e) {
    if (model_.dragging)
        DragDrop(e->globalPosition().toPoint());
}

void ViewsPage::Sync() {
    // The flag keeps a Sync that starts while one is already running, for example through a
    // changed signal raised during panel_->Sync(), from running nested.
    if (syncing_)
        return;
    syncing_ = true;
    const ViewModel& m = model_;
    // Left and top are stored in twips and converted here, but the size is already in pixels.
    canvas_->setGeometry(px(m.canvasLeft), px(m.canvasTop), m.canvasSize.width(), m.canvasSize.height());
    canvas_->setVisible(m.canvasVisible);
    canvas_->Refresh();
    overview_->setGeometry(px(m.overviewLeft), px(m.overviewTop), m.overviewSize.width(), m.overviewSize.height());
    overview_->setVisible(m.overviewVisible);
    overview_->update();
    for (int i = 0; i < 9; ++i) {
        PageIconWidget* w = icons_[size_t(i)];
        const PageIcon& icon = m.icons[size_t(i)];
        w->move(px(icon.left), px(icon.top));
        w->setEnabled(icon.enabled);
        w->setVisible(icon.visible);
    }
    trash_->move(px(m.trash.left), px(m.trash.top));
    trash_->setEnabled(m.trash.enabled);
    trash_->setVisible(m.trash.visible);
    trash_->SetLit(m.trash.border);
    // The label is resized only when its text changes, so unchanged titles cost nothing.
    if (lblAnsicht_->text() != m.title) {
        lblAnsicht_->setText(m.title);
        lblAnsicht_->adjustSize();
    }
    lblAnsicht_->move(px(m.titleLeft), 14);
    frame1_->setVisible(m.frame1Visible);
    frame2_->setVisible(m.frame2Visible);
    // kindOfAction must be 0 or 1; checking one radio button unchecks the other because they share
    // a parent.
    optKindOfAction_[size_t(m.kindOfAction)]->setChecked(true);
    lblPos_->setText(m.lblPos);
    lblSize_->setText(m.lblSize);
    // Only a showTitle of exactly 1 checks the box; every other value clears it.
    chkZonenameVisible_->setChecked(m.showTitle == 1);
    panel_->Sync();
    syncing_ = false;
}

ViewsPage::Target ViewsPage::targetAt(const QPoint& globalPos) const {
    Target t;
    // The search starts at the deepest child under the point and walks up the parents until it
    // reaches a widget it knows.
    QWidget* w = childAt(mapFromGlobal(globalPos));
    for (; w && w != this; w = w->parentWidget()) {
        if (w == canvas_) {
            const QPointF p = canvas_->mapFromGlobal(QPointF(globalPos));
            const ViewCanvas::Hit hit = canvas_->HitTest(p);
            if (hit.element) {
                const QRectF b = model_.Bounds(hit.element);
                t.kind = Target::Element;
                t.element = hit.element;
                // The offset is stored in twips: a point at canvas pixel (110, 40) over an element
                // whose bounds start at (100, 30) gives (150, 150).
                t.local = QPointF((p.x() - b.x()) * 15, (p.y() - b.y()) * 15);
            } else if (hit.title > 0) {
                t.kind = Target::Title;
                t.index = hit.title;
            } else {
                t.kind = Target::Canvas;
                t.local = p;
            }
            return t;
        }
        if (w == overview_) {
            const int i = overview_->HitTest(overview_->mapFromGlobal(QPointF(globalPos)));
            // Overview HitTest returns 0 when no thumbnail is under the point, and that counts as
            // a drop on the overview background.
            t.kind = i ? Target::Thumbnail : Target::Overview;
            t.index = i;
            return t;
        }
        if (auto* icon = dynamic_cast<PageIconWidget*>(w)) {
            // The trash widget was created with index -1, so it reports Trash with index 0.
            t.kind = icon->Index() >= 0 ? Target::Icon : Target::Trash;
            t.index = icon->Index() >= 0 ? icon->Index() : 0;
            return t;
        }
    }
    // A point outside the canvas, the overview and the icons gives the default Nothing.
    return t;
}

void ViewsPage::DragMove(const QPoint& globalPos) {
    const ElementRef source = model_.dragging;
    if (!source)
        return;
    // A hidden outline marks the first move of this drag, which records the start point and the
    // source's global rectangle once.
    if (!dragOutline_->isVisible()) {
        dragStart_ = globalPos;
        QRect r;
        if (source.kind == ElementKind::Icon)
            r = QRect(icons_[size_t(source.index)]->mapToGlobal(QPoint(0, 0)), icons_[size_t(source.index)]->size());
        else if (source.kind == ElementKind::Thumbnail)
            r = QRect(overview_->mapToGlobal(model_.Bounds(source).topLeft().toPoint()), model_.Bounds(source).size().toSize());
        else
            r = QRect(canvas_->mapToGlobal(model_.Bounds(source).topLeft().toPoint()), model_.Bounds(source).size().toSize());
        dragSource_ = r;
    }
    // The outline keeps the source's size and moves with the pointer: a source at (200, 100), a
    // start at (210, 105) and a pointer at (230, 115) put it at (220, 110) in global space.
    dragOutline_->setGeometry(QRect(mapFromGlobal(dragSource_.topLeft() + (globalPos - dragStart_)), dragSource_.size()));
    dragOutline_->show();
    dragOutline_->raise();

    const Target t = targetAt(globalPos);
    if (t.kind == Target::Trash) {
        // While over the trash, the editor gets state 0 on entering and 2 on each later move;
        // leaving sends 1 once.
        editor_.imgHlp_DragOver(0, overTrash_ ? 2 : 0);
        overTrash_ = true;
    } else if (overTrash_) {
        editor_.imgHlp_DragOver(0, 1);
        overTrash_ = false;
    }
    // Only elements and the bare canvas get hover calls; other targets wait for the drop.
    if (t.kind == Target::Element)
        editor_.Element_DragOver(t.element, t.local.x(), t.local.y());
    else if (t.kind == Target::Canvas)
        editor_.picZiroDidirov_DragOver(t.local.x(), t.local.y());
}

void ViewsPage::DragDrop(const QPoint& globalPos) {
    const ElementRef source = model_.dragging;
    // The outline is hidden before the source check, so an outline left over from a cleared drag
    // still goes away.
    dragOutline_->hide();
    if (!source)
        return;
    // The editor ends its drag before the drop handler for the target runs.
    editor_.EndDrag();
    const Target t = targetAt(globalPos);
    overTrash_ = false;
    switch (t.kind) {
    case Target::Icon: editor_.imgCmd_DragDrop(t.index, source); break;
    case Target::Trash: editor_.imgHlp_DragDrop(0, source); break;
    case Target::Canvas: editor_.picZiroDidirov_DragDrop(source, t.local.x(), t.local.y()); break;
    case Target::Element: editor_.Element_DragDrop(t.element, source, t.local.x(), t.local.y()); break;
    case Target::Overview: editor_.picOverview_DragDrop(source); break;
    // Titles, thumbnails and empty space take no drop.
    default: break;
    }
    // A trash border that is still lit after the drop gets the leave state 1 so it goes out.
    if (model_.trash.border)
        editor_.imgHlp_DragOver(0, 1);
}

void ViewsPage::importPictures() {
    // The import window is a local object, so it exists only while Run executes.
    ImportWindow window(editor_, this);
    window.Run();
}
