#pragma once

#include <QString>

// The active tool's folders, set when a tool is activated (the start, a tool
// change, a re-identification). Every folder path here ends in "/"; all are
// empty while no tool is set.
extern QString ActiveToolName;   // kvz.ini [TOOL] TOOLNAME: the tool's folder name
extern QString ActiveToolPath;   // kvz.ini [TOOL] TOOLPATH: the folder of the tools
extern QString ActiveToolDir;    // ActiveToolPath + name + "/"
extern QString LogFilesDir;      // ActiveToolDir + "LOGFILES/"
extern QString ParameterDir;     // ActiveToolDir + "parameter/"
extern QString PicsDir;          // ActiveToolDir + "PICS/"
extern QString ToolSettingsIni;  // ActiveToolDir + "SETTINGS.INI"
extern QString CmdIniFile;       // work directory + "/cmd.ini"

namespace Functions {
// Back to "no tool set" (tests).
void ResetActiveTool();
}  // namespace Functions
