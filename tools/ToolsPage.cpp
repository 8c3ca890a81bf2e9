/*
 * Builds the tools page as two frames covering the same 955×606 area, with each list view bound to
 * one of the model's TileLists, and wires clicks, presses, drops, drag effects and buttons to
 * model methods. The model never touches the widgets: it emits changed, and refresh pulls the
 * frame visibility, the tool-name caption, the detail button states and the preview from it.
 * Buttons are kept only as children and are found again by object name. The names in the
 * construction calls, the actions table and the captions table must therefore match exactly.
 */
#include "tools/ToolsPage.h"

#include "frame/LNG_Main.h"
#include "tools/TileListView.h"
#include "tools/ToolsModel.h"
#include "touch/TouchUi.h"

#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

namespace {

// Looks up the caption text for the current language by its id.
QString t(int id) { return LNG_Main::GetText(id); }

// The pointer is often discarded; later code finds the button again through Button() by this
// object name, so each name must be unique on the page.
QPushButton* button(QWidget* parent, const char* name, const QRect& r) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(r);
    b->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9.75, true));
    return b;
}

QLabel* heading(QWidget* parent, const char* name, const QRect& r) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    l->setFont(touch::screenFont(QStringLiteral("Arial"), 12, true));
    return l;
}

}  // namespace

