/*
 * Writes event and alarm entries to the LOG table of the bound event database. ErrLog builds one
 * operation and either runs it at once or queues it while BeginBatch/CommitBatch nesting is open.
 * Run puts a list of operations through Execute in one transaction. When the failure points to a
 * damaged file or one without LOG, Run calls Recover once to set the file aside, then retries. The
 * file also converts timestamps to and from day numbers counted from 1899-12-30, and it formats
 * numbers with a dot decimal.
 */
#include <QLocale>
#include <QSqlQuery>
#include <cmath>

#include "devices/DataErrDB.h"
#include "devices/ProgramFlags.h"
#include "devices/SqliteFiles.h"
#include "devices/kvzDatabase.h"
#include "devices/kvzDatabaseState.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "platform/Dateisystem.h"

namespace kvzDatabase {

using detail::S;

namespace {

// Quelle and Meldung are cut to this many characters before being stored.
constexpr int kTextField = 64;  // characters of Quelle and Meldung

struct LogOp {
    int16_t typ = 0;
    QString quelle;
    int32_t adr = 0;
    QString meldung;
    double came = 0;  // the moment of the call
    double went = 0;  // the same, taken a second time
};

// Queued operations and the open BeginBatch depth; g_inRecovery marks a running Recover so its own
// entries go out directly and recovery is not re-entered.
QList<LogOp> g_batch;
int g_batchDepth = 0;
bool g_inRecovery = false;

const QDate kDayZero(1899, 12, 30);

bool Bind(QSqlQuery& q, const QString& sql, const QVariantList& values, QSqlError& error) {
    // The statement is prepared again only when its text changes, so a batch of the same kind
    // reuses the prepared query; values are bound by position.
    if (q.lastQuery() != sql && !q.prepare(sql)) {
        error = q.lastError();
        return false;
    }
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (q.exec()) return true;
    error = q.lastError();
    return false;
}

// All ops in one transaction on the bound database; false with the failure.
bool Execute(const QList<LogOp>& ops, QSqlError& error) {
    DataErrDB& control = Data_ErrDB();
    if (!control.IsOpen()) {
        error = SqliteFiles::MakeError(QStringLiteral("no event database is bound"), 21);
        return false;
    }
    QSqlDatabase db = control.Database();
    if (!db.transaction()) {
        error = db.lastError();
        return false;
    }
    const QVariant null;
    const QVariant openTime(S().openTime);
    QSqlQuery insert(db), close(db);
    bool ok = true;
    for (const LogOp& op : ops) {
        // An alarm first closes every open alarm of the same source that came at or after
        // openTime, stamping Geht with this call's time; an empty Meldung only closes and inserts
        // nothing.
        if (op.typ == LogAlarm) {
            ok = Bind(close,
                      QStringLiteral("UPDATE LOG SET Geht = ? WHERE Kommt >= ? AND Quelle = ? AND Geht IS NULL"),
                      {op.came, openTime, op.quelle}, error);
            if (ok && !op.meldung.isEmpty())
                ok = Bind(insert,
                          QStringLiteral("INSERT INTO LOG (Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          {int(op.typ), op.came, null, null, op.quelle, op.adr, op.meldung}, error);
        } else {
            // Any other type is stored already complete, with Geht set from the second clock
            // reading.
            ok = Bind(insert,
                      QStringLiteral("INSERT INTO LOG (Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {int(op.typ), op.came, op.went, null, op.quelle, op.adr, op.meldung}, error);
        }
        if (!ok) break;
    }
    if (ok && db.commit()) return true;
    if (ok) error = db.lastError();
    // Queries are finished before rollback so no active statement stays open during it.
    insert.finish();
    close.finish();
    db.rollback();
    return false;
}

// A database without the table LOG is some other program's file, however
// sound SQLite finds it.
bool LacksLogTable() {
    DataErrDB& control = Data_ErrDB();
    if (!control.IsOpen()) return false;
    QSqlQuery q(control.Database());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'LOG' "
                               "COLLATE NOCASE")) ||
        !q.next())
        return false;
    return q.value(0).toInt() == 0;
}

// A damaged or foreign file: kept aside, a new one bound in its place.
void Recover(const QSqlError& damage) {
    // Sets g_inRecovery for the whole call and clears it on any exit, including one through an
    // exception.
    struct Guard {
        Guard() { g_inRecovery = true; }
        ~Guard() { g_inRecovery = false; }
    } guard;
    const QString remembered = S().path;
    // The path is set empty before the file is moved aside and then set back to the remembered
    // value; a missing file skips the move, and a move that returns an empty name is raised as a
    // path access error.
    SetDB_Path(QString());
    if (Dateisystem::FileExists(remembered) && SqliteFiles::MoveAside(remembered, Now()).isEmpty())
        ErrPtnr::Raise(ErrPtnr::ErrPathAccess, remembered + QStringLiteral(": cannot be moved aside"));
    SetDB_Path(remembered);
    S().pendingDamage = QSqlError();
    // Writes the two replacement entries through ErrLog; g_inRecovery sends them straight to Run
    // instead of into a batch.
    detail::LogReplacement(damage);
}

void Run(const QList<LogOp>& ops) {
    ErrPtnr::Proc ep("kvzDatabase", "ErrLog");
    bool recovered = false;
    // The recovered flag allows at most one Recover and retry per Run, and the retry's failure is
    // raised with its own result code.
    ep.Step(1, [&] {
        QSqlError error;
        if (Execute(ops, error)) return;
        // Only a file SQLite cannot use, or one without the table, is
        // replaced, once per call; a busy, full or read-only file is reported
        // and keeps its history.
        if (!recovered && !g_inRecovery && (SqliteFiles::IsDamaged(error) || LacksLogTable())) {
            recovered = true;
            Recover(error);
            if (Execute(ops, error)) return;
        }
        ErrPtnr::Raise(SqliteFiles::ResultCode(error), error.text());
    });
}

}  // namespace

namespace detail {

void LogReplacement(const QSqlError& damage) {
    ErrLog(LogEvent, QStringLiteral("SYSTEM"), 0,
           StringFunctions::Sprintf(LNG_Main::GetText(1778), SqliteFiles::ResultCode(damage), damage.text()));
    ErrLog(LogEvent, QStringLiteral("SYSTEM"), 0, LNG_Main::GetText(1779));
}

}  // namespace detail

void ErrLog(int16_t Typ, const QString& Quelle, int16_t Adr, const QString& Meldung) {
    if (!Data_ErrDB().IsOpen()) return;
    // NewLogData is set before the type check, so an entry with an out-of-range type still sets
    // it.
    NewLogData = true;
    if (Typ < LogEvent || Typ > LogAlarm) return;
    LogOp op;
    op.typ = Typ;
    op.quelle = Quelle.left(kTextField);
    op.adr = Adr;
    op.meldung = Meldung.left(kTextField);
    // Two separate Now() calls; with a custom clock they may differ.
    op.came = DayNumber(Now());
    op.went = DayNumber(Now());
    if (g_batchDepth > 0 && !g_inRecovery) {
        g_batch.append(op);
        return;
    }
    Run({op});
}

void BeginBatch() { ++g_batchDepth; }

void CommitBatch() {
    // A CommitBatch without a matching BeginBatch does nothing; only the outermost one runs the
    // queue.
    if (g_batchDepth == 0) return;
    if (--g_batchDepth > 0 || g_batch.isEmpty()) return;
    // The queue is emptied before running, so entries raised while Run works are not mixed into
    // this batch.
    const QList<LogOp> ops = std::exchange(g_batch, {});
    // Unbound since the calls: as if they had found no database.
    if (!Data_ErrDB().IsOpen()) return;
    Run(ops);
}

QString convert(double value) {
    ErrPtnr::Proc ep("kvzDatabase", "convert");
    QString text;
    ep.Step(1, [&] {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Up to 15 significant digits with no grouping; a comma decimal separator is then turned
        // into a dot, e.g. 1234.5 under a comma locale gives "1234.5".
        text = locale.toString(value, 'g', 15);
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma >= 0) text[comma] = QLatin1Char('.');
    });
    return text;
}

double DayNumber(const QDateTime& local) {
    const QDateTime t = local.toLocalTime();
    // Whole days since 1899-12-30 plus the fraction of the day; e.g. 1900-01-01 12:00 local gives
    // 2 + 0.5 = 2.5.
    return double(kDayZero.daysTo(t.date())) + double(t.time().msecsSinceStartOfDay()) / 86'400'000.0;
}

QDateTime FromDayNumber(double day) {
    const double whole = std::floor(day);
    // floor keeps the fraction non-negative, e.g. -0.25 gives day -1 and 0.75, i.e. 1899-12-29
    // 18:00.
    auto ms = static_cast<int>(std::llround((day - whole) * 86'400'000.0));
    // Rounding just below midnight could give 86 400 000 ms, which QTime cannot hold; it is capped
    // at the last millisecond.
    ms = std::min(ms, 86'399'999);
    return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)), QTime::fromMSecsSinceStartOfDay(ms));
}

void SetClock(std::function<QDateTime()> clock) { S().clock = std::move(clock); }

// A clock set through SetClock replaces the system time for every timestamp taken here.
QDateTime Now() { return S().clock ? S().clock() : QDateTime::currentDateTime(); }

}  // namespace kvzDatabase
