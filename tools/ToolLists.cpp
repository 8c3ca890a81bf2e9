// The drive list, the tools of one drive and all tools grouped by drive.

#include "tools/ToolsModel.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/SharedProcedures.h"
#include "frame/SplashWindow.h"
#include "frame/ToolPaths.h"
#include "touch/Entry.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"
#include "platform/SafePath.h"
#include "users/UserAccount.h"
#include "tools/Drives.h"

#include <utility>

namespace {

// Module name for every ErrPtnr::Proc in this file.
const QString kModule = QStringLiteral("frmConfig");

// Progress text appears only while the splash is loaded and visible.
void splashAction(const QString& text) {
    if (frmSplash::IsLoaded() && frmSplash::Get().isVisible())
        frmSplash::Get().SetAction(text);
}

QString t(int id) { return LNG_Main::GetText(id); }

// The drive as the lists name it: its mount point ("/" for the root).
QString driveText(const QString& root) {
    // Trailing slashes are cut but one character is kept, e.g. "/media/usb/" becomes "/media/usb"
    // and "/" stays "/".
    QString r = root;
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    return r;
}

}  // namespace

// The default entry dialog; the false argument is passed on to Functions::Keyb.
ToolsModel::ToolsModel() {
    keyb_ = [](const QString& prompt, const QString& preset, QString& entered) {
        return Functions::Keyb(prompt, preset, entered, false);
    };
}

// The group keys set up here are the ones the code matches elsewhere: GRP_* for drives, RZPFILES
// and OTHERFILES for drops from lvwToolData.
void ToolsModel::PrepareLists() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("PrepareLists"));
    ep.Step(1, [&] {
        lvwDrives.SetTileLines(2);
        lvwDrives.AddColumn(QStringLiteral("DRIVE"), t(622), QString());
        lvwDrives.AddColumn(QStringLiteral("LONGDRIVE"), QString(), QString());
        lvwDrives.AddColumn(QStringLiteral("TOOLS"), t(623), t(624));
        lvwDrives.AddColumn(QStringLiteral("SPACE"), t(625), t(626));
        lvwDrives.ClearGroups();
        lvwDrives.AddGroup(QStringLiteral("GRP_FIXED"), t(627), 1);
        lvwDrives.AddGroup(QStringLiteral("GRP_REMOVABLE"), t(628), 2);
        lvwDrives.AddGroup(QStringLiteral("GRP_REMOTE"), t(629), 3);

        lvwTools.SetTileLines(2);
        lvwTools.AddColumn(QStringLiteral("NAME"), t(617), t(618));
        lvwTools.AddColumn(QStringLiteral("RECIPES"), t(619), t(621));
        lvwTools.AddColumn(QStringLiteral("TXT"), t(620), QStringLiteral("Stores the number of recipes of the tool"));

        lvwDetailDrives.SetTileLines(1);
        lvwDetailDrives.AddColumn(QStringLiteral("NAME"), t(630), t(631));
        lvwDetailDrives.AddColumn(QStringLiteral("AKTIVE"), t(632), t(633));

        lvwToolData.ClearGroups();
        lvwToolData.AddGroup(QStringLiteral("LOGFILES"), t(634));
        lvwToolData.AddGroup(QStringLiteral("DIAGFILES"), t(635));
        lvwToolData.AddGroup(QStringLiteral("RZPFILES"), t(636));
        lvwToolData.AddGroup(QStringLiteral("OTHERFILES"), t(637));
    });
}

// Only the outermost scope enters; a handler started while busy_ is set gets Entered() false.
ToolsModel::BusyScope::BusyScope(ToolsModel& model) : model_(model), entered_(!model.busy_) {
    if (entered_)
        model_.busy_ = true;
}

// Work deferred while busy runs once the outer scope ends. A rescan wins and clears the
// active-tool request, since a rescan refills the detail list and highlights the active tool
// again.
ToolsModel::BusyScope::~BusyScope() {
    if (!entered_)
        return;
    model_.busy_ = false;
    if (std::exchange(model_.rescanPending_, false)) {
        model_.activePending_ = false;
        model_.SearchLogicalDrives();
    } else if (std::exchange(model_.activePending_, false)) {
        model_.ShowActiveTool();
    }
}

