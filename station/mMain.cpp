/*
 * Runs the program's start and its single orderly end. Main sets the program and work directories,
 * loads the bus library and installs the error, signal and page hooks. ProgrammStart then runs a
 * fixed list of steps under one ErrPtnr procedure, stopping at a failed step or once an end has
 * begun. ProgrammEnde runs its body once, guarded by g_ending: it unloads the main window, the
 * simulator, the event database and the bus library, then either execs the program again or leaves
 * the process. Tests replace the exit, the restart and the trace through the hooks held in the
 * anonymous namespace.
 */
#include "station/mMain.h"

#include "devices/BusLibrary.h"
#include "devices/PortSetup.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/Algorithmen.h"
#include "frame/CaptionLine.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/SplashWindow.h"
#include "frame/StringFunctions.h"
#include "station/ActiveTool.h"
#include "station/Pages.h"
#include "station/ToolStop.h"
#include "users/UserAccount.h"
#include "station/WorkDir.h"
#include "frame/modHinweis.h"
#include "mainwindow/MainForm.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"
#include "platform/fileVersion.h"
#include "platform/mScrollBars.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kModule = QStringLiteral("mMain");

// When set, it replaces the flush and _exit of leaveProcess.
std::function<void(int)> g_exit;
std::function<void(const QString&)> g_trace;
std::function<void(const QString&, const QStringList&)> g_restarter;
// Set by the first ProgrammEnde. A later call leaves at once, and ProgrammStart stops between
// steps once it is true.
bool g_ending = false;
// Set only by RestartProgram and read at the end of ProgrammEnde.
bool g_restart = false;
// The file the bus library was loaded from, whose version DLL_Versioncheck reads; when it is
// empty, KVZ485.DLL is read.
QString g_libraryFile;
QString g_programFolder;
// Owns the bus library. It is reset in Main after a failed load and in step 5 of ProgrammEnde
// after SetBus(nullptr), so the global bus pointer never outlives it.
std::unique_ptr<DlBusLibrary> g_library;

// A socket pair. The signal handler writes to index 1 and the notifier watches index 0 on the
// event loop; both stay -1 until InstallSignalHandlers succeeds.
int g_signalPipe[2] = {-1, -1};
QSocketNotifier* g_signalNotifier = nullptr;

void onSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the end runs on the event loop.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void leaveProcess(int code) {
    if (g_exit) {
        g_exit(code);
        return;
    }
    // _exit skips atexit handlers and static destructors, so stdio buffers are flushed by hand
    // first.
    std::fflush(nullptr);
    ::_exit(code);
}

// The same program again in this process, with the arguments it was started
// with: the kernel's copy of them, since the application object takes its
// own options out of argv. Returns only when that fails.
void execAgain() {
    const QString program = mMain::ProgramFile();
    const QStringList arguments = mMain::ProgramArguments();
    if (g_restarter) {
        g_restarter(program, arguments);
        return;
    }
    // The byte arrays stay alive in bytes so the char pointers in argv remain valid until execv.
    // argv ends with the null pointer that execv requires, and its first entry is the program name
    // as it appears in cmdline.
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const QByteArray file = QFile::encodeName(program);
    ::execv(file.constData(), argv.data());
    // execv returns only on failure; the caller then goes on to leaveProcess.
    std::fprintf(stderr, "KVZ3: the restart failed: %s: %s\n", file.constData(), std::strerror(errno));
}

// True only for a QApplication. A plain QCoreApplication or no instance gives false, and the
// splash is then not shown.
bool isWidgetApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void splashAction(const QString& text) {
    if (frmSplash::IsLoaded())
        frmSplash::Get().SetAction(text);
}

}  // namespace

