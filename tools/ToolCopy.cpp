// Copying by drag and drop: a tool onto a drive (export and import alike),
// a recipe or a folder of a tool onto another tool.

#include "tools/ToolsModel.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"
#include "platform/SafePath.h"
#include "tools/Drives.h"
#include "tools/FileJobs.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Module name handed to every ErrPtnr::Proc in this file, so errors raised here are reported under
// frmConfig.
const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

// Shows the text with a single OK button; in this file kind 3 is used for failures and 4 for
// success messages.
void okMessage(const QString& text, int kind) { modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), kind); }


// The drop questions: Yes needs user level 3.
bool askWithLevel3(const QString& text) {
    // Only the first button counts as consent: the returned answer must be 1, so No or any other
    // answer refuses the drop.
    return modHinweis::ShowMsgEx(2, text, TextYes + QStringLiteral("3"), TextNo) == 1;
}

// Reads the digits at the start of the trimmed text, e.g. " 12 recipes" gives 12; text without a
// leading digit gives an empty prefix and so 0.
int leadingNumber(const QString& text) {
    const QString s = text.trimmed();
    qsizetype n = 0;
    while (n < s.size() && s[n].isDigit())
        ++n;
    return s.left(n).toInt();
}

// The sub-folders of a tool folder that a tool copy takes along: real
// folders (a plain file is never copied as one) without a dot in their
// name, in the order the system delivers them. A link among them is taken
// too, so that the copy names it among the links it did not bring in.
QStringList copiedFolders(const QString& source) {
    QStringList out;
    // The folder's spelling is resolved for case before it is listed, so entries are read from the
    // folder as it exists on disk.
    const QString dir = PathMatch::ResolveCase(source);
    for (const QString& e : PathMatch::RawEntries(dir)) {
        // Hidden names and the LOGFILES folder, in any case, are never part of the copy.
        if (e.startsWith(QLatin1Char('.')) || e.compare(QLatin1String("LOGFILES"), Qt::CaseInsensitive) == 0)
            continue;
        if (!PathMatch::WildcardMatch(QStringLiteral("*."), e))
            continue;
        const QFileInfo info(dir + QLatin1Char('/') + e);
        // isSymLink is tested on its own, so a link is listed even when it points to a plain file.
        if (info.isSymLink() || info.isDir())
            out << e;
    }
    return out;
}

// The links a copy left out, below the copy's message (none: the message
// as it is). Names are shown from the copied folder on, at most ten.
QString withSkippedLinks(const QString& message, const QStringList& links, const QString& from) {
    // Returning the message untouched keeps the plain messages for copies that skipped nothing.
    if (links.isEmpty())
        return message;
    // Language id 2 selects the English heading and tail; any other id gets the German texts.
    const bool english = LNG_Main::LngId() == 2;
    QString text = message + QStringLiteral("\r\n\r\n") +
                   (english ? QStringLiteral("Symbolic links were not copied:")
                            : QStringLiteral("Symbolische Verknüpfungen wurden nicht kopiert:"));
    // With 13 links, the first 10 names are listed and the tail reads "... and 3 more".
    constexpr int kShown = 10;
    for (int i = 0; i < links.size() && i < kShown; ++i) {
        QString name = links[i];
        // Names under the copied folder are shown relative to it; other names stay whole.
        if (name.startsWith(from))
            name = name.mid(from.size());
        text += QStringLiteral("\r\n") + name;
    }
    if (links.size() > kShown)
        text += QStringLiteral("\r\n") + (english ? QStringLiteral("... and %1 more") : QStringLiteral("... und %1 weitere"))
                                              .arg(links.size() - kShown);
    return text;
}

// A message that names left-out links stays until it is answered.
int kindWithLinks(int kind, const QStringList& links) { return links.isEmpty() || kind != 4 ? kind : 0; }

}  // namespace

