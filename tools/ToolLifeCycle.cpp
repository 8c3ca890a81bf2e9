// Activating, creating, renaming and deleting tools.

#include "tools/ToolsModel.h"

#include "devices/Identify.h"
#include "devices/Model.h"
#include "devices/OnlineMode.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/SplashWindow.h"
#include "frame/StationHooks.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/SettingsApi.h"
#include "platform/Dateisystem.h"
#include "platform/FileOperations.h"
#include "platform/SafePath.h"
#include "tools/Drives.h"
#include "tools/FileJobs.h"
#include "users/UserAccount.h"

#include <QApplication>
#include <QTimer>

namespace {

// Module name for every ErrPtnr::Proc in this file, the same as in the copy handlers.
const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

// Short notice with one OK button, kind 4.
void shortInfo(int textId) { modHinweis::ShowMsg(t(textId), QString(), QStringLiteral("OK"), QString(), 4); }

// True only for answer 1 (Yes); No or any other answer counts as refusal.
bool yesNo(const QString& text, int kind) {
    return modHinweis::ShowMsg(text, TextYes, QString(), TextNo, kind) == 1;
}

// Free space of the drive as text plus a suffix; an unknown space shows as 0 bytes.
QString freeText(const QString& drive, int suffixId) {
    const auto space = Drives::SpaceOf(drive);
    return Dateisystem::Bytes2String(space ? space->free : 0) + t(suffixId);
}

// The main window comes back and its cycle runs again, whichever way the
// activation ends once the station was stopped for it.
class StationRestart {
public:
    // A run that fails after Arm still brings the main window back; Restart disarms first, so an
    // activation that ends normally does not restart twice.
    ~StationRestart() {
        if (armed_)
            Restart();
    }
    void Arm() { armed_ = true; }
    void Restart() {
        armed_ = false;
        if (MainFormApi* form = main_form()) {
            if (form->Form())
                form->Form()->show();
            if (form->mainTimer())
                form->mainTimer()->start();
        }
        // The splash shown during activation is unloaded whether or not a form exists.
        frmSplash::Unload();
    }

private:
    bool armed_ = false;
};

}  // namespace

// Makes the selected tool the active one. It needs level 1, a selection (597), a tool that is not
// already active (598) and one not on a removable drive (599); only then is the station stopped
// and the tool loaded.
void ToolsModel::cmdChange_Click() {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdChange_Click"));
    bool allowed = false;
    if (!ep.Step(1, [&] { allowed = UserAccount::CheckLevel(1); }) || !allowed)
        return;
    TileEntry tool;
    bool go = false;
    if (!ep.Step(2, [&] {
            if (TileEntry* e = lvwTools.Selected()) {
                tool = *e;
                go = true;
            } else {
                shortInfo(597);
            }
        }) || !go)
        return;
    if (!ep.Step(3, [&] {
            if (tool.tag == ActiveToolPath + ActiveToolName) {
                shortInfo(598);
                go = false;
            }
        }) || !go)
        return;
    if (!ep.Step(4, [&] {
            if (tool.group == QLatin1String("GRP_REMOVABLE")) {
                shortInfo(599);
                go = false;
            }
        }) || !go)
        return;
    if (!ep.Step(5, [&] {
            // Both keys are written as one batch; a failed commit raises an error before the
            // station is stopped, so a failed write leaves the running tool untouched.
            IniFile::WriteBatch batch;
            IniFile::SetIni(QStringLiteral("TOOL"), QStringLiteral("TOOLNAME"), tool.text);
            // The parent path is the tag minus the name, e.g. tag "/d/Tools/T1" with text "T1"
            // stores "/d/Tools/".
            IniFile::SetIni(QStringLiteral("TOOL"), QStringLiteral("TOOLPATH"), tool.tag.left(tool.tag.size() - tool.text.size()));
            if (!batch.Commit())
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: kvz.ini"));
        }))
        return;
    StationRestart restart;
    if (!ep.Step(6, [&] {
            // Arm comes before Stop_Tool, so even a failing stop ends with the window and timer
            // restarted.
            restart.Arm();
            Functions::Stop_Tool(false);
        }))
        return;
    if (!ep.Step(7, [&] {
            // The splash needs a widget application; under a plain core application this step
            // shows nothing.
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                frmSplash& splash = frmSplash::Get();
                splash.show();
                splash.SetAction(t(578));
                QCoreApplication::processEvents();
            }
        }))
        return;
    if (!ep.Step(8, [&] { Functions::SetActiveToolDirectorys(); }))
        return;
    if (!ep.Step(9, [&] {
            // Zones are numbered 1 to ZoneCount; the first zone without a device address or zone
            // number triggers a single identification, not one per zone.
            for (int z = 1; z <= ZoneCount; ++z) {
                const clsKVZ_Zone& zone = Zones(z);
                if (zone.GerAdr == 0 || zone.GerZon == 0) {
                    Functions::IdentifyKVZ();
                    break;
                }
            }
        }))
        return;
    if (!ep.Step(10, [&] { Functions::LoadActiveTool(); }))
        return;
    if (!ep.Step(11, [&] { Host().InitForms(); }))
        return;
    // The zone check and the resumed scan apply only when online.
    if (IsOnline) {
        if (!ep.Step(12, [&] {
                Functions::CheckBiggerIniZone(ZoneCount);
                Functions::ResumeScan();
            }))
            return;
    }
    if (!ep.Step(13, [&] { Settings().RefreshGrpSettingsTable(); }))
        return;
    if (!ep.Step(14, [&] { Host().SendFullRefresh(); }))
        return;
    // Explicit restart at the end; it disarms, so the destructor then does nothing.
    ep.Step(15, [&] { restart.Restart(); });
}

