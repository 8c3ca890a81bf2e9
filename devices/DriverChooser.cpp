/*
 * Lists the *.DRV description files of the program's DRIVER folder, narrowed by a language filter,
 * in a modal dialog and hands back the full path of the highlighted file. DriverChooserModel keeps
 * the state: the folder, the filter index, the sorted file list and the highlighted row. The
 * dialog's widgets only mirror that state through showFiles, and they feed user input back through
 * SetFilter and Highlight. The filling_ flag mutes the signal handlers while code refills the
 * widgets. UserSelect builds a fresh dialog for each call, runs it modally and reads the model's
 * Result once a button has hidden it.
 */
#include "devices/DriverChooser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "platform/PathMatch.h"

namespace {

const QString kModule = QStringLiteral("frmSelectAZDriver");
constexpr int32_t kPathNotFound = 76;

}  // namespace

// ---- DriverChooserModel ------------------------------------------------------

QStringList DriverChooserModel::FilterTexts() {
    // The entries line up by index with FilterPattern, so entry i lists the files matching
    // FilterPattern(i), and the last entry lists every .DRV file.
    return {LNG_Main::GetText(1041), QStringLiteral("English"), LNG_Main::GetText(1044), LNG_Main::GetText(1042)};
}

QString DriverChooserModel::FilterPattern(int index) {
    // Any index other than 0 to 2, negatives included, falls to the all-files pattern.
    switch (index) {
    case 0: return QStringLiteral("*_d.DRV");
    case 1: return QStringLiteral("*_e.DRV");
    case 2: return QStringLiteral("*_i.DRV");
    default: return QStringLiteral("*.DRV");
    }
}

void DriverChooserModel::SetFolder(const QString& folder) {
    // The separators are normalised and the letter case is resolved, so the folder is found on a
    // file system that tells case apart; a path that is not a directory raises.
    const QString resolved = PathMatch::ResolveCase(PathMatch::NativeSeparators(folder));
    if (!QFileInfo(resolved).isDir())
        ErrPtnr::Raise(kPathNotFound, QStringLiteral("Path not found: %1").arg(folder));
    folder_ = resolved;
    while (folder_.size() > 1 && folder_.endsWith(QLatin1Char('/'))) folder_.chop(1);
    // The list is made again with the current filter, which also drops the highlight.
    SetFilter(filter_);
}

void DriverChooserModel::SetFilter(int index) {
    // An empty combo reports index -1, which clamps to 0; an index of 7 clamps to 3.
    filter_ = std::clamp(index, 0, 3);
    files_.clear();
    const QString pattern = FilterPattern(filter_);
    for (const QString& name : PathMatch::RawEntries(folder_)) {
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        if (!PathMatch::WildcardMatch(pattern, name)) continue;
        // A name can match the pattern and still be a directory; only regular files are listed.
        if (!QFileInfo(folder_ + QLatin1Char('/') + name).isFile()) continue;
        files_.append(name);
    }
    // The sort ignores case, so "a_d.DRV" comes before "B_d.DRV".
    std::sort(files_.begin(), files_.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    highlighted_ = -1;  // a new list has nothing highlighted
}

// A row outside the list becomes -1, so Result never indexes past files_.
void DriverChooserModel::Highlight(int row) { highlighted_ = row >= 0 && row < files_.size() ? row : -1; }

QString DriverChooserModel::Result() const {
    // With folder "/app/DRIVER" and highlighted entry "X_e.DRV", the result is
    // "/app/DRIVER/X_e.DRV".
    return highlighted_ < 0 ? QString() : folder_ + QLatin1Char('/') + files_[highlighted_];
}

// ---- frmSelectAZDriver -------------------------------------------------------

frmSelectAZDriver::frmSelectAZDriver() : QDialog(nullptr) {
    // CustomizeWindowHint with only WindowTitleHint gives a caption without the usual title-bar
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Treiberauswahl"));
    setModal(true);
    // The outer 373 x 360 less a tool window's thin frame and small caption:
    // room for every control at its place, the cancel button included.
    setFixedSize(373 - 6, 360 - 15);

    QFont list(QStringLiteral("Arial"));
    list.setPointSizeF(11.25);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(9.75);
    bold.setBold(true);

    flbTreiber_ = new QListWidget(this);
    flbTreiber_->setGeometry(9, 16, 208, 329);
    flbTreiber_->setFont(list);
    Label1_ = new QLabel(this);
    Label1_->move(240, 32);
    Label1_->setFont(bold);
    cbxLanguageFilter_ = new QComboBox(this);
    cbxLanguageFilter_->setGeometry(240, 56, 113, cbxLanguageFilter_->sizeHint().height());
    cbxLanguageFilter_->setFont(bold);
    cmdApply_ = new QPushButton(this);
    cmdApply_->setGeometry(248, 248, 97, 38);
    // Apply stays disabled until a row is highlighted.
    cmdApply_->setEnabled(false);
    cmdCancel_ = new QPushButton(this);
    cmdCancel_->setGeometry(248, 304, 97, 38);

    // clear and addItems emit currentIndexChanged; without the guard, the handler would re-filter
    // in the middle of a fill.
    connect(cbxLanguageFilter_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cbxLanguageFilter_Click();
    });
    // The highlight is the selection: a list that takes the focus makes an
    // item current without highlighting it.
    flbTreiber_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Guarded for the same reason: showFiles clears and repopulates the list, which changes the
    // selection.
    connect(flbTreiber_, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_) flbTreiber_Click();
    });
    connect(cmdApply_, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // The folder and the list are ready before UserSelect touches the window.
    Form_Load();
}

