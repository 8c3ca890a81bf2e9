/*
 * Runs the maintenance commands of the settings pages. Each handler does its work in numbered
 * steps of an ErrPtnr::Proc, and a step that fails ends the handler. Results go into public text
 * fields (error log text, database size and date, tool caption) or the private language option,
 * and changed() tells the view to read them again. Questions go through modHinweis, and rights
 * checks through UserAccount::CheckLevel. The error log is read again only when its size differs
 * from the one kept in txtErrorTag.
 */
#include "settings/Maintenance.h"

#include "devices/kvzDatabase.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/MessageDispatcher.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/StationHooks.h"
#include "frame/StringFunctions.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"
#include "platform/cRegistry.h"
#include "settings/SettingsHooks.h"
#include "settings/StationRestart.h"
#include "users/UserAccount.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

// Module name passed to every ErrPtnr::Proc in this file; the other settings files use the same
// name.
const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

// Built anew on each call, so it follows the current WorkDir.
QString errorLog() { return Functions::WorkDir() + QStringLiteral("/KVZ3.ERR"); }

// Passes the text through TreatBackSlash before it is shown; used for the language question and
// the delivery-state question.
QString treated(int id) {
    QString text = t(id);
    return StringFunctions::TreatBackSlash(text);
}

}  // namespace

// The file size serves as a change marker. txtErrorTag starts at "-1", so a first read of any
// non-negative size goes through. For example, a 2048-byte log stores "2048", and another call
// while it is still 2048 bytes returns early without touching txtError.
void Maintenance::ReadErrorFile() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ReadErrorFile"));
    int64_t size = 0;
    if (!ep.Step(1, [&] { size = Dateisystem::MyFileSize(errorLog()); }))
        return;
    if (txtErrorTag == QString::number(size))
        return;
    // The tag is stored before the file is read. If reading fails, txtError keeps its old text and
    // the same size is not read again.
    if (!ep.Step(3, [&] { txtErrorTag = QString::number(size); }))
        return;
    QString text;
    if (!ep.Step(4, [&] {
            // A zero size shows a fixed text in place of the file, and the file is not opened.
            if (size == 0) {
                text = t(568);
                return;
            }
            // ResolveCase finds the path in its actual letter case. An open failure is raised
            // through ErrPtnr, which makes Step 4 fail.
            QFile f(PathMatch::ResolveCase(errorLog()));
            if (!f.open(QIODevice::ReadOnly))
                ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, QStringLiteral("File not found: ") + errorLog());
            text = Cp1252::decode(f.readAll());
        }))
        return;
    ep.Step(5, [&] {
        txtError = text;
        emit changed();
    });
}

void Maintenance::cmdDeleteErrLog_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDeleteErrLog_Click"));
    if (!ep.Step(1, [&] {
            if (!Dateisystem::FileExists(errorLog()))
                return;
            // By the convention of confirm() in OnlineModeFrame, the "4" after Yes ties that
            // answer to user level 4. Only answer 1 deletes the file.
            if (modHinweis::ShowMsgEx(2, t(726), TextYes + QStringLiteral("4"), TextNo) == 1)
                QFile::remove(PathMatch::ResolveCase(errorLog()));
        }))
        return;
    // Runs whatever the answer was. ReadErrorFile decides from the size alone whether the shown
    // text changes.
    ep.Step(2, [&] { ReadErrorFile(); });
}

void Maintenance::SyncLanguageOption() {
    // CurLanguage counts languages from 1 and the options from 0, so language 2 selects option 1.
    languageOption_ = CurLanguage::Language() - 1;
    emit changed();
}

