// The figures of the alarm page and the diagnosis:
//   1. the alarm list's refresh with 100,000 events in STOER.MDB while new
//      events arrive (per refresh, and the longest the UI thread is held by
//      any one step: refresh, event write, older block);
//   2. a whole wiring check of 270 zones on a scripted world, and the CPU a
//      real run takes while it waits for the device phases;
//   3. the alarm pop-up's redraw over 270 zones.
// Each figure is printed as one figure line (KvzFigure.h).
// Run: bin/alarms_bench (offscreen).

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <sys/resource.h>

#include "KvzFigure.h"
#include "alarms/AlarmList.h"
#include "alarms/AlarmPopUp.h"
#include "alarms/ScriptedWorld.h"
#include "alarms/diagnosis/Diagnose.h"
#include "alarms/diagnosis/StationWorld.h"
#include "devices/DataErrDB.h"
#include "devices/EventListModel.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "mainwindow/OverviewApi.h"
#include "support/ScriptedBus.h"

namespace {

// The zone count of the station; vectors indexed by zone number get kZones + 1 entries, so zone
// numbers 1 to 270 index them directly.
constexpr int kZones = 270;

// Elapsed nanoseconds as milliseconds, e.g. 2,500,000 ns gives 2.5.
double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Samples of one figure; both Median and Max give 0 when nothing was added.
struct Stats {
    std::vector<double> v;
    void Add(double x) { v.push_back(x); }
    // Sorts the samples in place and takes the element at size / 2, the upper middle for an even
    // count: of 60 refreshes it is the 31st smallest, of 5 wiring checks the 3rd.
    double Median() {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double Max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

// Answers the alarm list's zone selection with one shared choice, whatever number is asked for.
class BenchOverview : public OverviewApi {
public:
    ZoneChoice choice;
    const ZoneChoice& ZoneSelection(int) override { return choice; }
    // An empty list sets every flag and Count to kZones; otherwise all flags start false and only
    // the named zones are set, e.g. {3, 5} leaves 271 flags with [3] and [5] true and Count 2.
    void Choose(std::initializer_list<int> zones) {
        choice.Selected.assign(kZones + 1, zones.size() == 0);
        choice.Count = zones.size() == 0 ? kZones : int16_t(zones.size());
        for (int z : zones)
            choice.Selected[size_t(z)] = true;
    }
};

// ---- 1. the alarm list ----------------------------------------------------------

void AlarmList100k() {
    QTemporaryDir dir;
    const QDateTime opened(QDate(2024, 3, 15), QTime(12, 0));
    QDateTime now = opened;
    // The clock lambda reads `now` by reference, so each round's 500 ms step moves the database's
    // time; the clock is cleared at the end before `now` goes out of scope.
    kvzDatabase::SetClock([&] { return now; });
    kvzDatabase::SetDB_Path(dir.filePath("STOER.MDB"));
    const double open = kvzDatabase::DB_OpenTime().toDouble();
    {
        // One explicit transaction around the 100,000 inserts, committed once at the end.
        QSqlQuery q(kvzDatabase::Data_ErrDB().Database());
        q.exec("BEGIN");
        q.prepare("INSERT INTO LOG (Typ, Kommt, Geht, Quittiert, Quelle, Adr, Meldung) VALUES (?, ?, ?, ?, ?, ?, ?)");
        // A fixed seed gives the same history every run; since some draws happen only for type 2
        // rows, the order of the draws below shapes the whole table.
        std::mt19937 rnd(7);
        for (int i = 0; i < 100000; ++i) {
            // Type 0 rows are system rows with address 0 and source "SYSTEM"; the others get a
            // zone from 1 to 270.
            const int typ = int(rnd() % 3);
            const int adr = typ == 0 ? 0 : int(1 + rnd() % kZones);
            // Most of the history lies before the binding; the last few
            // thousand rows came since, some of them still standing.
            const double came = open - 30.0 + 30.0 * i / 100000.0 + (i > 97000 ? 0.002 : 0.0);
            q.addBindValue(typ);
            q.addBindValue(came);
            // About one type 2 row in ten keeps Geht empty; every other row is closed 0.001 after
            // it came.
            q.addBindValue(typ == 2 && rnd() % 10 == 0 ? QVariant() : QVariant(came + 0.001));
            // About half the rows are acknowledged, 0.002 after they came.
            q.addBindValue(rnd() % 2 ? QVariant(came + 0.002) : QVariant());
            q.addBindValue(adr ? QStringLiteral("Zone %1").arg(adr, 3, 10, QLatin1Char('0')) : QStringLiteral("SYSTEM"));
            q.addBindValue(adr);
            q.addBindValue(typ == 2 ? QStringLiteral("Fühlerbruch") : QStringLiteral("Sollwertänderung von 220 °C auf 230 °C"));
            q.exec();
        }
        q.exec("COMMIT");
    }
    // The overview is registered globally for the lists below and unregistered at the end, before
    // it is destroyed.
    BenchOverview overview;
    SetOverview(&overview);
    ZoneCount = kZones;

    struct Scenario {
        const char* name;
        std::function<void(AlarmList&)> setup;
    };
    const Scenario scenarios[] = {
        {"only actual (as started)", [&](AlarmList&) { overview.Choose({}); }},
        {"everything, acknowledged too",
         [&](AlarmList& l) {
             overview.Choose({});
             l.SetNewOnly(false);
             l.SetAcknowledged(true);
         }},
        {"alarms of zones 3 and 5 only (sparse)",
         [&](AlarmList& l) {
             overview.Choose({3, 5});
             l.SetNewOnly(false);
             l.SetAcknowledged(true);
             l.SetWhat(0, false);
             l.SetWhat(1, false);
         }},
    };
    for (const Scenario& s : scenarios) {
        // A fresh list per scenario, so filters set by one scenario never carry into the next; its
        // first, full refresh is not timed.
        AlarmList list;
        s.setup(list);
        list.RefreshData(true);
        Stats refresh, longest;
        // The same seed in each scenario gives each one the same zone sequence, while `now` keeps
        // advancing across scenarios.
        std::mt19937 rnd(11);
        // 60 rounds of 500 ms with 10 events each: 30 s of clock time at 20 events per second.
        for (int round = 0; round < 60; ++round) {
            now = now.addMSecs(500);
            QElapsedTimer t;
            t.start();
            {
                // The batch ends at the closing brace, so the time of the write includes closing
                // the batch.
                kvzDatabase::LogBatch batch;  // one device phase
                for (int k = 0; k < 10; ++k) {
                    const int z = int(1 + rnd() % kZones);
                    // Odd k logs "Fühlerbruch", even k an empty text.
                    kvzDatabase::ErrLog(kvzDatabase::LogAlarm, QStringLiteral("Zone %1").arg(z, 3, 10, QLatin1Char('0')),
                                        int16_t(z), k % 2 ? QStringLiteral("Fühlerbruch") : QString());
                }
            }
            // `longest` takes the write, the refresh and every tenth round's older block;
            // `refresh` takes only the refreshes.
            longest.Add(Ms(t));
            t.restart();
            list.RefreshData(false);
            const double ms = Ms(t);
            refresh.Add(ms);
            longest.Add(ms);
            // Rounds 9, 19, … 59: six older blocks per scenario.
            if (round % 10 == 9) {
                t.restart();
                kvzDatabase::Data_ErrDB().Model()->FetchOlder();
                longest.Add(Ms(t));
            }
        }
        const std::string what = std::string("list of 100,000 events, ") + s.name;
        // The row count is read after the last round.
        const std::string rows = "20 new events per second, " +
                                 std::to_string(kvzDatabase::Data_ErrDB().Model()->rowCount()) + " rows held";
        char max[64];
        std::snprintf(max, sizeof max, "max %.2f ms", refresh.Max());
        kvzbench::Figure("alarms: " + what + ": refresh", refresh.Median(), "ms", "<=30", "median; " + rows + ", " + max);
        kvzbench::Figure("alarms: " + what + ": longest UI step", longest.Max(), "ms", "<=50",
                         "refresh, event write or older block");
    }
    // The globals are undone before the overview and `now` leave scope.
    SetOverview(nullptr);
    kvzDatabase::SetDB_Path(QString());
    kvzDatabase::SetClock({});
}

// ---- 2. the wiring check ------------------------------------------------------------

void WiringCheck270() {
    // 18 controllers of 15 zones, 270 in all; each group of six shares its first address as
    // master: 1–6 use 1, 7–12 use 7, 13–18 use 13.
    std::vector<kvztest::ScriptedWorld::Controller> station;
    for (int a = 1; a <= 18; ++a)
        station.push_back({uint8_t(a), uint8_t(1 + 6 * ((a - 1) / 6)), 15, 3});
    Stats wall;
    int lines = 0;
    double simulated = 0;
    // Five repetitions, each on a fresh world and run list; the line count and the run's own time
    // printed are those of the last one.
    for (int rep = 0; rep < 5; ++rep) {
        kvztest::ScriptedWorld w(station);
        for (auto& z : w.zones)
            z.mode = 2;
        RunList list;
        // The same scripted world serves all eight world roles; the run list collects the run
        // lines.
        kvzDiagnose::Diagnose engine{kvzDiagnose::DiagWorld{w, w, w, w, w, w, w, w, list}};
        // Every zone chosen.
        std::vector<bool> all(kZones + 1, true);
        QElapsedTimer t;
        t.start();
        engine.DoDiagnose(all);
        wall.Add(Ms(t));
        lines = list.Count();
        // w.now divided by 1000 is printed as seconds.
        simulated = double(w.now) / 1000.0;
    }
    char note[128];
    std::snprintf(note, sizeof note, "max %.0f ms, %d run lines, %.0f s of the run's own time", wall.Max(), lines,
                  simulated);
    kvzbench::Figure("alarms: wiring check of 270 zones on a scripted world, median", wall.Median(), "ms", "<=1000", note);
}

// The station's cache: every zone in control mode with an alarm of its own.
class CacheBus final : public ScriptedBus {
public:
    // Every device answers status 1 and every zone the same record shape; the alarm is 0 for zones
    // divisible by 4, else 1 << (z % 6), e.g. zone 5 gives 32, zone 6 gives 1, zone 7 gives 2.
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 1; }
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t, uint8_t z) override {
        std::memset(r, 0, sizeof *r);
        r->ZoneStatus = 0x4402;
        r->Alarm = int16_t(z % 4 == 0 ? 0 : (1 << (z % 6)));
        r->Actual = int16_t(215 + z % 10);
        r->P[0] = 220;
        r->P[21] = 1;
    }
};

// Rebuilds the same 18 × 15 layout; device a, channel ch becomes zone 15 × (a − 1) + ch, e.g.
// device 2, channel 1 is zone 16.
void BuildStation() {
    ModelHooks::Reset();
    DevicesTable().ReDim(1, 18);
    int zone = 0;
    for (int a = 1; a <= 18; ++a) {
        clsKVZ_Device& d = Devices(a);
        d.SetDeviceNo(uint8_t(a));
        d.Master = uint8_t(1 + 6 * ((a - 1) / 6));
        d.anz_kk = 15;
        d.Typ = 3;
        for (int ch = 1; ch <= 15; ++ch) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(ch));
            Zones(zone).ZoneName = QStringLiteral("Zone %1").arg(zone, 3, 10, QLatin1Char('0'));
        }
    }
    ZoneCount = kZones;
    IsOnline = 255;
}

