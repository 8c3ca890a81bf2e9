#pragma once

#include <QByteArray>
#include <QString>

// Replacing a file so that it is never half-written: the new content goes
// into a temporary file in the same folder, every write, the fsync and the
// close are checked, and only a complete file is renamed over the old one;
// the folder is synced after the rename. On any failure the temporary file
// is removed and the old file stays byte for byte as it was.
//
// An existing file keeps its permission bits, and one we may not write is
// not replaced; a symbolic link is followed and its target replaced. A new
// file gets newFileMode (0666 less the umask when none is given).
namespace AtomicFile {

// Replaces path with content. False on failure, with error (when given) set
// to the file and the system's reason ("/w/kvz.ini: No space left on device").
bool Write(const QString& path, const QByteArray& content, QString* error = nullptr, int newFileMode = -1);

// The same in chunks, for large files and writers that need the
// descriptor (seeks, sparse files, times and modes of a copy).
class Writer {
public:
    explicit Writer(const QString& path, int newFileMode = -1);
    ~Writer();  // a writer that was not committed removes its temporary file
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

    // Read and write descriptor of the temporary file (-1 when not open);
    // it stays owned by the writer.
    int Handle() const { return fd_; }
    // The file that will be replaced (the target of a link).
    QString FileName() const { return target_; }
    QString ErrorString() const { return error_; }
    int ErrorNumber() const { return errno_; }

private:
    bool fail(const char* what, int err);

    QString path_;
    QString target_;
    QByteArray temp_;
    int newFileMode_ = -1;
    int fd_ = -1;
    bool failed_ = false;
    QString error_;
    int errno_ = 0;
};

// Gives a complete file that another writer made beside the target (a
// database engine's copy, for instance) the target's name: syncs it,
// renames it and syncs the folder.
bool Install(const QString& complete, const QString& target, QString* error = nullptr);

}  // namespace AtomicFile
