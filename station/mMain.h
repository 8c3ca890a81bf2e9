#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

// The program's entry, its start sequence and its one orderly end.
namespace mMain {

// Required version of the bus library.
constexpr std::array<uint16_t, 4> RequiredBusVersion{2, 10, 601, 1310};

// Entry after the application object exists: binds the bus library beside
// the program file, installs the orderly end for failures and signals, and
// runs the start sequence. False when the start could not even begin.
bool Main();

// The start sequence; ends with the main window loading.
void ProgrammStart();

// Restores the scroll bars, unloads the main window (which stops the tool
// and the simulator), lets go of the bus library and ends the process.
// Never returns, unless a test replaced the process exit.
void ProgrammEnde();

// The orderly end, then the same program file with the same arguments in
// this process (a changed language takes effect where no updater restarts
// the station). Never returns, unless a test replaced the restart and the
// process exit.
void RestartProgram();
// The running program's file and the arguments it was started with (the
// program's name first).
QString ProgramFile();
QStringList ProgramArguments();

void ConvertIniKey_cDIRMODE();
void InitOftenUsedStrings();
void CheckforNewUpdater();
void Fonts_Disposabilitycheck();
void DLL_Versioncheck();

// The new COMTYPE for an old DIRMODE value, by text comparison.
QString ComTypeForDirMode(const QString& dirMode);
// True when the four numbers reach the required version.
bool VersionAccepted(const std::array<uint16_t, 4>& version);
// Seconds since midnight of the moment, rounded.
int32_t SecondsSinceMidnight();

// Tests: the program directory in place of the running program's folder.
void SetProgramFolder(const QString& folder);

// The file whose version DLL_Versioncheck reads (the loaded library).
void SetBusLibraryFile(const QString& path);

// ---- hooks -----------------------------------------------------------------
// How the process ends (default: flush and leave at once with the code).
void SetProcessExit(std::function<void(int code)> exit);
// How the restart starts the program again (default: execv in this
// process); when it returns, the process ends as without a restart.
void SetProcessRestart(std::function<void(const QString& program, const QStringList& arguments)> restart);
// SIGTERM and SIGINT run the orderly end on the user-interface thread.
void InstallSignalHandlers();
// Steps of the start and the end, for the trace of tests (empty: none).
void SetTrace(std::function<void(const QString& step)> trace);
void Trace(const QString& step);
// True once the orderly end has begun.
bool Ending();
// Forget the end in progress (tests).
void ResetForTests();

}  // namespace mMain
