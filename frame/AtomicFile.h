#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>

// Replacing a file so that it is never half-written: the new content goes
// into a temporary file in the same folder, every write, the fsync and the
// close are checked, and only a complete file is renamed over the old one;
// the folder is synced after the rename. On any failure the temporary file
// is removed and the old file stays byte for byte as it was.
//
// An existing file keeps its permission bits, and one we may not write is
// not replaced. A symbolic link is never written through: the new file
// replaces the link itself, and what the link pointed to stays untouched.
// Tool folders come from removable drives, and a link placed there must not
// let a save change a file outside the folder; replacing the link (rather
// than refusing) keeps the operator's saved data, and the file then holds
// exactly what was saved. A new file gets newFileMode (0666 less the umask
// when none is given).
//
// Temporary files are hidden and follow one pattern (IsTemporaryName), so
// that the leftovers of a writer that was killed can be recognised, removed
// and never copied.
namespace AtomicFile {

// Replaces path with content. False on failure, with error (when given) set
// to the file and the system's reason ("/w/kvz.ini: No space left on device").
bool Write(const QString& path, const QByteArray& content, QString* error = nullptr, int newFileMode = -1);

// The same in chunks, for large files and writers that need the
// descriptor (seeks, sparse files, times and modes of a copy).
class Writer {
public:
    explicit Writer(const QString& path, int newFileMode = -1);
    ~Writer();  // a writer whose file was not put in place removes its temporary file
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Creates the temporary file; false when it cannot be made.
    bool Open();
    // Appends at the descriptor's position; false (and nothing later lands)
    // when the system takes less than all of it.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // Syncs, closes and renames; false leaves the old file as it was. After
    // an earlier failed Write, Commit fails with that write's reason.
    bool Commit();
    // Removes the temporary file; the old file stays.
    void Cancel();

    // Many files flushed together (a copy): Close ends the writing without a
    // sync (false, and the temporary file removed, when the close reports a
    // failed write); the caller then makes the temporary files durable at
    // once (a sync of their file system), and Place renames this one over its
    // target. Nothing syncs the folder: the caller does, once per folder.
    bool Close();
    bool Place();

    // Read and write descriptor of the temporary file (-1 when not open);
    // it stays owned by the writer.
    int Handle() const { return fd_; }
    // The file that will be replaced.
    QString FileName() const { return path_; }
    // The temporary file while there is one (empty otherwise).
    QString TemporaryName() const;
    QString ErrorString() const { return error_; }
    int ErrorNumber() const { return errno_; }

private:
    bool fail(const char* what, int err);

    QString path_;
    QByteArray temp_;
    int newFileMode_ = -1;
    int fd_ = -1;
    bool failed_ = false;
    bool closed_ = false;
    QString error_;
    int errno_ = 0;
};

// Gives a complete file that another writer made beside the target (a
// database engine's copy, for instance) the target's name: syncs it,
// renames it and syncs the folder.
bool Install(const QString& complete, const QString& target, QString* error = nullptr);

// True for a name (no folder) that a writer of this program gives its
// temporary files and folders: ".<name>.<letters and digits>.kvztmp".
bool IsTemporaryName(const QString& name);
// A new temporary name of that pattern beside path (nothing is created).
QString TemporaryPathFor(const QString& path);

// Removes the temporary files of our writers in folder (and, with
// recursive, in its sub-folders; links are never followed) whose status
// changed before olderThan (seconds since the epoch): the leftovers of a
// writer that was killed. A temporary folder (a copy builds a new folder
// under such a name) goes with everything in it. A writer of a process
// still running changes its file after that process started, so passing
// ProcessStart() spares them. The number of files and folders removed.
int RemoveTemporaries(const QString& folder, bool recursive, std::time_t olderThan);

// When this process started (seconds since the epoch); tests move it.
std::time_t ProcessStart();
void SetProcessStart(std::time_t when);

}  // namespace AtomicFile
