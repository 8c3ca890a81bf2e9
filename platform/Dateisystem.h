#pragma once

#include "platform/Volumes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The program's questions to the file system and the shell's file
// operations. Paths are native ("/"); a stored "\" is read as "/". Existing
// names are found without regard to letter case. Drives are the mounted
// volumes (see Volumes.h): a drive name is a volume's mount point.
namespace Dateisystem {

// ---- existence and names (never fail, never show anything) ----------------
bool FileExists(const QString& path);
bool DirExists(const QString& path);
// True when a file can be made in the folder. The folder is joined to the
// probe name as given, so it must end in "/".
bool IsDirWritable(const QString& folder);
// Not empty, none of \ / : * ? " < > |, no control character, not "." or "..".
bool IsValidFileName(const QString& name);

// The path trimmed, with "/" at its end, after every missing folder was made;
// when that fails the operator chooses between going on and ending the
// program. An existing folder is returned in the spelling it has on disk.
QString CreateSavePath(const QString& path);

// ---- drives ---------------------------------------------------------------
// The mount points of the volumes, each ending in "/".
QStringList LogicalDrives();
// The kind of the volume that holds the path (2 removable, 3 fixed, 4
// network, 5 optical, 1 none).
int GetDriveType(const QString& path);
// Exact byte counts of the volume that holds the path; 0 when unknown.
int64_t DiskSize(const QString& path);
int64_t DiskFree(const QString& path);

// ---- searches -------------------------------------------------------------
// Entries matching the pattern, folders and "." / ".." included.
int32_t CountFiles(const QString& pattern);
// Names of the matching files, or of the sub-folders when the pattern ends
// in "."; names that begin with a dot are left out. Appended to list when
// given, in the order the system delivers them; with withPath each name has
// the pattern's folder part in front as the caller spelled it ("\" read as "/").
QStringList AllFiles(const QString& pattern, QStringList* list = nullptr, bool withPath = false);

// ---- times and sizes ------------------------------------------------------
// "5.3.2007 9:05:07"; empty when the file cannot be read. Where the file
// system keeps no creation time the last write time stands for it.
QString ReadFileCreationTime(const QString& path);
// 0 creation, 1 last access, any other value last write; local time to the
// whole second; an invalid QDateTime when it cannot be read.
QDateTime ReadFileTimeStamp(const QString& path, int16_t which);
// Size of the first entry matching the path or pattern; 0 when none or when
// it is a folder.
int64_t MyFileSize(const QString& path);
// Cuts count bytes off the end of an existing file. False when it cannot be
// opened, and (as nothing sensible can be cut) when count exceeds its size.
bool TrimFile(const QString& path, int32_t count);
// "999 Byte", "9.77 KB", "931.3 GB" in the locale's number format.
QString Bytes2String(int64_t bytes);

// ---- shell operations: 0 on success (see FileOperations.h) ------------------
// The copy runs on a worker thread; this thread waits in an event loop that
// paints and runs timers (the operator's input waits for the end) and hands
// the progress to the copy progress hook.
int32_t iboCopy(const QString& source, const QString& target);
int32_t iboDelete(const QString& path);
int32_t iboRename(const QString& from, const QString& to);

// Percent 0..100 of a running copy, called on the caller's thread. A hook
// that serves all events itself (frmMeldung::setProgress does) lets the
// operator's input in again; show the figure without doing so.
void SetCopyProgressHook(std::function<void(int percent)> hook);

}  // namespace Dateisystem
