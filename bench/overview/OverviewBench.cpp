// The overview's figures: RefreshValues on the total view of 270 zones with
// the page painted (nothing changed / every value changed), rebuilding the
// views for a new zone count, and one preview of the configuration panel
// during a drag. Offscreen.
#include "KvzBenchmarkMain.h"

#include <QApplication>
#include <QMouseEvent>
#include <cstring>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/kvzAlarms.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "mainwindow/MainState.h"
#include "overview/OverviewGeometry.h"
#include "overview/OverviewModule.h"
#include "overview/VerticalTabs.h"
#include "overview/ZoneConfigView.h"
#include "overview/ZoneLabel.h"
#include "overview/ZoneOverview.h"
#include "overview/uZoneSelect.h"

namespace {

// 18 controllers of 15 zones in control mode; shift moves every actual value.
class CacheBus final : public NeutralBus {
public:
    // Toggled between 0 and 1 by the all-changed benchmark, so each toggle moves Actual,
    // OutputLevel, HeaterCurrent and P[0] by one. At 0 every pass returns identical records.
    int shift = 0;
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0; }
    // The controller argument is ignored, so all 18 controllers report the same values for the
    // same channel. memset comes first so every field not set below reads zero. Actual is 200 + z
    // + shift: channel 15 with shift 0 gives 215, the caption the unchanged benchmark checks.
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t, uint8_t z) override {
        std::memset(r, 0, sizeof *r);
        r->ZoneStatus = 2;
        r->Actual = int16_t(200 + z + shift);
        r->OutputLevel = int16_t(30 + shift);
        r->HeaterCurrent = int16_t(25 + shift);
        r->Quality = 90;
        r->P[0] = int16_t(220 + shift);
    }
};

// One bus for the whole program. Station passes its address to SetBus, and the all-changed
// benchmark changes its shift between passes.
CacheBus g_bus;

// Builds the station each benchmark starts from: 18 controllers of 15 channels and 270 zones. Zone
// z goes to controller (z-1)/15+1 and channel (z-1)%15+1, so zone 16 is controller 2, channel 1,
// and zone 270 is controller 18, channel 15. Groups 0 to 8 are all used, and Farbe is 0x20 times
// the group number.
void Station() {
    LNG_Main::SetLngId(1);
    kvzAlarms::DefaultAlarmLUT();
    KvzModel::Reset();
    SetBus(&g_bus);
    IsOnline = 255;
    DevicesTable().ReDim(1, 18);
    for (int a = 1; a <= 18; ++a) {
        Devices(a).SetDeviceNo(uint8_t(a));
        Devices(a).anz_kk = 15;
        Devices(a).Protokollversion = 380;
    }
    for (int z = 1; z <= 270; ++z)
        Zones(z).Init(int16_t(z), int16_t((z - 1) / 15 + 1), int16_t((z - 1) % 15 + 1));
    for (int g = 0; g <= 8; ++g) {
        GroupInfos(g).UseGroup = true;
        GroupInfos(g).Farbe = 0x20 * g;
    }
    ZoneCount = 270;
}

// Reads every zone from the bus through Refresh_DDE. The all-changed benchmark reruns it untimed
// after each toggle of shift, so the next timed Refresh meets the new values.
void DevicePhase() {
    for (int z = 1; z <= 270; ++z)
        Zones(z).Refresh_DDE();
}

// The page shown on the total view in zone order, actual values.
struct ShownOverview {
    OverviewModule module;
    // Sizes the module for 270 zones, picks the total zones tab and selector entry 5, shows the
    // page and processes events. This lets the first layout and paint happen before anything is
    // timed.
    ShownOverview() {
        module.OnZoneCount(270);
        ZoneOverview* page = module.Overview();
        page->Tabs()->setCurrent(OverviewGeometry::TabTotalZones);
        page->Selector(0)->setCurrent(5);
        page->show();
        QApplication::processEvents();
    }
    // One display phase: the pass and the painting it caused.
    void Refresh() {
        module.RefreshValues();
        QApplication::processEvents();
    }
};

