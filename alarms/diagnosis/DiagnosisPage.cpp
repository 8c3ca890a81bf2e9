/*
 * Builds the diagnosis page's widgets at fixed positions given in twips, and keeps them in step
 * with DiagnosisPageModel. Clicks, tab changes and protocol selection go to the model. The model's
 * changed, previewChanged and lockChanged signals drive Sync, ShowPreview and OnLock. While Sync
 * updates widgets it sets syncing_, so the signals those updates raise are not sent back to the
 * model. The protocol preview is a stack of labels, one per printed page, which ScrollPreview
 * places from the scroll bar's value in millimetres.
 */
#include "alarms/diagnosis/DiagnosisPage.h"

#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>

#include <algorithm>
#include <cmath>

#include "alarms/diagnosis/DiagnosisPageModel.h"
#include "frame/LNG_Main.h"
#include "mainwindow/OverviewApi.h"

namespace {

// Twips of the design in pixels (15 twips to a pixel).
constexpr int Px(int twips) { return twips / 15; }

QFont Arial(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Both are Px(150) = 10 pixels: the space above the first preview page and between pages.
const int kPageTop = Px(150);
const int kPageGap = Px(150);

}  // namespace

DiagnosisPage::DiagnosisPage(DiagnosisPageModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("DiagnosisPage"));
    // The main window's page area; the lists lower down end at its bottom.
    resize(971, 716);
    setFont(Arial(9.75));

