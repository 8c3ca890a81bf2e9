/*
 * Finds removable and optical volumes whose root holds bitmaps, lists the bitmaps of the chosen
 * one, and imports the checked ones as views. The window calls ShowDrives first, which picks the
 * last drive and fills entries through ChooseDrive and Refresh_RootList; MoveDrive, MoveRoot and
 * the check marks then change drive, current and entries. Import walks entries in order: a bitmap
 * with a new name gets the next free BILD number's INI and BMP in PicsDir, while a name that
 * already has a view only replaces that view's picture if the operator answers yes. File errors
 * are raised through ErrPtnr inside the Proc's step.
 */
#include "views/PictureImport.h"

#include "frame/AtomicFile.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"
#include "platform/Volumes.h"
#include "views/ViewEditor.h"
#include "views/ViewFile.h"
#include "views/ViewFiles.h"

#include <QFile>

namespace {
const QString kModule = QStringLiteral("frmProcess_ImportBild");
constexpr int kLastViewNumber = 999;
}  // namespace

PictureImport::PictureImport(ViewEditor& editor) : editor_(editor) {}

QStringList PictureImport::PicturesIn(const QString& root) {
    return Dateisystem::AllFiles(root + QStringLiteral("*.BMP"));
}

QStringList PictureImport::DrivesWithPictures() {
    QStringList roots;
    for (const Volume& v : Volumes::List()) {
        // Every other volume kind, fixed disks among them, is passed over without being read.
        if (v.kind != VolumeKind::Removable && v.kind != VolumeKind::CdRom)
            continue;
        if (!PicturesIn(v.root).isEmpty())
            roots << v.root;
    }
    return roots;
}

// The name stops at the first dot: "A.B.BMP" gives "A", a name without a dot is kept whole, and
// ".BMP" gives an empty name, which Import skips.
QString PictureImport::ViewNameOf(const QString& file) {
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

// The search starts after running: with running -1 it tries 0 first, and if 0 and 1 are taken it
// returns 2 and sets running to 2, so the next call starts at 3. Passing 999 returns false and
// leaves file and running untouched.
bool PictureImport::GetFreeINI(QString& file, int& running, const QString& prefix) {
    int n = running;
    QString candidate;
    do {
        if (++n > kLastViewNumber)
            return false;
        candidate = prefix + ViewFile::NumberText(n) + QStringLiteral(".INI");
    } while (Dateisystem::FileExists(candidate));
    running = n;
    file = candidate;
    return true;
}

bool PictureImport::ShowDrives() {
    // The old list and choice are cleared first, so a failed or empty scan leaves no stale drive
    // behind.
    drives.clear();
    drive = -1;
    try {
        drives = DrivesWithPictures();
    } catch (...) {
        // A drive that cannot be asked is passed over.
    }
    if (drives.isEmpty())
        return false;
    // The last drive of the list becomes the chosen one.
    ChooseDrive(int(drives.size()) - 1);
    return true;
}

void PictureImport::ChooseDrive(int index) {
    // An index out of range is ignored and keeps the previous drive and entries.
    if (index < 0 || index >= drives.size())
        return;
    drive = index;
    Refresh_RootList();
}

void PictureImport::Refresh_RootList() {
    // The list is emptied before the range check, so an invalid drive leaves no entries and
    // current at -1.
    entries.clear();
    current = -1;
    if (drive < 0 || drive >= drives.size())
        return;
    try {
        for (const QString& f : PicturesIn(drives[drive]))
            entries.push_back({f, false});
    } catch (...) {
    }
    // A drive that shows no bitmaps now, or whose folder could not be read, gets message 1025 and
    // keeps current at -1.
    if (entries.empty()) {
        modHinweis::ShowMsg(LNG_Main::GetText(1025), QStringLiteral("OK"), QString(), QString(), 3);
        return;
    }
    current = 0;
}

// Moves stop at either end of the list, and any direction other than 0 or 1 does nothing; each
// real move reloads the bitmap list.
void PictureImport::MoveDrive(int direction) {
    if (direction == 0 && drive > 0)
        ChooseDrive(drive - 1);
    else if (direction == 1 && drive >= 0 && drive < drives.size() - 1)
        ChooseDrive(drive + 1);
}

// Only the cursor moves; the entries and their check marks stay as they are.
void PictureImport::MoveRoot(int direction) {
    if (direction == 0 && current > 0)
        --current;
    else if (direction == 1 && current >= 0 && current < int(entries.size()) - 1)
        ++current;
}

QString PictureImport::CurrentFile() const {
    if (drive < 0 || drive >= drives.size() || current < 0 || current >= int(entries.size()))
        return {};
    return drives[drive] + entries[size_t(current)].file;
}

// Reads the whole source into memory and writes it to the target through AtomicFile; an open, read
// or write failure is raised with the path and the reason.
bool PictureImport::copyPicture(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, QStringLiteral("%1: %2").arg(source, in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("%1: %2").arg(source, in.errorString()));
    QString error;
    if (!AtomicFile::Write(target, bytes, &error))
        ErrPtnr::Raise(ErrPtnr::ErrPathAccess, error);
    return true;
}

void PictureImport::replacePicture(const QString& source, const QString& name) {
    // The view of that name keeps its number, description and elements;
    // only its picture changes.
    for (const QString& ini : Dateisystem::AllFiles(PicsDir + QStringLiteral("*.INI"))) {
        if (!ViewFile::IsViewDescriptionName(ini, Qt::CaseInsensitive))
            continue;
        if (IniFile::GetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), QString(), PicsDir + ini, false) == name) {
            // The INI's base with its dot is kept and BMP added, so "X.INI" looks for "X.BMP";
            // when ViewFiles::Existing finds no such file, that built name is written instead.
            const QString existing = ViewFiles::Existing(PicsDir, ini.left(ini.indexOf(QLatin1Char('.')) + 1) + QStringLiteral("BMP"));
            copyPicture(source, existing.isEmpty() ? PicsDir + ini.left(ini.indexOf(QLatin1Char('.')) + 1) + QStringLiteral("BMP")
                                                   : existing);
            editor_.ViewReload(name);
            return;
        }
        if (auto& s = editor_.services; s.letInputThrough)
            s.letInputThrough();
    }
}