// Measures the CPU the process spends during a triac check with a 5 s limit, as a share of the
// check's wall time.
void WaitsCpu() {
    CacheBus bus;
    SetBus(&bus);
    BuildStation();
    // The main timer's device phase meanwhile, every 500 ms.
    QTimer cycle;
    // A QTimer fires only while the Qt event loop runs, so these phases take place only while the
    // check lets events through.
    QObject::connect(&cycle, &QTimer::timeout, [] {
        for (int z = 1; z <= kZones; ++z)
            Zones(z).Refresh_DDE();
    });
    cycle.start(500);
    kvzDiagnose::StationWorld world;
    // The eighth world role comes from a scripted world, the others from the station.
    kvztest::ScriptedWorld host;  // outputs and lock only
    RunList list;
    kvzDiagnose::Diagnose engine{kvzDiagnose::DiagWorld{world, world, world, world, world, world, world, host, list}};
    kvzDiagnose::DiagRun run = engine.NewRun(std::vector<bool>(kZones + 1, true));
    run.MaxDiagTime = 5;
    rusage before{}, after{};
    // RUSAGE_SELF counts every thread of the process, so the timer's phases count in the figure
    // too.
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    engine.TriacCheck(run);
    const double wallMs = Ms(t);
    getrusage(RUSAGE_SELF, &after);
    // User plus system time in ms, e.g. 1 s and 250,000 µs give 1250 ms.
    auto cpu = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000.0 + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000.0;
    };
    // E.g. 150 ms of CPU over 5000 ms of wall time gives 3 % of a core.
    kvzbench::Figure("alarms: CPU of a real triac check of 270 zones while it waits",
                     100.0 * (cpu(after) - cpu(before)) / wallMs, "% of a core", "<=5",
                     "5 s, device phase every 500 ms");
    // The timer stops and the bus is detached before `bus` goes out of scope.
    cycle.stop();
    SetBus(nullptr);
}

