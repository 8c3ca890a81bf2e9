#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Copy, delete and rename with the meaning of the original shell's file
// operations, without its windows: every confirmation is answered yes,
// missing target folders are made, existing files are replaced.
//
// - A source may be a file, a folder (the whole tree) or a pattern in its
//   last component ("*.RZP", "*.*", "*." for names without a dot). Existing
//   names are found without regard to case.
// - Copy into a folder: when the target is an existing folder, ends in "/",
//   or the source is a pattern, each source goes into the target folder under
//   its own name (a folder is copied into the target folder, not merged over
//   it). Otherwise the one source is copied to the target name.
// - One copy (a file, a pattern, a folder, or several steps at once) first
//   writes everything under temporary names of the atomic writer's pattern
//   (AtomicFile::IsTemporaryName): a file for a folder that exists beside
//   its final name, a folder that is new at the target as a whole under a
//   temporary folder name. Then it makes all of it durable together (one
//   sync of each target file system), renames each into place and syncs
//   again for the folders. A crash or a full disk before the renames leaves
//   only temporary names, never a part of a file under a real name, and
//   never destroys a file it was to replace. When writing stops at a
//   failure, what was written completely before it is still put in place:
//   nothing copied is undone.
// - Symbolic links are not copied (a copy from a removable drive must not
//   bring in a way out of its folder); they are named in the result. The
//   temporary files and folders of our writers are not copied either.
// - Deleting a tree never follows a symbolic link: a link is removed, never
//   what it points to.
// - A source (or a new name) that ends in "." or ".." is refused: it names a
//   folder by the way to it, not an entry.
//
// These functions touch no window and may run on any thread.
namespace FileOperations {

// Result codes as the shell reported them; callers treat everything but 0
// as failure.
enum Result : int32_t {
    Ok = 0,
    NotFound = 2,          // no source or nothing matched
    AccessDenied = 5,
    DiskFull = 112,
    SameFile = 0x71,       // copy or rename onto itself
    DifferentFolder = 0x73,
    DestinationInSource = 0x76,  // a folder into its own tree
    InvalidSource = 0x7C,  // empty or a pattern where one entry is needed
    FolderOntoFile = 0x7E,
    FileOntoFolder = 0x80,
    Failed = 0x402,        // any other failure on the target
};

// Called with the bytes done and the bytes in all; may be called from the
// thread the operation runs on.
using Progress = std::function<void(int64_t done, int64_t total)>;

int32_t Copy(const QString& source, const QString& target, const Progress& progress = {});

// Several copies as one: each step as Copy would do it, all made durable
// together. The steps are looked at in order before anything is written;
// the first that cannot be copied (a missing source, a folder into its own
// tree) ends the list there, and the steps before it are still copied.
struct CopyStep {
    QString source;
    QString target;
};
struct CopyOutcome {
    int32_t result = Ok;
    int failedStep = -1;          // the step the result belongs to; -1 when all went well
    QStringList skippedLinks;     // the links met in the sources, not copied
};
// Decides on a step that cannot be copied as asked (its index and result,
// before anything of it is written): Ok lets the copy go on without it.
using StepAnswer = std::function<int32_t(int step, int32_t result)>;
CopyOutcome CopyAll(const QList<CopyStep>& steps, const Progress& progress = {}, const StepAnswer& answer = {});
int32_t Delete(const QString& path);
int32_t Rename(const QString& from, const QString& to);

}  // namespace FileOperations
