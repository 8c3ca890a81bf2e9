/*
 * Sets up the active tool and loads it into the station's model. SetActiveToolDirectorys reads the
 * tool name and tools folder from kvz.ini and checks the name with IsSafeToolName and
 * ToolFolderFor. It then creates the tool's subfolders and rebinds the day log and event database
 * to the tool's LOGFILES folder. LoadActiveTool reads the tool's SETTINGS.INI into the nine zone
 * groups and the configured zones, then has the main window load the tool's files; it first reruns
 * SetActiveToolDirectorys when kvz.ini names another tool or path. Each procedure walks numbered
 * ErrPtnr steps and returns at the first step that reports failure.
 */
#include "station/ActiveTool.h"

#include "devices/BusLibrary.h"
#include "devices/GroupInfos.h"
#include "devices/Model.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzDatabase.h"
#include "frame/Algorithmen.h"
#include "frame/AtomicFile.h"
#include "station/mMain.h"
#include "station/ToolStop.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/StringFunctions.h"
#include "mainwindow/MainForm.h"
#include "frame/MessageDispatcher.h"
#include "platform/Dateisystem.h"
#include "users/LoginMessages.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

const QString kModule = QStringLiteral("Functions");
const QString kStandard = QStringLiteral("STANDARD");

QString defaultToolPath() { return Functions::WorkDir() + QStringLiteral("/TOOLS/"); }

// Zero-padded to three digits for section names: 7 gives "007", so group 7 reads [GROUP_007] and
// zone 12 reads [ZONE_012].
QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// "True"/"False" as the settings store them; a number counts as its truth.
bool cBoolStrict(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Anything that is neither True nor False must be a number: " 2 " and "-1" give true, while
    // "0" and "0.0" give false. Text such as "yes" raises ErrTypeMismatch.
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch, QStringLiteral("Type mismatch: \"%1\"").arg(text));
    return v != 0;
}

// Only a splash that is already loaded gets the text; none is created here.
void setSplash(const QString& text) {
    if (frmSplash::IsLoaded())
        frmSplash::Get().SetAction(text);
}

}  // namespace

namespace Functions {

int32_t GetGroupColor(int16_t group) {
    static const int32_t colours[9] = {0xE0E0E0, 0x0080FF, 0x404000, 0x40FF00, 0x00FFFF,
                                       0x0000FF, 0xFF0080, 0xFF0000, 0x000080};
    // Groups 0 to 8 take their entry from the table; any other number, negative ones included,
    // gives 0.
    return group >= 0 && group <= 8 ? colours[group] : 0;
}

bool IsSafeToolName(const QString& name) {
    if (!Dateisystem::IsValidFileName(name))
        return false;
    // A name with leading or trailing blanks, or one made only of blanks, is refused: " A" fails
    // here.
    if (name.trimmed() != name || name.trimmed().isEmpty())
        return false;
    // Control characters below 0x20 and both kinds of separator are refused on every platform, so
    // the name stays a single path element.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    return name != QStringLiteral(".") && name != QStringLiteral("..");
}

QString ToolFolderFor(const QString& toolsFolder, const QString& name) {
    if (!IsSafeToolName(name) || toolsFolder.isEmpty())
        return {};
    QString parent = toolsFolder;
    if (!parent.endsWith(QLatin1Char('/')))
        parent += QLatin1Char('/');
    // Example: tools folder "/w/TOOLS" and name "X" give parent "/w/TOOLS/" and folder
    // "/w/TOOLS/X/". The check below compares that folder against the prefix "/w/TOOLS/".
    const QString folder = QDir::cleanPath(parent + name) + QLatin1Char('/');
    // The cleaned path must still lie directly below the tools folder.
    if (!folder.startsWith(QDir::cleanPath(parent) + QLatin1Char('/')))
        return {};
    return folder;
}

QString ToolPagePath(const QString& toolDir, const QString& page) {
    if (page.isEmpty() || toolDir.isEmpty())
        return {};
    QString relative = page;
    // Backslashes become slashes, so a page written as "html\a.htm" gives toolDir + "html/a.htm".
    // toolDir is expected to end in "/", as ToolFolderFor returns it.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = toolDir + relative;
    // A page is shown from the tool's own folder only.
    if (!QDir::cleanPath(path).startsWith(QDir::cleanPath(toolDir) + QLatin1Char('/')))
        return {};
    // The joined path is returned uncleaned; only the check uses the cleaned form, so "../Y/a.htm"
    // is refused because it climbs out of the tool folder.
    return path;
}




}  // namespace Functions

