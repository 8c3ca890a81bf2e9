// The contents of one tool: process view, maintenance instructions,
// recipes, diagnosis protocols and day files; their rename and delete; the
// preview picture and the hints on copying.

#include "tools/ToolsModel.h"

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "platform/Dateisystem.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"
#include "platform/SafePath.h"
#include "tools/Drives.h"
#include "tools/FileJobs.h"
#include "users/UserAccount.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

// Module name passed to every ErrPtnr::Proc in this file.
const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

// Shows an informational text with a single OK button.
void shortInfo(int textId) { modHinweis::ShowMsg(t(textId), QString(), QStringLiteral("OK"), QString(), 4); }

// Works on paths separated by '/'; with no slash, lastIndexOf gives -1 and the whole path is
// returned.
QString fileName(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Keeps the name up to its first dot, so "A.B.X" lists as "A".
QString beforeFirstDot(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// "20070315.CDB" is the day file of 15.03.2007.
QString dayText(const QString& name) { return name.mid(6, 2) + QLatin1Char('.') + name.mid(4, 2) + QLatin1Char('.') + name.left(4); }

// The whole number a text starts with (0 when none).
int leadingNumber(const QString& text) {
    // Example: " -12 pieces" keeps "-12" and gives -12. A text with no leading digits, or only a
    // sign, gives 0 because toInt fails on it.
    const QString s = text.trimmed();
    qsizetype n = 0;
    if (n < s.size() && (s[n] == QLatin1Char('-') || s[n] == QLatin1Char('+')))
        ++n;
    while (n < s.size() && s[n].isDigit())
        ++n;
    return s.left(n).toInt();
}

}  // namespace

// Rename, copy and delete are enabled by group: none for day files, rename and delete for
// protocols, all three for recipes, copy and delete for view and manual. An unknown group changes
// nothing and emits no signal.
void ToolsModel::setButtons(const QString& group) {
    if (group == QLatin1String("LOGFILES")) {
        renameEnabled_ = copyEnabled_ = deleteEnabled_ = false;
    } else if (group == QLatin1String("DIAGFILES")) {
        renameEnabled_ = true;
        copyEnabled_ = false;
        deleteEnabled_ = true;
    } else if (group == QLatin1String("RZPFILES")) {
        renameEnabled_ = copyEnabled_ = deleteEnabled_ = true;
    } else if (group == QLatin1String("OTHERFILES")) {
        renameEnabled_ = false;
        copyEnabled_ = deleteEnabled_ = true;
    } else {
        return;
    }
    emit changed();
}

void ToolsModel::addDataEntry(const QString& text, const QString& tag, const QString& group, int icon) {
    // Keys are I0, I1 and so on, taken from the current count; in GetToolData the list has just
    // been cleared, so these keys are unique.
    TileEntry& e = lvwToolData.Add(QStringLiteral("I%1").arg(lvwToolData.Count()), text, icon);
    e.tag = tag;
    e.group = group;
}

void ToolsModel::lvwTools_ItemDblClick(const QString& key) {
    // When busy.Entered() is false, the double click is dropped.
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwTools_ItemDblClick"));
    const TileEntry* item = lvwTools.Find(key);
    if (!item)
        return;
    // Works on a copy, so the later steps do not rely on the pointer into lvwTools staying valid.
    const TileEntry copy = *item;
    // A false result from ep.Step ends the handler.
    if (!ep.Step(1, [&] { GetToolData(copy); }))
        return;
    if (!ep.Step(2, [&] {
            // The drive list must hold an entry with the tool's key. Selecting it lets later
            // handlers find the tool through lvwDetailDrives.SelectedKey.
            if (lvwDetailDrives.IndexOf(copy.key) < 0)
                ErrPtnr::Raise(35601, QStringLiteral("Element not found: ") + copy.key);
            lvwDetailDrives.Select(copy.key);
        }))
        return;
    ep.Step(3, [&] {
        // Switches the page to the tool's details.
        detailShown_ = true;
        emit changed();
    });
}

void ToolsModel::GetToolData(const TileEntry& item) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetToolData"));
    const TileEntry tool = item;
    if (!ep.Step(1, [&] {
            toolName_ = tool.text;
            emit changed();
        }))
        return;
    QString path;
    if (!ep.Step(2, [&] {
            // The tag holds the tool's folder; a trailing slash is added when it is missing.
            path = tool.tag;
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
        }))
        return;
    // Every entry added below reaches the view as one changed signal when the function returns,
    // early returns included.
    DrawingSuspension suspend(lvwToolData);
    if (!ep.Step(3, [&] { lvwToolData.Clear(); }))
        return;
    std::optional<Drives::Contents> contents;
    if (!ep.Step(4, [&] { contents = Drives::ContentsOf(path); }))
        return;
    if (!contents)
        return;  // the drive does not answer: nothing to list
    // Entries are added in this order: view, manual, then recipes, protocols and day files, each
    // kept in the order ContentsOf returns them.
    if (!ep.Step(5, [&] {
            if (!contents->view.isEmpty())
                addDataEntry(t(661), contents->view, QStringLiteral("OTHERFILES"), IconView);
        }))
        return;
    if (!ep.Step(6, [&] {
            if (!contents->manual.isEmpty())
                addDataEntry(t(662), contents->manual, QStringLiteral("OTHERFILES"), IconManual);
        }))
        return;
    // Recipes and protocols show their file name up to the first dot; day files show their date as
    // day.month.year.
    for (const QString& f : contents->recipes)
        if (!ep.Step(7, [&] { addDataEntry(beforeFirstDot(fileName(f)), f, QStringLiteral("RZPFILES"), IconRecipe); }))
            return;
    for (const QString& f : contents->protocols)
        if (!ep.Step(8, [&] { addDataEntry(beforeFirstDot(fileName(f)), f, QStringLiteral("DIAGFILES"), IconProtocol); }))
            return;
    for (const QString& f : contents->dayFiles)
        if (!ep.Step(9, [&] { addDataEntry(dayText(fileName(f)), f, QStringLiteral("LOGFILES"), IconDayFile); }))
            return;
}

