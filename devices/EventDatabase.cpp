#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

#include "devices/DataErrDB.h"
#include "devices/SqliteFiles.h"
#include "devices/kvzDatabase.h"
#include "devices/kvzDatabaseState.h"
#include "frame/AtomicFile.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"

using SqliteFiles::ScopedDb;

namespace kvzDatabase {

namespace detail {

State& S() {
    static State state;
    return state;
}

}  // namespace detail

using detail::S;

namespace {

[[noreturn]] void RaiseSql(const QSqlError& error) {
    ErrPtnr::Raise(SqliteFiles::ResultCode(error), error.text());
}

// Lets waiting input and timers run once, as the station did between the
// steps of a compaction.
void LetInputThrough() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void ApplyRecordSource(DataErrDB& control) {
    const SqlFilter filter = S().filter ? S().filter() : SqlFilter{};
    control.SetRecordSource(QStringLiteral("SELECT * FROM LOG ") + filter.clause, filter.values);
}

}  // namespace

DataErrDB& Data_ErrDB() {
    static DataErrDB* control = new DataErrDB();  // lives to the end of the program
    return *control;
}

void SetSqlFilter(std::function<SqlFilter()> filter) { S().filter = std::move(filter); }

QString DB_Path() { return S().path; }
QString DB_BakPath() { return S().bakPath; }
QString DB_OpenTime() { return S().openTimeText; }

void SetDB_Path(const QString& given) {
    ErrPtnr::Proc ep("kvzDatabase", "DB_Path [LET]");
    // Unbinding is also the orderly end's last word on the database: a new
    // file whose creation waits in an error dialog would outlive the process.
    if (given.isEmpty()) SqliteFiles::RemoveAbandoned();
    // The tool's files may come from a file system that ignores case.
    const QString path = given.isEmpty() ? given : PathMatch::ResolveCase(given);
    if (path == S().path) return;
    S().path = path;
    DataErrDB& control = Data_ErrDB();
    if (!ep.Step(1, [&] {
            if (control.IsOpen()) control.Close();
        }))
        return;
    if (!path.isEmpty()) {
        if (!ep.Step(2, [&] {
                S().bakPath = PathMatch::ResolveCase(path.left(path.size() - 4) + QStringLiteral(".BAK"));
            }))
            return;
        if (!ep.Step(3, [&] { Make_StoerDB(path); })) return;
        if (!ep.Step(4, [&] {
                S().openTime = DayNumber(Now());
                S().openTimeText = convert(S().openTime);
            }))
            return;
        if (!ep.Step(5, [&] {
                control.SetDatabaseName(path);
                ApplyRecordSource(control);
            }))
            return;
    } else {
        if (!ep.Step(6, [&] { control.SetDatabaseName(QString()); })) return;
    }
    if (!ep.Step(7, [&] {
            if (!control.Refresh()) RaiseSql(control.LastError());
        }))
        return;
    if (S().pendingDamage.isValid() && control.IsOpen()) {
        const QSqlError damage = S().pendingDamage;
        S().pendingDamage = QSqlError();
        ep.Step(8, [&] { detail::LogReplacement(damage); });
    }
}

void Make_StoerDB(const QString& path) {
    ErrPtnr::Proc ep("kvzDatabase", "Make_StoerDB");
    if (!ep.Step(1, [&] {
            if (!Dateisystem::FileExists(path))
                CreateDatabase_V2(path);
            else
                RepairStoerDB(path);
        }))
        return;
    ep.Step(2, [&] { CreateDBIndex(path); });
}

void CreateDatabase_V2(const QString& path) {
    ErrPtnr::Proc ep("kvzDatabase", "CreateDatabase_V2");
    // Made complete under a name of its own, then renamed: a half-made file
    // never stands under the database's name, nor stays behind.
    const QString fresh = path + QStringLiteral(".new");
    SqliteFiles::PartialFile partial(fresh);
    bool made = false;
    if (!ep.Step(1, [&] {
            if (QFileInfo::exists(path)) ErrPtnr::Raise(3204, path + QStringLiteral(": database already exists"));
        }))
        return;
    if (!ep.Step(2, [&] {
            // From an empty file, also when the operator repeats a failed try.
            QFile::remove(fresh);
            SqliteFiles::RemoveCompanions(fresh);
            ScopedDb s(fresh, true);
            if (!s.IsOpen()) RaiseSql(s.Error());
            if (!s.Exec(QStringLiteral("CREATE TABLE LOG (Typ SMALLINT, Kommt REAL, Geht REAL, Quittiert REAL, "
                                       "Quelle VARCHAR(64), Adr INTEGER, Meldung VARCHAR(64))")))
                RaiseSql(s.Error());
            made = true;
        }))
        return;
    ep.Step(3, [&] {
        // Gone on past a failed creation: there is nothing whole to rename.
        if (!made) return;
        if (!SqliteFiles::RenameWithCompanions(fresh, path))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, path);
        partial.Keep();
    });
}