    // Left: the sub-tab strip with the zone choice (run) or the protocol list.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("sstDiagLeftMenuTab"));
    // Tab 0 keeps "-" while SetCaptions names tabs 1 and 2; a tab's index is also its page in
    // left_ and its button frame in fraTittle_.
    tabs_->addTab(QStringLiteral("-"));
    tabs_->addTab(QString());
    tabs_->addTab(QString());
    tabs_->setGeometry(0, 0, Px(3300), 32);
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(false);
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 5px 8px; }"));
    left_ = new QStackedWidget(this);
    // The height is capped by the page: Px(10815) is 721, more than the 716 set above, so the
    // stack gets 716 - 34 = 682 pixels.
    left_->setGeometry(0, 34, Px(2490), std::min(Px(10815), height()) - 34);

    auto* protocols = new QWidget;
    lblProtTitle_ = new QLabel(protocols);
    lblProtTitle_->setGeometry(8, 6, 150, 20);
    lstProtokolle_ = new QListWidget(protocols);
    lstProtokolle_->setObjectName(QStringLiteral("lstProtokolle"));
    lstProtokolle_->setFont(Arial(9));
    lstProtokolle_->setGeometry(8, 30, Px(2250), Px(3885));
    for (int i = 0; i < 2; ++i) {
        cmdScroll_[i] = new QPushButton(i == 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"), protocols);
        cmdScroll_[i]->setObjectName(QStringLiteral("cmdScrollProtocol%1").arg(i));
        // Index 1 (down) at the left, index 0 (up) at the right.
        cmdScroll_[i]->setGeometry(i == 1 ? 8 : 84, 30 + Px(3885) + 8, 72, 44);
        // Each arrow passes its own index to the model.
        connect(cmdScroll_[i], &QPushButton::clicked, this, [this, i] { model_.ScrollProtocol(i); });
    }
    // Sync's setCurrentRow raises this signal too; syncing_ and the comparison keep that from
    // selecting the protocol again.
    connect(lstProtokolle_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_ && row != model_.SelectedProtocol())
            model_.SelectProtocol(row);
    });

    auto* run = new QWidget;
    // A null bar leaves the run page empty; every later use checks for it.
    zoneBar_ = Overview().CreateZoneChoiceBar(ChoiceDiagnosis, run);
    if (zoneBar_)
        zoneBar_->move(4, 6);

    // The order must match the tab indices: a blank page for tab 0, then protocols (1), then run
    // (2).
    left_->addWidget(new QWidget);
    left_->addWidget(protocols);
    left_->addWidget(run);

    lblZonenName_ = new QLabel(this);
    lblZonenName_->setObjectName(QStringLiteral("lblZonenName"));
    lblZonenName_->setGeometry(Px(3405), 44, 300, 18);

    fraDiagList_ = new QFrame(this);
    fraDiagList_->setObjectName(QStringLiteral("fraDiagList"));
    // Px(1005) is 67, so the height is min(650, 716 - 67) = 649.
    fraDiagList_->setGeometry(Px(3375), Px(1005), Px(11010), std::min(Px(9750), height() - Px(1005)));
    lblDiagTitle_ = new QLabel(fraDiagList_);
    lblDiagTitle_->setFont(Arial(9.75, true));
    lblDiagTitle_->setGeometry(0, 0, Px(11010), 20);
    lstAblauf_ = new QListView(fraDiagList_);
    lstAblauf_->setObjectName(QStringLiteral("lstAblauf"));
    lstAblauf_->setFont(Arial(11.25));
    // The list gets min(633, 649 - 22) = 627 pixels.
    lstAblauf_->setGeometry(0, 22, Px(10290), std::min(Px(9495), fraDiagList_->height() - 22));
    lstAblauf_->setModel(&model_.Lines());
    lstAblauf_->setUniformItemSizes(true);
    lstAblauf_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The run list asks for a row, and the view selects it and scrolls it into sight, so the
    // newest run line stays visible.
    connect(&model_.Lines(), &RunList::selectLine, this, [this](int row) {
        const QModelIndex index = model_.Lines().index(row);
        lstAblauf_->setCurrentIndex(index);
        lstAblauf_->scrollTo(index);
    });

    fraPreview_ = new QFrame(this);
    fraPreview_->setObjectName(QStringLiteral("fraPreview"));
    fraPreview_->setGeometry(Px(2640), Px(1305), Px(11895), Px(9445));
    fraPreview_->setStyleSheet(QStringLiteral("QFrame#fraPreview { background: #808080; }"));
    vscroll_ = new QScrollBar(Qt::Vertical, fraPreview_);
    vscroll_->setObjectName(QStringLiteral("VScroll1"));
    // The bar sits on the frame's right edge: 793 - 38 = 755.
    vscroll_->setGeometry(Px(11895) - Px(570), 0, Px(570), Px(9225));
    vscroll_->setSingleStep(10);
    vscroll_->setFocusPolicy(Qt::NoFocus);
    connect(vscroll_, &QScrollBar::valueChanged, this, [this] { ScrollPreview(); });

    // The button rows of the sub-tabs, in the row of page buttons at the top.
    fraTittle_[0] = new QFrame(this);
    fraTittle_[0]->setGeometry(Px(11925), 2, Px(2550), Px(930));
    fraTittle_[1] = new QFrame(this);
    fraTittle_[1]->setGeometry(Px(8445), 2, Px(6090), Px(930));
    fraTittle_[2] = new QFrame(this);
    fraTittle_[2]->setGeometry(Px(8175), 2, Px(6315), Px(930));
    // Only left, width and height are in twips; every button sits at the top of its frame.
    auto button = [](QWidget* parent, const char* name, int left, int w, int h) {
        auto* b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(Px(left), 0, Px(w), Px(h));
        return b;
    };
    cmdStartDiag_ = button(fraTittle_[2], "cmdStartDiag", 120, 1995, 900);
    cmdStopDiag_ = button(fraTittle_[2], "cmdStopDiag", 2182, 1995, 900);
    cmdSaveDiag_ = button(fraTittle_[2], "cmdSaveDiag", 4230, 1995, 900);
    cmdPrint_ = button(fraTittle_[1], "cmdPrint0", 255, 1830, 885);
    cmdEdit_ = button(fraTittle_[1], "cmdEdit", 2190, 1830, 885);
    cmdDelProt_ = button(fraTittle_[1], "cmdDelProt", 4125, 1830, 885);
    connect(cmdStartDiag_, &QPushButton::clicked, this, [this] { model_.StartDiag(); });
    connect(cmdStopDiag_, &QPushButton::clicked, this, [this] { model_.StopDiag(); });
    connect(cmdSaveDiag_, &QPushButton::clicked, this, [this] { model_.SaveDiag(); });
    connect(cmdPrint_, &QPushButton::clicked, this, [this] { model_.PrintButton(0); });
    connect(cmdEdit_, &QPushButton::clicked, this, [this] { model_.EditComment(); });
    connect(cmdDelProt_, &QPushButton::clicked, this, [this] { model_.DeleteProtocol(); });

    // Sync's own setCurrentIndex raises this signal as well and is ignored. After SetLeftTab, Sync
    // shows whichever tab LeftTabShown reports.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
        if (syncing_)
            return;
        model_.SetLeftTab(int16_t(tab));
        Sync();
    });
    connect(&model_, &DiagnosisPageModel::changed, this, [this] { Sync(); });
    connect(&model_, &DiagnosisPageModel::previewChanged, this, [this] { ShowPreview(); });
    connect(&model_, &DiagnosisPageModel::lockChanged, this, [this](bool locked) { OnLock(locked); });
    // The captions come first so that Sync's first pass shows labelled controls.
    SetCaptions();
    Sync();
}

