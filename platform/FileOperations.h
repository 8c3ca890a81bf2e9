#pragma once

#include <QString>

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
// - Each copied file is written beside its final name and renamed over it
//   when complete, so a full disk never leaves half a file under the real
//   name and never destroys the file it was to replace.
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
int32_t Delete(const QString& path);
int32_t Rename(const QString& from, const QString& to);

}  // namespace FileOperations
