#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

// Outside programs, their windows, and shutting the panel down.
namespace System {

// Starts the program with its arguments (never through a shell) and returns
// only when it has ended; false at once when it could not be started. The
// window style is kept for the callers' sake: outside programs start without
// a window of ours.
bool ShellExecute(const QString& program, const QStringList& arguments, int32_t windowStyle = 0);
// The same for a command line: the program first, its arguments after it,
// split at blanks; double quotes hold a part with blanks together.
bool ShellExecute(const QString& commandLine, int32_t windowStyle = 0);

// Starts the program and returns its process id at once; 0 when nothing was
// started. The program keeps running when ours ends.
int64_t Shell(const QString& program, const QStringList& arguments);

// Returns when the process has ended; the thread's events are served
// meanwhile (no busy loop), or, in a program without an application object,
// the thread blocks. A process that does not exist ends the wait at once.
void ProcessWait(double processId);

// Puts the window into or out of the group of windows that stay on top, and
// activates it.
void FormOnTop(QWidget* window, bool onTop);

// A top-level window of the process whose class (C++ class or object name)
// is className; -1 when there is none. Windows of this process are found
// directly; other processes' windows through the installed finder.
using WindowFinder = std::function<int64_t(int64_t processId, const QString& className)>;
void SetWindowFinder(WindowFinder finder);
int64_t GetWinHandle(int64_t processId, const QString& className);

// Shutting down and restarting go through one interface.
class PowerControl {
public:
    virtual ~PowerControl() = default;
    // force: running programs are not asked (inhibitors are passed over).
    // True when the system took the request; false with the reason in error
    // when it refused or could not be asked.
    virtual bool PowerOff(bool force, QString& error) = 0;
    virtual bool Reboot(bool force, QString& error) = 0;
};

// The control in force. Only the station's program itself (KVZ3) gets the
// one over systemctl by default; any other program, every test included,
// gets one that refuses, so nothing but KVZ3 can switch the machine off.
PowerControl& CurrentPowerControl();
// Not owned; nullptr restores the default.
void SetPowerControl(PowerControl* control);
// The control over "systemctl poweroff/reboot".
PowerControl& SystemdPowerControl();

// Nothing to enable here: the right to shut down is the system's (polkit).
void AdjustToken();
// 1 shut down, 2 restart, forced; other modes do nothing. True when the
// system took the request; false, with the reason when asked for, when it
// refused it or could not be asked: the program then goes on and its
// caller brings back what it stopped.
bool PC_Shutdown(int32_t mode, QString* reason = nullptr);
// What the operator reads when PC_Shutdown was not taken: which request
// (mode 2 restart, else shut-down), that the station goes on, and why.
QString PowerDownRefusedText(int mode, const QString& reason);

}  // namespace System

// Fading windows in and out by their opacity.
namespace ExtWindowStyle {

// Readies the window for fades.
void SetExtendedWindowStyle(QWidget* window);
// Opacity from 0 up to percent per cent in steps of step per cent; returns
// when the fade has run, serving the thread's events between the steps. A
// percent below 0 runs no step.
void FadeIn(QWidget* window, int32_t percent, int16_t step);
// Opacity from percent per cent towards 0.
void FadeOut(QWidget* window, int32_t percent, int16_t step);

// The alpha values (0..255) a fade runs through.
QList<int> FadeSteps(int32_t percent, int16_t step, bool fadeIn);

// Pause between two steps (ms); 0 runs the steps back to back.
void SetStepInterval(int ms);

}  // namespace ExtWindowStyle
