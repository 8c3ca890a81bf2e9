// The overview on the real station: the bus library talking to the
// simulator process with its 270 zones on 18 controllers, identified as the
// program identifies them, read by device phases as the main timer reads
// them, and shown by the overview's own refresh.
//
// With KVZ_OVERVIEW_SHOTS set to a folder the pages are also saved there as
// pictures (run under a display server to see them as the operator does).

#include "OverviewTestSupport.h"
#include "support/LiveBus.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>

#include "devices/Identify.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/ParametersApi.h"
#include "overview/OverviewGeometry.h"
#include "overview/VerticalTabs.h"
#include "overview/ZoneConfigView.h"
#include "overview/ZoneFaceplate.h"
#include "overview/ZoneLabel.h"
#include "overview/ZoneOverview.h"
#include "overview/uZoneSelect.h"

using namespace kvztest;
namespace G = OverviewGeometry;

namespace {

class Host final : public MainWindowApi {
public:
    int16_t MainTab() const override { return tab; }
    void SetMainTab(int16_t t) override { tab = t; }
    int16_t tab = 0;
};

class Params final : public ParametersApi {
public:
    int16_t LeftTab() const override { return 3; }
};

bool IsNumber(const QString& s) {
    bool ok = false;
    s.toInt(&ok);
    return ok;
}

class OverviewSimTest : public LiveBusTest {
protected:
    void SetUp() override {
        LiveBusTest::SetUp();
        KvzModel::Reset();  // the name lookups of the frame bound anew
        kvzAlarms::DefaultAlarmLUT();
        SetHost(&host);
        SetParameters(&params);
        Simulate();
        // The main window's handling of the zone count and the unit.
        Messages().Subscribe(&zoneCount, [this](int32_t msg, intptr_t w, intptr_t) {
            if (msg == MsgZoneCount)
                module.OnZoneCount(int16_t(w));
        });
    }
    void TearDown() override {
        Messages().Unsubscribe(&zoneCount);
        LiveBusTest::TearDown();
        SetHost(nullptr);
        SetParameters(nullptr);
        ToolSettingsIni.clear();
    }

    // The main timer's device phase: status words and zone records.
    void DevicePhase() {
        for (int a = DevicesTable().LBound(); a <= DevicesTable().UBound(); ++a)
            Devices(a).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(uint8_t(a)));
        for (int z = 1; z <= ZoneCount; ++z)
            Zones(z).Refresh_DDE();
    }
    // Device and display phases until the condition holds.
    bool PhasesUntil(const std::function<bool()>& condition) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            DevicePhase();
            module.RefreshValues();
            if (condition())
                return true;
            QThread::msleep(100);
            QCoreApplication::processEvents();
        }
        return false;
    }
    void Shot(QWidget* w, const QString& name) {
        const QString folder = qEnvironmentVariable("KVZ_OVERVIEW_SHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        w->show();
        QCoreApplication::processEvents();
        w->grab().save(folder + "/" + name + ".png");
    }

    Host host;
    Params params;
    OverviewModule module;
    QObject zoneCount;
};

