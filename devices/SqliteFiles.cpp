/*
 * Helpers around the event database's SQLite files: they read SQLite's result codes out of Qt
 * errors, open private maintenance connections, check and move aside damaged files, and keep the
 * -wal and -shm companions with their main file. ScopedDb gives each maintenance task a connection
 * under a name of its own. PartialFile guards register their paths in a shared list under a mutex,
 * so that RemoveAbandoned can delete unfinished files when the process ends without running the
 * guards' destructors.
 */
#include "devices/SqliteFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <atomic>
#include <mutex>

#include "devices/DataErrDB.h"

namespace {

// These are SQLite's primary result codes for a damaged file and for a file that is not a
// database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

// Numbers the ScopedDb connection names: Qt keys connections by name, so two maintenance
// connections open at the same time need different names.
std::atomic<int> g_scoped{0};

const char* const kCompanions[] = {"-wal", "-shm"};

// The paths of the living PartialFile guards.
std::mutex g_partialMutex;
QStringList g_partial;

void RemoveWithCompanions(const QString& path) {
    QFile::remove(path);
    SqliteFiles::RemoveCompanions(path);
}

}  // namespace

namespace SqliteFiles {

// Extended SQLite codes keep the primary code in their low byte, so 267 & 0xFF gives 11 and counts
// as damaged. An error whose native code is not a number maps to 1.
int ResultCode(const QSqlError& error) {
    if (!error.isValid()) return 0;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : 1;
}

bool IsDamaged(const QSqlError& error) {
    const int code = ResultCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADb;
}

QSqlError MakeError(const QString& text, int code) {
    return QSqlError(QString(), text, QSqlError::StatementError, QString::number(code));
}

bool Configure(QSqlDatabase& db, QSqlError& error) {
    QSqlQuery q(db);
    // The journal mode answers with the mode in force; a file that cannot be
    // read fails here already.
    // A page cache that holds a year of events: the alarm list reads them all.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) ||
        !q.exec(QStringLiteral("PRAGMA cache_size=-16384"))) {
        error = q.lastError();
        return false;
    }
    return true;
}

ScopedDb::ScopedDb(const QString& path, bool create)
    : name_(QStringLiteral("kvzDatabase.maintenance.%1").arg(++g_scoped)) {
    // Opening a missing file through SQLite would create an empty database, so a file that must
    // already exist is checked first. Code 14 is SQLite's cannot-open code.
    if (!create && !QFileInfo(path).isFile()) {
        error_ = MakeError(path + QStringLiteral(": file not found"), 14);
        return;
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setDatabaseName(path);
    // Waits as long as the main connection does while another connection holds the file locked.
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(DataErrDB::BusyTimeout()));
    if (!db_.open()) {
        error_ = db_.lastError();
        return;
    }
    // The connection counts as open only when WAL mode and the other settings were applied.
    open_ = Configure(db_, error_);
}

ScopedDb::~ScopedDb() {
    if (db_.isValid()) db_.close();
    // The handle is dropped before removeDatabase, so the connection is no longer in use when it
    // is removed.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

bool ScopedDb::Exec(const QString& sql) {
    if (!open_) return false;
    QSqlQuery q(db_);
    if (q.exec(sql)) return true;
    error_ = q.lastError();
    return false;
}

bool IntegrityCheck(const QString& path, QSqlError& error) {
    ScopedDb s(path, false);
    if (!s.IsOpen()) {
        error = s.Error();
        return false;
    }
    QSqlQuery q(s.Db());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
        error = q.lastError();
        return false;
    }
    QStringList problems;
    while (q.next()) problems.append(q.value(0).toString());
    if (problems == QStringList{QStringLiteral("ok")}) return true;
    // Each row of the check is one problem. The rows are joined, cut to 200 characters, and coded
    // as damaged, so IsDamaged is true for the result.
    error = MakeError(problems.join(QStringLiteral("; ")).left(200), kSqliteCorrupt);
    return false;
}

QString MoveAside(const QString& path, const QDateTime& now) {
    const QString base = path + QStringLiteral(".broken-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // When the timestamped name is taken, the next free name is used: base, then base-2, base-3
    // and so on.
    for (int n = 2; QFileInfo::exists(target); ++n) target = base + QStringLiteral("-%1").arg(n);
    return RenameWithCompanions(path, target) ? target : QString();
}

void RemoveCompanions(const QString& path) {
    for (const char* suffix : kCompanions) QFile::remove(path + QLatin1String(suffix));
}

PartialFile::PartialFile(const QString& path) : path_(path) {
    std::lock_guard lock(g_partialMutex);
    g_partial.append(path_);
}

PartialFile::~PartialFile() {
    {
        std::lock_guard lock(g_partialMutex);
        g_partial.removeOne(path_);
    }
    if (!keep_) RemoveWithCompanions(path_);
}

void RemoveAbandoned() {
    QStringList paths;
    {
        std::lock_guard lock(g_partialMutex);
        // The paths are copied under the lock and removed after it is released, so the file
        // operations do not hold the mutex.
        paths = g_partial;
    }
    for (const QString& path : paths) RemoveWithCompanions(path);
}

bool RenameWithCompanions(const QString& from, const QString& to) {
    if (!QFile::rename(from, to)) return false;
    // SQLite finds a file's journal by its name; keep them together.
    for (const char* suffix : kCompanions) {
        const QString companion = from + QLatin1String(suffix);
        if (QFileInfo::exists(companion)) {
            // QFile::rename does not overwrite, so a stale companion at the target is deleted
            // first. A companion that fails to move does not change the result.
            QFile::remove(to + QLatin1String(suffix));
            QFile::rename(companion, to + QLatin1String(suffix));
        }
    }
    return true;
}

}  // namespace SqliteFiles
