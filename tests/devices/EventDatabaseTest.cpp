/*
 * These tests drive the event log database through its free functions: SetDB_Path binds a file,
 * ErrLog writes rows, LogBatch groups writes, DBCompact trims and compacts, and PeekDb reads the
 * file back over a second connection. The fixture puts in a clock that reads its own `now` and an
 * error dialog that records each report and answers with `answer`, or Leave when none is set.
 * Binding, clock, dialog, busy timeout and the NewLogData flag are process-wide, so SetUp sets all
 * of them and TearDown restores them and calls Reset before the temporary folder goes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include "DbTestSupport.h"
#include "devices/DataErrDB.h"
#include "devices/EventListModel.h"
#include "devices/ProgramFlags.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "support/WriteLimit.h"

namespace {

using namespace kvzDatabase;

class EventDatabaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }

    // Each test starts in its own empty temporary folder, which is also the work folder, at the
    // fixed moment 15 March 2024 12:00.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Functions::SetWorkDir(dir.path());
        // Texts fetched with LNG_Main::GetText are compared in this language unless a test
        // switches it.
        LNG_Main::SetLngId(1);
        now = QDateTime(QDate(2024, 3, 15), QTime(12, 0, 0));
        // The clock reads `now` through the capture, so Later moves the time the database code
        // sees. This moment also appears in the name of a file set aside, as "20240315-120000".
        SetClock([this] { return now; });
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.append(r);
            // Each report is kept in `reports` before it is answered, so tests can count reports
            // even when they return Leave.
            return answer ? answer(r) : int16_t(ErrPtnr::Leave);
        });
        // A short busy timeout keeps the locked-file test from waiting long; TearDown puts back
        // 2000.
        DataErrDB::SetBusyTimeout(50);
        path = dir.filePath("STOER.MDB");
        // Cleared so a test sees only whether its own writes raised the flag.
        NewLogData = false;
    }
    void TearDown() override {
        Reset();
        SetClock({});
        ErrPtnr::SetAnswerProvider({});
        ErrPtnr::SetProgramEnd({});
        DataErrDB::SetBusyTimeout(2000);
    }

    // Opens a fresh connection per call, so it shows only what has been committed.
    std::vector<LogRow> Rows() {
        PeekDb peek(path);
        return peek.Rows();
    }
    void Later(int seconds) { now = now.addSecs(seconds); }
    // Same day-number form as the Kommt and Geht columns, so values compare directly.
    double Day() const { return DayNumber(now); }

    QTemporaryDir dir;
    QString path;
    QDateTime now;
    QList<ErrPtnr::Report> reports;
    // Empty means the recorder answers Leave.
    std::function<int16_t(const ErrPtnr::Report&)> answer;
};

TEST_F(EventDatabaseTest, BindingCreatesTheTableAndItsIndex) {
    SetDB_Path(path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(DB_Path(), path);
    EXPECT_EQ(DB_BakPath(), dir.filePath("STOER.BAK"));
    // The open time is stored as the text of the binding moment's day number.
    EXPECT_EQ(DB_OpenTime(), convert(Day()));
    EXPECT_TRUE(Data_ErrDB().IsOpen());
    {
        PeekDb peek(path);
        EXPECT_EQ(peek.Columns("LOG"),
                  QStringList({"Typ", "Kommt", "Geht", "Quittiert", "Quelle", "Adr", "Meldung"}));
        EXPECT_EQ(peek.Scalar("SELECT sql FROM sqlite_master WHERE name = 'KOMMT'").toString(),
                  "CREATE INDEX KOMMT ON LOG (Kommt ASC)");
        // Checked on a separate connection, so WAL mode belongs to the file itself.
        EXPECT_EQ(peek.Scalar("PRAGMA journal_mode").toString(), "wal");
    }
    // The same path again changes nothing, not even the binding's moment.
    const QString openTime = DB_OpenTime();
    Later(60);
    SetDB_Path(path);
    // Even a minute later the stored moment is still the first binding's.
    EXPECT_EQ(DB_OpenTime(), openTime);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(EventDatabaseTest, EventsMessagesAndAlarms) {
    // With no path bound the entry is dropped and NewLogData stays false.
    ErrLog(LogEvent, "SYSTEM", 0, "vorher");  // no database bound
    EXPECT_FALSE(NewLogData);

    SetDB_Path(path);
    const double bound = Day();
    Later(1);
    ErrLog(LogEvent, "SYSTEM", 0, "Benutzer eingeloggt: MEIER");
    EXPECT_TRUE(NewLogData);
    // Apostrophes in source and text come back unchanged.
    ErrLog(LogMessage, "Zone 'Düse' 1", 1, "Sollwert: 230 \u00b0C");  // apostrophes stay text
    Later(1);
    const double firstAlarm = Day();
    ErrLog(LogAlarm, "Zone 'Düse' 1", 1, "Fühlerbruch");
    Later(5);
    const double secondAlarm = Day();
    ErrLog(LogAlarm, "Zone 'Düse' 1", 1, "Stromalarm");
    ErrLog(LogAlarm, "Zone 2", 2, "SSR-Schluß");
    Later(5);
    // An empty alarm text adds no row; it only closes the zone's open alarm, here row 4.
    ErrLog(LogAlarm, "Zone 2", 2, "");  // the alarm goes: only closes
    NewLogData = false;
    // Type 3 leaves no row: eight calls after the binding give six rows, yet NewLogData is raised
    // again.
    ErrLog(3, "SYSTEM", 0, "unbekannt");
    EXPECT_TRUE(NewLogData);
    ErrLog(LogMessage, "USER", 0, QString(100, QChar('x')));

    const auto rows = Rows();
    // Rows: event, message, two alarms of zone 1, alarm of zone 2, and the long message.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_GT(bound, 0);
    // Events and messages are written closed, never acknowledged.
    EXPECT_EQ(rows[0].typ, 0);
    EXPECT_EQ(rows[0].kommt.toDouble(), rows[0].geht.toDouble());
    EXPECT_TRUE(rows[0].quittiert.isNull());
    EXPECT_EQ(rows[1].quelle, "Zone 'Düse' 1");
    EXPECT_EQ(rows[1].meldung, "Sollwert: 230 \u00b0C");
    // A new alarm of a zone closes its previous one at that moment.
    EXPECT_EQ(rows[2].meldung, "Fühlerbruch");
    // The first alarm ends exactly when the second alarm of the same zone comes, five seconds
    // later.
    EXPECT_DOUBLE_EQ(rows[2].kommt.toDouble(), firstAlarm);
    EXPECT_DOUBLE_EQ(rows[2].geht.toDouble(), secondAlarm);
    EXPECT_EQ(rows[3].meldung, "Stromalarm");
    EXPECT_TRUE(rows[3].geht.isNull());
    EXPECT_TRUE(rows[3].quittiert.isNull());
    EXPECT_EQ(rows[3].adr, 1);
    EXPECT_EQ(rows[4].quelle, "Zone 2");
    EXPECT_FALSE(rows[4].geht.isNull());
    // A text of 100 characters is stored cut to 64.
    EXPECT_EQ(rows[5].meldung.size(), 64);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(EventDatabaseTest, AlarmOpenedBeforeTheLastBindingStaysOpen) {
    SetDB_Path(path);
    ErrLog(LogAlarm, "Zone 7", 7, "Fühlerbruch");
    // An empty path unbinds.
    SetDB_Path(QString());
    Later(60);
    SetDB_Path(path);
    // The new alarm does not close the one written under the earlier binding, so both rows stay
    // open.
    ErrLog(LogAlarm, "Zone 7", 7, "Stromalarm");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].geht.isNull());
    EXPECT_TRUE(rows[1].geht.isNull());
}

TEST_F(EventDatabaseTest, OnePhaseIsOneTransaction) {
    SetDB_Path(path);
    {
        // The writes of the whole scope are committed together when `phase` is destroyed.
        LogBatch phase;
        for (int zone = 1; zone <= 270; ++zone) ErrLog(LogAlarm, QString("Zone %1").arg(zone), zone, "Fühlerbruch");
        EXPECT_TRUE(NewLogData);
        // The second connection sees no rows while the batch is open, although NewLogData is
        // already raised.
        EXPECT_TRUE(Rows().empty());  // nothing visible before the phase ends
    }
    EXPECT_EQ(Rows().size(), 270u);
    Later(1);
    {
        LogBatch phase;
        // 270 empty alarm texts in one batch close every open row.
        for (int zone = 1; zone <= 270; ++zone) ErrLog(LogAlarm, QString("Zone %1").arg(zone), zone, "");
    }
    for (const LogRow& row : Rows()) EXPECT_FALSE(row.geht.isNull());
}

TEST_F(EventDatabaseTest, OldLayoutIsUpgradedInEveryLanguage) {
    // The upgrade is run once per language to show it does not depend on it.
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        LNG_Main::SetLngId(language);
        {
            PeekDb old(path);
            // Old layout: the address column is called Adresse and stands before Meldung.
            ASSERT_TRUE(old.Exec("CREATE TABLE LOG (Typ INTEGER, Kommt REAL, Geht REAL, Quittiert REAL, "
                                 "Quelle TEXT, Adresse INTEGER, Meldung TEXT)"));
            ASSERT_TRUE(old.Exec("INSERT INTO LOG VALUES (1, 40000, 40000, NULL, 'Zone 5', 5, 'alt')"));
        }
        SetDB_Path(path);
        {
            PeekDb peek(path);
            // After binding, Adr is added at the end of the table instead of taking Adresse's
            // place.
            EXPECT_EQ(peek.Columns("LOG"),
                      QStringList({"Typ", "Kommt", "Geht", "Quittiert", "Quelle", "Meldung", "Adr"}));
        }
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        // The old row's address 5 is carried into Adr.
        EXPECT_EQ(rows[0].adr, 5);
        ErrLog(LogMessage, "Zone 6", 6, "neu");
        EXPECT_EQ(Rows().size(), 2u);
        Reset();
        // Unbinding and deleting lets the next language start from an old file again.
        QFile::remove(path);
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(EventDatabaseTest, ExistingFileIsFoundInAnyLetterCase) {
    // First binding makes a lower-case file.
    SetDB_Path(dir.filePath("stoer.mdb"));
    ErrLog(LogEvent, "SYSTEM", 0, "alt");
    Reset();
    SetDB_Path(path);
    // Binding the upper-case name finds the existing file, keeps its spelling and makes no second
    // file.
    EXPECT_EQ(DB_Path(), dir.filePath("stoer.mdb"));
    EXPECT_FALSE(QFile::exists(path));
    ErrLog(LogEvent, "SYSTEM", 0, "neu");
    PeekDb peek(dir.filePath("stoer.mdb"));
    EXPECT_EQ(peek.Rows().size(), 2u);
}

TEST_F(EventDatabaseTest, FileWithoutLogTableIsBoundUnchanged) {
    {
        PeekDb other(path);
        ASSERT_TRUE(other.Exec("CREATE TABLE OTHER (x INTEGER)"));
    }
    // Continue is the answer to any report while binding this file.
    answer = [](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Continue); };
    SetDB_Path(path);
    {
        PeekDb peek(path);
        // Binding neither adds a LOG table nor sets the file aside.
        EXPECT_EQ(peek.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table'").toInt(), 1);
        EXPECT_TRUE(FilesStartingWith(dir.path(), "STOER.MDB.broken").isEmpty());
    }

    // Writing into it: that file is not the station's, so it is kept aside and
    // a new one takes its place, instead of an error at every event.
    reports.clear();
    ErrLog(LogEvent, "SYSTEM", 0, "Test");
    EXPECT_TRUE(reports.isEmpty());
    const QStringList aside = FilesStartingWith(dir.path(), "STOER.MDB.broken-");
    ASSERT_EQ(aside.size(), 1);
    {
        PeekDb kept(dir.filePath(aside[0]));
        EXPECT_EQ(kept.Scalar("SELECT count(*) FROM sqlite_master WHERE name = 'OTHER'").toInt(), 1);
    }
    const auto rows = Rows();
    // The new file holds three rows: a first row, the row with text 1779 and the entry being
    // written.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].meldung, LNG_Main::GetText(1779));
    EXPECT_EQ(rows[2].meldung, "Test");
}

// A file SQLite cannot read at all, found when binding: kept aside, a new one made.
TEST_F(EventDatabaseTest, ForeignFileIsMovedAsideWhenBound) {
    // Contents SQLite cannot read as a database, written straight to the database's name.
    const QByteArray foreign = QByteArray("Standard Jet DB") + QByteArray(4000, '\x07');
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    SetDB_Path(path);
    // The file set aside is named after the clock's moment at binding.
    const QStringList aside = FilesStartingWith(dir.path(), "STOER.MDB.broken-20240315-120000");
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside[0]));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The unreadable file is kept byte for byte.
    EXPECT_EQ(kept.readAll(), foreign);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    // The new file's first row names the error by number, followed by text 1779.
    EXPECT_TRUE(rows[0].meldung.startsWith("Fehler 26: "));
    EXPECT_EQ(rows[1].meldung, LNG_Main::GetText(1779));
    EXPECT_TRUE(reports.isEmpty());
}

// Writes a raw run of garbage over one page of a closed database file.
void DamagePage(const QString& file, int page) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
    f.write(QByteArray(4096, '\xA5'));
}

TEST_F(EventDatabaseTest, DamageFoundWhileWritingIsRecoveredOnce) {
    SetDB_Path(path);
    for (int i = 0; i < 50; ++i) ErrLog(LogMessage, "USER", 0, QString("Rezept %1 gespeichert").arg(i));
    // The file goes bad under the bound alarm list.
    Data_ErrDB().Close();
    DamagePage(path, 2);
    // Refresh reopens the damaged file, and opening still succeeds.
    Data_ErrDB().Refresh();
    ASSERT_TRUE(Data_ErrDB().IsOpen());

    Later(1);
    ErrLog(LogAlarm, "Zone 3", 3, "Fühlerbruch");
    // The damage is handled without asking the operator.
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(FilesStartingWith(dir.path(), "STOER.MDB.broken-").size(), 1);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].meldung.startsWith("Fehler 11: "));
    EXPECT_EQ(rows[1].meldung, LNG_Main::GetText(1779));
    // The alarm whose write found the damage is written again in the new file, after the error row
    // and text 1779.
    EXPECT_EQ(rows[2].meldung, "Fühlerbruch");  // the failed entry, repeated
}

TEST_F(EventDatabaseTest, ReplacementThatFailsAsWellIsReportedNotRepeated) {
    SetDB_Path(path);
    Data_ErrDB().Close();
    DamagePage(path, 2);
    Data_ErrDB().Refresh();
    // The new file cannot be made: a folder stands in the way of its temporary name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("STOER.MDB.new/x"));
    ErrLog(LogEvent, "SYSTEM", 0, "Test");
    // The failed replacement is reported to the operator.
    EXPECT_FALSE(reports.isEmpty());
    // At most one file is set aside, so the recovery did not run again.
    EXPECT_LE(FilesStartingWith(dir.path(), "STOER.MDB.broken-").size(), 1);
}

TEST_F(EventDatabaseTest, LockedFileIsNotCorruption) {
    SetDB_Path(path);
    ErrLog(LogEvent, "SYSTEM", 0, "eins");
    PeekDb other(path);
    // The second connection holds the write lock, so the next write waits out the busy timeout and
    // fails.
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));  // another writer holds the lock
    answer = [&](const ErrPtnr::Report& r) {
        EXPECT_EQ(r.module, "kvzDatabase");
        EXPECT_EQ(r.procedure, "ErrLog");
        EXPECT_EQ(r.number, 5);  // busy
        // Releasing the lock before answering Repeat lets the repeated write succeed.
        other.Exec("COMMIT");
        return int16_t(ErrPtnr::Repeat);
    };
    ErrLog(LogEvent, "SYSTEM", 0, "zwei");
    EXPECT_EQ(reports.size(), 1);
    // A busy file is not set aside.
    EXPECT_TRUE(FilesStartingWith(dir.path(), "STOER.MDB.broken").isEmpty());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].meldung, "zwei");

    // Left without repeating: that one entry is missing, the history is not.
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    // With no answer the recorder returns Leave, so "drei" is dropped while earlier rows remain.
    answer = {};
    ErrLog(LogEvent, "SYSTEM", 0, "drei");
    other.Exec("COMMIT");
    ErrLog(LogEvent, "SYSTEM", 0, "vier");
    // One report per locked write, two in all.
    EXPECT_EQ(reports.size(), 2);
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[2].meldung, "vier");
}

// The disk runs full: SQLite's page limit of the connection stands in for a
// full volume (a real small file system needs root to mount).
TEST_F(EventDatabaseTest, FullDiskKeepsTheHistory) {
    SetDB_Path(path);
    for (int i = 0; i < 10; ++i) ErrLog(LogEvent, "SYSTEM", 0, QString("vorher %1").arg(i));
    {
        QSqlQuery q(Data_ErrDB().Database());
        ASSERT_TRUE(q.exec("PRAGMA page_count"));
        ASSERT_TRUE(q.next());
        const int pages = q.value(0).toInt();
        // Caps the file at its current page count, so writes fail once the free space inside it is
        // used.
        ASSERT_TRUE(q.exec(QString("PRAGMA max_page_count = %1").arg(pages)));
    }
    int written = 0;
    while (reports.isEmpty() && written < 5000) ErrLog(LogMessage, "USER", 0, QString(60, QChar('a' + written++ % 26)));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 13);  // full
    EXPECT_TRUE(FilesStartingWith(dir.path(), "STOER.MDB.broken").isEmpty());
    const auto rows = Rows();
    // Every message but the last, failed one was kept, together with the ten earlier events.
    ASSERT_EQ(int(rows.size()), 10 + written - 1);
    EXPECT_EQ(rows[0].meldung, "vorher 0");

    // Room again: writing goes on in the same file.
    {
        QSqlQuery q(Data_ErrDB().Database());
        // Raising the limit lets writing go on in the same file without rebinding.
        ASSERT_TRUE(q.exec("PRAGMA max_page_count = 1000000"));
    }
    ErrLog(LogEvent, "SYSTEM", 0, "danach");
    EXPECT_EQ(Rows().back().meldung, "danach");
}

// The disk runs full while a new database is made. Whatever the operator
// answers, and also when the station ends while the error dialog is open
// (the orderly end leaves the process without unwinding the creation), the
// half-made file neither stays behind nor takes the database's name.
TEST_F(EventDatabaseTest, CreationOnAFullDiskLeavesNothingBehind) {
    struct Case {
        const char* name;
        int16_t answer;
    } cases[] = {
        {"leave", ErrPtnr::Leave},
        {"go on", ErrPtnr::Continue},
        {"end the station", ErrPtnr::End},
    };
    // Holds what the program-end hook saw; preset to a marker so an end that never ran fails the
    // check.
    QStringList atEnd;
    ErrPtnr::SetProgramEnd([&] {
        SetDB_Path(QString());  // the orderly end's last word on the database
        // Lists the files at the moment the program would end, after unbinding.
        atEnd = FilesStartingWith(dir.path(), "STOER");
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no database files.
        for (const QString& name : FilesStartingWith(dir.path(), "STOER")) QFile::remove(dir.filePath(name));
        reports.clear();
        atEnd = QStringList{"the end did not run"};
        answer = [&](const ErrPtnr::Report&) { return c.answer; };
        {
            // The limit holds only within this scope, so creation hits it.
            WriteLimit full(1024);
            CreateDatabase_V2(path);
        }
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports[0].procedure, "CreateDatabase_V2");
        // The failure is reported from CreateDatabase_V2, statement 2.
        EXPECT_EQ(reports[0].statement, 2);
        EXPECT_EQ(FilesStartingWith(dir.path(), "STOER"), QStringList{});
        // Only the end case runs the hook, so only there is its list checked.
        if (c.answer == ErrPtnr::End) EXPECT_EQ(atEnd, QStringList{});
    }

    // Room again: the database is made whole.
    answer = {};
    reports.clear();
    CreateDatabase_V2(path);
    EXPECT_TRUE(reports.isEmpty());
    // After the failures a plain creation gives all seven columns.
    EXPECT_EQ(PeekDb(path).Columns("LOG").size(), 7);
}

class CompactTest : public EventDatabaseTest {
protected:
    // Inserts through the bound connection with Kommt and Geht both set to `came`, bypassing
    // ErrLog.
    void AddRow(const QDateTime& came, const QString& text) {
        QSqlQuery q(Data_ErrDB().Database());
        q.prepare("INSERT INTO LOG (Typ, Kommt, Geht, Quelle, Adr, Meldung) VALUES (0, ?, ?, 'SYSTEM', 0, ?)");
        q.addBindValue(DayNumber(came));
        q.addBindValue(DayNumber(came));
        q.addBindValue(text);
        ASSERT_TRUE(q.exec());
    }
    QString Bak() const { return dir.filePath("STOER.BAK"); }
    void StampBak(const QDateTime& t) {
        QFile f(Bak());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sets the backup's modification time, which decides whether compaction is due.
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
};

TEST_F(CompactTest, DeletesOldEntriesAndCompacts) {
    SetDB_Path(path);
    // One second before 5 March midnight: deleted; the row one second after stays, so for this
    // clock the cut lies between them.
    AddRow(QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)), "zu alt");
    AddRow(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)), "bleibt");
    // 2000 old rows give the compaction space to free, which makes the size check meaningful.
    for (int i = 0; i < 2000; ++i) AddRow(QDateTime(QDate(2024, 1, 1), QTime(8, 0)), QString(60, 'y'));
    const qint64 before = QFileInfo(path).size();

    // Run with 0 while the backup is missing; it makes the backup, deletes, compacts and reopens
    // the database.
    EXPECT_TRUE(DBCompact(0));
    EXPECT_TRUE(QFile::exists(Bak()));
    EXPECT_TRUE(Data_ErrDB().IsOpen());
    EXPECT_LT(QFileInfo(path).size(), before);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].meldung, "bleibt");
    // The deletion notice is written before the delete, yet survives it, so it follows "bleibt".
    EXPECT_TRUE(rows[1].meldung.startsWith("Datensätze älter als "));  // written before the deletion, kept
    EXPECT_EQ(rows[2].meldung, LNG_Main::GetText(1781));
    ErrLog(LogEvent, "SYSTEM", 0, "weiter");
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_TRUE(reports.isEmpty());

    // Not due again within the day.
    Later(3600);
    // With 1 and a backup an hour old, nothing is deleted, yet the call still returns true.
    EXPECT_TRUE(DBCompact(1));
    EXPECT_EQ(Rows().size(), 4u);
    // A backup from the future (clock set back) blocks even the forced run.
    StampBak(now.addDays(2));
    // A backup dated two days ahead stops the run even with 0.
    EXPECT_TRUE(DBCompact(0));
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(CompactTest, NothingToCompact) {
    SetDB_Path(path);
    SetDB_Path(QString());
    // Nothing bound gives false.
    EXPECT_FALSE(DBCompact(0));  // nothing bound
    Reset();
    // A file but no open database: the outdated backup goes all the same.
    SetDB_Path(path);
    // Creates an empty backup so it can be dated.
    QFile(Bak()).open(QIODevice::WriteOnly);
    StampBak(now.addDays(-3));
    Data_ErrDB().Close();
    // The database is closed, so compaction fails, yet the three-day-old backup is removed.
    EXPECT_FALSE(DBCompact(1));
    EXPECT_FALSE(QFile::exists(Bak()));
}

TEST_F(CompactTest, FailureHalfWayKeepsTheFileAndReopensIt) {
    SetDB_Path(path);
    AddRow(now.addDays(-1), "gestern");
    // The compacted copy cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("STOER.MDB.compact/x"));
    EXPECT_FALSE(DBCompact(0));
    EXPECT_TRUE(QFile::exists(path));
    // No backup stays after the failure, and the original file is open again.
    EXPECT_FALSE(QFile::exists(Bak()));
    EXPECT_TRUE(Data_ErrDB().IsOpen());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].meldung, "gestern");
    // Row 2 holds text 1782; the row between, and the text 1779/1781 rows above, come from the
    // failed run.
    EXPECT_EQ(rows[2].meldung, LNG_Main::GetText(1782));
}

TEST_F(EventDatabaseTest, AlarmListShowsTheFilteredRowsInRowOrder) {
    // The filter is a WHERE clause with bound values; here only type 2 rows, the alarms.
    SetSqlFilter([] { return SqlFilter{"WHERE Typ = ?", {2}}; });
    SetDB_Path(path);
    ErrLog(LogAlarm, "Zone 1", 1, "Fühlerbruch");
    ErrLog(LogEvent, "SYSTEM", 0, "x");
    Later(1);
    ErrLog(LogAlarm, "Zone 2", 2, "SSR-Schluß");
    ASSERT_TRUE(Data_ErrDB().Refresh());
    EventListModel* model = Data_ErrDB().Model();
    ASSERT_EQ(model->rowCount(), 2);
    // Column 6 is Meldung, and rows follow their order in the table.
    EXPECT_EQ(model->data(model->index(0, 6)).toString(), "Fühlerbruch");
    EXPECT_EQ(model->data(model->index(1, 6)).toString(), "SSR-Schluß");
    // The filter is process-wide, so it is cleared for later tests.
    SetSqlFilter({});
}

TEST(EventDatabaseNumbers, DayNumbersAndConvert) {
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2, and 06:00 adds 0.25 of a day.
    EXPECT_EQ(DayNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(DayNumber(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), 2.0);
    EXPECT_EQ(DayNumber(QDateTime(QDate(2010, 9, 8), QTime(6, 0))), 40429.25);
    const QDateTime t(QDate(2024, 3, 15), QTime(13, 14, 15, 500));
    // The round trip keeps milliseconds.
    EXPECT_EQ(FromDayNumber(DayNumber(t)), t);

    const QLocale saved;
    // convert writes a point as the decimal sign whatever the default locale.
    for (const QLocale& locale : {QLocale(QLocale::German), QLocale(QLocale::English)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(convert(40429.25), "40429.25");
        EXPECT_EQ(convert(45366.5), "45366.5");
    }
    QLocale::setDefault(saved);
}

}  // namespace