void ToolsModel::lvwToolData_ItemClick(const QString& key) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwToolData_ItemClick"));
    ep.Step(1, [&] {
        lvwToolData.Select(key);
        if (const TileEntry* e = lvwToolData.Find(key))
            setButtons(e->group);
    });
}

// The returned effects feed the view's allowedEffects. Only recipes and the view or manual entries
// may be dragged, as copy or move, and no selection means no drag.
int ToolsModel::lvwToolData_OLEStartDrag() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwToolData_OLEStartDrag"));
    int effects = EffectNone;
    ep.Step(1, [&] {
        const TileEntry* e = lvwToolData.Selected();
        if (!e)
            return;
        // Updates the button states for the dragged entry's group, as a click would.
        setButtons(e->group);
        if (e->group == QLatin1String("RZPFILES") || e->group == QLatin1String("OTHERFILES"))
            effects = EffectCopyOrMove;
    });
    return effects;
}

void ToolsModel::cmdDeleteDetail_Click() {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDeleteDetail_Click"));
    TileEntry entry;
    if (!pickEntry(ep, 3, lvwToolData, 601, 4, 602, entry))
        return;
    bool go = false;
    QString question;
    // Day files get no question, so the empty question ends the delete for them.
    if (!ep.Step(4, [&] {
            if (entry.group == QLatin1String("DIAGFILES"))
                question = StringFunctions::Sprintf(t(704), entry.text);
            else if (entry.group == QLatin1String("RZPFILES"))
                question = StringFunctions::Sprintf(t(705), entry.text);
            else if (entry.group == QLatin1String("OTHERFILES"))
                question = StringFunctions::Sprintf(t(706), entry.text);
        }) || question.isEmpty())
        return;
    // Only answer 1, yes, goes on.
    if (!ep.Step(5, [&] { go = modHinweis::ShowMsg(question, TextYes, QString(), TextNo, 2) == 1; }) || !go)
        return;
    if (!ep.Step(6, [&] { go = FileJobs::Delete(entry.tag) == FileOperations::Ok; }) || !go)
        return;
    if (!ep.Step(7, [&] {
            // The tool's tile is found through the drive list's selection, which the double click
            // on the tool set.
            TileEntry* tool = lvwTools.Find(lvwDetailDrives.SelectedKey());
            if (!tool)
                return;
            if (entry.group == QLatin1String("RZPFILES")) {
                // Sub-item 1 holds the recipe count as text. Its leading number minus one is
                // written back with singular or plural wording; for example, a text starting with
                // 5 becomes 4 with the plural text.
                tool->SetSub(1, Functions::SingularPlural(leadingNumber(tool->SubText(1)) - 1, t(603), t(604)), true);
            } else if (entry.group == QLatin1String("OTHERFILES") && entry.tag.contains(QLatin1String("/Wartung"))) {
                // Deleting a file under /Wartung clears sub-item 2's text and keeps its shown
                // flag.
                tool->SetSub(2, QString(), tool->SubShown(2));
            }
            // SetSub does not notify, so Touch repaints the tool list.
            lvwTools.Touch();
        }))
        return;
    // The entry leaves the data list only after the file is deleted and the tool's tile is
    // updated.
    ep.Step(8, [&] { lvwToolData.Remove(entry.key); });
}

