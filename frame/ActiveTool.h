#pragma once

#include <QString>

#include <cstdint>

// The active tool: its folders, its settings file and loading it into the
// zone groups and zones. Every folder path here ends in "/".
extern QString ActiveToolName;   // kvz.ini [TOOL] TOOLNAME: the tool's folder name
extern QString ActiveToolPath;   // kvz.ini [TOOL] TOOLPATH: the folder of the tools
extern QString ActiveToolDir;    // ActiveToolPath + name + "/"
extern QString LogFilesDir;      // ActiveToolDir + "LOGFILES/"
extern QString ParameterDir;     // ActiveToolDir + "parameter/"
extern QString PicsDir;          // ActiveToolDir + "PICS/"
extern QString ToolSettingsIni;  // ActiveToolDir + "SETTINGS.INI"
extern QString CmdIniFile;       // work directory + "/cmd.ini"

namespace Functions {

// Sets the paths of the active tool from kvz.ini, creates its folders, binds
// the event database and the bus library's day log to its LOGFILES folder
// and tells the main window (MsgToolChanged).
void SetActiveToolDirectorys();

// Loads groups, zone names and zone groups from the tool's SETTINGS.INI and
// has the main window load the tool's recipe, main view, protocols and zone
// configuration.
void LoadActiveTool();

// Default colour (0x00BBGGRR) of a zone group; black for other numbers.
int32_t GetGroupColor(int16_t group);

// A tool name usable as one folder below the tools folder: no separator,
// not "." or "..", no control character, nothing that leaves the folder.
bool IsSafeToolName(const QString& name);

// The tool folder (ending in "/") for a name below the tools folder; empty
// when the name is refused.
QString ToolFolderFor(const QString& toolsFolder, const QString& name);

// A GROUP value of SETTINGS.INI: a number 0 to 255, anything else group 0.
uint8_t ParseGroupNumber(const QString& text);

// The tool page of SETTINGS.INI [HTML] 2PAGE below the tool folder; empty
// for no page and for a page outside the folder.
QString ToolPagePath(const QString& toolDir, const QString& page);

// Back to "no tool set" (tests).
void ResetActiveTool();

}  // namespace Functions
