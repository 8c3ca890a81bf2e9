/*
 * Builds and runs the recipe chooser. MasterFirstZones finds the first zone and recipe version
 * behind each master, Fits checks one recipe file against them, and List turns the folder's recipe
 * files into named entries with a fits flag. The single frmParameterFile dialog rebuilds its list
 * from these on every run and shows the new-name button only when saving. It returns whatever name
 * the button handlers left in mChosenRecipe when exec ends.
 */
#include "parameters/RecipeChooser.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "devices/Model.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "parameters/Pictures.h"
#include "parameters/Ports.h"
#include "parameters/RecipeFile.h"
#include "platform/Dateisystem.h"
#include "touch/TouchUi.h"

namespace RecipeChooser {

QList<FirstZone> MasterFirstZones() {
    QList<FirstZone> out;
    const DeviceTable& table = DevicesTable();
    // Zone numbers run across the whole device table: each device's anz_kk zones follow those of
    // the devices before it. Example: device 1 is a master with 4 zones, device 2 has 6, and
    // device 3 is a master, so the masters' first zones are 1 and 11.
    int z = 1;
    for (int d = table.LBound(); d <= table.UBound(); ++d) {
        clsKVZ_Device& dev = Devices(d);
        // A master is a device whose Master is its own index; index 0 is never taken as one.
        if (d > 0 && dev.Master == d) {
            const int address = Zones(z).GerAdr;
            // The version comes from the controller that holds the master's first zone, or from
            // the master itself when that address is outside the table.
            const int version = table.InBounds(address) ? Devices(address).Rezeptversion : dev.Rezeptversion;
            out.append({z, version});
        }
        z += dev.anz_kk;
        // Counting stops once the zone number passes the model's maximum.
        if (z > KvzModel::MaxZones) break;
    }
    return out;
}

bool Fits(const QString& file, const QList<FirstZone>& firstZones) {
    // The chooser looks at every recipe of the folder: none is kept parsed
    // for it.
    const IniFile::OneOffRead once(file);
    // Every master must match, so an empty list fits any file.
    for (const FirstZone& f : firstZones) {
        const QString text = IniFile::GetIni(Recipe::ZoneSection(f.zone), QStringLiteral("Version"), QString(), file);
        // The number as it stands, not rounded: 2.5 is no version 2.
        if (ModelNumbers::Val(text) != double(f.version)) return false;
    }
    return true;
}

QList<Entry> List(const QString& folder, const QList<FirstZone>& firstZones) {
    QList<Entry> out;
    QString dir = folder;
    // A separator is added only when missing, so "recipes" and "recipes/" give the same paths; an
    // empty folder stays a bare pattern.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const QStringList files = Dateisystem::AllFiles(dir + QStringLiteral("*.rzp"));
    // The last four characters (".rzp") are cut and the rest is put in capitals, so "Mould7.rzp"
    // is listed as "MOULD7".
    for (const QString& f : files) out.append({f.left(f.size() - 4).toUpper(), Fits(dir + f, firstZones)});
    return out;
}

}  // namespace RecipeChooser

// ---- the dialog ------------------------------------------------------------------

namespace {

// Moving over the list with the left button held follows the selection.
class RecipeList : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> onDrag;

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        QListWidget::mouseMoveEvent(e);
        // Only moves with the left button held update OK from the selection; plain clicks go
        // through itemClicked.
        if ((e->buttons() & Qt::LeftButton) && onDrag) onDrag();
    }
};

}  // namespace

// Created on the first call and kept for the rest of the program; it is never deleted.
frmParameterFile& frmParameterFile::Get() {
    static frmParameterFile* dialog = nullptr;
    if (!dialog) dialog = new frmParameterFile();
    return *dialog;
}