void CreateDBIndex(const QString& path) {
    // Every failure is ignored: a file that has the index keeps it.
    ScopedDb s(path, false);
    s.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS KOMMT ON LOG (Kommt ASC)"));
    // The open entries of a source, for closing an alarm without a scan.
    s.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS LOG_OPEN ON LOG (Quelle) WHERE Geht IS NULL"));
}

void RepairStoerDB(const QString& path) {
    ErrPtnr::Proc ep("kvzDatabase", "RepairStoerDB");
    QSqlError problem;
    bool sound = false;
    if (!ep.Step(1, [&] {
            sound = SqliteFiles::IntegrityCheck(path, problem);
            // A file that is busy or unreadable is not a damaged one.
            if (!sound && !SqliteFiles::IsDamaged(problem)) RaiseSql(problem);
        }))
        return;
    if (!sound) {
        // Damaged beyond use: kept aside for the service, a new one made.
        if (!ep.Step(2, [&] {
                if (SqliteFiles::MoveAside(path, Now()).isEmpty())
                    ErrPtnr::Raise(ErrPtnr::ErrPathAccess, path + QStringLiteral(": cannot be moved aside"));
                S().pendingDamage = problem;
            }))
            return;
        ep.Step(3, [&] { Make_StoerDB(path); });
        return;
    }
    ep.Step(4, [&] { DBCheck_ActualVersion(path); });
}

void DBCheck_ActualVersion(const QString& path) {
    ErrPtnr::Proc ep("kvzDatabase", "DBCheck_ActualVersion");
    ep.Step(1, [&] {
        ScopedDb s(path, false);
        if (!s.IsOpen()) RaiseSql(s.Error());
        const std::optional<QSqlRecord> table = pGetTableDef(s.Db(), QStringLiteral("LOG"));
        if (!table) return;
        // The older layout's field, by its one name in every language.
        if (!pHasField(*table, QStringLiteral("Adresse"))) return;
        QSqlDatabase& db = s.Db();
        if (!db.transaction()) RaiseSql(db.lastError());
        const bool ok = (pHasField(*table, QStringLiteral("Adr")) ||
                         s.Exec(QStringLiteral("ALTER TABLE LOG ADD COLUMN Adr INTEGER"))) &&
                        s.Exec(QStringLiteral("UPDATE LOG SET Adr = Adresse")) &&
                        s.Exec(QStringLiteral("ALTER TABLE LOG DROP COLUMN Adresse"));
        if (!ok || !db.commit()) {
            const QSqlError error = ok ? db.lastError() : s.Error();
            db.rollback();
            RaiseSql(error);
        }
    });
}

std::optional<QSqlRecord> pGetTableDef(const QSqlDatabase& db, const QString& name) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) RaiseSql(q.lastError());
    while (q.next())
        if (q.value(0).toString() == name) return db.record(name);
    return std::nullopt;
}

bool pHasField(const QSqlRecord& table, const QString& name) {
    for (int i = 0; i < table.count(); ++i)
        if (table.fieldName(i) == name) return true;
    return false;
}

