// Activating another tool on the real station: the bus library of the build
// and the simulator with its 270 zones on 18 controllers.

#include "PageStation.h"

#include "devices/Model.h"
#include "platform/Volumes.h"
#include "tools/Drives.h"
#include "tools/ToolsModel.h"

using namespace kvztest;

namespace {

class ToolActivation : public PageStation {
protected:
    void SetUp() override {
        PageStation::SetUp();
        Volumes::SetTable(QList<Volume>{{dirs.work + "/", "/dev/sda1", "ext4", VolumeKind::Fixed}});
        Drives::SetSpaceSource([](const QString&) { return Drives::Space{200'000'000'000LL, 5'000'000'000LL}; });
        ASSERT_TRUE(WriteAll(dirs.work + "/TOOLS/NEW/SETTINGS.INI",
                             "[GROUP_001]\r\nNAME=Heisskanal\r\n[ZONE_001]\r\nNAME=Duese 1\r\nGROUP=1\r\n"));
    }
    void TearDown() override {
        Volumes::SetTable(std::nullopt);
        Drives::SetSpaceSource({});
        PageStation::TearDown();
    }
};

TEST_F(ToolActivation, TheStationRestartsOnTheNewTool) {
    Simulate();
    GoOnline();
    ASSERT_EQ(ZoneCount, 270);
    ASSERT_EQ(ActiveToolName, "STANDARD");
    host->window.show();
    host->timer.start();

    ToolsModel model;
    model.PrepareLists();
    model.SearchLogicalDrives();
    QString key;
    for (const TileEntry& e : model.lvwTools.Entries())
        if (e.text == "NEW")
            key = e.key;
    ASSERT_FALSE(key.isEmpty());
    model.lvwTools.Select(key);
    bus.calls.clear();
    sent.clear();
    host->calls.clear();

    model.cmdChange_Click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();

    // kvz.ini names the new tool; its folders are the active ones.
    IniFile::ClearCache();
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "TOOL", "TOOLNAME"), "NEW");
    EXPECT_EQ(Ini(dirs.work + "/kvz.ini", "TOOL", "TOOLPATH"), dirs.work + "/TOOLS/");
    EXPECT_EQ(ActiveToolName, "NEW");
    EXPECT_TRUE(QFileInfo(dirs.work + "/TOOLS/NEW/LOGFILES").isDir());
    EXPECT_EQ(GroupInfos(1).name, "Heisskanal");
    EXPECT_EQ(Zones(1).ZoneName, "Duese 1");

    // The scan stopped, the controllers of the table went online, the scan ran again.
    const int stop = bus.IndexOf("EnableCyclicScan(0)");
    const int start = bus.IndexOf("EnableCyclicScan(1)");
    ASSERT_GE(stop, 0);
    EXPECT_GT(start, stop);
    EXPECT_TRUE(bus.Has("SetOnline(1,1)"));
    EXPECT_TRUE(bus.Has("SetOnline(18,1)"));
    EXPECT_TRUE(bus.Has("SetOnline(19,0)"));
    EXPECT_TRUE(bus.Has("SetLogFileDir(" + dirs.work + "/TOOLS/NEW/LOGFILES/)"));

    // The main window was embedded again, refreshed, shown, its cycle on.
    EXPECT_EQ(host->calls, (QStringList{"InitForms", "SendFullRefresh"}));
    EXPECT_EQ(Refreshes(), (std::vector<int32_t>{MsgGroupUse, MsgZoneNames, MsgGroupNames, MsgGroupColors}));
    EXPECT_TRUE(host->window.isVisible());
    EXPECT_TRUE(host->timer.isActive());

    // The overview gets live values again from every zone.
    EXPECT_TRUE(WaitFor([] {
        for (int z = 1; z <= ZoneCount; ++z) {
            ZoneValueRecord r{};
            Bus().KVZ485_GetZoneValues(&r, Zones(z).GerAdr, Zones(z).GerZon);
            if (reinterpret_cast<const int16_t*>(&r)[3] == NeutralBus::kNoValue)
                return false;
        }
        return true;
    }, 10000));

    // The mark moves with the posted tool message.
    model.ShowActiveTool();
    EXPECT_EQ(model.lvwDetailDrives.Find(key)->icon, ToolsModel::IconActiveTool);
    host->timer.stop();
}

}  // namespace