// Checks in order the user level, a selection (noneText with noneKind) and, unless activeText is
// 0, that the entry is not the active tool; true only when all pass.
bool ToolsModel::pickEntry(ErrPtnr::Proc& ep, int level, TileList& list, int noneText, int noneKind, int activeText,
                           TileEntry& entry) {
    bool go = false;
    if (!ep.Step(1, [&] { go = UserAccount::CheckLevel(level); }) || !go)
        return false;
    if (!ep.Step(2, [&] {
            if (const TileEntry* e = list.Selected())
                entry = *e;
            else {
                modHinweis::ShowMsg(t(noneText), QString(), QStringLiteral("OK"), QString(), noneKind);
                go = false;
            }
        }) || !go)
        return false;
    if (activeText == 0)
        return true;
    // The slash is appended so a tag such as "/d/Tools/T1" matches an ActiveToolDir of
    // "/d/Tools/T1/".
    return ep.Step(3, [&] {
        // Exact and case-sensitive, as the tool's folder is compared.
        if (!ActiveToolDir.isEmpty() && (entry.tag + QLatin1Char('/')).contains(ActiveToolDir)) {
            modHinweis::ShowMsg(t(activeText), QString(), QStringLiteral("OK"), QString(), 4);
            go = false;
        }
    }) && go;
}

// Loops until name is one free entry of target with the suffix. An unusable name shows the hint,
// and a clash asks whether to rename (No stops); both then prompt with the preset text plus the
// old name. On success name becomes the checked form.
bool ToolsModel::freeName(ErrPtnr::Proc& ep, const QString& target, QString& name, const QString& suffix, bool folder,
                          int clashText, int promptText, int presetText) {
    for (;;) {
        bool again = false;
        bool stop = false;
        QString checked;
        if (!ep.Step(1, [&] {
                checked = SafePath::CheckedName(name);
                const QString path = checked.isEmpty() ? QString() : safeChildPath(target, checked + suffix);
                if (path.isEmpty()) {
                    // A name that cannot be one entry of the folder: asked anew.
                    modHinweis::ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 1);
                    again = true;
                } else if (folder ? Dateisystem::DirExists(path) : Dateisystem::FileExists(path)) {
                    if (modHinweis::ShowMsg(t(clashText), TextYes, QString(), TextNo, 1) != 1) {
                        stop = true;
                        return;
                    }
                    again = true;
                }
                if (again) {
                    QString entered;
                    if (!keyb(t(promptText), t(presetText) + name, entered)) {
                        stop = true;
                        return;
                    }
                    // The typed name is checked again on the next pass, not taken as it is.
                    name = entered;
                }
            }) || stop)
            return false;
        if (!again) {
            name = checked;
            return true;
        }
    }
}

// A call while busy is remembered and run by the outer BusyScope once it ends.
void ToolsModel::SearchLogicalDrives() {
    BusyScope busy(*this);
    if (!busy.Entered()) {
        rescanPending_ = true;
        return;
    }
    searchLogicalDrives();
}

// Deferred the same way while busy; otherwise marks the active tool and lists its drive's tools.
void ToolsModel::ShowActiveTool() {
    BusyScope busy(*this);
    if (!busy.Entered()) {
        activePending_ = true;
        return;
    }
    const QString drive = HighlightActiveTool();
    ShowTools(drive);
}