namespace mMain {

void SetProcessExit(std::function<void(int)> exit) { g_exit = std::move(exit); }
void SetProcessRestart(std::function<void(const QString&, const QStringList&)> restart) {
    g_restarter = std::move(restart);
}

QString ProgramFile() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

// cmdline holds the arguments separated by NUL bytes and ends with one. The last NUL is chopped so
// split gives no empty argument: "kvz3\0LNGID=2\0" gives ["kvz3", "LNGID=2"]. An unreadable file
// gives an empty list.
QStringList ProgramArguments() {
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList args;
    if (!f.open(QIODevice::ReadOnly))
        return args;
    QByteArray raw = f.readAll();
    if (raw.endsWith('\0'))
        raw.chop(1);
    for (const QByteArray& a : raw.split('\0'))
        args << QFile::decodeName(a);
    return args;
}

// Only sets the flag; the exec happens at the end of ProgrammEnde, after the library and the
// database have been let go.
void RestartProgram() {
    g_restart = true;
    ProgrammEnde();
}
void SetTrace(std::function<void(const QString&)> trace) { g_trace = std::move(trace); }
void Trace(const QString& step) {
    if (g_trace)
        g_trace(step);
}
bool Ending() { return g_ending; }
// Clears both flags and nothing else: hooks, library and signal handlers stay as they are.
void ResetForTests() {
    g_ending = false;
    g_restart = false;
}
void SetBusLibraryFile(const QString& path) { g_libraryFile = path; }
void SetProgramFolder(const QString& folder) { g_programFolder = folder; }

bool Main() {
    // Every dialog shows its title inside itself, also where no window
    // manager draws title bars.
    CaptionLine::Install();
    // Errors of the common-controls set-up were passed over; Qt has none.
    if (g_programFolder.isEmpty())
        Functions::InitAppPath();
    else
        Functions::SetAppPath(g_programFolder);
    // Relies on the program directory set just above, since workdir.ini lives there.
    Functions::InitWorkDir();
    Trace(QStringLiteral("WorkDir ") + Functions::WorkDir());

    // The program binds the bus library when it loads: without it, no start.
    g_library = std::make_unique<DlBusLibrary>();
    // On a failed load the object is freed before the message is shown and SetBus is never called.
    // Main returns false, so main() ends without an event loop.
    if (!g_library->Load(DlBusLibrary::DefaultPath())) {
        const QString why = g_library->ErrorText();
        g_library.reset();
        modHinweis::ShowMsg(QStringLiteral("KVZ485: ") + why, QString(), QString(), LNG_Main::GetText(1738), 3);
        return false;
    }
    SetBus(g_library.get());
    // Recorded so DLL_Versioncheck reads the version of the file actually loaded, not of the
    // default name.
    g_libraryFile = g_library->LoadedFile();
    Trace(QStringLiteral("Bus ") + g_libraryFile);

    // From here on, ErrPtnr ends the program through the orderly end.
    ErrPtnr::SetProgramEnd([] { ProgrammEnde(); });
    Station::InstallHooks();
    Station::InstallPages();
    frmSplash::SetLibraryVersionSource(
        [] { return fileVersion::FileVer(QStringLiteral("KVZ485.DLL"), QStringLiteral("[*].[*].[*].[*]")); });
    // Installed before the start sequence. A signal during the start leaves its byte in the
    // socket, and the end runs once the event loop reads it.
    InstallSignalHandlers();
    ProgrammStart();
    if (!main_form() && !g_ending) {
        // A start left without a main window ends, as the program always
        // did, when its last window goes: the splash, or at once.
        if (isWidgetApp() && frmSplash::IsLoaded())
            QObject::connect(&frmSplash::Get(), &QObject::destroyed, [] {
                // Checked again when the splash goes, because a main window or an end may have
                // come in the meantime.
                if (!main_form() && !g_ending)
                    ProgrammEnde();
            });
        else
            ProgrammEnde();
    }
    return true;
}

void ProgrammStart() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ProgrammStart"));
    using Step = std::pair<const char*, std::function<void()>>;
    // Step numbers follow this order (1 to 12), so an ErrPtnr report of step n names the nth
    // entry. The trace names each step before it runs.
    const Step steps[] = {
        {"ConvertIniKey_cDIRMODE", [] { ConvertIniKey_cDIRMODE(); }},
        {"InitOftenUsedStrings", [] { InitOftenUsedStrings(); }},
        {"Splash", [] { if (isWidgetApp()) frmSplash::Get().show(); }},
        {"Splash 1739", [] { splashAction(LNG_Main::GetText(1739)); }},
        {"CheckforNewUpdater", [] { CheckforNewUpdater(); }},
        {"Fonts_Disposabilitycheck", [] { Fonts_Disposabilitycheck(); }},
        {"DLL_Versioncheck", [] { DLL_Versioncheck(); }},
        {"InitAlarmLUT", [] { kvzAlarms::InitAlarmLUT(); }},
        {"InitUserAccounts", [] { UserAccount::InitUserAccounts(); }},
        {"SetScrollBarWidth", [] { mScrollBars::SetScrollBarWidth(28); }},
        {"ResetSimulationWnd", [] { Comport::ResetSimulationWnd(); }},
        {"main_form", [] { ShowMainForm(); }},
    };
    int32_t n = 0;
    for (const Step& step : steps) {
        ++n;
        if (!ep.Step(n, [&] {
                Trace(QString::fromLatin1(step.first));
                step.second();
            }))
            return;
        // A step that ended the program (a test's end returns): nothing more.
        if (g_ending)
            return;
    }
}

