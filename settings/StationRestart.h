#pragma once

#include <QString>

#include <functional>

// The settings dialog's restarts of the station (a new master port, going
// offline) and its way out of it (shut-down, restart of the PC).
namespace StationRestart {

// Shows the main window and starts its cycle when it goes out of scope
// armed: a restart that stops half-way does not leave the station without
// its window.
class MainWindowBack {
public:
    ~MainWindowBack();
    void Arm() { armed_ = true; }
    // Shows it now; the scope end then does nothing.
    void Now();

private:
    bool armed_ = false;
};

// The splash window, not modal, with its action line.
void ShowSplash(int textId = 0);

// Before the machine goes down: the main timer, the day log and the scan
// stop, and the event database lets go of its file.
void OrderlyStop();

// The active tool again on a new master port: stop, folders, online with a
// new identification, load, main window and its cycle.
void RestartTool();

// The active tool again after an orderly stop that was not followed by the
// machine going down: folders, load, the controllers back online (no new
// identification), main window and its cycle.
void ResumeTool();

// The orderly stop (orderlyStop, else OrderlyStop), then the machine shut
// down (mode 1) or restarted (mode 2). When the system refuses or cannot be
// asked, the station comes back and the operator reads why; false then.
bool StopAndPowerDown(int mode, const std::function<void()>& orderlyStop = {});

}  // namespace StationRestart