void ToolsModel::searchLogicalDrives() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SearchLogicalDrives"));
    QList<Drives::Probe> probes;
    {
        // Drawing of the drive list resumes at the end of this block, before the detail list is
        // filled.
        DrawingSuspension suspend(lvwDrives);
        if (!ep.Step(1, [&] { lvwDrives.Clear(); }))
            return;
        if (!ep.Step(2, [&] {
                const QString work = Functions::WorkDir();
                const auto workVolume = Volumes::VolumeOf(work);
                const QString workRoot = workVolume ? workVolume->root : QString();
                // The drive of the work directory keeps its tools in the work
                // directory; every other drive in "Tolvex 2/Tools".
                probes = Drives::ProbeVolumes([work, workRoot](const Volume& v) {
                    if (v.kind == VolumeKind::Fixed && v.root == workRoot)
                        return work + QStringLiteral("/TOOLS/");
                    return v.root + QStringLiteral("Tolvex 2/Tools/");
                });
                // Reset on each scan; it collects the tools folders of drives that gave no answer,
                // which the detail fill then does not query.
                silentFolders_.clear();
            }))
            return;
        for (const Drives::Probe& p : probes) {
            const QString drive = driveText(p.volume.root);
            if (!ep.Step(3, [&] {
                    splashAction(t(638) + drive);
                    if (!p.answered)
                        silentFolders_.insert(p.toolsFolder);
                    switch (p.volume.kind) {
                    case VolumeKind::Removable:
                        AddDriveListItem(t(639) + drive, drive, p.toolsFolder, IconRemovable,
                                         QStringLiteral("GRP_REMOVABLE"), p.space.free);
                        break;
                    case VolumeKind::Network:
                        AddDriveListItem(t(641) + drive, drive, p.toolsFolder, IconNetwork,
                                         QStringLiteral("GRP_REMOTE"), p.space.free);
                        break;
                    case VolumeKind::Fixed:
                        // Fixed drives are listed only when they answered and are larger than
                        // MinFixedDriveBytes; removable and network drives are listed even when
                        // they did not answer.
                        if (p.answered && double(p.space.total) > MinFixedDriveBytes)
                            AddDriveListItem(t(640) + drive, drive, p.toolsFolder, IconFixed,
                                             QStringLiteral("GRP_FIXED"), p.space.free);
                        break;
                    default:
                        break;  // optical drives and the like hold no tools
                    }
                }))
                return;
        }
    }
    ep.Step(4, [&] { Fill_lvwDetailDrives(); });
}

void ToolsModel::AddDriveListItem(const QString& description, const QString& drive, const QString& toolsFolder,
                                  int icon, const QString& groupKey, int64_t freeBytes) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("AddDriveListItem"));
    QString key;
    if (!ep.Step(1, [&] {
            // Keys run I0, I1, ... in the order of adding, since the list was cleared at the start
            // of the scan.
            key = QStringLiteral("I%1").arg(lvwDrives.Count());
            lvwDrives.Add(key, drive, icon);
        }))
        return;
    if (!ep.Step(2, [&] {
            TileEntry* e = lvwDrives.Find(key);
            e->tag = toolsFolder;
            e->group = groupKey;
        }))
        return;
    // This description serves as the detail group key and is matched by ShowTools and
    // HighlightActiveTool, so it must differ between drives; the mount point in it keeps it
    // distinct.
    if (!ep.Step(3, [&] { lvwDrives.Find(key)->SetSub(1, description, false); }))
        return;
    ep.Step(4, [&] {
        lvwDrives.Find(key)->SetSub(3, Dateisystem::Bytes2String(freeBytes) + t(642), true);
        lvwDrives.Touch();
    });
}

void ToolsModel::Fill_lvwDetailDrives() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Fill_lvwDetailDrives"));
    {
        DrawingSuspension suspend(lvwDetailDrives);
        if (!ep.Step(1, [&] {
                lvwDetailDrives.Clear();
                lvwDetailDrives.ClearGroups();
            }))
            return;
        QStringList folders;
        QList<std::optional<QStringList>> names;
        // One query covers all drives that answered; drives that did not answer get no names and
        // so show zero tools.
        if (!ep.Step(2, [&] {
                QStringList asked;
                for (const TileEntry& d : lvwDrives.Entries()) {
                    folders << d.tag;
                    if (!silentFolders_.contains(d.tag))
                        asked << d.tag;
                }
                const auto found = Drives::ToolNames(asked);
                for (const QString& f : folders) {
                    // names is aligned by index with lvwDrives, which the loop below relies on.
                    const qsizetype at = asked.indexOf(f);
                    names << (at >= 0 ? found[at] : std::nullopt);
                }
            }))
            return;
        for (int i = 0; i < lvwDrives.Count(); ++i) {
            if (!ep.Step(3, [&] {
                    TileEntry& drive = lvwDrives.At(i);
                    splashAction(t(643) + drive.text);
                    const QString description = drive.SubText(1);
                    // Each drive gets a group keyed and titled by its description, ordered as in
                    // the drive list.
                    lvwDetailDrives.AddGroup(description, description, i + 1);
                    const QStringList tools = names[i].value_or(QStringList());
                    drive.SetSub(2, Functions::SingularPlural(int32_t(tools.size()), t(644), t(645)), true);
                    const QString folder = drive.tag;
                    for (const QString& name : tools) {
                        // Detail keys run I0, I1, ... across all drives; ShowTools reuses them in
                        // lvwTools, so rename and delete find a tool under one key in both lists.
                        const QString key = QStringLiteral("I%1").arg(lvwDetailDrives.Count());
                        TileEntry& e = lvwDetailDrives.Add(key, name, IconTool);
                        e.tag = folder + name;
                        e.group = description;
                    }
                }))
                return;
        }
        lvwDrives.Touch();
    }
    QString drive;
    // When the active tool is not found, the drive key is empty and lvwTools keeps its contents.
    if (!ep.Step(4, [&] { drive = HighlightActiveTool(); }))
        return;
    if (!drive.isEmpty())
        ep.Step(5, [&] { ShowTools(drive); });
}