// The texts come from the language table by number and can be set again from here.
void DiagnosisPage::SetCaptions() {
    tabs_->setTabText(1, LNG_Main::GetText(1525));
    tabs_->setTabText(2, LNG_Main::GetText(1526));
    lblProtTitle_->setText(LNG_Main::GetText(1531));
    cmdStartDiag_->setText(LNG_Main::GetText(1455));
    cmdSaveDiag_->setText(LNG_Main::GetText(1456));
    cmdStopDiag_->setText(LNG_Main::GetText(1457));
    cmdEdit_->setText(LNG_Main::GetText(1458));
    cmdDelProt_->setText(LNG_Main::GetText(1459));
    cmdPrint_->setText(LNG_Main::GetText(1460));
    lblDiagTitle_->setText(LNG_Main::GetText(1461));
}

void DiagnosisPage::OnLock(bool locked) {
    const bool enable = !locked;
    // The run list takes no input while a run writes it, but stays readable.
    lstAblauf_->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    lstAblauf_->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    tabs_->setEnabled(enable);
    left_->setEnabled(enable);
    if (zoneBar_)
        zoneBar_->setEnabled(enable);
    // The buttons' enabled states come from the model, so they are refreshed here.
    Sync();
}

// Every widget signal raised between the two syncing_ assignments is ignored by the handlers that
// check the flag.
void DiagnosisPage::Sync() {
    syncing_ = true;
    const int tab = model_.LeftTabShown();
    tabs_->setCurrentIndex(tab);
    left_->setCurrentIndex(tab);
    for (int i = 0; i < 3; ++i)
        fraTittle_[i]->setVisible(i == tab);
    fraDiagList_->setVisible(tab == DiagnosisPageModel::TabRun);
    lblZonenName_->setVisible(tab == DiagnosisPageModel::TabRun);
    fraPreview_->setVisible(tab == DiagnosisPageModel::TabProtocols);
    lblZonenName_->setText(model_.ZoneChoiceText());

    cmdStartDiag_->setEnabled(model_.StartEnabled());
    cmdStopDiag_->setEnabled(model_.StopEnabled());
    cmdSaveDiag_->setEnabled(model_.SaveEnabled());

    // The list is rebuilt only when its count or any text differs, so a plain Sync does not clear
    // it and lose its scroll position.
    if (lstProtokolle_->count() != model_.Protocols().size() ||
        [&] {
            for (int i = 0; i < lstProtokolle_->count(); ++i)
                if (lstProtokolle_->item(i)->text() != model_.Protocols()[i])
                    return true;
            return false;
        }()) {
        lstProtokolle_->clear();
        lstProtokolle_->addItems(model_.Protocols());
    }
    // Selecting the row here is guarded by syncing_ and does not go back to the model.
    lstProtokolle_->setCurrentRow(model_.SelectedProtocol());
    const bool controls = model_.ProtocolControlsEnabled();
    for (QPushButton* b : {cmdScroll_[0], cmdScroll_[1], cmdPrint_, cmdDelProt_})
        b->setEnabled(controls);
    // Edit also needs the model's permission to comment, on top of the other protocol controls.
    cmdEdit_->setEnabled(controls && model_.CommentAllowed());
    syncing_ = false;
}

