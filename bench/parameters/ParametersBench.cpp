// The parameter page's figures on a full station (270 zones on 18
// controllers, 36 zone parameters, 3 cabinets): saving and loading a recipe,
// comparing it with the controllers (every 500 ms on the page), filling the
// zone parameter grid and refreshing it unchanged.
#include "KvzBenchmarkMain.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAlarms.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "mainwindow/OverviewApi.h"
#include "parameters/GridAdapter.h"
#include "parameters/Ports.h"
#include "parameters/RecipeFile.h"
#include "parameters/RecipeGrids.h"
#include "parameters/RecipeTransfer.h"

namespace {

// kZones = 18 × 15 = 270.
constexpr int kControllers = 18, kZonesEach = 15, kZones = kControllers * kZonesEach, kParams = 36;


// Returns the same choice for any argument. Station fills it so that every zone is selected.
class AllChosen final : public OverviewApi {
public:
    ZoneChoice choice;
    const ZoneChoice& ZoneSelection(int) override { return choice; }
};

ModelHooks::SilentDisplay g_display;
AllChosen g_overview;
// Created once in Station and kept for the whole run. Both the work folder and ParameterDir lie
// inside it.
QTemporaryDir* g_dir = nullptr;

// Cabinets of six controllers, every zone with all 36 parameters read.
void Station() {
    // Every benchmark calls Station, but only the first call builds. Later calls return at once,
    // so the QApplication, the folder and all values are shared by the benchmarks in the order
    // they run.
    static bool done = false;
    if (done) return;
    done = true;
    // Static because QApplication keeps references to argc and argv for its lifetime. The
    // application object is created with new and kept.
    static int argc = 1;
    static char arg0[] = "parameters_bench";
    static char* argv[] = {arg0, nullptr};
    // Set before the QApplication exists, so the offscreen platform applies to it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    g_dir = new QTemporaryDir();
    Functions::SetWorkDir(g_dir->path());
    LNG_Main::SetLngId(1);
    kvzAlarms::DefaultAlarmLUT();
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest&) { return int16_t(1); });
    ModelHooks::SetDisplay(&g_display);
    ParamPorts::ports().hourglass = [](bool) {};
    IsOnline = 255;
    ParameterDir = g_dir->path() + QStringLiteral("/parameter/");
    DevicesTable().ReDim(1, kControllers);
    int zone = 0;
    for (int a = 1; a <= kControllers; ++a) {
        clsKVZ_Device& d = Devices(a);
        d.SetDeviceNo(uint8_t(a));
        d.anz_kk = kZonesEach;
        // (a-1)/6*6+1 maps controllers 1–6 to 1, 7–12 to 7 and 13–18 to 13. These three masters
        // are the addresses the global parameters below support.
        d.Master = uint8_t((a - 1) / 6 * 6 + 1);
        d.Rezeptversion = 2;
        for (int c = 1; c <= kZonesEach; ++c) {
            ++zone;
            // Zones are numbered in controller order: controller 2, channel 1 is zone 16.
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
        }
    }
    ZoneCount = kZones;
    for (int nr = 0; nr < kParams; ++nr) {
        auto p = std::make_shared<clsKVZ_ZoneParameter>();
        p->paramname = QStringLiteral("Parameter %1").arg(nr);
        p->paramnr = uint8_t(nr);
        p->min = -999;
        p->Max = 999;
        // Parameter 9 is the only one not writable. Parameters 0, 4, … 32 (nine of them) get
        // DivFktr 10.
        p->writable = nr != 9;
        p->DivFktr = nr % 4 == 0 ? 10 : 1;
        for (int z = 1; z <= kZones; ++z) p->SetIsSupported(z, true);
        ZoneParameters().Add(p, QString::number(nr));
        // (z*7 + nr*13) % 900 stays in 0..899, inside min -999 and Max 999. For example, zone 1,
        // parameter 0 gives 7, and zone 270, parameter 35 gives 2345 % 900 = 545.
        for (int z = 1; z <= kZones; ++z) Zones(z).StoreParameter(int16_t(nr), int16_t((z * 7 + nr * 13) % 900));
    }
    // Three global parameters, each supported and set to 1 only on masters 1, 7 and 13.
    for (const char* cmd : {"?HIW", "?APM", "?LCK"}) {
        auto g = std::make_shared<clsKVZ_GlobParameter>();
        g->Cmd = cmd;
        g->writable = true;
        g->min = 0;
        g->Max = 999;
        for (int m : {1, 7, 13}) {
            g->SetIsSupported(m, true);
            g->SetAktVal(m, 1);
        }
        GlobParameters().Add(g, cmd);
    }
    // kZones + 1 entries so zone numbers 1 to 270 index directly. Entry 0 is set as well.
    g_overview.choice.Selected.assign(size_t(kZones) + 1, true);
    g_overview.choice.Count = kZones;
    SetOverview(&g_overview);
}