void ProgrammEnde() {
    // g_ending is set before any end step runs, so a failure inside the end that leads back here
    // takes this branch and leaves instead of running the end again.
    if (g_ending) {
        // An end that fails on its way ends at once.
        leaveProcess(0);
        return;
    }
    g_ending = true;
    Trace(QStringLiteral("ProgrammEnde"));
    ErrPtnr::Proc ep(kModule, QStringLiteral("ProgrammEnde"));
    // The step results are not checked, so all five steps run even when an earlier one failed.
    ep.Step(1, [] { mScrollBars::ResetScrollBarWidth(); });
    ep.Step(2, [] {
        if (MainFormApi* form = main_form())
            form->Unload();
    });
    // What the process end would do on its own: the simulator the station
    // started goes, the event database closes, the bus library lets its
    // threads end when it is unloaded.
    ep.Step(3, [] {
        if (Comport::OwnsSimulator())
            Comport::StartSimulationModul(false);
    });
    ep.Step(4, [] { kvzDatabase::SetDB_Path(QString()); });
    ep.Step(5, [] {
        if (g_library) {
            // The global bus pointer is cleared before the object is destroyed.
            SetBus(nullptr);
            g_library.reset();
        }
    });
    // execAgain returns only when the exec failed or a test restarter ran; either way the process
    // then leaves as it would without a restart.
    if (g_restart) {
        Trace(QStringLiteral("restart"));
        execAgain();
    }
    Trace(QStringLiteral("exit"));
    leaveProcess(0);
}

// Examples: "" gives "2" (below "0"), "3" gives "0", "6" and "9" give "1", and "10" gives "0",
// because "1" sorts before "6".
QString ComTypeForDirMode(const QString& d) {
    // Character codes, as the old settings compared them.
    if (QString::compare(d, QStringLiteral("0"), Qt::CaseSensitive) < 0)
        return QStringLiteral("2");
    if (QString::compare(d, QStringLiteral("6"), Qt::CaseSensitive) >= 0)
        return QStringLiteral("1");
    return QStringLiteral("0");
}

// Converts only while COMTYPE is missing or empty, so an already converted ini is left alone. A
// missing DIRMODE counts as "0", which gives COMTYPE "0".
void ConvertIniKey_cDIRMODE() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ConvertIniKey_cDIRMODE"));
    QString comType, dirMode;
    if (!ep.Step(1, [&] { comType = IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("COMTYPE"), QString(), QString(), true); }))
        return;
    if (!comType.isEmpty())
        return;
    if (!ep.Step(2, [&] { dirMode = IniFile::GetIni(QStringLiteral("SERIAL"), QStringLiteral("DIRMODE"), QStringLiteral("0"), QString(), true); }))
        return;
    ep.Step(3, [&] { IniFile::SetIni(QStringLiteral("SERIAL"), QStringLiteral("COMTYPE"), ComTypeForDirMode(dirMode)); });
}

void InitOftenUsedStrings() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitOftenUsedStrings"));
    ep.Step(1, [] { modHinweis::InitButtonTexts(); });
}

// An Updater.tmp in the program directory replaces Updater.exe: the old file is removed, then a
// wait, then the rename, and the new file is made executable for all. ResolveCase finds the
// spelling on disk, but the rename target is spelled as written here. A failed remove or rename is
// reported through ErrPtnr::Raise.
void CheckforNewUpdater() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckforNewUpdater"));
    const QString folder = Functions::AppPath() + QLatin1Char('/');
    QString tmp, exe;
    bool present = false;
    if (!ep.Step(1, [&] {
            tmp = PathMatch::ResolveCase(folder + QStringLiteral("Updater.tmp"));
            present = Dateisystem::FileExists(tmp);
        }))
        return;
    if (!present)
        return;
    if (!ep.Step(2, [&] {
            exe = PathMatch::ResolveCase(folder + QStringLiteral("Updater.exe"));
            if (Dateisystem::FileExists(exe)) {
                if (!QFile::remove(exe))
                    ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + exe);
                Zeitmessung::Wait(2.0);
            }
        }))
        return;
    ep.Step(3, [&] {
        const QString target = folder + QStringLiteral("Updater.exe");
        if (!QFile::rename(tmp, target))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: ") + tmp);
        QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    });
}