void Maintenance::optLanguage_MouseDown(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("optLanguage_MouseDown"));
    if (index < 0 || index > 1)
        return;  // the third language stays disabled
    // Touching the option already in force asks nothing.
    if (CurLanguage::Language() == index + 1)
        return;
    bool yes = false;
    if (!ep.Step(2, [&] { yes = modHinweis::ShowMsg(treated(722), TextYes, QString(), TextNo, 2) == 1; }))
        return;
    if (!yes) {
        // On No, the option is reset from the stored language, so the view moves its selection
        // back.
        ep.Step(4, [&] { SyncLanguageOption(); });
        return;
    }
    QString updater;
    // The language is stored before any restart, so the restarted station starts in the new
    // language.
    if (!ep.Step(3, [&] {
            CurLanguage::SetLanguage(index + 1);
            languageOption_ = index;
            emit changed();
            updater = PathMatch::ResolveCase(Functions::AppPath() + QStringLiteral("/UPDATER.EXE"));
        }))
        return;
    if (!Dateisystem::FileExists(updater)) {
        // No updater to restart the station, as the question announced: it
        // restarts itself, so that the stored language takes effect.
        ep.Step(5, [] {
            if (!StationHooks::RestartProgram())
                SettingsHooks::SystemMessage(QStringLiteral("Updater.exe not found"), QStringLiteral("Tolvex 2"), true);
        });
        return;
    }
    if (!ep.Step(6, [&] {
            // processEvents lets the new caption appear before the updater is started with
            // /RESTART.
            Host().SetCaption(QStringLiteral("Updating..."));
            QCoreApplication::processEvents();
        }))
        return;
    ep.Step(7, [&] { SettingsHooks::Start(updater, {QStringLiteral("/RESTART")}, false); });
}

void Maintenance::Command4_Click() { StationHooks::DoUpdate(); }

void Maintenance::Command2_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Command2_Click"));
    ep.Step(1, [&] { frmSplash::Get().ShowInfo(owner_); });
}

void Maintenance::cmdExplorer_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdExplorer_Click"));
    bool allowed = false;
    // Needs user level 4. MsgSearchPrinter is posted only after the file manager from
    // OutsidePrograms has started successfully.
    if (!ep.Step(1, [&] { allowed = UserAccount::CheckLevel(4); }) || !allowed)
        return;
    bool ran = false;
    const SettingsHooks::Program program = SettingsHooks::OutsidePrograms().fileManager;
    if (!ep.Step(2, [&] { ran = SettingsHooks::Start(program.path, program.arguments, true); }) || !ran)
        return;
    ep.Step(4, [] { Messages().Post(MsgSearchPrinter, 0, 0); });
}

// Checks whether this program is the Windows shell. The Winlogon Shell value is compared without
// regard to case against AppPath, "/" and the executable's base name, with or without ".exe". With
// app folder C:/App and executable prog.exe, both "C:/App/prog.exe" and "C:/App/prog" match.
void Maintenance::cmdAus_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdAus_Click"));
    bool shell = false;
    if (!ep.Step(1, [&] {
            const QString value = Functions::RegRead(
                QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\Shell"));
            const QString program = Functions::AppPath() + QLatin1Char('/') +
                                    QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
            shell = !value.isEmpty() && (value.compare(program + QStringLiteral(".exe"), Qt::CaseInsensitive) == 0 ||
                                         value.compare(program, Qt::CaseInsensitive) == 0);
        }))
        return;
    if (!shell) {
        // Answers count the buttons by position. Here Yes is the second button, so answer 2 ends
        // the program and any other answer just returns.
        int16_t answer = 0;
        if (!ep.Step(2, [&] { answer = modHinweis::ShowMsg(t(700), QString(), TextYes, TextNo, 2); }))
            return;
        if (answer == 2)
            ErrPtnr::ProgramEnd();
        return;
    }
    int16_t answer = 0;
    if (!ep.Step(3, [&] {
            // The second button, which ends the program only, is offered only at user level 4.
            // Answer 1 (the first button) stops the station and powers down. Cancel does nothing.
            const QString onlyEnd = SettingsHooks::UserLevel() == 4 ? t(703) : QString();
            answer = modHinweis::ShowMsg(t(701), t(702), onlyEnd, TextCancel, 2);
        }))
        return;
    if (answer == 1) {
        ep.Step(4, [] { StationRestart::StopAndPowerDown(1); });
    } else if (answer == 2) {
        ErrPtnr::ProgramEnd();
    }
}

