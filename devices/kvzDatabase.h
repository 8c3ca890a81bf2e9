#pragma once

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <optional>

class DataErrDB;
class QSqlDatabase;

// The alarm and event database STOER.MDB of the active tool's log folder
// (SQLite): binding, creation, upgrade, repair and compaction, the event log
// that writes its rows, and the conversion of old day files.
//
// Table LOG: Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung. Dates are day
// numbers (days since 1899-12-30 in local time, with the fraction of the day);
// an empty date is NULL.
namespace kvzDatabase {

// ---- binding and maintenance ----------------------------------------------

// The data control the alarm list shows; it owns the one connection.
DataErrDB& Data_ErrDB();

// The selection clause of the alarm list ("WHERE ..." with its bound values),
// installed by the alarm page; empty until then.
struct SqlFilter {
    QString clause;
    QVariantList values;
};
void SetSqlFilter(std::function<SqlFilter()> filter);

// The bound file; empty when none.
QString DB_Path();
// Binds the alarm list to the file, creating or repairing it first; the same
// path again does nothing; an empty path unbinds.
void SetDB_Path(const QString& path);
QString DB_BakPath();
// The moment of the last binding as the day number text of convert().
QString DB_OpenTime();

// Deletes the entries older than ten days and compacts the file when the last
// compaction (the backup's last write) is at least days old. True when the
// compaction succeeded or was not due.
bool DBCompact(float days);

void Make_StoerDB(const QString& path);
void CreateDatabase_V2(const QString& path);
void CreateDBIndex(const QString& path);
void RepairStoerDB(const QString& path);
void DBCheck_ActualVersion(const QString& path);

// The table by its exact name (case counts), or nothing; a file SQLite cannot
// read throws like any other failing statement.
std::optional<QSqlRecord> pGetTableDef(const QSqlDatabase& db, const QString& name);
bool pHasField(const QSqlRecord& table, const QString& name);

// ---- the event log ----------------------------------------------------------

enum LogKind : int16_t { LogEvent = 0, LogMessage = 1, LogAlarm = 2 };

// Writes one event (0) or message (1) closed; for an alarm (2) closes the
// source's open entries since the binding and, with a message, opens a new
// one. Nothing happens while no database is bound.
void ErrLog(int16_t Typ, const QString& Quelle, int16_t Adr, const QString& Meldung);

// The changes of one main-timer phase go into one transaction: ErrLog calls
// between BeginBatch and CommitBatch are written together at the commit.
// Batches nest; the outermost commit writes.
void BeginBatch();
void CommitBatch();
class LogBatch {
public:
    LogBatch() { BeginBatch(); }
    ~LogBatch() { CommitBatch(); }
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;
};

// The number as text with a point as decimal separator, whatever the locale.
QString convert(double value);

// ---- day numbers and the clock ------------------------------------------------

double DayNumber(const QDateTime& local);
QDateTime FromDayNumber(double day);

// The clock of the event log and the compaction (tests set it).
void SetClock(std::function<QDateTime()> clock);
QDateTime Now();

// ---- old day files --------------------------------------------------------

// Converts or deletes the old "*.TDB" day files of the folder, as the
// operator chooses.
void ConvertOldTDB_FileFormat(const QString& dir);

// Converts one ".TDB" file into the ".CDB" file of the same name, merged into
// an existing one. True only when the conversion is complete; the old file
// stays either way.
bool Convert_LogFile(const QString& path);

// What the conversion shows and measures, replaceable in tests.
struct ConversionHooks {
    std::function<int64_t(const QString& dir)> diskFree;
    std::function<void(const QString& text)> waitText;           // empty hides
    std::function<void(int16_t value, uint8_t mode)> progress;   // frmMeldung.setProgress
};
void SetConversionHooks(const ConversionHooks& hooks);  // empty members: the defaults

// ---- tests ------------------------------------------------------------------

// Unbinds and forgets the module state.
void Reset();

}  // namespace kvzDatabase