void Fonts_Disposabilitycheck() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Fonts_Disposabilitycheck"));
    QStringList fonts;
    if (!ep.Step(1, [] { splashAction(LNG_Main::GetText(1734)); }))
        return;
    if (!ep.Step(2, [&] { fonts = Dateisystem::AllFiles(Functions::AppPath() + QStringLiteral("/Fonts/*.TTF"), nullptr, true); }))
        return;
    if (fonts.isEmpty())
        return;
    ep.Step(3, [&] {
        // Fonts can be registered only under a QGuiApplication; without one, the found files are
        // passed over.
        if (!QCoreApplication::instance() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        // A file the font database refuses is passed over.
        // The names carry the folder as the pattern spells it; the font
        // database wants the spelling on disk.
        for (const QString& f : fonts)
            QFontDatabase::addApplicationFont(PathMatch::ResolveCase(f));
    });
}

bool VersionAccepted(const std::array<uint16_t, 4>& v) {
    for (size_t i = 0; i < 4; ++i) {
        if (v[i] != RequiredBusVersion[i])
            return v[i] > RequiredBusVersion[i];
    }
    return true;
}

int32_t SecondsSinceMidnight() {
    const QTime t = QTime::currentTime();
    // Adding 500 ms before the integer division rounds to the nearest second: 12:00:00.600 gives
    // (43200600 + 500) / 1000 = 43201.
    return static_cast<int32_t>((t.msecsSinceStartOfDay() + 500) / 1000);
}

// An unreadable version leaves accepted false, and the message shows text 1735 in place of a
// number. For a rejected version the operator is asked; answer 1 starts the updater, and the
// program ends whatever the answer. An accepted version sets the bus clock to the seconds since
// midnight.
void DLL_Versioncheck() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DLL_Versioncheck"));
    const QString file = g_libraryFile.isEmpty() ? QStringLiteral("KVZ485.DLL") : g_libraryFile;
    QString text;
    bool accepted = false;
    if (!ep.Step(1, [&] {
            const auto v = fileVersion::ReadVersion(file);
            if (v) {
                std::array<uint16_t, 4> parts{};
                for (size_t i = 0; i < 4; ++i)
                    parts[i] = static_cast<uint16_t>((*v)[i]);
                accepted = VersionAccepted(parts);
                text = StringFunctions::Sprintf(QStringLiteral("[*].[00].[0000].[0000]"), parts[0], parts[1],
                                                parts[2], parts[3]);
            } else {
                text = LNG_Main::GetText(1735);
            }
        }))
        return;
    if (!accepted) {
        int16_t answer = 0;
        if (!ep.Step(2, [&] {
                const QString msg = StringFunctions::Sprintf(LNG_Main::GetText(1736), QStringLiteral("KVZ485.DLL"), text);
                answer = modHinweis::ShowMsg(msg, LNG_Main::GetText(1737), QString(), LNG_Main::GetText(1738), 3);
            }))
            return;
        if (!ep.Step(3, [&] {
                if (answer == 1)
                    Functions::DoUpdate();
            }))
            return;
        ep.Step(4, [] { ProgrammEnde(); });
        return;
    }
    ep.Step(5, [] { Bus().KVZ485_Equalize_Clocktime(SecondsSinceMidnight()); });
}

void InstallSignalHandlers() {
    // Runs at most once and only with an application object, which the notifier needs. If
    // socketpair fails, no handler is installed and the signals keep their default action.
    if (g_signalNotifier || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    g_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_signalNotifier, &QSocketNotifier::activated, [] {
        char buf[16];
        // Drains up to 16 bytes, so several signals queued before the loop ran lead to a single
        // ProgrammEnde.
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], buf, sizeof buf);
        ProgrammEnde();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

}  // namespace mMain
