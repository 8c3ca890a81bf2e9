/*
 * Defines the active-tool path globals declared in the header; they start empty, and
 * ResetActiveTool clears all eight again to the no-tool state.
 */
#include "frame/ToolPaths.h"

QString ActiveToolName;
QString ActiveToolPath;
QString ActiveToolDir;
QString LogFilesDir;
QString ParameterDir;
QString PicsDir;
QString ToolSettingsIni;
QString CmdIniFile;

namespace Functions {

void ResetActiveTool() {
    ActiveToolName.clear();
    ActiveToolPath.clear();
    ActiveToolDir.clear();
    LogFilesDir.clear();
    ParameterDir.clear();
    PicsDir.clear();
    ToolSettingsIni.clear();
    CmdIniFile.clear();
}

}  // namespace Functions