// Creates an empty tool folder on the selected drive after a level 3 check, without an active-tool
// check (activeText 0).
void ToolsModel::cmdNewTool_Click() {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdNewTool_Click"));
    TileEntry drive;
    if (!pickEntry(ep, 3, lvwDrives, 611, 3, 0, drive))
        return;
    bool go = true;
    if (!ep.Step(3, [&] {
            const auto space = Drives::SpaceOf(drive.text);
            // Drives with less free space than NewToolBytes, or whose space cannot be read, are
            // refused.
            if (double(space ? space->free : 0) < NewToolBytes) {
                modHinweis::ShowMsg(StringFunctions::Sprintf(t(712), drive.SubText(1)), QString(),
                                    QStringLiteral("OK"), QString(), 3);
                go = false;
            }
        }) || !go)
        return;
    const QString folder = drive.tag;
    QString name;
    for (;;) {
        QString entered;
        if (!ep.Step(4, [&] { go = keyb(t(594), QString(), entered); }) || !go)
            return;
        bool again = false;
        if (!ep.Step(5, [&] {
                // Blanks, then dots, are trimmed and the name is upper-cased, e.g. " tool1. "
                // becomes "TOOL1".
                name = Functions::Trim(Functions::Trim(entered, QStringLiteral(" ")).toUpper(), QStringLiteral("."));
            }))
            return;
        if (!ep.Step(6, [&] {
                // An empty name ends silently; an invalid one shows the hint and ends too, without
                // asking again.
                if (name.isEmpty()) {
                    go = false;
                } else if (!Dateisystem::IsValidFileName(name) || safeChildPath(folder, name).isEmpty()) {
                    modHinweis::ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 3);
                    go = false;
                }
            }) || !go)
            return;
        if (!ep.Step(7, [&] {
                if (Dateisystem::DirExists(safeChildPath(folder, name))) {
                    // When the folder exists, Yes asks for another name and No ends the command.
                    again = yesNo(t(595), 1);
                    go = again;
                }
            }) || !go)
            return;
        if (!again)
            break;
    }
    if (!ep.Step(8, [&] { Dateisystem::CreateSavePath(safeChildPath(folder, name)); }))
        return;
    QString key;
    if (!ep.Step(9, [&] {
            // The first key "C1", "C2", ... not yet in the detail list; the same key is used in
            // lvwTools so both tiles can be found together.
            for (int n = 1;; ++n) {
                key = QStringLiteral("C%1").arg(n);
                if (lvwDetailDrives.IndexOf(key) < 0)
                    break;
            }
        }))
        return;
    // drive.tag ends with a slash, so the tag is the full tool folder.
    const QString tag = folder + name;
    // The lists show the new entries once they are complete: a list drawn
    // between adding an entry and giving it its group places the tile
    // outside the drive's group.
    DrawingSuspension holdDetail(lvwDetailDrives);
    DrawingSuspension holdTools(lvwTools);
    if (!ep.Step(10, [&] {
            TileEntry& e = lvwDetailDrives.Add(key, name, IconTool);
            e.tag = tag;
            // The detail list is grouped by the drive's description, as Fill_lvwDetailDrives sets
            // it up.
            e.group = drive.SubText(1);
        }))
        return;
    if (!ep.Step(11, [&] {
            TileEntry& e = lvwTools.Add(key, name, IconTool);
            e.tag = tag;
            e.SetSub(1, t(612), true);
            e.group = drive.group;
        }))
        return;
    ep.Step(12, [&] {
        const QString free = freeText(drive.text, 669);
        if (TileEntry* d = lvwDrives.Find(drive.key)) {
            // The tool count is taken from lvwTools after the new tile was added.
            d->SetSub(2, Functions::SingularPlural(lvwTools.Count(), t(667), t(668)), true);
            d->SetSub(3, free, true);
            lvwDrives.Touch();
        }
    });
}

