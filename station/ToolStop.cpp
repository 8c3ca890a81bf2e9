/*
 * Stops the tool, resets tool folders to their distribution state and starts the program updater.
 * SystemMessage and DoUpdate go through hooks set with SetSystemMessageHook and SetUpdaterStarter.
 * Without a hook they fall back to the station's message box and a detached process.
 * RestoreDistributionState deletes the chosen files of the active tool or of all tools, then
 * rebuilds the tool with SetActiveToolDirectorys and LoadActiveTool. Stop_Tool quiets timers and
 * bus activity before it closes windows.
 */
#include "station/ToolStop.h"

#include "devices/BusLibrary.h"
#include "devices/kvzDatabase.h"
#include "frame/AccessGate.h"
#include "station/ActiveTool.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/PleaseWait.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "users/UserAccount.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainForm.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace {

const QString kModule = QStringLiteral("Functions");

std::function<void(const QString&, const QString&)> g_systemMessage;
std::function<bool(const QString&)> g_updaterStarter;

// Without an application object there is no event loop to run, so nothing happens.
void letQueuedInputThrough() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace

namespace Functions {

void SetSystemMessageHook(std::function<void(const QString&, const QString&)> hook) { g_systemMessage = std::move(hook); }

void SystemMessage(const QString& text, const QString& title) {
    // A set hook replaces the message box entirely, and it receives the title as well.
    if (g_systemMessage) {
        g_systemMessage(text, title);
        return;
    }
    // The station's own box with touch-sized buttons; an error by its kind.
    Q_UNUSED(title);
    modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), 3);
}

void SetUpdaterStarter(std::function<bool(const QString&)> starter) { g_updaterStarter = std::move(starter); }


bool DoUpdate() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoUpdate"));
    bool started = false;
    QString program;
    bool exists = false;
    if (!ep.Step(1, [&] {
            program = PathMatch::ResolveCase(AppPath() + QStringLiteral("/UPDATER.EXE"));
            exists = Dateisystem::FileExists(program);
        }))
        return started;
    // A missing updater shows a message and returns false without asking the user.
    if (!exists) {
        ep.Step(2, [&] { SystemMessage(QStringLiteral("Updater.exe not found!"), QStringLiteral("Tolvex 2")); });
        return started;
    }
    int16_t answer = 0;
    if (!ep.Step(3, [&] {
            answer = modHinweis::ShowMsgEx(1, LNG_Main::GetText(1128), LNG_Main::GetText(1129) + QStringLiteral("4"),
                                           TextCancel);
        }))
        return started;
    // Only answer 1 of the box continues; any other answer returns false with nothing changed.
    if (answer != 1)
        return started;
    if (!ep.Step(4, [&] {
            if (MainFormApi* form = main_form(); form && form->Form())
                form->Form()->setWindowTitle(QStringLiteral("Updating..."));
            // Pending events run so the new title is shown before the updater starts.
            letQueuedInputThrough();
        }))
        return started;
    ep.Step(5, [&] {
        // A set starter is used in place of QProcess::startDetached. started becomes true only in
        // this last step, and this procedure does not end the program itself.
        const bool ok = g_updaterStarter ? g_updaterStarter(program) : QProcess::startDetached(program, QStringList());
        if (!ok)
            ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, QStringLiteral("Cannot start ") + program);
        started = true;
    });
    return started;
}