// An empty database path or a zero size shows placeholders. Otherwise the size is formatted by
// Bytes2String and the modification time in the locale's short format.
void Maintenance::Get_DBFileSizeInfo() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Get_DBFileSizeInfo"));
    ep.Step(1, [&] {
        const QString path = kvzDatabase::DB_Path();
        const int64_t size = path.isEmpty() ? 0 : Dateisystem::MyFileSize(path);
        if (size != 0) {
            lblSizeofDB = Dateisystem::Bytes2String(size);
            lblLastDate = QLocale().toString(QFileInfo(PathMatch::ResolveCase(path)).lastModified(), QLocale::ShortFormat);
        } else {
            lblSizeofDB = QStringLiteral("??? KB");
            lblLastDate = QStringLiteral("??.??.??");
        }
        emit changed();
    });
}

void Maintenance::cmdDBCompact_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdDBCompact_Click"));
    // A failed compaction only changes the message. Step 2 still refreshes size and date.
    if (!ep.Step(1, [&] {
            if (kvzDatabase::DBCompact(0))
                modHinweis::ShowMsg(t(561), QString(), QStringLiteral("OK"), QString(), 0);
            else
                modHinweis::ShowMsg(t(562), QString(), QStringLiteral("OK"), QString(), 3);
        }))
        return;
    ep.Step(2, [&] { Get_DBFileSizeInfo(); });
}

// Looks for the candidates under ProgramFiles from last to first. It returns the first candidate
// even when that file is missing; the caller checks whether it exists.
QString Maintenance::GetDefaultFilePath_CalibrateTouchSreen() {
    const QString p = qEnvironmentVariable("ProgramFiles");
    const QString candidates[3] = {p + QStringLiteral("/EloTouchSystems/EloVa.exe"),
                                   p + QStringLiteral("/PenMount/DMCCtrl.exe"),
                                   p + QStringLiteral("/PenMount Universal Driver/DMCCtrl.exe")};
    if (Dateisystem::FileExists(candidates[2]))
        return candidates[2];
    if (Dateisystem::FileExists(candidates[1]))
        return candidates[1];
    return candidates[0];
}

void Maintenance::doCalibrateTouchSreen() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("doCalibrateTouchSreen"));
    QString path;
    if (!ep.Step(1, [&] { path = IniFile::GetIni(QStringLiteral("Touchscreen"), QStringLiteral("CalibateExePath"), QString()); }))
        return;
    // An empty ini entry is replaced by the default path, and that path is stored, so later calls
    // skip the search.
    if (path.isEmpty() && !ep.Step(2, [&] {
            path = GetDefaultFilePath_CalibrateTouchSreen();
            IniFile::SetIni(QStringLiteral("Touchscreen"), QStringLiteral("CalibateExePath"), path);
        }))
        return;
    // A missing program ends the method silently, before any level check. Level 3 is needed to
    // start it.
    if (!Dateisystem::FileExists(path))
        return;
    bool allowed = false;
    if (!ep.Step(4, [&] { allowed = UserAccount::CheckLevel(3); }) || !allowed)
        return;
    ep.Step(5, [&] { SettingsHooks::Start(PathMatch::ResolveCase(path), {}, false); });
}

void Maintenance::SetCurrentToolCaption() {
    // Fills ActiveToolName into the text with Sprintf; used as the caption of option 0.
    CurrentToolCaption = StringFunctions::Sprintf(t(724), ActiveToolName);
    emit changed();
}

void Maintenance::cmdAuslieferungsstand_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdAuslieferungsstand_Click"));
    // Refused while online, with only a system message.
    if (IsOnline) {
        ep.Step(1, [] { SettingsHooks::SystemMessage(t(729), QStringLiteral("Tolvex 2"), false); });
        return;
    }
    bool yes = false;
    if (!ep.Step(2, [&] { yes = modHinweis::ShowMsg(treated(730), TextYes, QString(), TextNo, 1) == 1; }) || !yes)
        return;
    ep.Step(3, [&] {
        // After Yes, the choice of all tools and the six Restore flags are passed in order.
        // Restore[4] is the only flag set by default.
        StationHooks::RestoreDistributionState(AllTools, Restore[0], Restore[1], Restore[2], Restore[3], Restore[4],
                                               Restore[5]);
    });
}
