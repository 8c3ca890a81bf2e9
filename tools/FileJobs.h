#pragma once

#include "platform/FileOperations.h"

#include <QList>
#include <QString>

#include <cstdint>

// The tool pages' copies, deletions and renames: the platform's file
// operations (FileOperations.h, with its result codes) on a thread of their
// own, while the main window's progress panel shows how far a copy is.
namespace FileJobs {

// Copies as the shell did, with three answers of our own:
// - a source that is its own target (a folder dropped onto itself) is done
//   at once, successfully;
// - a pattern that matches nothing in an existing folder ("*.INI" of a tool
//   that was never activated) is success: there was nothing to copy;
// - a folder into its own tree is refused (DestinationInSource).
int32_t Copy(const QString& source, const QString& target);
// The same for several steps as one copy (a whole tool), with the step that
// failed and the links that were not copied.
FileOperations::CopyOutcome CopyAll(const QList<FileOperations::CopyStep>& steps);
int32_t Delete(const QString& path);
int32_t Rename(const QString& from, const QString& to);

}  // namespace FileJobs