QStringList DistributionToolFolders(bool allTools) {
    QStringList folders;
    if (allTools) {
        // The old panel's second tools folder on drive D: has no counterpart
        // here: the tools of the work directory are all.
        Dateisystem::AllFiles(WorkDir() + QStringLiteral("/TOOLS/*."), &folders, true);
    } else if (!ActiveToolDir.isEmpty()) {
        folders << ActiveToolDir;
    }
    // Each folder gets a trailing separator so file names can be appended directly, as
    // RestoreDistributionState does.
    for (QString& f : folders)
        if (!f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
            f += QLatin1Char('/');
    return folders;
}

void RestoreDistributionState(bool allTools, bool recipes, bool protocols, bool ports, bool users,
                              bool toolSettings, bool views) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RestoreDistributionState"));
    bool allowed = false;
    // Below user level 4 nothing is deleted or reset.
    if (!ep.Step(1, [&] { allowed = UserAccount::CheckLevel(4); }))
        return;
    if (!allowed)
        return;
    if (users) {
        if (!ep.Step(2, [&] {
                Dateisystem::iboDelete(WorkDir() + QStringLiteral("/usracc.vrf"));
                UserAccount::InitUserAccounts();
            }))
            return;
    }
    if (ports) {
        if (!ep.Step(3, [&] {
                // An empty file name addresses the station's kvz.ini, whose two serial port
                // sections are removed.
                IniFile::DelIni(QString(), QStringLiteral("SERIAL"));
                IniFile::DelIni(QString(), QStringLiteral("SERIAL_2"));
            }))
            return;
    }
    QStringList folders;
    if (!ep.Step(4, [&] { folders = DistributionToolFolders(allTools); }))
        return;
    // Nothing may write into a log folder while it goes: the day log stops
    // and the event database lets go of its file first.
    if (!ep.Step(5, [&] {
            Bus().KVZ485_FileLogging(0);
            kvzDatabase::SetDB_Path(QString());
        }))
        return;
    // Import.Ini and LOGFILES are deleted in every folder; the other deletions follow the flags. A
    // failing folder ends the loop, but the tool is still rebuilt below.
    for (const QString& folder : folders) {
        if (!ep.Step(6, [&] {
                Dateisystem::iboDelete(folder + QStringLiteral("Import.Ini"));
                if (views)
                    Dateisystem::iboDelete(folder + QStringLiteral("PICS"));
                if (toolSettings)
                    Dateisystem::iboDelete(folder + QStringLiteral("SETTINGS.INI"));
                if (recipes)
                    Dateisystem::iboDelete(folder + QStringLiteral("parameter/*.RZP"));
                if (protocols)
                    Dateisystem::iboDelete(folder + QStringLiteral("parameter/*.Log"));
                Dateisystem::iboDelete(folder + QStringLiteral("LOGFILES"));
            }))
            break;
    }
    // The tool again: its folders, event database and day log, groups and zones.
    if (!ep.Step(7, [&] {
            // The cache is cleared so deleted settings files are not read back from memory.
            // SetActiveToolDirectorys then recreates the deleted folders and binds the day log and
            // database again, undoing step 5.
            IniFile::ClearCache();
            SetActiveToolDirectorys();
        }))
        return;
    ep.Step(8, [&] { LoadActiveTool(); });
}

}  // namespace Functions

namespace Station {

using namespace Functions;

// Activity stops before windows go. The main timer stops first so no cycle runs during shutdown;
// then the window hides and the splash shows the stop text.
void Stop_Tool(bool unloadWindows) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Stop_Tool"));
    MainFormApi* form = main_form();
    if (!ep.Step(1, [&] { if (form && form->mainTimer()) form->mainTimer()->stop(); }))
        return;
    if (!ep.Step(2, [&] { if (form && form->Form()) form->Form()->hide(); }))
        return;
    if (!ep.Step(3, [&] {
            // The splash needs a widget application; under a plain core application this step does
            // nothing.
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                frmSplash& splash = frmSplash::Get();
                splash.show();
                splash.SetAction(LNG_Main::GetText(1111));
            }
        }))
        return;
    if (!ep.Step(4, [&] { letQueuedInputThrough(); }))
        return;
    // The day log, cyclic scan and online state are switched off in that order, each as its own
    // step.
    if (!ep.Step(5, [&] { Bus().KVZ485_FileLogging(0); }))
        return;
    if (!ep.Step(6, [&] { Bus().KVZ485_EnableCyclicScan(0); }))
        return;
    if (!ep.Step(7, [&] { Bus().KVZ485_SetOnlineEx(1, 27, 0); }))
        return;
    // The hint timer stops before its queue is emptied, so no check runs on a half-emptied queue.
    if (!ep.Step(8, [&] { if (form && form->TimerCheckHintList()) form->TimerCheckHintList()->stop(); }))
        return;
    if (!ep.Step(9, [&] {
            KeyedCollection<int16_t>& queue = HintQueue();
            // Removing the first entry Count times empties the queue whatever its keys are.
            for (int n = queue.Count(); n > 0; --n)
                queue.Remove(1);
        }))
        return;
    if (!ep.Step(10, [&] {
            if (unloadWindows) {
                QWidget* mainWidget = form ? form->Form() : nullptr;
                frmMeldung::Unload();
                if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                    // A window's close may take others with it: each is
                    // looked at only while it still exists.
                    QList<QPointer<QWidget>> windows;
                    for (QWidget* w : QApplication::topLevelWidgets())
                        windows << w;
                    for (const QPointer<QWidget>& w : windows) {
                        // The main window and the splash are kept open: the main window is only
                        // hidden, and the splash stays up.
                        if (!w || w == mainWidget || w->objectName() == QStringLiteral("frmSplash"))
                            continue;
                        if (w->isVisible())
                            w->close();
                    }
                }
            } else {
                // When windows are not unloaded, only the splash goes.
                frmSplash::Unload();
            }
        }))
        return;
    // Events run once more so the closes and hides take effect before the caller continues.
    ep.Step(11, [&] { letQueuedInputThrough(); });
}

}  // namespace Station
