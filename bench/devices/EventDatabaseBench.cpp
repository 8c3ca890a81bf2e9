// The event database under the load of a running station:
//  - an alarm storm: 270 zones change their alarm in one main-timer phase
//    (each closes its previous alarm and opens the new one), one transaction;
//  - the alarm list: the filtered alarm rows of a 100,000-row table, listed
//    completely into the list's model.
#include "KvzBenchmarkMain.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include "devices/EventListModel.h"
#include <QTemporaryDir>

#include "devices/DataErrDB.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"

namespace {

using namespace kvzDatabase;

constexpr int kZones = 270;
constexpr int kRows = 100'000;

// A bound database in a temporary folder holding `rows` entries of the past
// weeks: events, messages and alarms of every zone, most of them closed.
struct Station {
    QTemporaryDir dir;

    explicit Station(int rows) {
        Functions::SetWorkDir(dir.path());
        LNG_Main::SetLngId(1);
        ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
        SetDB_Path(dir.filePath("STOER.MDB"));
        QSqlDatabase db = Data_ErrDB().Database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO LOG (Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung) VALUES (?, ?, ?, ?, ?, ?, ?)");
        const double start = DayNumber(QDateTime::currentDateTime().addDays(-9));
        for (int i = 0; i < rows; ++i) {
            const int typ = i % 3;
            const int zone = 1 + i % kZones;
            const double came = start + i * (9.0 / rows);
            q.bindValue(0, typ);
            q.bindValue(1, came);
            q.bindValue(2, (typ == 2 && i % 50 == 0) ? QVariant() : QVariant(came + 0.001));
            q.bindValue(3, i % 4 == 0 ? QVariant(came + 0.002) : QVariant());
            q.bindValue(4, typ == 0 ? QString("SYSTEM") : QString("Zone %1").arg(zone));
            q.bindValue(5, typ == 0 ? 0 : zone);
            q.bindValue(6, typ == 2 ? QString("Fühlerbruch") : QString("Sollwert: %1 °C").arg(200 + i % 50));
            q.exec();
        }
        db.commit();
    }
    ~Station() { Reset(); }
};

void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "devices_bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

void BM_AlarmStorm270Zones(benchmark::State& state) {
    EnsureApp();
    Station station(kRows);
    const QString alarms[] = {"Fühlerbruch", "Stromalarm", "SSR-Schluß"};
    int round = 0;
    QStringList sources;
    for (int z = 1; z <= kZones; ++z) sources.append(QString("Zone %1").arg(z));
    for (auto _ : state) {
        const QString& text = alarms[round++ % 3];
        LogBatch phase;
        for (int z = 1; z <= kZones; ++z) ErrLog(LogAlarm, sources[z - 1], int16_t(z), text);
        // the batch commits at the end of the phase, inside the timing
    }
    state.counters["zones"] = kZones;
}
BENCHMARK(BM_AlarmStorm270Zones)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void ListAlarms(benchmark::State& state, const QString& clause, const QVariantList& values) {
    EnsureApp();
    Station station(kRows);
    SetSqlFilter([&] { return SqlFilter{clause, values}; });
    SetDB_Path(QString());
    SetDB_Path(station.dir.filePath("STOER.MDB"));
    int rows = 0;
    for (auto _ : state) {
        Data_ErrDB().Refresh();
        rows = Data_ErrDB().Model()->rowCount();
    }
    state.counters["rows"] = rows;
    SetSqlFilter({});
}

// The alarms of all zones not yet acknowledged.
void BM_ListAlarmRows(benchmark::State& state) {
    ListAlarms(state, "WHERE Quittiert IS NULL AND Typ = ? AND Adr BETWEEN 1 AND ? ", {2, kZones});
}
BENCHMARK(BM_ListAlarmRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Only current": the alarms still standing.
void BM_ListStandingAlarms(benchmark::State& state) {
    ListAlarms(state, "WHERE Quittiert IS NULL AND Geht IS NULL AND Typ = ? ", {2});
}
BENCHMARK(BM_ListStandingAlarms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kvzbench::RunBenchmarks(
        argc, argv,
        {{"BM_AlarmStorm270Zones", "event database: 270 zones change their alarm in one phase", "<=20"},
         {"BM_ListAlarmRows", "event database: listing the unacknowledged alarms of 100,000 rows", "<=30"},
         {"BM_ListStandingAlarms", "event database: listing the standing alarms of 100,000 rows", "<=30"}});
}