// While another handler holds the model busy, the click is dropped, not queued; otherwise it
// selects the drive and lists its tools in lvwTools.
void ToolsModel::lvwDrives_ItemClick(const QString& key) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    lvwDrives.Select(key);
    ShowTools(key);
}

// Selects the tool in the detail list and loads its data through GetToolData; an unknown key
// selects but loads nothing.
void ToolsModel::lvwDetailDrives_ItemClick(const QString& key) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    lvwDetailDrives.Select(key);
    if (const TileEntry* e = lvwDetailDrives.Find(key))
        GetToolData(*e);
}

// The preview is built from the entry's tag; a key not in lvwTools does nothing, and errors are
// caught by step 1.
void ToolsModel::lvwTools_MouseDown(const QString& key) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwTools_MouseDown"));
    ep.Step(1, [&] {
        if (const TileEntry* e = lvwTools.Find(key)) {
            const QString tag = e->tag;
            ItemPreview(tag);
        }
    });
}

// Only tools in lvwTools can be dragged; they allow copy or move.
int ToolsModel::AllowedEffects(const TileList& list) {
    if (list.Name() == QLatin1String("lvwTools"))
        return EffectCopyOrMove;
    return EffectNone;  // drives and the tools of the detail list stay where they are
}

// Both drive lists offer copy as the drop effect; any other list shows move.
int ToolsModel::DragOverEffect(const TileList& list) {
    if (list.Name() == QLatin1String("lvwDrives"))
        return EffectCopy;
    if (list.Name() == QLatin1String("lvwDetailDrives"))
        return EffectCopy;
    return EffectMove;
}

// Drops a tool from lvwTools onto a drive. An unknown drive or an empty key ends silently, while a
// key that no longer names a tool raises error 35601. The detail list is refilled only after the
// user agreed and the copy succeeded.
void ToolsModel::lvwDrives_OLEDragDrop(const QMimeData* data, const QString& dropKey) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwDrives_OLEDragDrop"));
    QString key;
    TileEntry drive;
    bool found = false;
    if (!ep.Step(1, [&] {
            key = lvwTools.KeyFromDragData(data);
            if (const TileEntry* d = lvwDrives.Find(dropKey)) {
                drive = *d;
                found = true;
            }
        }))
        return;
    if (!found || key.isEmpty())
        return;
    TileEntry tool;
    if (!ep.Step(3, [&] {
            const TileEntry* e = lvwTools.Find(key);
            if (!e)
                ErrPtnr::Raise(35601, QStringLiteral("Element not found: ") + key);
            tool = *e;
        }))
        return;
    bool go = false;
    if (!ep.Step(4, [&] { go = askWithLevel3(StringFunctions::Sprintf(t(719), tool.text, drive.SubText(1))); }) || !go)
        return;
    if (!ep.Step(5, [&] { go = DoCopyTool(tool.tag, drive.tag, tool.text); }) || !go)
        return;
    ep.Step(6, [&] { Fill_lvwDetailDrives(); });
}

