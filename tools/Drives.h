#pragma once

#include "platform/Volumes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// The questions the tool lists ask the drives. Every one runs off the
// user-interface thread; a volume that does not answer in time (a network
// mount whose server went away) counts as one without space and tools, and
// its hanging question goes on alone.
namespace Drives {

struct Space {
    int64_t total = 0;
    int64_t free = 0;
};

struct Probe {
    Volume volume;
    bool answered = false;
    Space space;
    // The volume's tools folder, ending in "/", in the spelling it has on
    // disk when it exists.
    QString toolsFolder;
};

// What a tool shows in the tools list.
struct ToolFacts {
    int32_t recipes = 0;          // parameter/*.rzp
    bool maintenance = false;     // a folder "wartung" in any case
};

// The volumes of the machine with their sizes and tools folders, asked all
// at once; toolsFolderOf names a volume's tools folder (it runs on a worker
// thread: it may only use what it captured).
QList<Probe> ProbeVolumes(std::function<QString(const Volume&)> toolsFolderOf);

// Sizes of the volume that holds the path; nothing when it did not answer.
std::optional<Space> SpaceOf(const QString& path);

// The tool names in each tools folder (its sub-folders, names beginning with
// "." left out, in the order the system delivers them); nothing for a
// folder whose drive did not answer. A missing folder has no tools.
QList<std::optional<QStringList>> ToolNames(const QStringList& toolsFolders);

// The facts of each tool folder.
QList<ToolFacts> Facts(const QStringList& toolFolders);

// What a tool folder holds, as the contents list shows it; full paths in the
// spelling on disk.
struct Contents {
    QString view;                 // PICS, when PICS/BILD000.INI exists
    QString manual;               // Wartung, when Wartung/index.htm exists
    QStringList recipes;          // parameter/*.rzp
    QStringList protocols;        // LOGFILES/*.log
    QStringList dayFiles;         // LOGFILES/*.cdb
};
// Nothing when the tool's drive did not answer.
std::optional<Contents> ContentsOf(const QString& toolFolder);

// How long one question may take (ms).
int TimeOut();
void SetTimeOut(int ms);

// Tests: sizes of their own for a volume's root (nothing: no answer); an
// empty function asks the file system again. Called on worker threads.
using SpaceSource = std::function<std::optional<Space>(const QString& root)>;
void SetSpaceSource(SpaceSource source);

}  // namespace Drives