bool DBCompact(float days) {
    ErrPtnr::Proc ep("kvzDatabase", "DBCompact");
    bool result = false;
    if (S().compacting) return result;
    S().compacting = true;
    DataErrDB& control = Data_ErrDB();
    // However this ends, the alarm list is bound to a file again.
    struct Finally {
        DataErrDB& control;
        bool reopen = false;
        ~Finally() {
            if (reopen && !control.IsOpen()) control.Refresh();
            S().compacting = false;
        }
    } finally{control};

    const QString path = S().path;
    const QString bak = S().bakPath;
    if (!Dateisystem::FileExists(path)) return result;
    bool due = true;
    if (!ep.Step(1, [&] {
            if (!Dateisystem::FileExists(bak)) return;
            const QDateTime written = QFileInfo(bak).lastModified();
            const auto age = static_cast<float>(DayNumber(Now()) - DayNumber(written));
            if (age < days) {
                due = false;
                return;
            }
            if (!QFile::remove(bak)) ErrPtnr::Raise(ErrPtnr::ErrPathAccess, bak);
        }))
        return result;
    if (!due) return true;

    const QDate today = Now().date();
    const auto cutoff = static_cast<int32_t>(std::floor(DayNumber(QDateTime(today, QTime(0, 0))))) - 10;
    if (!control.IsOpen()) return result;
    if (!ep.Step(2, [&] {
            ErrLog(LogEvent, QStringLiteral("SYSTEM"), 0,
                   StringFunctions::Sprintf(LNG_Main::GetText(1780), today.addDays(-10)));
        }))
        return result;
    if (!ep.Step(3, [&] {
            if (!control.IsOpen()) return;
            QSqlQuery q(control.Database());
            q.prepare(QStringLiteral("DELETE FROM LOG WHERE Kommt < ?"));
            q.addBindValue(cutoff);
            if (!q.exec()) RaiseSql(q.lastError());
        }))
        return result;
    LetInputThrough();

    finally.reopen = true;
    if (!ep.Step(4, [&] {
            control.Close();
            if (!SqliteFiles::RenameWithCompanions(path, bak))
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, path + QStringLiteral(" -> ") + bak);
        }))
        return result;

    // From here on failures are the result, not a dialog: the compacted copy
    // is made under a name of its own and only then takes the file's name.
    bool success = false;
    {
        const QString compacted = path + QStringLiteral(".compact");
        QFile::remove(compacted);
        QSqlError problem;
        if (SqliteFiles::IntegrityCheck(bak, problem)) {
            ScopedDb s(bak, false);
            QSqlQuery q(s.Db());
            success = s.IsOpen() && q.prepare(QStringLiteral("VACUUM INTO ?"));
            if (success) {
                q.addBindValue(compacted);
                success = q.exec();
            }
        }
        // The engine does not sync a copy it makes: synced here before it
        // takes the file's name.
        if (success) success = AtomicFile::Install(compacted, path);
        if (!success) {
            QFile::remove(compacted);
            SqliteFiles::RemoveCompanions(compacted);
            // The state after the deletion goes back under its own name.
            if (!QFileInfo::exists(path)) SqliteFiles::RenameWithCompanions(bak, path);
        } else {
            // The backup's last write marks the last compaction.
            QFile f(bak);
            if (f.open(QIODevice::ReadWrite)) f.setFileTime(Now(), QFileDevice::FileModificationTime);
        }
    }
    control.Refresh();
    ErrLog(LogEvent, QStringLiteral("SYSTEM"), 0, LNG_Main::GetText(success ? 1781 : 1782));
    LetInputThrough();
    result = success;
    return result;
}

void Reset() {
    SetDB_Path(QString());
    S().path.clear();
    S().bakPath.clear();
    S().openTime = 0;
    S().openTimeText.clear();
    S().pendingDamage = QSqlError();
    S().compacting = false;
}

}  // namespace kvzDatabase