// name is taken by value because freeName may replace it with a free name. Texts 563, 583 and 593
// are the clash question, the prompt and its preset, and true makes it look for an existing
// folder.
bool ToolsModel::DoCopyTool(const QString& source, const QString& target, QString name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoCopyTool"));
    bool result = false;
    if (!freeName(ep, target, name, QString(), true, 563, 583, 593))
        return result;
    const QString folder = safeChildPath(target, name);
    QString destination;
    // The path returned by CreateSavePath is used as the destination of every copy step.
    if (!ep.Step(2, [&] { destination = Dateisystem::CreateSavePath(folder); }))
        return result;
    // A trailing slash lets src + e name each child folder directly.
    QString src = source;
    if (!src.endsWith(QLatin1Char('/')))
        src += QLatin1Char('/');
    std::optional<QStringList> entries;
    if (!ep.Step(3, [&] {
            // The folder is listed off the UI thread under the drives' time-out; an empty result
            // is turned into a path access error, so nothing is copied.
            entries = OffThread::Run<QStringList>([src] { return copiedFolders(src); }, Drives::TimeOut());
            if (!entries)
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + source);
        }))
        return result;
    // The whole tool is one copy: every file is made durable together.
    QList<FileOperations::CopyStep> steps;
    // One step per folder, then the INI files last. With 3 folders, failedStep 0 to 2 is a folder
    // failure (text 610, step 4), while 3 means only the INI files failed (text 609, step 5).
    for (const QString& e : *entries)
        steps.append({src + e, destination});
    steps.append({src + QStringLiteral("*.INI"), destination});
    FileOperations::CopyOutcome copied;
    bool failed = false;
    if (!ep.Step(4, [&] {
            copied = FileJobs::CopyAll(steps);
            if (copied.result != FileOperations::Ok && copied.failedStep < entries->size()) {
                okMessage(withSkippedLinks(t(610), copied.skippedLinks, src), 3);
                failed = true;
            }
        }) || failed)
        return result;
    if (!ep.Step(5, [&] {
            if (copied.result != FileOperations::Ok) {
                okMessage(withSkippedLinks(t(609), copied.skippedLinks, src), 3);
                failed = true;
            }
        }) || failed)
        return result;
    ep.Step(6, [&] {
        // The result becomes true only here, once every step reported Ok; with skipped links the
        // message waits for an answer.
        okMessage(withSkippedLinks(t(584), copied.skippedLinks, src), kindWithLinks(4, copied.skippedLinks));
        result = true;
    });
    return result;
}

// Drops an entry of lvwToolData onto a tool of the detail list. Recipes (RZPFILES) and other
// folders (OTHERFILES) are copied; entries of any other group are ignored without a message.
void ToolsModel::lvwDetailDrives_OLEDragDrop(const QMimeData* data, const QString& dropKey) {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("lvwDetailDrives_OLEDragDrop"));
    QString key;
    TileEntry target;
    bool found = false;
    if (!ep.Step(1, [&] {
            key = lvwToolData.KeyFromDragData(data);
            if (const TileEntry* d = lvwDetailDrives.Find(dropKey)) {
                target = *d;
                found = true;
            }
        }))
        return;
    if (!found || key.isEmpty())
        return;
    TileEntry dragged;
    if (!ep.Step(3, [&] {
            const TileEntry* e = lvwToolData.Find(key);
            if (!e)
                ErrPtnr::Raise(35601, QStringLiteral("Element not found: ") + key);
            dragged = *e;
        }))
        return;
    bool go = false;
    if (dragged.group == QLatin1String("RZPFILES")) {
        if (!ep.Step(4, [&] { go = askWithLevel3(StringFunctions::Sprintf(t(715), dragged.text, target.text)); }) || !go)
            return;
        // Recipes go into the target tool's parameter folder; the tool folder itself is the
        // entry's tag.
        if (!ep.Step(5, [&] { go = DoCopyRecipe(dragged.tag, target.tag + QStringLiteral("/parameter/"), dragged.text); }) || !go)
            return;
        ep.Step(6, [&] {
            if (TileEntry* tool = lvwTools.Find(target.key)) {
                // Adds one recipe to the count shown in lvwTools, e.g. "4 recipes" becomes 5;
                // nothing happens when the target tool is not shown there.
                tool->SetSub(1, Functions::SingularPlural(leadingNumber(tool->SubText(1)) + 1, t(650), t(651)), true);
                lvwTools.Touch();
            }
        });
    } else if (dragged.group == QLatin1String("OTHERFILES")) {
        if (!ep.Step(7, [&] { go = askWithLevel3(StringFunctions::Sprintf(t(716), dragged.text, target.text)); }) || !go)
            return;
        if (!ep.Step(8, [&] { go = DoCopyDir(dragged.tag, target.tag, dragged.text); }) || !go)
            return;
        ep.Step(9, [&] {
            // Only a copied folder whose path contains "/Wartung" sets the maintenance line of the
            // target tool.
            if (!dragged.tag.contains(QLatin1String("/Wartung")))
                return;
            if (TileEntry* tool = lvwTools.Find(target.key)) {
                tool->SetSub(2, t(652), true);
                lvwTools.Touch();
            }
        });
    }
}

