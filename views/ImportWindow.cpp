/*
 * Shows the picture import window over PictureImport: a drive list, a file list with check boxes,
 * a preview button and Import and Cancel. PictureImport holds the drives, entries and current row.
 * The window fills its lists from these, and its handlers write user changes back. The filling_
 * flag stops list signals from reaching the model while the window itself fills the lists. One
 * single-shot timer defers work: pending_ 2 scans the drives after Run has shown the window, and
 * pending_ 1 draws the preview.
 */
#include "views/ImportWindow.h"

#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "views/ViewFiles.h"

#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>

ImportWindow::ImportWindow(ViewEditor& editor, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), import_(editor) {
    setObjectName(QStringLiteral("frmProcess_ImportBild"));
    setModal(true);
    // Twips divided by 15 give a fixed 431 x 272 pixels.
    setFixedSize(6465 / 15, 4080 / 15);

    label1_ = new QLabel(this);
    label1_->setGeometry(8, 6, 200, 20);
    lstDrive_ = new QListWidget(this);
    lstDrive_->setObjectName(QStringLiteral("LstDrive"));
    lstDrive_->setGeometry(8, 28, 196, 56);
    lstRoot_ = new QListWidget(this);
    lstRoot_->setObjectName(QStringLiteral("LstRoot"));
    lstRoot_->setGeometry(8, 92, 196, 136);

    // Index 0 makes an up arrow and 1 a down arrow. The object name ends in the index, as in
    // cmdListDrive0.
    auto arrow = [this](const QString& name, int i, int y) {
        auto* b = new QPushButton(i == 0 ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"), this);
        b->setObjectName(name + QString::number(i));
        b->setGeometry(208, y, 30, 26);
        b->setAutoDefault(false);
        return b;
    };
    for (int i = 0; i < 2; ++i) {
        QPushButton* d = arrow(QStringLiteral("cmdListDrive"), i, 28 + i * 30);
        connect(d, &QPushButton::clicked, this, [this, i] {
            // A drive change loads new entries, so the whole file list is refilled.
            import_.MoveDrive(i);
            fillRoots();
        });
        QPushButton* r = arrow(QStringLiteral("cmdListRoot"), i, 92 + i * 30);
        connect(r, &QPushButton::clicked, this, [this, i] {
            // Moving a root keeps the entries, so only the check marks and current row are updated
            // before the preview.
            import_.MoveRoot(i);
            syncChecks();
            preview();
        });
    }

    // A check box drawn as a button; the preview is drawn on its face, above
    // its caption, so that the caption stays readable.
    chkPreview_ = new QToolButton(this);
    chkPreview_->setObjectName(QStringLiteral("chkPreview"));
    chkPreview_->setCheckable(true);
    chkPreview_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    chkPreview_->setGeometry(246, 28, 177, 160);
    // The icon area leaves 8 pixels across and 30 down for the frame and the caption below it.
    chkPreview_->setIconSize(chkPreview_->size() - QSize(8, 30));

    cmdImport_ = new QPushButton(QStringLiteral("Import"), this);
    cmdImport_->setObjectName(QStringLiteral("cmdImport"));
    cmdImport_->setDefault(true);
    cmdImport_->setGeometry(246, 198, 86, 30);
    cmdCancel_ = new QPushButton(this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);
    cmdCancel_->setGeometry(337, 198, 86, 30);

    setWindowTitle(LNG_Main::GetText(1028));
    label1_->setText(LNG_Main::GetText(1031));
    chkPreview_->setText(LNG_Main::GetText(1029));
    cmdCancel_->setText(LNG_Main::GetText(1030));

    timer1_ = new QTimer(this);
    timer1_->setSingleShot(true);
    connect(timer1_, &QTimer::timeout, this, [this] { timerTick(); });

    connect(lstDrive_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Reselecting the drive already chosen does not reload it.
        if (filling_ || row < 0 || row == import_.drive)
            return;
        import_.ChooseDrive(row);
        fillRoots();
    });
    connect(lstRoot_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_ || row < 0)
            return;
        import_.current = row;
        preview();
    });
    connect(lstRoot_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_)
            return;
        const int row = lstRoot_->row(item);
        // Rows outside the entries are ignored, so the check state is written back only for
        // existing entries.
        if (row >= 0 && row < int(import_.entries.size()))
            import_.entries[size_t(row)].checked = item->checkState() == Qt::Checked;
    });
    connect(chkPreview_, &QToolButton::clicked, this, [this] {
        // The preview waits 1 ms, so the button's click finishes before decoding starts.
        if (lstRoot_->isVisible())
            lstRoot_->setFocus();
        pending_ = 1;
        timer1_->start(1);
    });
    connect(cmdImport_, &QPushButton::clicked, this, [this] {
        // When Import fails, the window stays open.
        if (!import_.Import())
            return;
        hide();
        accept();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void ImportWindow::Run() {
    // The drive scan waits until the window is on the screen.
    pending_ = 2;
    // The 2 ms delay lets exec show the window first, and then the timer runs the drive scan.
    timer1_->start(2);
    exec();
}

void ImportWindow::timerTick() {
    const int what = pending_;
    // Cleared before the work, so a tick that starts the timer again is not lost.
    pending_ = 0;
    if (what == 2)
        showDrives();
    else
        preview();
}

void ImportWindow::showDrives() {
    filling_ = true;
    lstDrive_->clear();
    const bool any = import_.ShowDrives();
    lstDrive_->addItems(import_.drives);
    filling_ = false;
    // With no drive found, the window closes before the message, so the message is not shown over
    // an empty window.
    if (!any) {
        hide();
        reject();
        modHinweis::ShowMsg(LNG_Main::GetText(1026), QString(), QStringLiteral("OK"), QString(), 3);
        return;
    }
    fillRoots();
}

void ImportWindow::fillRoots() {
    filling_ = true;
    // Set while filling_ is true, so this does not run ChooseDrive again.
    lstDrive_->setCurrentRow(import_.drive);
    // Repaints are held off while every item is rebuilt.
    lstRoot_->setUpdatesEnabled(false);
    lstRoot_->clear();
    for (const PictureImport::Entry& e : import_.entries) {
        auto* item = new QListWidgetItem(e.file, lstRoot_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
    }
    lstRoot_->setCurrentRow(import_.current);
    lstRoot_->setUpdatesEnabled(true);
    filling_ = false;
    preview();
}

void ImportWindow::syncChecks() {
    filling_ = true;
    for (int i = 0; i < lstRoot_->count() && i < int(import_.entries.size()); ++i)
        lstRoot_->item(i)->setCheckState(import_.entries[size_t(i)].checked ? Qt::Checked : Qt::Unchecked);
    lstRoot_->setCurrentRow(import_.current);
    filling_ = false;
}

void ImportWindow::preview() {
    // With preview off, or with no file or an empty picture, the current icon is kept.
    if (!chkPreview_->isChecked())
        return;
    const QString file = import_.CurrentFile();
    if (file.isEmpty())
        return;
    const QImage picture = ViewFiles::DecodeScaled(file, chkPreview_->iconSize());
    if (picture.isNull() || picture.width() == 0 || picture.height() == 0)
        return;
    chkPreview_->setIcon(QIcon(QPixmap::fromImage(picture)));
}
