/*
 * Shows a modal import dialog over an OldToolImport model: List1 holds the sources, and List2
 * holds the tools of the chosen source with check boxes. Arrow buttons, row changes, check changes
 * and the two buttons all go to model methods. The model answers with changed, which rebuilds both
 * lists, or with closeRequested, which accepts the dialog. The model's Form_Load runs once, on the
 * first show.
 */
#include "tools/frmImportTool.h"

#include "frame/LNG_Main.h"
#include "touch/TouchUi.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

frmImportTool::frmImportTool(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmImportTool"));
    // The dialog is created on the stack by ShowImportWindow, so it must not delete itself when it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setModal(true);
    setFixedSize(touch::px(7770), touch::px(4320));
    Label1_ = new QLabel(this);
    Label1_->setGeometry(touch::rectTw(105, 225, 1935, 400));
    Label1_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 9.75));
    auto arrow = [this](const char* name, const QString& caption, const QRect& r) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(r);
        b->setFont(touch::screenFont(QStringLiteral("Arial"), 14, true));
        return b;
    };
    // Arrow buttons call ListScroll with the list number (1 or 2) and the direction (0 up, 1
    // down).
    QPushButton* up1 = arrow("cmdList1_0", QStringLiteral("\u25B2"), touch::rectTw(105, 660, 1950, 600));
    QPushButton* down1 = arrow("cmdList1_1", QStringLiteral("\u25BC"), touch::rectTw(120, 3570, 1950, 600));
    QPushButton* up2 = arrow("cmdList2_0", QStringLiteral("\u25B2"), touch::rectTw(2145, 675, 4260, 600));
    QPushButton* down2 = arrow("cmdList2_1", QStringLiteral("\u25BC"), touch::rectTw(2145, 3570, 4275, 600));
    List1_ = new QListWidget(this);
    List1_->setObjectName(QStringLiteral("List1"));
    List1_->setGeometry(touch::rectTw(105, 1290, 1935, 2220));
    List1_->setFont(touch::screenFont(QStringLiteral("Arial"), 12));
    List2_ = new QListWidget(this);
    List2_->setObjectName(QStringLiteral("List2"));
    List2_->setGeometry(touch::rectTw(2145, 1320, 4260, 2160));
    List2_->setFont(touch::screenFont(QStringLiteral("Arial"), 12));
    cmdCancel_ = new QPushButton(this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(touch::rectTw(6540, 2115, 1155, 960));
    cmdCancel_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 12));
    cmdImport_ = new QPushButton(QStringLiteral("Import"), this);
    cmdImport_->setObjectName(QStringLiteral("cmdImport"));
    cmdImport_->setGeometry(touch::rectTw(6540, 3210, 1155, 960));
    cmdImport_->setFont(touch::screenFont(QStringLiteral("Microsoft Sans Serif"), 12));
    cmdImport_->setDefault(true);

    setWindowTitle(LNG_Main::GetText(915));
    Label1_->setText(LNG_Main::GetText(917));
    cmdCancel_->setText(LNG_Main::GetText(916));

    connect(up1, &QPushButton::clicked, this, [this] { model_.ListScroll(1, 0); });
    connect(down1, &QPushButton::clicked, this, [this] { model_.ListScroll(1, 1); });
    connect(up2, &QPushButton::clicked, this, [this] { model_.ListScroll(2, 0); });
    connect(down2, &QPushButton::clicked, this, [this] { model_.ListScroll(2, 1); });
    // refresh clears and refills the lists, which emits currentRowChanged; the refreshing_ flag
    // keeps those signals from feeding back into the model, and re-choosing the current source is
    // skipped.
    connect(List1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_ && row != model_.SelectedSource())
            model_.SelectSource(row);
    });
    connect(List2_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!refreshing_)
            model_.SelectTool(row);
    });
    // setCheckState during refresh also emits itemChanged, so that signal needs the same guard;
    // the row, not the item, identifies the tool to the model.
    connect(List2_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!refreshing_)
            model_.SetChecked(List2_->row(item), item->checkState() == Qt::Checked);
    });
    connect(cmdImport_, &QPushButton::clicked, this, [this] { model_.cmdImport_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { model_.cmdCancel_Click(); });
    connect(&model_, &OldToolImport::changed, this, [this] { refresh(); });
    connect(&model_, &OldToolImport::closeRequested, this, [this] { accept(); });
}

// Each show centres the dialog over the owner's frame; the loaded_ flag runs Form_Load only on the
// first show, not on later ones.
void frmImportTool::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect o = parentWidget()->frameGeometry();
        move(o.center() - rect().center());
    }
    if (!loaded_) {
        loaded_ = true;
        model_.Form_Load();
    }
}

// Rebuilds both lists from scratch from the model's current state; a selected index of -1 leaves
// the list with no current row.
void frmImportTool::refresh() {
    refreshing_ = true;
    List1_->clear();
    List1_->addItems(model_.Sources());
    List1_->setCurrentRow(model_.SelectedSource());
    List2_->clear();
    for (const OldToolImport::Tool& tool : model_.Tools()) {
        auto* item = new QListWidgetItem(tool.text, List2_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(tool.checked ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, tool.itemData);
    }
    List2_->setCurrentRow(model_.SelectedTool());
    // Import and Cancel are enabled or disabled together by the one model flag.
    cmdImport_->setEnabled(model_.ButtonsEnabled());
    cmdCancel_->setEnabled(model_.ButtonsEnabled());
    refreshing_ = false;
}