ToolsPage::ToolsPage(ToolsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("ToolsPage"));
    // Both frames below take this full size; refresh keeps exactly one of them visible.
    resize(955, 606);
    const QFont listFont = touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9.75);

    // ---- overview ------------------------------------------------------------
    fraToolOverview_ = new QFrame(this);
    fraToolOverview_->setObjectName(QStringLiteral("fraToolOverview"));
    fraToolOverview_->setGeometry(0, 0, 955, 606);
    Label9_ = heading(fraToolOverview_, "Label9", QRect(8, 2, 250, 24));
    Label10_ = heading(fraToolOverview_, "Label10", QRect(268, 2, 470, 24));
    lvwDrives_ = new TileListView(model_.lvwDrives, 48, fraToolOverview_);
    lvwDrives_->setGeometry(8, 28, 250, 570);
    lvwDrives_->SetTileWidth(226);
    lvwTools_ = new TileListView(model_.lvwTools, 48, fraToolOverview_);
    lvwTools_->setGeometry(268, 28, 470, 570);
    lvwTools_->SetTileWidth(220);
    picActualMould_ = new QLabel(fraToolOverview_);
    picActualMould_->setObjectName(QStringLiteral("picActualMould"));
    picActualMould_->setGeometry(748, 28, 140, 102);
    picActualMould_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picActualMould_->setAutoFillBackground(true);
    lblPreview_ = new QLabel(picActualMould_);
    lblPreview_->setObjectName(QStringLiteral("lblPreview0"));
    lblPreview_->setGeometry(5, 4, 130, 94);
    lblPreview_->setAlignment(Qt::AlignCenter);
    lblPreview_->setWordWrap(true);
    lblPreview_->hide();
    // Six buttons, 66 high, spaced 76 apart, start at y 140, 216, 292, 368, 444 and 520, so the
    // last one ends at 586 inside the 606-high page.
    int y = 140;
    for (const char* name : {"cmdChange", "cmdNewTool", "cmdRenameTool", "cmdCopyTool", "cmdIportExportTool", "cmdDelete"}) {
        button(fraToolOverview_, name, QRect(748, y, 200, 66));
        y += 76;
    }
    // The loop keeps no pointers, so the button is fetched by name to get the active-tool icon.
    Button(QStringLiteral("cmdChange"))->setIcon(TileListView::Icon(ToolsModel::IconActiveTool, 32, false));
    Button(QStringLiteral("cmdChange"))->setIconSize(QSize(32, 32));

    // ---- contents ---------------------------------------------------------------
    fraToolDetail_ = new QFrame(this);
    fraToolDetail_->setObjectName(QStringLiteral("fraToolDetail"));
    fraToolDetail_->setGeometry(0, 0, 955, 606);
    Label6_ = heading(fraToolDetail_, "Label6", QRect(8, 2, 250, 24));
    lblToolName_ = heading(fraToolDetail_, "lblToolName", QRect(268, 2, 470, 24));
    lvwDetailDrives_ = new TileListView(model_.lvwDetailDrives, 32, fraToolDetail_);
    lvwDetailDrives_->setGeometry(8, 28, 250, 570);
    lvwDetailDrives_->SetTileWidth(226);
    lvwToolData_ = new TileListView(model_.lvwToolData, 32, fraToolDetail_);
    lvwToolData_->setGeometry(268, 28, 470, 570);
    lvwToolData_->SetTileWidth(220);
    QPushButton* overview = button(fraToolDetail_, "cmdToolOverview", QRect(748, 28, 200, 80));
    overview->setIcon(TileListView::Icon(ToolsModel::IconFixed, 32, false));
    overview->setIconSize(QSize(32, 32));
    button(fraToolDetail_, "cmdRenameDetail", QRect(748, 150, 200, 66));
    button(fraToolDetail_, "cmdCopyDetail", QRect(748, 226, 200, 66));
    // Stays hidden and disabled; refresh never changes it, and only SetCaptions names it.
    QPushButton* import = button(fraToolDetail_, "cmdImportDetail", QRect(748, 302, 200, 66));
    import->hide();
    import->setEnabled(false);
    button(fraToolDetail_, "cmdDeleteDetail", QRect(748, 532, 200, 66));
    for (TileListView* v : {lvwDrives_, lvwTools_, lvwDetailDrives_, lvwToolData_})
        v->setFont(listFont);

    // ---- what the lists and buttons do ---------------------------------------------
    lvwDrives_->allowedEffects = [this] { return ToolsModel::AllowedEffects(model_.lvwDrives); };
    lvwDrives_->dragOverEffect = [this] { return ToolsModel::DragOverEffect(model_.lvwDrives); };
    lvwTools_->allowedEffects = [this] { return ToolsModel::AllowedEffects(model_.lvwTools); };
    lvwTools_->dragOverEffect = [this] { return ToolsModel::DragOverEffect(model_.lvwTools); };
    lvwDetailDrives_->allowedEffects = [this] { return ToolsModel::AllowedEffects(model_.lvwDetailDrives); };
    lvwDetailDrives_->dragOverEffect = [this] { return ToolsModel::DragOverEffect(model_.lvwDetailDrives); };
    // The contents list takes its allowed effects from the selected entry, and anything dragged
    // over it always shows a move.
    lvwToolData_->allowedEffects = [this] { return model_.lvwToolData_OLEStartDrag(); };
    lvwToolData_->dragOverEffect = [] { return int(ToolsModel::EffectMove); };

    connect(lvwDrives_, &TileListView::itemClicked, this, [this](const QString& k) { model_.lvwDrives_ItemClick(k); });
    connect(lvwDetailDrives_, &TileListView::itemClicked, this,
            [this](const QString& k) { model_.lvwDetailDrives_ItemClick(k); });
    // A press that hits no entry gives an empty key and is not passed on.
    connect(lvwTools_, &TileListView::pressed, this, [this](const QString& k) {
        if (!k.isEmpty())
            model_.lvwTools_MouseDown(k);
    });
    connect(lvwTools_, &TileListView::itemDoubleClicked, this, [this](const QString& k) { model_.lvwTools_ItemDblClick(k); });
    connect(lvwToolData_, &TileListView::itemClicked, this, [this](const QString& k) { model_.lvwToolData_ItemClick(k); });
    connect(lvwDrives_, &TileListView::dropped, this,
            [this](const QMimeData* d, const QString& k) { model_.lvwDrives_OLEDragDrop(d, k); });
    connect(lvwDetailDrives_, &TileListView::dropped, this,
            [this](const QMimeData* d, const QString& k) { model_.lvwDetailDrives_OLEDragDrop(d, k); });

    // Pairs each button's object name with the model method that its click runs.
    const std::pair<const char*, void (ToolsModel::*)()> actions[] = {
        {"cmdChange", &ToolsModel::cmdChange_Click},
        {"cmdNewTool", &ToolsModel::cmdNewTool_Click},
        {"cmdRenameTool", &ToolsModel::cmdRenameTool_Click},
        {"cmdCopyTool", &ToolsModel::cmdCopyTool_Click},
        {"cmdIportExportTool", &ToolsModel::cmdIportExportTool_Click},
        {"cmdDelete", &ToolsModel::cmdDelete_Click},
        {"cmdToolOverview", &ToolsModel::cmdToolOverview_Click},
        {"cmdRenameDetail", &ToolsModel::cmdRenameDetail_Click},
        {"cmdCopyDetail", &ToolsModel::cmdCopyDetail_Click},
        {"cmdDeleteDetail", &ToolsModel::cmdDeleteDetail_Click},
    };
    for (const auto& [name, action] : actions) {
        // A copy is needed because structured bindings cannot be captured by a lambda before
        // C++20.
        auto fn = action;
        // The model is bound to a name first: g++ 12 with -fsanitize=vptr takes
        // the object of a member-pointer call on a member reference from a
        // register that it sets only for virtual members.
        connect(Button(QLatin1String(name)), &QPushButton::clicked, this, [this, fn] {
            ToolsModel& model = model_;
            (model.*fn)();
        });
    }
    // Every change in the model repaints the whole page state in one refresh.
    connect(&model_, &ToolsModel::changed, this, [this] { refresh(); });

    // SetCaptions ends with its own refresh, so the page is refreshed twice at construction.
    SetCaptions();
    refresh();
}