void ToolsModel::cmdRenameDetail_Click() {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdRenameDetail_Click"));
    TileEntry entry;
    if (!pickEntry(ep, 3, lvwToolData, 605, 4, 0, entry))
        return;
    bool go = false;
    // The name's part after the list text (its earlier dots and its
    // extension) stays, and so does its folder: only the text is replaced.
    QString folder, rest;
    // Example: tag "/T/R/Alpha.v2.x" with text "Alpha" gives folder "/T/R/" and rest ".v2.x". With
    // no slash, slash+1 is 0 and folder is empty.
    if (!ep.Step(3, [&] {
            const qsizetype slash = entry.tag.lastIndexOf(QLatin1Char('/'));
            folder = entry.tag.left(slash + 1);
            rest = entry.tag.mid(slash + 1).mid(entry.text.size());
        }))
        return;
    QString prompt;
    // Only recipes and protocols get a prompt; every other group ends here at the empty prompt.
    if (!ep.Step(4, [&] {
            if (entry.group == QLatin1String("RZPFILES"))
                prompt = StringFunctions::Sprintf(t(606), entry.text);
            else if (entry.group == QLatin1String("DIAGFILES"))
                prompt = StringFunctions::Sprintf(t(707), entry.text);
        }) || prompt.isEmpty())
        return;
    QString name, target;
    // The loop ends with a valid name whose target does not exist yet. When the target exists, yes
    // asks for a new name and no cancels the rename.
    for (;;) {
        QString entered;
        if (!ep.Step(5, [&] { go = keyb(prompt, QString(), entered); }) || !go)
            return;
        // Cancelling, or entering only blanks, ends the rename without a message.
        if (entered.trimmed().isEmpty())
            return;
        bool again = false;
        if (!ep.Step(6, [&] {
                name = SafePath::CheckedName(entered);
                // A name is refused when CheckedName empties it, when it is not a valid file name,
                // or when the joined path does not stay inside the folder; a hint is shown and the
                // prompt repeats.
                if (name.isEmpty() || !Dateisystem::IsValidFileName(name) ||
                    safeChildPath(folder, name + rest).isEmpty()) {
                    modHinweis::ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 1);
                    again = true;
                }
            }))
            return;
        if (again)
            continue;
        target = folder + name + rest;
        if (!ep.Step(7, [&] {
                if (Dateisystem::FileExists(target)) {
                    const int id = entry.group == QLatin1String("RZPFILES") ? 654 : 708;
                    again = modHinweis::ShowMsg(t(id) + QStringLiteral("\r\n") + t(709), TextYes, QString(), TextNo, 1) == 1;
                    go = again;
                }
            }) || !go)
            return;
        if (!again)
            break;
    }
    bool renamed = false;
    if (!ep.Step(8, [&] {
            // A failed rename raises a path access error, so renamed stays false and the handler
            // stops.
            if (FileJobs::Rename(entry.tag, target) != FileOperations::Ok)
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + entry.tag);
            renamed = true;
        }) || !renamed)
        return;
    if (!ep.Step(9, [&] {
            // A renamed recipe under ParameterDir that was the standard recipe stays the standard
            // under its new name, and the window caption is updated to match.
            if (entry.group != QLatin1String("RZPFILES") || ParameterDir.isEmpty() || !target.contains(ParameterDir))
                return;
            const QString standard = IniFile::GetIni(QStringLiteral("STANDARD"), QStringLiteral("REZEPT"), QString(),
                                                     ToolSettingsIni, true);
            if (standard != entry.text)
                return;
            IniFile::SetIni(QStringLiteral("STANDARD"), QStringLiteral("REZEPT"), name, ToolSettingsIni);
            const QString prefix = StringFunctions::Sprintf(t(710), ActiveToolName);
            const QString title = Host().Caption();
            // The old text is searched from the prefix's length minus one onward, so a match
            // inside the prefix is skipped; when it is not found, the caption stays as it is.
            const qsizetype p = title.indexOf(entry.text, std::max<qsizetype>(0, prefix.size() - 1));
            if (p >= 0)
                Host().SetCaption(StringFunctions::StringReplace(title, entry.text, name, int(p) + 1, 1, 0));
        }))
        return;
    ep.Step(10, [&] {
        // The entry keeps its key; its path and text take the new name.
        if (TileEntry* e = lvwToolData.Find(entry.key)) {
            e->tag = target;
            e->text = name;
            lvwToolData.Touch();
        }
    });
}

