#pragma once

#include <QString>

// Where the station finds its program files and keeps its own data.
namespace Functions {

// The program directory for the folder of the program file: a folder whose
// name ends in "SourceCode" stands for the "_Install_mirror" beside it.
QString ProgramDirectoryOf(const QString& programFileFolder);

// Sets the program directory from the running program file (once per run).
void InitAppPath();

// The work directory as workdir.ini in the program directory names it,
// writing the default there on a first start (the program directory, or on
// an embedded panel the folder the key store declares) and creating the
// folder. Sets Functions::WorkDir() for the run and returns the stored text.
QString InitWorkDir();

// The default of a first start.
QString DefaultWorkDir();

// workdir.ini of the program directory.
QString WorkDirIniFile();

}  // namespace Functions