// ---- 3. the pop-up ---------------------------------------------------------------------

void PopUp270() {
    CacheBus bus;
    SetBus(&bus);
    BuildStation();
    // One refresh of every zone fills the alarms the pop-up shows.
    for (int z = 1; z <= kZones; ++z)
        Zones(z).Refresh_DDE();
    frmAlarmPopUp* w = frmAlarmPopUp::Show(StationAlarmSource(), QRect(0, 0, 1024, 768), 300);
    Stats draw;
    QPixmap pm(w->size());
    // An untimed first draw, so the 200 timed ones do not include the first loading of fonts and
    // glyphs.
    w->DrawAlarmBars();  // fonts and glyphs loaded once
    w->render(&pm);
    // Each timed step redraws the bars and renders the window into the same pixmap sized to it.
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        w->DrawAlarmBars();
        w->render(&pm);
        draw.Add(Ms(t));
    }
    char note[64];
    std::snprintf(note, sizeof note, "%d kinds, max %.3f ms", w->Model().Kinds(), draw.Max());
    kvzbench::Figure("alarms: pop-up redraw over 270 zones, median", draw.Median(), "ms", "<=2", note);
    // The pop-up closes before the bus it reads is detached.
    w->close();
    SetBus(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since the platform is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    // The work folder lives until main returns.
    Functions::SetWorkDir(work.path());
    LNG_Main::SetLngId(1);
    kvzAlarms::DefaultAlarmLUT();
    // Error reports go to stderr and are answered with Leave instead of waiting for a user.
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report& r) {
        std::fprintf(stderr, "error: %s\n", (r.procedure + " " + r.description).toLocal8Bit().constData());
        return int16_t(ErrPtnr::Leave);
    });
    // WaitsCpu and PopUp270 each build the station themselves, so they do not depend on the
    // earlier figures.
    AlarmList100k();
    WiringCheck270();
    WaitsCpu();
    PopUp270();
    return 0;
}