// The warm-up Refresh before the loop stores the current values, so every timed pass meets values
// equal to the previous pass.
void BM_RefreshTotalView270Unchanged(benchmark::State& state) {
    Station();
    DevicePhase();
    ShownOverview shown;
    shown.Refresh();
    // Zone 270 is channel 15 of its controller.
    if (shown.module.Overview()->TileOf(270).x->caption() != QStringLiteral("215"))
        state.SkipWithError("the tiles do not show the values");
    for (auto _ : state)
        shown.Refresh();
}
BENCHMARK(BM_RefreshTotalView270Unchanged)->Unit(benchmark::kMillisecond);

// Each iteration flips shift and steps BlinkPhase with x%3+1 (0→1, 1→2, 2→3, 3→1), then rereads
// the bus with timing paused. Only the display pass and its painting are timed.
void BM_RefreshTotalView270AllChanged(benchmark::State& state) {
    Station();
    DevicePhase();
    ShownOverview shown;
    shown.Refresh();
    for (auto _ : state) {
        state.PauseTiming();
        g_bus.shift = g_bus.shift ? 0 : 1;
        BlinkPhase = uint8_t(BlinkPhase % 3 + 1);
        DevicePhase();
        state.ResumeTiming();
        shown.Refresh();
    }
}
BENCHMARK(BM_RefreshTotalView270AllChanged)->Unit(benchmark::kMillisecond);

// 20 -> 270 and 270 -> 20, each timed alone, with the page shown.
void BM_RebuildForZoneCount(benchmark::State& state) {
    Station();
    const int from = int(state.range(0));
    const int to = int(state.range(1));
    OverviewModule module;
    module.Overview()->show();
    for (auto _ : state) {
        state.PauseTiming();
        ZoneCount = int16_t(from);
        module.OnZoneCount(int16_t(from));
        QApplication::processEvents();
        // ZoneCount is set to the target before the timed OnZoneCount, matching the order used for
        // the untimed rebuild.
        ZoneCount = int16_t(to);
        state.ResumeTiming();
        module.OnZoneCount(int16_t(to));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RebuildForZoneCount)->Args({20, 270})->Args({270, 20})->Unit(benchmark::kMillisecond);

// One tick of the redraw timer while a drag covers half the panel.
void BM_ZonePanelPreviewTick(benchmark::State& state) {
    Station();
    ZoneConfigView view;
    view.show();
    uZoneSelect* panel = view.Panel();
    panel->Synchronize(1);
    panel->SetAktMarker(3);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &press);
    int x = 400;
    for (auto _ : state) {
        state.PauseTiming();
        x = x == 400 ? 420 : 400;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 350), QPointF(x, 350), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(panel, &move);
        state.ResumeTiming();
        panel->drawsspZones();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ZonePanelPreviewTick)->Unit(benchmark::kMillisecond);

}  // namespace

// The offscreen platform is forced only when QT_QPA_PLATFORM is unset or empty, so an explicit
// setting is kept.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failure is shown, not hidden behind a good figure.
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report& r) {
        // Logs module, procedure, statement and description, then answers Leave.
        qWarning("%s.%s #%d: %s", qPrintable(r.module), qPrintable(r.procedure), r.statement, qPrintable(r.description));
        return int16_t(ErrPtnr::Leave);
    });
    // Each entry holds the benchmark name with its arguments, a label and a goal in the
    // benchmark's unit, e.g. "<=2" ms for the unchanged refresh.
    return kvzbench::RunBenchmarks(
        argc, argv,
        {{"BM_RefreshTotalView270Unchanged", "overview: refresh of 270 tiles, nothing changed", "<=2"},
         {"BM_RefreshTotalView270AllChanged", "overview: refresh of 270 tiles, every value changed", "<=10"},
         {"BM_RebuildForZoneCount/20/270", "overview: rebuilding for a new zone count, 20 to 270", "<=300"},
         {"BM_RebuildForZoneCount/270/20", "overview: rebuilding for a new zone count, 270 to 20", "<=300"},
         {"BM_ZonePanelPreviewTick", "overview: one preview tick of the zone configuration panel in a drag", "<=5"}});
}