namespace Station {

using namespace Functions;

// The name and tools path must be set before step 3 builds the folder, and every later path hangs
// off ActiveToolDir. A failing step returns at once, and the paths of the later steps keep their
// earlier values.
void SetActiveToolDirectorys() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetActiveToolDirectorys"));
    if (!ep.Step(1, [&] {
            // Read from the station's kvz.ini (empty file argument), with STANDARD as the default.
            const QString name = IniFile::GetIni(QStringLiteral("TOOL"), QStringLiteral("TOOLNAME"), kStandard,
                                                 QString(), true);
            if (!IsSafeToolName(name)) {
                // Never a folder outside the tools folder: the tool stays as it was.
                if (ActiveToolName.isEmpty())
                    ActiveToolName = kStandard;
                ErrPtnr::Raise(52, QStringLiteral("Bad file name or number: TOOLNAME=\"%1\"").arg(name));
            }
            ActiveToolName = name;
        }))
        return;
    if (!ep.Step(2, [&] {
            ActiveToolPath = Dateisystem::CreateSavePath(IniFile::GetIni(
                QStringLiteral("TOOL"), QStringLiteral("TOOLPATH"), defaultToolPath(), QString(), true));
        }))
        return;
    if (!ep.Step(3, [&] {
            // The name is checked again, now against the tools path just read; an empty result
            // means the folder would leave that path.
            const QString folder = ToolFolderFor(ActiveToolPath, ActiveToolName);
            if (folder.isEmpty())
                ErrPtnr::Raise(52, QStringLiteral("Bad file name or number: ") + ActiveToolName);
            ActiveToolDir = Dateisystem::CreateSavePath(folder);
        }))
        return;
    if (!ep.Step(4, [&] { LogFilesDir = Dateisystem::CreateSavePath(ActiveToolDir + QStringLiteral("LOGFILES")); }))
        return;
    // The parameter folder's name comes from language text 1135, so it follows the station's
    // language.
    if (!ep.Step(5, [&] { ParameterDir = Dateisystem::CreateSavePath(ActiveToolDir + LNG_Main::GetText(1135)); }))
        return;
    if (!ep.Step(6, [&] { PicsDir = Dateisystem::CreateSavePath(ActiveToolDir + QStringLiteral("PICS")); }))
        return;
    if (!ep.Step(7, [&] { ToolSettingsIni = ActiveToolDir + QStringLiteral("SETTINGS.INI"); }))
        return;
    if (!ep.Step(8, [&] { CmdIniFile = WorkDir() + QStringLiteral("/cmd.ini"); }))
        return;
    // The day log is switched off before the database files are converted and rebound. It is
    // switched on again in step 13, only after its directory points at the new LOGFILES folder.
    if (!ep.Step(9, [&] { Bus().KVZ485_FileLogging(0); }))
        return;
    // Old-format files are converted before the database is bound to STOER.MDB in the same folder.
    if (!ep.Step(10, [&] { kvzDatabase::ConvertOldTDB_FileFormat(LogFilesDir); }))
        return;
    if (!ep.Step(11, [&] { kvzDatabase::SetDB_Path(LogFilesDir + QStringLiteral("STOER.MDB")); }))
        return;
    if (!ep.Step(12, [&] { Bus().KVZ485_SetLogFileDir(QFile::encodeName(LogFilesDir).constData()); }))
        return;
    if (!ep.Step(13, [&] { Bus().KVZ485_FileLogging(1); }))
        return;
    // Posted after every path is set, so the main window sees the new tool's folders when it
    // handles the message.
    if (!ep.Step(14, [&] { Messages().Post(MsgToolChanged, 0, 0); }))
        return;
    // What writers killed in an earlier run left behind (a save, a copy cut
    // off before its renames): hidden temporary files that nothing reads.
    // Only ours, and only those older than this process.
    ep.Step(15, [&] {
        AtomicFile::RemoveTemporaries(ActiveToolDir, true, AtomicFile::ProcessStart());
        AtomicFile::RemoveTemporaries(WorkDir(), false, AtomicFile::ProcessStart());
    });
}

