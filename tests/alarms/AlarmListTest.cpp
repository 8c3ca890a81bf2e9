// The alarm list against a real event database: the filter as a table over
// every combination of its boxes, the acknowledgement, the lock and the
// refreshes, the login events.

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <set>

#include "AlarmTestSupport.h"
#include "alarms/AlarmList.h"
#include "devices/DataErrDB.h"
#include "devices/EventListModel.h"
#include "devices/ProgramFlags.h"
#include "devices/kvzDatabase.h"
#include "frame/ProgramState.h"
#include "support/TestSupport.h"

using namespace kvztest;

namespace {

// The fixture's clock returns this moment, so DB_OpenTime and every Kommt value derived from it
// are fixed.
const QDateTime kOpened(QDate(2024, 3, 15), QTime(12, 0));

// What Fill wrote for one row, kept so each test can build its expected set from the same values.
struct Row {
    int typ, adr;
    bool sinceOpen, gone, acknowledged;
    QString text;
};

class AlarmListTest : public WorkDirFixture {
protected:
    // The database is reset and opened under the fixed clock before DB_OpenTime is read. The
    // overview then chooses all 10 zones for the alarms.
    void SetUp() override {
        WorkDirFixture::SetUp();
        kvzDatabase::Reset();
        kvzDatabase::SetClock([] { return kOpened; });
        kvzDatabase::SetDB_Path(root + "STOER.MDB");
        ASSERT_TRUE(kvzDatabase::Data_ErrDB().IsOpen());
        opened = kvzDatabase::DB_OpenTime().toDouble();
        SetOverview(&overview);
        UserAccount::SetAccessGate(&gate);
        ZoneCount = 10;
        overview.Choose(ChoiceAlarms, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    }
    // Clears the global overview, gate and clock so no later test sees them.
    void TearDown() override {
        SetOverview(nullptr);
        UserAccount::SetAccessGate(nullptr);
        kvzDatabase::Reset();
        kvzDatabase::SetClock({});
        WorkDirFixture::TearDown();
    }
    // One row of every kind, zone, age, state and acknowledgement.
    void Fill() {
        QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
        ASSERT_TRUE(q.prepare("INSERT INTO LOG (Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        int n = 0;
        for (int typ : {0, 1, 2})
            for (int adr : {0, 3, 5, 7})
                for (bool since : {false, true})
                    for (bool gone : {false, true})
                        for (bool ack : {false, true}) {
                            // A row "since open" came 0.01 after the opening and an old one 1.0
                            // before it. Geht and Quittiert, when set, lie 0.001 and 0.002 after
                            // Kommt, and are NULL otherwise.
                            const double came = opened + (since ? 0.01 : -1.0);
                            const Row r{typ, adr, since, gone, ack, QStringLiteral("r%1").arg(++n)};
                            q.addBindValue(typ);
                            q.addBindValue(came);
                            q.addBindValue(gone ? QVariant(came + 0.001) : QVariant());
                            q.addBindValue(ack ? QVariant(came + 0.002) : QVariant());
                            q.addBindValue(QStringLiteral("Zone %1").arg(adr));
                            q.addBindValue(adr);
                            q.addBindValue(r.text);
                            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
                            rows.push_back(r);
                        }
    }
    // Runs the filter's own text with its values bound in order, so the test checks the SQL itself
    // rather than the list.
    std::set<QString> Select(const AlarmFilter::Sql& where) {
        QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
        EXPECT_TRUE(q.prepare(QStringLiteral("SELECT Meldung FROM LOG ") + where.text)) << q.lastError().text().toStdString();
        for (const QVariant& v : where.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        std::set<QString> found;
        while (q.next())
            found.insert(q.value(0).toString());
        return found;
    }

    FakeOverview overview;
    ScriptedGate gate;
    double opened = 0;
    std::vector<Row> rows;
};

// ---- the filter ------------------------------------------------------------------

TEST_F(AlarmListTest, FilterSelectsExactlyTheRowsItsBoxesAsk) {
    Fill();
    const std::vector<std::pair<const char*, std::set<int>>> selections = {
        {"no zone", {}},
        {"zones 3 and 5", {3, 5}},
        {"all but zone 7", {1, 2, 3, 4, 5, 6, 8, 9, 10}},
        {"every zone", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    // 8 kind combinations × 2 × 2 × 4 selections = 128 filters, each compared against all 96 rows.
    for (int kinds = 0; kinds < 8; ++kinds)
        for (bool newOnly : {false, true})
            for (bool acknowledged : {false, true})
                for (const auto& [selName, zones] : selections) {
                    AlarmFilter f;
                    f.events = kinds & 1;
                    f.messages = kinds & 2;
                    f.alarms = kinds & 4;
                    f.newOnly = newOnly;
                    f.acknowledged = acknowledged;
                    f.zoneCount = 10;
                    // 11 entries so zones 1 to 10 index directly; entry 0 stays false.
                    f.chosen.assign(11, false);
                    for (int z : zones)
                        f.chosen[size_t(z)] = true;
                    f.chosenCount = int16_t(zones.size());
                    f.openTime = opened;

                    std::set<QString> expected;
                    const bool everyZone = f.chosenCount == f.zoneCount;
                    // The condition names the shorter list: the chosen zones,
                    // or those left out. A row of no zone (Adr 0) so shows
                    // with most zones chosen and not with few.
                    const bool listsLeftOut = f.chosenCount > f.zoneCount - f.chosenCount;
                    for (const Row& r : rows) {
                        const bool inStation = r.adr >= 1 && r.adr <= f.zoneCount;
                        // Example: "all but zone 7" (9 of 10 chosen) lists the left-out zone, so
                        // an Adr 0 row passes. "zones 3 and 5" lists the chosen zones, so it
                        // fails.
                        const bool zoneOk = everyZone || zones.count(r.adr) || (listsLeftOut && !inStation);
                        // Events (Typ 0) pass whatever the zones; messages and alarms also need
                        // zoneOk.
                        const bool kindOk = (r.typ == 0 && f.events) || (r.typ == 1 && f.messages && zoneOk) ||
                                            (r.typ == 2 && f.alarms && zoneOk);
                        const bool ackOk = acknowledged || !r.acknowledged;
                        // New means the row came after the opening and has not gone.
                        const bool newOk = !newOnly || (r.sinceOpen && !r.gone);
                        if (kindOk && ackOk && newOk)
                            expected.insert(r.text);
                    }
                    EXPECT_EQ(Select(f.Where()), expected)
                        << "kinds " << kinds << " newOnly " << newOnly << " ack " << acknowledged << " " << selName << ": "
                        << f.Where().text.toStdString();
                }
}

TEST_F(AlarmListTest, ZoneConditionNamesTheShorterListWithBoundValues) {
    AlarmFilter f;
    f.zoneCount = 48;
    f.openTime = 45123.25;
    auto choose = [&](int from, int to) {
        f.chosen.assign(49, false);
        f.chosenCount = 0;
        for (int z = from; z <= to; ++z) {
            f.chosen[size_t(z)] = true;
            ++f.chosenCount;
        }
    };
    f.chosen.assign(49, false);
    f.chosen[3] = f.chosen[5] = true;
    f.chosenCount = 2;
    // The default filter shows only new, unacknowledged rows. Values bind in placeholder order:
    // the open time, then zones 3 and 5.
    EXPECT_EQ(f.Where(), (AlarmFilter::Sql{"WHERE Quittiert IS NULL AND Kommt > ? AND Geht IS NULL AND (Typ = 0 OR Adr IN (?, ?))",
                                           {45123.25, 3, 5}}));
    choose(1, 30);
    // 30 of 48 chosen: the 18 zones left out are the shorter list.
    EXPECT_TRUE(f.ZoneCondition().text.startsWith("Adr NOT IN ("));
    EXPECT_EQ(f.ZoneCondition().values.size(), 18);
    choose(1, 24);
    // 24 of 48 is not more than the 24 left out, so the chosen zones are listed.
    EXPECT_TRUE(f.ZoneCondition().text.startsWith("Adr IN ("));
    EXPECT_EQ(f.ZoneCondition().values.size(), 24);
    choose(1, 48);
    // All zones chosen give a range bound to the zone count, with no list.
    EXPECT_EQ(f.ZoneCondition(), (AlarmFilter::Sql{"Adr BETWEEN 1 AND ?", {48}}));
    f.events = false;
    f.chosenCount = 0;
    // With no kind shown, the condition selects no row that has a Kommt time, and the other parts
    // are dropped.
    EXPECT_EQ(f.Where(), (AlarmFilter::Sql{"WHERE Kommt IS NULL", {}}));
    f.events = true;
    f.messages = f.alarms = false;
    // Events alone need no zone condition.
    EXPECT_EQ(f.Condition().text, "Quittiert IS NULL AND Kommt > ? AND Geht IS NULL AND Typ = 0");
}

// ---- the list through the data control ------------------------------------------

TEST_F(AlarmListTest, ListShowsTheFilteredRowsOldestFirstAndMovesToTheLast) {
    Fill();
    overview.Choose(ChoiceAlarms, 10, {3, 5});
    AlarmList list;
    int moved = 0;
    QObject::connect(&list, &AlarmList::moveToLast, [&] { ++moved; });
    // SetNewOnly must rebuild the overview's choice and reload. The expected rows keep the order
    // in which Fill inserted them, and the list moves to its last row once.
    list.SetNewOnly(false);
    EXPECT_GE(overview.rebuilds[ChoiceAlarms], 1);
    EventListModel* model = kvzDatabase::Data_ErrDB().Model();
    std::vector<QString> shown;
    for (int r = 0; r < model->rowCount(); ++r)
        shown.push_back(model->data(model->index(r, 6)).toString());
    std::vector<QString> expected;
    for (const Row& r : rows)
        if (!r.acknowledged && (r.typ == 0 || r.adr == 3 || r.adr == 5))
            expected.push_back(r.text);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(moved, 1);
}

TEST_F(AlarmListTest, OlderRowsComeInBlocksFromTheTop) {
    QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
    // One transaction around the 2 × BlockRows + 17 inserts. Kommt rises with i, so row i is the
    // ith oldest.
    q.exec("BEGIN");
    q.prepare("INSERT INTO LOG (Typ, Kommt, Geht, Quelle, Adr, Meldung) VALUES (0, ?, ?, 'SYSTEM', 0, ?)");
    const int total = EventListModel::BlockRows * 2 + 17;
    for (int i = 1; i <= total; ++i) {
        q.addBindValue(opened + i * 1e-5);
        q.addBindValue(opened + i * 1e-5);
        q.addBindValue(QString::number(i));
        ASSERT_TRUE(q.exec());
    }
    q.exec("COMMIT");
    AlarmList list;
    list.SetNewOnly(false);
    EventListModel* model = kvzDatabase::Data_ErrDB().Model();
    // The first load holds the newest block only, with the newest row last.
    ASSERT_EQ(model->rowCount(), EventListModel::BlockRows);
    EXPECT_EQ(model->data(model->index(EventListModel::BlockRows - 1, 6)).toString(), QString::number(total));
    // Each FetchOlder adds one earlier block at the top; the last brings the remaining 17 and
    // nothing older is left.
    EXPECT_EQ(model->FetchOlder(), EventListModel::BlockRows);
    EXPECT_EQ(model->FetchOlder(), 17);
    EXPECT_FALSE(model->CanFetchOlder());
    for (int r = 0; r < total; ++r)
        ASSERT_EQ(model->data(model->index(r, 6)).toString(), QString::number(r + 1)) << r;
}

// ---- acknowledgement ---------------------------------------------------------------

TEST_F(AlarmListTest, AcknowledgeNeedsLevelTwoAndKeepsEarlierAcknowledgements) {
    Fill();
    AlarmList list;
    list.SetNewOnly(false);
    // Acknowledged rows are listed as well, so the test can see that Acknowledge leaves their
    // times untouched.
    list.SetAcknowledged(true);
    auto acknowledgedAt = [&] {
        std::map<QString, QVariant> at;
        QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
        q.exec("SELECT Meldung, Quittiert FROM LOG");
        while (q.next())
            at[q.value(0).toString()] = q.value(1);
        return at;
    };
    const auto before = acknowledgedAt();

    gate.grant = false;
    list.Acknowledge();
    // The gate is asked for level 2 once; refused, no row changes.
    EXPECT_EQ(gate.asked, std::vector<int>{2});
    EXPECT_EQ(acknowledgedAt(), before);

    gate.grant = true;
    // An hour later, only rows without a Quittiert receive the new day number.
    kvzDatabase::SetClock([] { return kOpened.addSecs(3600); });
    list.Acknowledge();
    const double now = kvzDatabase::DayNumber(kOpened.addSecs(3600));
    for (const auto& [text, at] : acknowledgedAt()) {
        const QVariant was = before.at(text);
        if (!was.isNull())
            EXPECT_EQ(at, was) << text.toStdString();  // the audit record stays
        else
            EXPECT_DOUBLE_EQ(at.toDouble(), now) << text.toStdString();
    }
}

TEST_F(AlarmListTest, AcknowledgeWithNoKindChosenTouchesNoRow) {
    Fill();
    AlarmList list;
    // All three kind boxes are off.
    list.SetWhat(0, false);
    list.SetWhat(1, false);
    list.SetWhat(2, false);
    EXPECT_EQ(kvzDatabase::Data_ErrDB().Model()->rowCount(), 0);
    list.Acknowledge();
    QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
    q.exec("SELECT count(*) FROM LOG WHERE Quittiert IS NULL");
    q.next();
    // Half of Fill's 96 rows were unacknowledged, and all 48 still are.
    EXPECT_EQ(q.value(0).toInt(), 48);
}

// ---- lock and refreshes --------------------------------------------------------------

TEST_F(AlarmListTest, LockStopsOnlyTheAutomaticRefreshes) {
    AlarmList list;
    list.SetNewOnly(false);
    struct Case {
        const char* what;
        bool locked;
        std::function<void(AlarmList&)> act;
        bool refreshed;
    };
    // Each case logs one new event first, and a rise in the row count shows that the list
    // reloaded. Under the lock only RefreshData and Acknowledge are held back; the operator's own
    // actions reload anyway.
    const std::vector<Case> cases = {
        {"new log data", false, [](AlarmList& l) { l.RefreshData(false); }, true},
        {"new log data, locked", true, [](AlarmList& l) { l.RefreshData(false); }, false},
        {"acknowledge, locked", true, [](AlarmList& l) { l.Acknowledge(); }, false},
        {"kind box, locked", true, [](AlarmList& l) { l.SetWhat(1, true); }, true},
        {"acknowledged too, locked", true, [](AlarmList& l) { l.SetAcknowledged(false); }, true},
        {"back to the list tab, locked", true, [](AlarmList& l) { l.SetTab(AlarmList::TabTopTen), l.SetTab(AlarmList::TabList); }, true},
        {"lock clicked", false, [](AlarmList& l) { l.SetLocked(true); }, true},
        {"unlock clicked", true, [](AlarmList& l) { l.SetLocked(false); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The list is shared, so each case sets its lock state before it acts.
        list.SetLocked(c.locked);
        const int before = kvzDatabase::Data_ErrDB().Model()->rowCount();
        kvzDatabase::ErrLog(kvzDatabase::LogEvent, "SYSTEM", 0, QStringLiteral("event %1").arg(++n));
        c.act(list);
        EXPECT_EQ(kvzDatabase::Data_ErrDB().Model()->rowCount() > before, c.refreshed) << c.what;
    }
}

TEST_F(AlarmListTest, TheSpacerTabNeverStaysChosen) {
    AlarmList list;
    list.SetTab(AlarmList::TabTopTen);
    // Choosing the spacer leaves the tab that was chosen before it.
    list.SetTab(AlarmList::TabSpacer);
    EXPECT_EQ(list.CurrentTab(), AlarmList::TabTopTen);
}

// ---- login events ------------------------------------------------------------------------

TEST_F(AlarmListTest, EveryLoginChangeButARefreshIsAnEvent) {
    AlarmList list;
    // Five kinds give three rows below, so two of them write nothing.
    for (int kind : {0, 1, 2, 3, 7})
        list.TrackUserLogin(kind);
    QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
    q.exec("SELECT Typ, Quelle, Adr, Meldung FROM LOG ORDER BY rowid");
    std::vector<QString> texts;
    while (q.next()) {
        EXPECT_EQ(q.value(0).toInt(), 0);
        EXPECT_EQ(q.value(1).toString(), "SYSTEM");
        texts.push_back(q.value(3).toString());
    }
    // Every row is an event from SYSTEM, in the order texts 1247, 1248, 1246, and the log-data
    // flag is set.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].startsWith(LNG_Main::GetText(1247)));
    EXPECT_EQ(texts[1], LNG_Main::GetText(1248));
    EXPECT_TRUE(texts[2].startsWith(LNG_Main::GetText(1246)));
    EXPECT_TRUE(NewLogData);
}

}  // namespace
