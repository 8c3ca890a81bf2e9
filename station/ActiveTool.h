#pragma once

#include <QString>

#include <cstdint>

#include "frame/StationHooks.h"
#include "frame/ToolPaths.h"

// The active tool: setting its folders and loading it into the zone groups
// and zones. The layers below call these through Functions:: (StationHooks).
namespace Station {
// Sets the paths of the active tool from kvz.ini, creates its folders, binds
// the event database and the bus library's day log to its LOGFILES folder,
// tells the main window (MsgToolChanged) and removes the temporary files
// that killed writers left in the tool and the work directory.
void SetActiveToolDirectorys();
// Loads groups, zone names and zone groups from the tool's SETTINGS.INI and
// has the main window load the tool's recipe, main view, protocols and zone
// configuration.
void LoadActiveTool();
// The tool stop (station/ToolStop.cpp).
void Stop_Tool(bool unloadWindows);
// Installs the three procedures above and the end state for the layers below,
// and routes the login messages of the user administration to the dispatcher.
void InstallHooks();
}  // namespace Station

namespace Functions {
// Default colour (0x00BBGGRR) of a zone group; black for other numbers.
int32_t GetGroupColor(int16_t group);

// A tool name usable as one folder below the tools folder: no separator,
// not "." or "..", no control character, nothing that leaves the folder.
bool IsSafeToolName(const QString& name);

// The tool folder (ending in "/") for a name below the tools folder; empty
// when the name is refused.
QString ToolFolderFor(const QString& toolsFolder, const QString& name);


// The tool page of SETTINGS.INI [HTML] 2PAGE below the tool folder; empty
// for no page and for a page outside the folder.
QString ToolPagePath(const QString& toolDir, const QString& page);


}  // namespace Functions