bool ToolsModel::DoCopyRecipe(const QString& source, const QString& target, QString name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoCopyRecipe"));
    bool result = false;
    // The free-name check looks for an existing file with the .rzp suffix, using texts 656 to 658.
    if (!freeName(ep, target, name, QStringLiteral(".rzp"), false, 656, 657, 658))
        return result;
    QString folder;
    // The parameter folder is created if needed, and the path returned is where the recipe goes.
    if (!ep.Step(2, [&] { folder = Dateisystem::CreateSavePath(target); }))
        return result;
    bool failed = false;
    QStringList links;
    if (!ep.Step(3, [&] {
            // An empty path means the checked name does not fit as one entry of the folder; that
            // is reported like a failed copy.
            const QString copy = safeChildPath(folder, name + QStringLiteral(".rzp"));
            FileOperations::CopyOutcome copied;
            if (!copy.isEmpty())
                copied = FileJobs::CopyAll({{source, copy}});
            // A single source is copied, so any skipped link can only be the recipe itself.
            links = copied.skippedLinks;
            // A recipe that is a link is not copied at all.
            if (copy.isEmpty() || copied.result != FileOperations::Ok || !links.isEmpty()) {
                okMessage(withSkippedLinks(t(659), links, QString()), 3);
                failed = true;
            }
        }) || failed)
        return result;
    ep.Step(4, [&] {
        // Plain success text, because a copy with skipped links never reaches this step.
        okMessage(t(660), 4);
        result = true;
    });
    return result;
}

bool ToolsModel::DoCopyDir(const QString& source, const QString& target, const QString& name) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoCopyDir"));
    bool result = false;
    QString own;
    // own keeps the leading slash, e.g. "/a/T1/Wartung" gives "/Wartung", so target + own names
    // the folder the copy would create.
    if (!ep.Step(1, [&] { own = source.mid(source.lastIndexOf(QLatin1Char('/'))); }))
        return result;
    bool stop = false;
    if (!ep.Step(2, [&] {
            // Only answer 3 (No) stops; Yes lets the copy go ahead into the existing folder.
            if (Dateisystem::DirExists(target + own))
                stop = modHinweis::ShowMsg(StringFunctions::Sprintf(t(655), name), TextYes, QString(), TextNo, 1) == 3;
        }) || stop)
        return result;
    bool failed = false;
    FileOperations::CopyOutcome copied;
    // The parent with its trailing slash, e.g. "/a/T1/", so that listed link names start at the
    // copied folder ("Wartung/...").
    const QString from = source.left(source.lastIndexOf(QLatin1Char('/')) + 1);
    if (!ep.Step(3, [&] {
            copied = FileJobs::CopyAll({{source, target}});
            // A folder that is itself a link is not copied at all.
            const bool itselfALink =
                copied.skippedLinks.contains(QDir::cleanPath(PathMatch::ResolveCase(PathMatch::NativeSeparators(source))));
            // The source is compared with the skipped links after native separators, case
            // resolution and cleanPath; a match means the folder itself was a link and counts as a
            // failure.
            if (copied.result != FileOperations::Ok || itselfALink) {
                okMessage(withSkippedLinks(StringFunctions::Sprintf(t(717), name), copied.skippedLinks, from), 3);
                failed = true;
            }
        }) || failed)
        return result;
    ep.Step(4, [&] {
        okMessage(withSkippedLinks(StringFunctions::Sprintf(t(718), name), copied.skippedLinks, from),
                  kindWithLinks(4, copied.skippedLinks));
        result = true;
    });
    return result;
}
