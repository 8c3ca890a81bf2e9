// The controller model's share of the main timer and of an identification:
// one device phase over 270 zones, and reading a description file.
#include "KvzBenchmarkMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAZDriver.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "support/ScriptedBus.h"

namespace {

// A library whose cache holds 18 controllers of 15 zones in control mode;
// its script is empty, so no question is answered.
class CacheBus final : public ScriptedBus {
public:
    // The alarm every zone reports; the storm benchmark flips it between 0 and 0x0400.
    int16_t alarm = 0;
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 1; }
    // Each zone's record is zeroed first, so only these fields are set; the actual value is 215 +
    // z.
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t, uint8_t z) override {
        std::memset(r, 0, sizeof *r);
        r->ZoneStatus = 0x4002;
        r->Alarm = alarm;
        r->Actual = int16_t(215 + z);
        r->P[0] = 220;
    }
    // Setters report 0, the zone count is echoed back, and each device is its own master, as
    // Station sets it.
    int32_t KVZ485_SetGlobVal(uint8_t, const char*, int32_t) override { return 0; }
    int32_t KVZ485_SetValEx(uint8_t, uint8_t, int16_t, int32_t) override { return 0; }
    int32_t KVZ485_GetSupportstate_HEX(uint8_t) override { return 1; }
    int32_t KVZ485_Get_AnzKan(uint8_t) override { return 15; }
    int32_t KVZ485_Set_AnzKan(uint8_t, uint8_t c) override { return c; }
    uint8_t KVZ485_Get_Master(uint8_t d) override { return d; }
};

// Display hooks that do nothing and report the splash as never visible.
class NoDisplay final : public ModelHooks::Display {
public:
    bool SplashVisible() override { return false; }
    QString SplashAction() override { return {}; }
    void SetSplashAction(const QString&) override {}
    void SetWaitText(const QString&) override {}
    void SetWaitProgress(int16_t, uint8_t) override {}
    void SetStatusText(const QString&) override {}
    void SetProgressBar(float) override {}
    void LetInputThrough() override {}
};

// Shared by all benchmarks; Station binds both again each time.
CacheBus g_bus;
NoDisplay g_display;

// Resets the model and builds 18 devices of 15 zones, 270 in all, each its own master and with AZ
// 101, the number the description file below is loaded for.
void Station() {
    LNG_Main::SetLngId(1);
    kvzAlarms::DefaultAlarmLUT();
    KvzModel::Reset();
    ModelHooks::SetDisplay(&g_display);
    SetBus(&g_bus);
    IsOnline = 255;
    DevicesTable().ReDim(1, 18);
    int zone = 0;
    for (int a = 1; a <= 18; ++a) {
        Devices(a).SetDeviceNo(uint8_t(a));
        Devices(a).anz_kk = 15;
        Devices(a).Master = uint8_t(a);
        Devices(a).AZ = 101;
        Devices(a).Typ = 3;
        for (int c = 1; c <= 15; ++c) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
        }
    }
}

// Device statuses are set first, then each of the 270 zones is refreshed.
void DevicePhase() {
    for (int a = 1; a <= 18; ++a) Devices(a).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(uint8_t(a)));
    for (int z = 1; z <= 270; ++z) Zones(z).Refresh_DDE();
}

// A quiet phase: values change, no alarm and no setpoint changes.
void BM_DevicePhase270Zones(benchmark::State& state) {
    Station();
    g_bus.alarm = 0;
    // An untimed phase first; since the bus answers the same values each time, the timed phases
    // see no changes.
    DevicePhase();
    for (auto _ : state) DevicePhase();
}
BENCHMARK(BM_DevicePhase270Zones)->Unit(benchmark::kMicrosecond);

// Every zone changes its alarm in the phase; the event log writes one transaction.
void BM_DevicePhaseAlarmStorm(benchmark::State& state) {
    Station();
    QTemporaryDir dir;
    kvzDatabase::SetDB_Path(dir.filePath("STOER.MDB"));
    for (auto _ : state) {
        // Alternating 0 and 0x0400 makes every zone change its alarm in every iteration.
        g_bus.alarm = g_bus.alarm ? 0 : 0x0400;
        // The batch ends with each iteration, so its close is inside the timing.
        kvzDatabase::LogBatch batch;
        DevicePhase();
    }
    // The database is released before its temporary folder is removed.
    kvzDatabase::Reset();
}
BENCHMARK(BM_DevicePhaseAlarmStorm)->Unit(benchmark::kMillisecond);

// Reading the description file of the simulated controllers for 270 zones.
void BM_LoadDriverFile(benchmark::State& state) {
    Station();
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    // The file is looked for under the application path, not the work folder; without it the
    // benchmark is skipped with an error.
    const QString path = Functions::AppPath() + "/DRIVER/AZ101_d.DRV";
    if (!QFile::exists(path)) {
        state.SkipWithError("DRIVER/AZ101_d.DRV not built");
        return;
    }
    for (auto _ : state) {
        // All four lists are emptied each iteration, so each load starts from empty lists.
        KvzModel::Get().ZoneParameters.Clear();
        KvzModel::Get().GlobParameters.Clear();
        KvzModel::Get().InfoParameters.Clear();
        KvzModel::Get().DeviceFunctions.Clear();
        kvzAZDriver::LoadDriverFile(path, 101);
    }
}
BENCHMARK(BM_LoadDriverFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The application object exists before any benchmark runs, and error reports are answered with
    // Leave.
    QCoreApplication app(argc, argv);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    return kvzbench::RunBenchmarks(
        argc, argv,
        {{"BM_DevicePhase270Zones", "controller model: a quiet device phase over 270 zones", "-"},
         {"BM_DevicePhaseAlarmStorm", "controller model: a device phase in which 270 zones change their alarm", "-"},
         {"BM_LoadDriverFile", "controller model: reading a description file", "-"}});
}