void ToolsModel::cmdCopyDetail_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdCopyDetail_Click"));
    // This handler and the next two only show a hint text.
    ep.Step(1, [] { shortInfo(600); });
}

void ToolsModel::cmdCopyTool_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdCopyTool_Click"));
    ep.Step(1, [] { shortInfo(591); });
}

void ToolsModel::cmdIportExportTool_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdIportExportTool_Click"));
    ep.Step(1, [] { shortInfo(592); });
}

void ToolsModel::cmdToolOverview_Click() {
    // Returns to the tool overview without clearing any list.
    detailShown_ = false;
    emit changed();
}

void ToolsModel::ItemPreview(const QString& toolPath) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ItemPreview"));
    if (!ep.Step(1, [&] {
            // The old preview is cleared first, so a tool with no picture shows none.
            preview_ = QImage();
            emit changed();
        }))
        return;
    QString file;
    bool exists = false;
    if (!ep.Step(2, [&] {
            file = toolPath + QStringLiteral("/PICS/BILD000.bmp");
            // The check runs off the GUI thread with the drives' timeout, because the drive may
            // not answer; a timeout counts as a missing file.
            const auto found = OffThread::Run<bool>([file] { return QFileInfo(PathMatch::ResolveCase(file)).isFile(); },
                                                    Drives::TimeOut());
            exists = found.value_or(false);
        }) || !exists)
        return;
    // From here on a picture that cannot be read leaves the box empty.
    const auto picture = OffThread::Run<QImage>([file] {
        QImageReader reader(PathMatch::ResolveCase(file));
        return reader.read();
    }, Drives::TimeOut());
    // A timeout, a null image or a zero size leaves the preview cleared.
    if (picture && !picture->isNull() && picture->width() > 0 && picture->height() > 0)
        SetPreview(*picture);
}

void ToolsModel::SetPreview(const QImage& picture) {
    // Stretches the picture to 130×94 without keeping its aspect ratio; a null picture clears the
    // preview.
    preview_ = picture.isNull() ? QImage() : picture.scaled(130, 94, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    emit changed();
}
