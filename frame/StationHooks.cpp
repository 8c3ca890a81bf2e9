/*
 * Keeps one process-wide set of station procedures and forwards each call to the matching member,
 * doing nothing while that member is empty. Install replaces the whole set at once, so members
 * absent from a later set are dropped. Reset empties it. Forwarders with a result give false for
 * an absent procedure.
 */
#include "frame/StationHooks.h"

namespace {
StationHooks::Procedures g_hooks;
}  // namespace

namespace StationHooks {

void Install(Procedures procedures) { g_hooks = std::move(procedures); }
void Reset() { g_hooks = {}; }
bool Ending() { return g_hooks.ending && g_hooks.ending(); }

void RestoreDistributionState(bool allTools, bool recipes, bool protocols, bool ports, bool users,
                              bool toolSettings, bool views) {
    if (g_hooks.restoreDistributionState)
        g_hooks.restoreDistributionState(allTools, recipes, protocols, ports, users, toolSettings, views);
}

bool DoUpdate() { return g_hooks.doUpdate && g_hooks.doUpdate(); }

// True means only that the procedure was present and returned; a procedure that ends the process
// never gets here.
bool RestartProgram() {
    if (!g_hooks.restartProgram)
        return false;
    g_hooks.restartProgram();
    return true;
}

}  // namespace StationHooks

namespace Functions {

void Stop_Tool(bool unloadWindows) {
    if (g_hooks.stopTool)
        g_hooks.stopTool(unloadWindows);
}

void SetActiveToolDirectorys() {
    if (g_hooks.setActiveToolDirectorys)
        g_hooks.setActiveToolDirectorys();
}

void LoadActiveTool() {
    if (g_hooks.loadActiveTool)
        g_hooks.loadActiveTool();
}

}  // namespace Functions
