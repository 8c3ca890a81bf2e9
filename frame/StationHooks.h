#pragma once

#include <functional>

// The tool procedures belong to the program's top folder (they stop the bus,
// reopen the event database and reload the main window), yet the controller
// model calls them when it re-identifies the controllers. The start installs
// the real procedures here; until then each call does nothing.
namespace StationHooks {

struct Procedures {
    std::function<void(bool unloadWindows)> stopTool;
    std::function<void()> setActiveToolDirectorys;
    std::function<void()> loadActiveTool;
    // True once the orderly end has begun.
    std::function<bool()> ending;
    // The delivery-state reset of the settings dialog's service page.
    std::function<void(bool allTools, bool recipes, bool protocols, bool ports, bool users, bool toolSettings,
                       bool views)>
        restoreDistributionState;
    // The updater, after the operator's agreement; true when it was started.
    std::function<bool()> doUpdate;
    // The orderly end, then the same program again with the same arguments.
    std::function<void()> restartProgram;
};

void Install(Procedures procedures);
// Back to the do-nothing procedures (tests).
void Reset();

// True once the orderly end has begun (false while nothing is installed).
bool Ending();

// Forwarders to the station's procedures of the same names; do nothing
// (false) while none is installed.
void RestoreDistributionState(bool allTools, bool recipes, bool protocols, bool ports, bool users,
                              bool toolSettings, bool views);
bool DoUpdate();
// The station ends in order and starts again; false (and nothing happens)
// while no restart is installed. It returns only when a test replaced the
// end of the process.
bool RestartProgram();

}  // namespace StationHooks

namespace Functions {
// Stops the main timer, the day log, the cyclic scan and the hint queue and
// hides the main window behind the splash window (see the station's tool stop).
void Stop_Tool(bool unloadWindows);
// Sets the active tool's folders from kvz.ini and binds the day log and the
// event database to them.
void SetActiveToolDirectorys();
// Loads the active tool's groups, zone names and groups, and has the main
// window load its recipe, main view and protocols.
void LoadActiveTool();
}  // namespace Functions