// Groups are loaded before zones because each zone's group assignment checks that group's UseGroup
// flag.
void LoadActiveTool() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("LoadActiveTool"));
    const QString allGroups = QStringLiteral("ALLGROUPS");
    int16_t startTemp = 0, boostTime = 0, nameMode = 0;
    // Without a tool (its folders could not be set) everything takes its
    // default: an empty file name would be the station's kvz.ini.
    auto ini = [&](const QString& section, const QString& key, const QString& def) {
        // Without a settings file, the trimmed default is returned directly; otherwise GetIni
        // receives the default as given.
        return ToolSettingsIni.isEmpty() ? def.trimmed() : IniFile::GetIni(section, key, def, ToolSettingsIni, true);
    };

    if (!ep.Step(1, [&] { setSplash(StringFunctions::Sprintf(LNG_Main::GetText(1105), ActiveToolName)); }))
        return;
    if (!ep.Step(2, [&] {
            const QString name = IniFile::GetIni(QStringLiteral("TOOL"), QStringLiteral("TOOLNAME"), kStandard,
                                                 QString(), true);
            const QString path = IniFile::GetIni(QStringLiteral("TOOL"), QStringLiteral("TOOLPATH"),
                                                 defaultToolPath(), QString(), true);
            // Only a change of name or path in kvz.ini rebuilds the folders; otherwise the paths
            // from the last SetActiveToolDirectorys stay.
            if (name != ActiveToolName || path != ActiveToolPath)
                SetActiveToolDirectorys();
        }))
        return;
    // A new tool writes every default back: one file write for all of them.
    std::optional<IniFile::WriteBatch> batch;
    // The batch exists only when there is a settings file, matching the ini lambda, which reads no
    // file without one.
    if (!ToolSettingsIni.isEmpty())
        batch.emplace(ToolSettingsIni);
    if (!ep.Step(3, [&] {
            // The tool page is looked up only when the folder named by language text 1136 exists
            // in the tool. Otherwise page 2 is cleared, so a page from the previous tool does not
            // remain.
            if (Dateisystem::DirExists(ActiveToolDir + LNG_Main::GetText(1136))) {
                HtmlPages(2) = ToolPagePath(ActiveToolDir, ini(QStringLiteral("HTML"), QStringLiteral("2PAGE"), QString()));
            } else {
                HtmlPages(2) = QString();
            }
        }))
        return;
    // These three [ALLGROUPS] values are shared. Start temperature and boost time are copied into
    // every group in step 17, and USERZONENAMES chooses how zones are named in step 19.
    if (!ep.Step(4, [&] { startTemp = ModelNumbers::CIntStrict(ini(allGroups, QStringLiteral("STARTTEMP"), QStringLiteral("100"))); }))
        return;
    if (!ep.Step(5, [&] { boostTime = ModelNumbers::CIntStrict(ini(allGroups, QStringLiteral("BOOSTTIME"), QStringLiteral("120"))); }))
        return;
    if (!ep.Step(6, [&] { nameMode = ModelNumbers::CIntStrict(ini(allGroups, QStringLiteral("USERZONENAMES"), QStringLiteral("1"))); }))
        return;

    for (int g = 0; g <= 8; ++g) {
        const QString section = QStringLiteral("GROUP_") + three(g);
        clsGroupInfo* gi = nullptr;
        if (!ep.Step(7, [&] { gi = &GroupInfos(g); }))
            return;
        if (!gi)
            continue;
        if (!ep.Step(8, [&] {
                // Group 0 takes its name from the language and is always in use; step 9 skips it,
                // so its USE key is never read.
                if (g == 0) {
                    gi->name = LNG_Main::GetText(1145);
                    gi->UseGroup = true;
                } else {
                    gi->name = ini(section, QStringLiteral("NAME"), QStringLiteral("Gruppe %1").arg(g));
                }
            }))
            return;
        if (g > 0 && !ep.Step(9, [&] { gi->UseGroup = cBoolStrict(ini(section, QStringLiteral("USE"), QStringLiteral("True"))); }))
            return;
        if (!ep.Step(10, [&] {
                // The default colour is that group's GetGroupColor entry, written as a decimal
                // number.
                gi->Farbe = ModelNumbers::CLngStrict(ini(section, QStringLiteral("COLOR"), QString::number(GetGroupColor(int16_t(g)))));
            }))
            return;
        // The text colour is derived from the group colour rather than read from the file.
        if (!ep.Step(11, [&] { gi->Textfarbe = static_cast<int32_t>(Zeichnen::GetContrastTextColor(uint32_t(gi->Farbe))); }))
            return;
        if (!ep.Step(12, [&] { gi->Protect_W = cBoolStrict(ini(section, QStringLiteral("LOCK_W"), QStringLiteral("False"))); }))
            return;
        if (!ep.Step(13, [&] {
                gi->DiagTime = ModelNumbers::CIntStrict(ini(section, QStringLiteral("DIAGTIME"), QStringLiteral("0")));
                // DIAGTIME is at least 10: a missing key (default 0) or a value of 5 gives 10,
                // while 30 stays 30.
                if (gi->DiagTime < 10)
                    gi->DiagTime = 10;
            }))
            return;
        if (!ep.Step(14, [&] { gi->DiagPower = ModelNumbers::CIntStrict(ini(section, QStringLiteral("DIAGPOWER"), QStringLiteral("60"))); }))
            return;
        if (!ep.Step(15, [&] { gi->BoostVal = ModelNumbers::CIntStrict(ini(section, QStringLiteral("BOOSTPOWER"), QStringLiteral("15"))); }))
            return;
        if (!ep.Step(16, [&] { gi->Standbyval = ModelNumbers::CIntStrict(ini(section, QStringLiteral("STANDBYTEMP"), QStringLiteral("100"))); }))
            return;
        if (!ep.Step(17, [&] {
                gi->DiagStartTemp = startTemp;
                gi->BoostTime = boostTime;
            }))
            return;
    }

    // Every zone up to KvzModel::MaxZones is initialised, and zones beyond ZoneCount get 0 for
    // both values. Only the configured zones keep their GerAdr and GerZon and go on to read their
    // settings.
    for (int z = 1; z <= KvzModel::MaxZones; ++z) {
        const QString section = QStringLiteral("ZONE_") + three(z);
        if (!ep.Step(18, [&] {
                clsKVZ_Zone& zone = Zones(z);
                if (z > ZoneCount)
                    zone.Init(int16_t(z), 0, 0);
                else
                    zone.Init(int16_t(z), zone.GerAdr, zone.GerZon);
            }))
            return;
        if (z > ZoneCount)
            continue;
        if (!ep.Step(19, [&] {
                clsKVZ_Zone& zone = Zones(z);
                // Only mode 1 reads names from the file, defaulting to "ZONE 007" for zone 7. Any
                // other mode uses language text 1137 followed by the number.
                if (nameMode == 1)
                    zone.ZoneName = ini(section, QStringLiteral("NAME"), QStringLiteral("ZONE ") + three(z));
                else
                    zone.ZoneName = LNG_Main::GetText(1137) + three(z);
            }))
            return;
        if (!ep.Step(20, [&] {
                clsKVZ_Zone& zone = Zones(z);
                const uint8_t group = ModelNumbers::ParseGroupNumber(ini(section, QStringLiteral("GROUP"), QStringLiteral("0")));
                zone.SetGRUPPE(group);
                // A zone whose group has USE=False falls back to group 0; a parsed number above 8
                // is left as it is.
                if (group <= 8 && !GroupInfos(group).UseGroup)
                    zone.SetGRUPPE(0);
            }))
            return;
    }

    batch.reset();  // the defaults are in the file before the main window loads the tool's files

    // The main window may not exist; each of the steps below then does nothing.
    MainFormApi* form = main_form();
    if (!ep.Step(21, [&] { if (form) form->CheckActiveToolRecipe(); }))
        return;
    if (!ep.Step(22, [&] { if (form) form->LoadBild(QStringLiteral("000")); }))
        return;
    if (!ep.Step(23, [&] {
            if (form) {
                form->SearchToolProtocollFiles();
                form->ClearLstAblauf();
            }
        }))
        return;
    ep.Step(24, [&] { if (form) form->SynchronizeZoneSelect(1); });
}

void InstallHooks() {
    // The station procedures are handed to the layers below as hooks; the end state and the
    // program restart are wrapped in lambdas around mMain's calls.
    StationHooks::Install({&Stop_Tool, &SetActiveToolDirectorys, &LoadActiveTool, [] { return mMain::Ending(); },
                           &Functions::RestoreDistributionState, &Functions::DoUpdate,
                           [] { mMain::RestartProgram(); }});
    // Every change of the login reaches the main window and the settings
    // dialog through the one dispatcher, like every other private message.
    UserAccount::SetMessageHooks([](int msg, int w, int l) { Messages().Send(msg, w, l); },
                                 [](int msg, int w, int l) { Messages().Post(msg, w, l); });
}

}  // namespace Station