void frmSelectAZDriver::Form_Load() {
    // Each Step runs its lambda under the error handler, and a false result ends the load, so
    // nothing is listed from a folder that could not be set.
    ErrPtnr::Proc ep(kModule, QStringLiteral("Form_Load"));
    if (!ep.Step(1, [&] {
            Label1_->setText(LNG_Main::GetText(1048));
            Label1_->adjustSize();
            cmdApply_->setText(LNG_Main::GetText(1047));
            cmdCancel_->setText(LNG_Main::GetText(1046));
            setWindowTitle(LNG_Main::GetText(1045));
        }))
        return;
    if (!ep.Step(2, [&] { model_.SetFolder(Functions::AppPath() + QStringLiteral("/DRIVER/")); })) return;
    ep.Step(3, [&] {
        // addItems makes index 0 current while the handlers are muted; the switch to 3 may then
        // fire the handler, and the explicit call fills the list even if no signal comes.
        filling_ = true;
        cbxLanguageFilter_->clear();
        cbxLanguageFilter_->addItems(DriverChooserModel::FilterTexts());
        filling_ = false;
        cbxLanguageFilter_->setCurrentIndex(3);
        cbxLanguageFilter_Click();
    });
    // The window is centred on the primary screen; this is skipped when there is none.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void frmSelectAZDriver::showFiles() {
    // Filling with the handler muted keeps flbTreiber_Click from overwriting the model's
    // highlight; in single selection, setCurrentRow also selects the row.
    filling_ = true;
    flbTreiber_->clear();
    flbTreiber_->addItems(model_.Files());
    flbTreiber_->clearSelection();
    if (model_.Highlighted() >= 0) flbTreiber_->setCurrentRow(model_.Highlighted());
    filling_ = false;
    cmdApply_->setEnabled(model_.ApplyEnabled());
}

void frmSelectAZDriver::cbxLanguageFilter_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cbxLanguageFilter_Click"));
    ep.Step(1, [&] {
        model_.SetFilter(cbxLanguageFilter_->currentIndex());
        showFiles();
    });
}

void frmSelectAZDriver::flbTreiber_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("flbTreiber_Click"));
    ep.Step(1, [&] {
        const QList<QListWidgetItem*> selected = flbTreiber_->selectedItems();
        // An empty selection maps to -1, which disables Apply.
        model_.Highlight(selected.isEmpty() ? -1 : flbTreiber_->row(selected.first()));
        cmdApply_->setEnabled(model_.ApplyEnabled());
    });
}

// Both buttons only close the window; the highlight decides the answer.
void frmSelectAZDriver::cmdApply_Click() { hide(); }
void frmSelectAZDriver::cmdCancel_Click() { hide(); }

QString frmSelectAZDriver::UserSelect(int16_t AZ) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("UserSelect"));
    QString result;
    // The window lives on the stack, so each call starts with a freshly loaded list.
    frmSelectAZDriver window;  // loaded anew for every call, unloaded on return
    // For AZ 2, the title is text 1043 followed by "2".
    if (!ep.Step(1, [&] { window.setWindowTitle(LNG_Main::GetText(1043) + QString::number(AZ)); })) return result;
    if (!ep.Step(2, [&] {
            // The highlight is cleared and the list redrawn, so the dialog always opens with
            // nothing chosen.
            window.model_.Highlight(-1);
            window.showFiles();
        }))
        return result;
    // exec blocks until one of the buttons hides the window.
    if (!ep.Step(3, [&] { window.exec(); })) return result;
    // Read after the window closes; an empty string means that no row was highlighted.
    ep.Step(4, [&] { result = window.model_.Result(); });
    return result;
}
