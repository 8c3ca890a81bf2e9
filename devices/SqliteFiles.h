#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// Small helpers around the event database's SQLite files.
namespace SqliteFiles {

// The SQLite result code of a failure (its primary code), 0 when none.
int ResultCode(const QSqlError& error);

// True when SQLite found the file damaged or not a database at all; only
// such a file is moved aside and replaced.
bool IsDamaged(const QSqlError& error);

// Settings of every connection: WAL journal, normal syncing, a larger page cache.
bool Configure(QSqlDatabase& db, QSqlError& error);

// A connection of its own for maintenance of one file, closed and removed
// when the object goes.
class ScopedDb {
public:
    // create: make the file when it is missing; otherwise a missing file fails.
    ScopedDb(const QString& path, bool create);
    ~ScopedDb();
    ScopedDb(const ScopedDb&) = delete;
    ScopedDb& operator=(const ScopedDb&) = delete;

    bool IsOpen() const { return open_; }
    QSqlDatabase& Db() { return db_; }
    QSqlError Error() const { return error_; }
    // Runs one statement; false with Error() on failure.
    bool Exec(const QString& sql);

private:
    QString name_;
    QSqlDatabase db_;
    QSqlError error_;
    bool open_ = false;
};

// "PRAGMA integrity_check" of the file: true when SQLite answers "ok".
// On false, error holds the reason (a damaged file gives IsDamaged).
bool IntegrityCheck(const QString& path, QSqlError& error);

// Renames the file (and its -wal and -shm companions) to
// "<path>.broken-<yyyyMMdd-HHmmss>", with a number behind when that exists.
// Returns the new name, empty when the file could not be moved.
QString MoveAside(const QString& path, const QDateTime& now);

// Removes the -wal and -shm companions of a closed database file.
void RemoveCompanions(const QString& path);

// Renames the file and its companions; false when the main file could not be moved.
bool RenameWithCompanions(const QString& from, const QString& to);

QSqlError MakeError(const QString& text, int code);

// A database file made under a name of its own until it is complete. The
// guard removes it with its companions on every way out unless Keep() was
// called after it took its real name. The orderly end leaves the process
// without unwinding a procedure that waits in an error dialog; it calls
// RemoveAbandoned(), which removes what the living guards still hold.
class PartialFile {
public:
    explicit PartialFile(const QString& path);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    void Keep() { keep_ = true; }

private:
    QString path_;
    bool keep_ = false;
};
void RemoveAbandoned();

}  // namespace SqliteFiles
