// One tick pair of the main timer (device phase, then display phase) over
// the simulator's default station: 18 controllers of 15 zones, in control
// mode, read from a library cache held in memory. Quiet: nothing changes
// between ticks. Storm: every zone changes its value and its alarm on every
// device phase, and the event database writes its one transaction.
#include "KvzBenchmarkMain.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "mainwindow/MainCycle.h"
#include "mainwindow/MainWindow.h"
#include "support/ScriptedBus.h"

namespace {

class CacheBus final : public ScriptedBus {
public:
    int16_t alarm = 0;
    int16_t offset = 0;
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0; }
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t d, uint8_t z) override {
        std::memset(r, 0, sizeof *r);
        r->ZoneStatus = 0x0002;
        r->Alarm = alarm;
        r->Actual = int16_t(200 + d + z + offset);
        r->P[0] = int16_t(220 + offset);
        r->OutputLevel = 40;
        r->HeaterCurrent = 35;
    }
    int32_t KVZ485_GetVal(uint8_t, uint8_t, uint8_t kind) override { return kind == 6 ? 1 : -10024; }
};

CacheBus g_bus;

void Station() {
    LNG_Main::SetLngId(1);
    kvzAlarms::DefaultAlarmLUT();
    KvzModel::Reset();
    SetBus(&g_bus);
    IsOnline = 255;
    DevicesTable().ReDim(1, 18);
    for (int g = 0; g <= 8; ++g)
        GroupInfos(g).UseGroup = true;
    int zone = 0;
    for (int a = 1; a <= 18; ++a) {
        clsKVZ_Device& d = Devices(a);
        d.SetDeviceNo(uint8_t(a));
        d.anz_kk = 15;
        d.Master = uint8_t((a - 1) / 6 * 6 + 1);
        d.AZ = 101;
        d.Typ = 3;
        for (int c = 1; c <= 15; ++c) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
        }
    }
    ZoneCount = 270;
}

// The main window's own status bar and cycle, as the timer runs them.
void BM_TickQuiet(benchmark::State& state) {
    Station();
    g_bus.alarm = 0;
    g_bus.offset = 0;
    MainWindow form;
    MainCycle& cycle = form.cycle();
    cycle.DevicePhase();
    cycle.DisplayPhase();
    for (auto _ : state) {
        cycle.DevicePhase();
        cycle.DisplayPhase();
    }
}
BENCHMARK(BM_TickQuiet)->Unit(benchmark::kMicrosecond);

// Every zone changes; arg 0: no event database bound (the phase alone),
// arg 1: the database in a real SQLite file takes the phase's 270 alarm
// changes in its one transaction.
void BM_TickEveryZoneChanging(benchmark::State& state) {
    Station();
    QTemporaryDir dir;
    Functions::SetWorkDir(dir.path());
    if (state.range(0))
        kvzDatabase::SetDB_Path(dir.filePath("STOER.MDB"));
    MainWindow form;
    MainCycle& cycle = form.cycle();
    for (auto _ : state) {
        g_bus.alarm = g_bus.alarm ? 0 : 0x0004;
        g_bus.offset = int16_t(g_bus.offset ? 0 : 5);
        cycle.DevicePhase();
        cycle.DisplayPhase();
    }
    kvzDatabase::Reset();
}
BENCHMARK(BM_TickEveryZoneChanging)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    // The CPU time of one tick pair: the machine is shared, so the time on
    // the wall says less. With the event database the goal is 5 ms plus its
    // one transaction, which has no figure of its own here.
    auto figure = [](const char* run, const char* name, const char* goal) {
        kvzbench::BenchFigure f{run, name, goal, {}, {}, {}};
        f.cpuTime = true;
        return f;
    };
    return kvzbench::RunBenchmarks(
        argc, argv,
        {figure("BM_TickQuiet", "main timer tick pair, 270 zones, nothing changing", "<=1000"),
         figure("BM_TickEveryZoneChanging/0", "main timer tick pair, 270 zones all changing", "<=5"),
         figure("BM_TickEveryZoneChanging/1", "main timer tick pair, 270 zones all changing, event database", "-")});
}
