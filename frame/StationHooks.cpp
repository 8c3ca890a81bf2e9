#include "frame/StationHooks.h"

namespace {
StationHooks::Procedures g_hooks;
}  // namespace

namespace StationHooks {

void Install(Procedures procedures) { g_hooks = std::move(procedures); }
void Reset() { g_hooks = {}; }
bool Ending() { return g_hooks.ending && g_hooks.ending(); }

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