void DiagnosisPage::ShowPreview() {
    // 1440 twips per inch at 15 twips per pixel is 96 pixels per inch, which is about 3.78 pixels
    // per millimetre.
    const double k = 1440.0 / 15.0 / 25.4;  // pixels per millimetre
    // At least one label is kept even with zero pages, so pages_[0] below always exists.
    const int count = std::max(model_.PageCount(), 1);
    while (int(pages_.size()) < count) {
        auto* page = new QLabel(fraPreview_);
        page->setObjectName(QStringLiteral("picProtocolPreview%1").arg(pages_.size()));
        // Lowering each new page keeps the scroll bar drawn above it.
        page->lower();
        pages_.push_back(page);
    }
    while (int(pages_.size()) > count) {
        delete pages_.back();
        pages_.pop_back();
    }
    // A page wider than the room beside the scroll bar (the printer's paper
    // is large, or set to landscape by another printout) is shown smaller:
    // its right margin with the state icons stays in sight.
    const int room = fraPreview_->width() - vscroll_->width() - Px(150);
    for (int i = 0; i < count; ++i) {
        QPixmap picture = QPixmap::fromImage(model_.Page(i));
        if (picture.width() > room && room > 0)
            picture = picture.scaledToWidth(room, Qt::SmoothTransformation);
        pages_[size_t(i)]->setPixmap(picture);
        pages_[size_t(i)]->adjustSize();
        pages_[size_t(i)]->show();
    }
    // The pages as shown, in millimetres of the scroll bar.
    const double h = pages_[0]->height() / k;
    const double frameMm = fraPreview_->height() / k;
    // Top margin, the pages, the gaps between them, and 200 twips at the bottom, all in
    // millimetres. For two 1123-pixel pages (297 mm): 2.65 + 594 + 2.65 + 3.53 ≈ 602.8 mm. The
    // frame's 629 pixels are 166.4 mm, so the range ends near 436.
    const double content = kPageTop / k + count * h + (count - 1) * kPageGap / k + 200.0 / 15.0 / k;
    vscroll_->setRange(0, std::max(0, int(std::nearbyint(content - frameMm))));
    // One page step scrolls a quarter of a page height.
    vscroll_->setPageStep(int(h) / 4);
    // setValue does not emit valueChanged when the value is already 0, so ScrollPreview is called
    // directly after it.
    vscroll_->setValue(0);
    ScrollPreview();
}

void DiagnosisPage::ScrollPreview() {
    const double k = 1440.0 / 15.0 / 25.4;
    // The bar's millimetres become a negative pixel shift applied to every page.
    const int offset = int(std::floor(-vscroll_->value() * k));
    for (size_t i = 0; i < pages_.size(); ++i) {
        QLabel* page = pages_[i];
        const int w = page->width();
        // Each page is centred in the width left of the scroll bar, minus a 10-pixel margin.
        const int left = (fraPreview_->width() - (w + vscroll_->width() + Px(150))) / 2;
        // Pages stack downward from the top margin, one page height plus the gap apart.
        page->move(left, kPageTop + int(i) * (page->height() + kPageGap) + offset);
    }
}
