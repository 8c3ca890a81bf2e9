// Activating another tool on the simulator with 270 zones on 18 controllers
// until every zone has a live actual value again (a timing program).

#include "KvzFigure.h"
#include "support/RecordingHost.h"
#include "support/StationSupport.h"

#include "devices/Identify.h"
#include "devices/Model.h"
#include "platform/Volumes.h"
#include "station/ActiveTool.h"
#include "tools/Drives.h"
#include "tools/ToolsModel.h"

#include <QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace kvztest;

namespace {

// The answered transactions of every controller of the table.
std::vector<int32_t> answered() {
    std::vector<int32_t> out;
    const DeviceTable& table = DevicesTable();
    for (int a = table.LBound(); a <= table.UBound(); ++a) {
        int32_t good = 0, bad = 0;
        Bus().KVZ485_GetComStatus(uint8_t(a), &good, &bad);
        out.push_back(good);
    }
    return out;
}

// Live again: the new scan has answered every controller a few times, so
// the values the overview shows are the new scan's, and every zone has one.
bool live(const std::vector<int32_t>& since) {
    const std::vector<int32_t> now = answered();
    for (size_t i = 0; i < now.size() && i < since.size(); ++i)
        if (now[i] < since[i] + 3)
            return false;
    for (int z = 1; z <= ZoneCount; ++z) {
        ZoneValueRecord r{};
        Bus().KVZ485_GetZoneValues(&r, Zones(z).GerAdr, Zones(z).GerZon);
        if (r.Actual == NeutralBus::kNoValue)
            return false;
    }
    return ZoneCount > 0;
}

struct Times {
    double restart = 0;  // the click until the main window runs again
    double live = 0;     // the click until the values are the new scan's
};

Times activate(ToolsModel& model, const QString& name) {
    model.SearchLogicalDrives();
    for (const TileEntry& e : model.lvwTools.Entries())
        if (e.text == name)
            model.lvwTools.Select(e.key);
    QElapsedTimer clock;
    clock.start();
    model.cmdChange_Click();
    Times t;
    t.restart = clock.nsecsElapsed() / 1e6;
    // Counted from the end of the click: the old scan was stopped in it.
    const std::vector<int32_t> since = answered();
    while (!live(since) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    t.live = clock.nsecsElapsed() / 1e6;
    return t;
}

}  // namespace

int main() {
    App();
    StationDirs dirs;
    ResetProgramState();
    Functions::SetAppPath(dirs.program);
    Functions::SetWorkDir(dirs.work);
    LNG_Main::SetLngId(1);
    modHinweis::InitButtonTexts();
    ModelHooks::SetDriverSelector([](int16_t) { return QString(); });
    Answers answers;
    DlBusLibrary library;
    if (!library.Load(BuildBin() + "/libKVZ485.so")) {
        std::fprintf(stderr, "%s\n", qPrintable(library.ErrorText()));
        return 1;
    }
    SimulatorProcess sim;
    if (!sim.Start()) {
        std::fprintf(stderr, "simulator did not start\n");
        return 1;
    }
    library.KVZ485_SetMasterPortEx(250, 0, 9600, 60, 0);
    library.KVZ485_SetMasterPortEx(0, 3, 0, 60, 2);
    SetBus(&library);
    RecordingHost host;
    Station::InstallHooks();
    Volumes::SetTable(QList<Volume>{{dirs.work + "/", "/dev/sda1", "ext4", VolumeKind::Fixed}});
    Drives::SetSpaceSource([](const QString&) { return Drives::Space{200'000'000'000LL, 5'000'000'000LL}; });
    WriteAll(dirs.work + "/TOOLS/NEW/SETTINGS.INI", "[ALLGROUPS]\r\n");

    Functions::SetActiveToolDirectorys();
    IsOnline = 255;
    Functions::IdentifyKVZ();
    Functions::LoadActiveTool();
    host.window.show();
    host.timer.start();

    ToolsModel model;
    model.PrepareLists();
    int round = 0;
    for (const char* name : {"NEW", "STANDARD", "NEW"}) {
        const Times t = activate(model, name);
        ++round;
        const std::string what = "tools: activating " + std::string(name) + " on the simulator (" +
                                 std::to_string(round) + " of 3)";
        const std::string where = std::to_string(ZoneCount) + " zones on " +
                                  std::to_string(DevicesTable().UBound()) + " controllers";
        kvzbench::Figure(what + ": live values again", t.live, "ms", "<=3000", where);
        kvzbench::Figure(what + ": station running again", t.restart, "ms", "-", where);
    }
    std::printf("reports: %d\n", int(answers.reports.size()));
    library.KVZ485_EnableCyclicScan(0);
    library.KVZ485_FileLogging(0);
    library.KVZ485_SetOnlineEx(1, 30, 0);
    SetBus(nullptr);
    StationHooks::Reset();
    Volumes::SetTable(std::nullopt);
    return 0;
}