// Returns false only when there are no entries or no drives; otherwise true, even when nothing was
// checked. running starts at -1, so the first free-number search begins at 0.
bool PictureImport::Import() {
    if (entries.empty() || drives.isEmpty())
        return false;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdImport_Click"));
    const QString prefix = PicsDir + QStringLiteral("BILD");
    int running = -1;
    numbersExhausted = false;
    for (size_t pos = 0; pos < entries.size(); ++pos) {
        Entry& entry = entries[pos];
        if (!entry.checked)
            continue;
        const QString source = drives[drive] + entry.file;
        const QString name = ViewNameOf(entry.file);
        bool stop = false;
        const bool ok = ep.Step(3, [&] {
            // A bitmap without a name would match every view without one.
            if (name.isEmpty())
                return;
            if (editor_.IsViewExisting(name)) {
                // Answer 1 is the first button, Yes; any other answer leaves the existing view
                // alone.
                const int16_t answer = modHinweis::ShowMsg(StringFunctions::Sprintf(LNG_Main::GetText(1027), name),
                                                           TextYes, QString(), TextNo, 2);
                if (answer == 1)
                    replacePicture(source, name);
                return;
            }
            QString ini;
            if (!GetFreeINI(ini, running, prefix)) {
                numbersExhausted = true;
                stop = true;
                // LngId 2 chooses the English text; every other language gets the German one.
                modHinweis::ShowMsg(LNG_Main::LngId() == 2 ? QStringLiteral("No view number is left (000 to 999).")
                                                           : QStringLiteral("Es ist keine Ansichtsnummer mehr frei (000 bis 999)."),
                                    QStringLiteral("OK"), QString(), QString(), 3);
                return;
            }
            // The bitmap is copied before the INI names the view, and the previews are rebuilt
            // after each new view.
            copyPicture(source, prefix + ViewFile::NumberText(running) + QStringLiteral(".BMP"));
            IniFile::SetIni(QStringLiteral("INFO"), QStringLiteral("ANSICHT"), name, ini);
            editor_.CreateViewPreviews();
        });
        // A failed step or exhausted numbers end the whole import. Every entry whose step
        // finishes, skipped or answered ones included, loses its check mark, so a second Import
        // does not repeat it; the entry that stopped the loop keeps its mark.
        if (!ok || stop)
            break;
        entry.checked = false;
    }
    return true;
}