TEST_F(OverviewSimTest, ShowsTheLiveZonesOfTheStation) {
    IsOnline = 255;
    Functions::IdentifyKVZ();
    QCoreApplication::processEvents();
    ASSERT_EQ(ZoneCount, 270) << answers.ReportsText();
    ZoneOverview& page = *module.Overview();
    EXPECT_EQ(page.TileCount(), 270);
    EXPECT_EQ(page.Tabs()->current(), G::TabDetailZones);

    // Three cabinets in three groups, as the tool's configuration would give.
    for (int z = 1; z <= 270; ++z)
        Zones(z).SetGRUPPE(uint8_t(z <= 90 ? 1 : z <= 180 ? 2 : 3));
    const int32_t colours[4] = {0xE0E0E0, 0x80FF80, 0xFFC080, 0x80C0FF};
    for (int g = 0; g <= 8; ++g) {
        GroupInfos(g).UseGroup = true;
        GroupInfos(g).name = g == 0 ? QString("Gruppenlose Zonen") : QString("Gruppe %1").arg(g);
        GroupInfos(g).Farbe = g <= 3 ? colours[g] : 0xC0C0C0;
    }
    module.OnGroupUse(0);
    module.OnGroupNames(0);
    module.OnGroupColors(0, 8);

    // The plates fill with the simulator's values: setpoints 220, 235, 250.
    ASSERT_TRUE(PhasesUntil([&] {
        const auto& p = page.PlateOf(1);
        return IsNumber(p.value[0]->caption()) && p.value[1]->caption() == "220";
    })) << "plate 1: " << page.PlateOf(1).value[0]->caption().toStdString() << " / "
        << page.PlateOf(1).value[1]->caption().toStdString();
    EXPECT_EQ(page.PlateOf(1).panel->caption(), Zones(1).ZoneName);
    EXPECT_EQ(page.PlateOf(1).group->backColor(), uint32_t(colours[1]));
    page.ScrollBar()->setValue(13);
    EXPECT_EQ(page.PlateOf(75).panel->tag, 270);
    EXPECT_EQ(page.PlateOf(75).value[1]->caption(), "250");
    page.ScrollBar()->setValue(0);
    Shot(&page, "overview-detail");

    // The total view in group order, setpoints then actual values.
    page.Tabs()->setCurrent(G::TabTotalGroups);
    EXPECT_EQ(page.TileOf(1).x->caption(), "220");
    EXPECT_EQ(page.TileOf(100).x->caption(), "235");
    EXPECT_EQ(page.TileOf(270).x->caption(), "250");
    EXPECT_EQ(page.TileOf(200).frame->backColor(), uint32_t(colours[3]));
    page.Selector(0)->setCurrent(5);
    ASSERT_TRUE(PhasesUntil([&] {
        for (int z : {1, 135, 270})
            if (!IsNumber(page.TileOf(z).x->caption()))
                return false;
        return true;
    }));
    Shot(&page, "overview-total");

    // Groups painted on the configuration page reorder the overview: zones
    // 1 to 15 into group 3 put them after group 2 (positions 76 to 165).
    host.tab = TabZoneConfig;
    module.Synchronize(1);
    uZoneSelect* panel = module.Config()->Panel();
    module.SetAktMarker(3);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(panel, QPoint(830, 20));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(830, 20));
    Shot(module.Config(), "zone-configuration");
    answers.messageAnswer = 1;
    module.Synchronize(0);
    EXPECT_EQ(Zones(1).GRUPPE(), 3);
    host.tab = TabOverview;
    module.OnZoneColors();
    EXPECT_EQ(page.DisplayOrder(1), 16);
    EXPECT_EQ(page.DisplayOrder(166), 1);
    EXPECT_EQ(page.DisplayOrder(181), 181);
    EXPECT_EQ(page.TileOf(1).frame->backColor(), uint32_t(colours[3]));

    // A touch on a tile opens the zone's faceplate.
    QTest::mouseClick(page.TileOf(5).frame, Qt::LeftButton);
    EXPECT_EQ(host.tab, TabParameters);
    module.tmrZoneFaceplateRefresh_Timer();
    ZoneFaceplate& plate = *module.Faceplate();
    EXPECT_EQ(plate.Title()->text(), Zones(5).ZoneName);
    EXPECT_EQ(plate.Value(1)->caption(), "220 °C");
    EXPECT_TRUE(plate.Mode(2)->isChecked());
    Shot(&plate, "faceplate");
    QWidget holder;
    holder.resize(120, 540);
    module.CreateZoneChoiceBar(ChoiceZonePage, &holder);
    Shot(&holder, "zone-choice");
    EXPECT_TRUE(answers.reports.empty()) << answers.ReportsText();
}

}  // namespace