// OK stays disabled until a list item is clicked or dragged over.
frmParameterFile::frmParameterFile() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(true);
    setFixedSize(touch::px(5370), touch::px(4980));
    auto* list = new RecipeList(this);
    list_ = list;
    list_->setGeometry(8, 8, 232, height() - 16);
    list_->setIconSize(QSize(32, 32));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFont(touch::screenFont(QStringLiteral("Arial"), 11, true));
    cmdNew_ = new QPushButton(this);
    cmdOK_ = new QPushButton(this);
    cmdAbort_ = new QPushButton(this);
    const int x = 248, w = width() - x - 8;
    cmdNew_->setGeometry(x, 8, w, 60);
    cmdOK_->setGeometry(x, height() - 136, w, 60);
    cmdAbort_->setGeometry(x, height() - 68, w, 60);
    cmdOK_->setIconSize(QSize(32, 32));
    cmdAbort_->setText(QStringLiteral("X"));
    cmdAbort_->setFont(touch::screenFont(QStringLiteral("Arial"), 16, true));
    cmdOK_->setEnabled(false);
    cmdOK_->setDefault(true);
    // Form_Load
    cmdNew_->setText(LNG_Main::GetText(1014));
    setWindowTitle(LNG_Main::GetText(1013));

    connect(cmdNew_, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdAbort_, &QPushButton::clicked, this, [this] { cmdAbort_Click(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { cmdOK_->setEnabled(item != nullptr); });
    list->onDrag = [this] { cmdOK_->setEnabled(!list_->selectedItems().isEmpty()); };
}

void frmParameterFile::lstParamRzp_Refresh() {
    ErrPtnr::Proc ep(QStringLiteral("frmParameterFile"), QStringLiteral("lstParamRzp_Refresh"));
    QList<RecipeChooser::Entry> entries;
    // The list is rebuilt from the folder on each run, so files added since the last run appear; a
    // failed scan leaves the previous list.
    if (!ep.Step(1, [&] { entries = RecipeChooser::List(ParameterDir, RecipeChooser::MasterFirstZones()); })) return;
    ep.Step(2, [&] {
        list_->clear();
        for (const RecipeChooser::Entry& e : entries)
            new QListWidgetItem(QIcon(Pictures::RecipeIcon(e.fits)), e.name, list_);
    });
}

QString frmParameterFile::run(bool save) {
    ErrPtnr::Proc ep(QStringLiteral("frmParameterFile"), save ? QStringLiteral("SaveRezept") : QStringLiteral("LoadRezept"));
    if (!ep.Step(1, [&] {
            lstParamRzp_Refresh();
            cmdNew_->setVisible(save);
            cmdOK_->setIcon(QIcon(save ? Pictures::SavePicture() : Pictures::LoadPicture()));
            setWindowTitle(LNG_Main::GetText(save ? 1011 : 1010));
            // The dialog is centred on the window that is active when it opens, if that window is
            // not the dialog itself.
            if (QWidget* owner = QApplication::activeWindow(); owner && owner != this) {
                const QPoint c = owner->geometry().center();
                move(c.x() - width() / 2, c.y() - height() / 2);
            }
        }))
        return QString();
    // exec ends when a handler calls done, and every handler, reject included, sets mChosenRecipe
    // first.
    ep.Step(2, [&] { exec(); });
    return mChosenRecipe;
}

QString frmParameterFile::LoadRezept() { return run(false); }
QString frmParameterFile::SaveRezept() { return run(true); }

void frmParameterFile::cmdNew_Click() {
    ErrPtnr::Proc ep(QStringLiteral("frmParameterFile"), QStringLiteral("cmdNew_Click"));
    QString text;
    bool entered = false;
    // The name is typed through the keyboard port, so tests can answer it by script.
    if (!ep.Step(1, [&] { entered = ParamPorts::ports().keyboard(LNG_Main::GetText(1009), text); })) return;
    // Cancelling the keyboard closes the whole chooser as aborted, not just the typing.
    if (!entered) {
        mChosenRecipe.clear();
        done(QDialog::Rejected);
        return;
    }
    QString name = text;
    // A valid name is trimmed of spaces and returned in capitals; a blank or invalid one leaves
    // the dialog open after the message.
    if (Recipe::PlainName(name)) {
        mChosenRecipe = name.toUpper();
        done(QDialog::Accepted);
        return;
    }
    const bool empty = text.trimmed().isEmpty();
    ep.Step(2, [&] {
        modHinweis::ShowMsg(empty ? LNG_Main::GetText(1012) : Functions::GetHintText(3), QString(),
                            QStringLiteral("OK"), QString(), 1);
    });
}

void frmParameterFile::cmdOK_Click() {
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    // List entries are already in capitals, so the text is returned as it stands.
    mChosenRecipe = chosen.isEmpty() ? QString() : chosen.first()->text();
    done(QDialog::Accepted);
}

void frmParameterFile::cmdAbort_Click() {
    mChosenRecipe.clear();
    done(QDialog::Rejected);
}