// Moves the active-tool mark to the tile whose tag equals the active path and returns the key of
// the drive holding it, or an empty key.
QString ToolsModel::HighlightActiveTool() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("HighlightActiveTool"));
    QString result;
    const QString active = ActiveToolPath + ActiveToolName;
    int marked = -1;
    if (!ep.Step(1, [&] {
            for (int i = 0; i < lvwDetailDrives.Count(); ++i) {
                TileEntry& e = lvwDetailDrives.At(i);
                // Only the first marked tile is looked at: if it is still the active tool it stays
                // marked, otherwise its mark is cleared.
                if (e.icon != IconActiveTool)
                    continue;
                if (e.tag == active) {
                    marked = i;
                } else {
                    e.SetSub(1, QString(), false);
                    e.icon = IconTool;
                }
                break;
            }
        }))
        return result;
    // A new mark is searched only when the old one did not already fit.
    if (marked < 0 && !ep.Step(2, [&] {
            for (int i = 0; i < lvwDetailDrives.Count(); ++i) {
                TileEntry& e = lvwDetailDrives.At(i);
                if (e.tag.size() == active.size() && e.tag == active) {
                    e.SetSub(1, t(646), true);
                    e.icon = IconActiveTool;
                    marked = i;
                    break;
                }
            }
        }))
        return result;
    lvwDetailDrives.Touch();
    if (marked < 0)
        return result;
    // The drive is found through its description, which is the marked tile's group.
    ep.Step(3, [&] {
        const QString group = lvwDetailDrives.At(marked).group;
        for (const TileEntry& d : lvwDrives.Entries()) {
            if (d.SubText(1) == group) {
                result = d.key;
                break;
            }
        }
    });
    return result;
}

// An unknown drive key leaves lvwTools unchanged; otherwise lvwTools is rebuilt with one group
// holding that drive's tools from the detail list.
void ToolsModel::ShowTools(const QString& driveKey) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ShowTools"));
    const TileEntry* found = lvwDrives.Find(driveKey);
    if (!found)
        return;
    const TileEntry drive = *found;
    DrawingSuspension suspend(lvwTools);
    const QString description = drive.SubText(1);
    if (!ep.Step(1, [&] {
            lvwTools.ClearGroups();
            lvwTools.AddGroup(drive.group, description);
            lvwTools.Clear();
        }))
        return;
    std::vector<TileEntry> tools;
    QList<Drives::ToolFacts> facts;
    if (!ep.Step(2, [&] {
            QStringList tags;
            for (const TileEntry& e : lvwDetailDrives.Entries()) {
                if (e.group == description) {
                    tools.push_back(e);
                    tags << e.tag;
                }
            }
            // Facts for all tags come from one call and are read by the same index as tools.
            facts = Drives::Facts(tags);
        }))
        return;
    for (size_t i = 0; i < tools.size(); ++i) {
        if (!ep.Step(3, [&] {
                const TileEntry& d = tools[i];
                // The tile keeps the detail list's key, icon and tag, so the active mark and later
                // lookups by key carry over.
                TileEntry& e = lvwTools.Add(d.key, d.text, d.icon);
                e.tag = d.tag;
                e.group = drive.group;
                e.SetSub(1, Functions::SingularPlural(facts[qsizetype(i)].recipes, t(647), t(648)), true);
                if (facts[qsizetype(i)].maintenance)
                    e.SetSub(2, t(649), true);
            }))
            return;
    }
}