// ParameterDir ends with a slash, so this is the temporary folder's parameter/BENCH.RZP.
QString recipePath() { return ParameterDir + QStringLiteral("BENCH.RZP"); }

void BM_SaveRecipe(benchmark::State& state) {
    Station();
    for (auto _ : state) {
        // A failed save marks the benchmark with an error instead of reporting a time.
        if (!Recipe::doSaveRecipe(QStringLiteral("BENCH"), recipePath())) state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SaveRecipe)->Unit(benchmark::kMillisecond);

void BM_LoadRecipe(benchmark::State& state) {
    Station();
    // Saved once, untimed, so the file each timed load reads exists.
    Recipe::doSaveRecipe(QStringLiteral("BENCH"), recipePath());
    for (auto _ : state) {
        IniFile::ClearCache();  // read from the file, not from the parsed copy
        Recipe::doLoadRecipe(QStringLiteral("BENCH"), recipePath());
    }
}
BENCHMARK(BM_LoadRecipe)->Unit(benchmark::kMillisecond);

// The recipe matches: the comparison looks at every value.
void BM_CompareRecipes(benchmark::State& state) {
    Station();
    // Saving and then loading before the loop makes the recipe equal to the controllers' values.
    // The check after the loop uses the result of the last iteration.
    Recipe::doSaveRecipe(QStringLiteral("BENCH"), recipePath());
    Recipe::doLoadRecipe(QStringLiteral("BENCH"), recipePath());
    bool differs = true;
    for (auto _ : state) benchmark::DoNotOptimize(differs = RecipeTransfer::IsRecipeDiffer(QStringLiteral("BENCH")));
    if (differs) state.SkipWithError("the recipe should match");
}
BENCHMARK(BM_CompareRecipes)->Unit(benchmark::kMicrosecond);

// frame is the Qt parent of both GridAdapters, so destroying Grids deletes them. Members
// initialise in declaration order, so grids gets both pointers already set.
struct Grids {
    QWidget frame;
    GridAdapter* global;
    GridAdapter* zones;
    RecipeGrids grids;
    Grids() : global(new GridAdapter(&frame)), zones(new GridAdapter(&frame)), grids(global, zones) {
        // The frame and the zone table share the 783 × 631 size.
        frame.resize(783, 631);
        zones->table()->setGeometry(0, 0, 783, 631);
        grids.InitGrid_GlobalParam();
        grids.InitGrid_ZonenParameter();
    }
};

// Each iteration builds fresh grids and destroys them with timing paused. Only
// FillValuesParameterTable(2) on newly initialised grids is timed.
void BM_FillZoneGrid(benchmark::State& state) {
    Station();
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Grids>();
        state.ResumeTiming();
        g->grids.FillValuesParameterTable(2);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillZoneGrid)->Unit(benchmark::kMillisecond);

// Refresh of the shown zone table with nothing changed; arg 1: the grid is
// shown at its frame's size (the columns in view), 0: every column counts.
void BM_RefreshZoneGridUnchanged(benchmark::State& state) {
    Station();
    Grids g;
    if (state.range(0)) g.frame.show();
    g.grids.FillValuesParameterTable(2);
    QCoreApplication::processEvents();
    // Reset after the fill and its event processing, so the counter holds only the writes of the
    // timed refreshes.
    g.zones->ResetWrites();
    for (auto _ : state) g.grids.RefreshValues_ParameterTable(2);
    // Writes() is the total over all iterations, not a figure per refresh.
    state.counters["cell_writes"] = double(g.zones->Writes());
}
BENCHMARK(BM_RefreshZoneGridUnchanged)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // BM_RefreshZoneGridUnchanged/1 appears twice. The second entry reports the cell_writes
    // counter in cells, with "-" as its goal.
    return kvzbench::RunBenchmarks(
        argc, argv,
        {{"BM_SaveRecipe", "parameters: saving a recipe of 270 zones x 36 parameters", "<=100"},
         {"BM_LoadRecipe", "parameters: loading a recipe of 270 zones x 36 parameters", "<=50"},
         {"BM_CompareRecipes", "parameters: comparing the recipe with the controllers", "<=1000"},
         {"BM_FillZoneGrid", "parameters: filling the zone parameter grid", "<=50"},
         {"BM_RefreshZoneGridUnchanged/1", "parameters: refreshing the shown zone grid, nothing changed", "<=2000"},
         {"BM_RefreshZoneGridUnchanged/1", "parameters: cell writes of an unchanged refresh of the shown grid", "-",
          "cell_writes", "cells"},
         {"BM_RefreshZoneGridUnchanged/0", "parameters: refreshing the zone grid, every column, nothing changed", "<=2000"}});
}