// Renames the selected tool folder after a level 4 check; the active tool is refused (608).
void ToolsModel::cmdRenameTool_Click() {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdRenameTool_Click"));
    TileEntry tool;
    if (!pickEntry(ep, 3, lvwTools, 607, 4, 608, tool))
        return;
    bool go = false;
    QString parent;
    // The parent folder is the tag minus the current name.
    if (!ep.Step(4, [&] { parent = tool.tag.left(tool.tag.size() - tool.text.size()); }))
        return;
    QString name, target;
    for (;;) {
        QString entered;
        if (!ep.Step(5, [&] { go = keyb(StringFunctions::Sprintf(t(711), tool.text), QString(), entered); }) || !go)
            return;
        // A blank entry ends the command without a message.
        if (entered.trimmed().isEmpty())
            return;
        // The name as typed, blanks trimmed and case kept, but only one that
        // stays a single folder below the tools folder.
        bool again = false;
        if (!ep.Step(6, [&] {
                name = SafePath::CheckedName(entered);
                target = safeChildPath(parent, name);
                // Unlike a new tool, an unusable name shows the hint and asks again.
                if (target.isEmpty() || !Dateisystem::IsValidFileName(name)) {
                    modHinweis::ShowMsg(Functions::GetHintText(3), QString(), QStringLiteral("OK"), QString(), 1);
                    again = true;
                }
            }))
            return;
        if (again)
            continue;
        if (!ep.Step(7, [&] {
                if (Dateisystem::DirExists(target)) {
                    // An existing folder of that name: Yes asks again, No ends.
                    again = yesNo(t(596), 1);
                    go = again;
                }
            }) || !go)
            return;
        if (!again)
            break;
    }
    bool renamed = false;
    if (!ep.Step(8, [&] {
            // A rename that does not return Ok raises a path access error, so both lists keep the
            // old name.
            const int32_t r = FileJobs::Rename(tool.tag, target);
            if (r != FileOperations::Ok)
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + tool.tag);
            renamed = true;
        }))
        return;
    if (!renamed)
        return;  // the folder kept its name: so do the lists
    ep.Step(9, [&] {
        // Both lists hold the tool under the same key, so each is updated by it.
        for (TileList* list : {&lvwTools, &lvwDetailDrives}) {
            if (TileEntry* e = list->Find(tool.key)) {
                e->tag = target;
                e->text = name;
                list->Touch();
            }
        }
    });
}

// Deletes the selected tool folder after a level 4 check and a confirmation; the active tool is
// refused (580).
void ToolsModel::cmdDelete_Click() {
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDelete_Click"));
    TileEntry tool;
    if (!pickEntry(ep, 3, lvwTools, 613, 4, 580, tool))
        return;
    bool go = false;
    if (!ep.Step(4, [&] { go = yesNo(StringFunctions::Sprintf(t(713), tool.text), 1); }) || !go)
        return;
    if (!ep.Step(5, [&] {
            // A failed delete is reported and leaves all three lists unchanged.
            if (FileJobs::Delete(tool.tag) != FileOperations::Ok) {
                modHinweis::ShowMsg(StringFunctions::Sprintf(t(714), tool.text), QString(), QStringLiteral("OK"),
                                    QString(), 3);
                go = false;
            }
        }) || !go)
        return;
    if (!ep.Step(6, [&] {
            for (int i = 0; i < lvwDrives.Count(); ++i) {
                // The drive whose tools folder plus the tool's name gives the tool's tag.
                if (lvwDrives.At(i).tag + tool.text != tool.tag)
                    continue;
                const QString key = lvwDrives.At(i).key;
                const QString free = freeText(lvwDrives.At(i).text, 616);
                if (TileEntry* d = lvwDrives.Find(key)) {
                    // The tool is still in lvwTools at this point, so one is subtracted from its
                    // count.
                    d->SetSub(2, Functions::SingularPlural(lvwTools.Count() - 1, t(614), t(615)), true);
                    d->SetSub(3, free, true);
                    lvwDrives.Touch();
                }
                break;
            }
        }))
        return;
    ep.Step(7, [&] {
        // The tiles are removed last, once the folder is gone and the drive line is updated.
        lvwDetailDrives.Remove(tool.key);
        lvwTools.Remove(tool.key);
    });
}

// Without a keyboard callable this counts as a cancelled entry; the constructor installs one.
bool ToolsModel::keyb(const QString& prompt, const QString& preset, QString& entered) {
    return keyb_ ? keyb_(prompt, preset, entered) : false;
}