// findChild searches all descendants, so buttons in either frame are found; an unknown name gives
// null.
QPushButton* ToolsPage::Button(const QString& name) const { return findChild<QPushButton*>(name); }

// Called at construction and on a language change; it resets every fixed caption.
void ToolsPage::SetCaptions() {
    Label9_->setText(t(788));
    Label10_->setText(t(787));
    Label6_->setText(t(793));
    lblToolName_->setText(t(794));
    lblPreview_->setText(t(784));
    const std::pair<const char*, int> captions[] = {
        {"cmdChange", 749},       {"cmdNewTool", 747},        {"cmdRenameTool", 783},  {"cmdCopyTool", 786},
        {"cmdIportExportTool", 785}, {"cmdDelete", 748},      {"cmdToolOverview", 841}, {"cmdRenameDetail", 792},
        {"cmdCopyDetail", 791},   {"cmdImportDetail", 789},   {"cmdDeleteDetail", 790},
    };
    for (const auto& [name, id] : captions)
        Button(QLatin1String(name))->setText(t(id));
    // Runs after the generic heading 794 is set above, so a tool name already held by the model
    // replaces it again.
    refresh();
}

void ToolsPage::refresh() {
    fraToolDetail_->setVisible(model_.DetailShown());
    fraToolOverview_->setVisible(!model_.DetailShown());
    // An empty caption leaves the label as it is, either the generic heading or the last tool
    // name.
    if (!model_.ToolNameCaption().isEmpty())
        lblToolName_->setText(model_.ToolNameCaption());
    Button(QStringLiteral("cmdRenameDetail"))->setEnabled(model_.RenameDetailEnabled());
    Button(QStringLiteral("cmdCopyDetail"))->setEnabled(model_.CopyDetailEnabled());
    Button(QStringLiteral("cmdDeleteDetail"))->setEnabled(model_.DeleteDetailEnabled());
    // A null image clears the box, which is how an empty preview shows nothing.
    if (model_.Preview().isNull()) {
        picActualMould_->setPixmap(QPixmap());
    } else {
        // The image is painted onto a box-sized pixmap filled with the window colour, at offset
        // (5,4) inside the frame. Any part beyond the 140×102 box is cut off.
        QPixmap box(picActualMould_->size());
        box.fill(palette().color(QPalette::Window));
        QPainter p(&box);
        p.drawImage(QPoint(5, 4), model_.Preview());
        p.end();
        picActualMould_->setPixmap(box);
    }
}
