#pragma once

#include <QString>

// The two folders every settings file and log hangs off. Neither ends in a
// separator: callers append "/" and a file name.
namespace Functions {

// Folder of the running program file.
QString AppPath();
// The work directory; the program folder until it is set.
QString WorkDir();

void SetAppPath(const QString& path);
void SetWorkDir(const QString& path);

}  // namespace Functions
