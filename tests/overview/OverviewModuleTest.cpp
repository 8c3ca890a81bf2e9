// The overview behind its interface: the values of the visible page, the
// zone page opened for a zone or a group, the choice bars, and what the main
// window's messages change.

#include "OverviewTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "frame/modHinweis.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/ParametersApi.h"
#include "mainwindow/ViewsApi.h"
#include "overview/OverviewGeometry.h"
#include "overview/ZoneAppearance.h"
#include "overview/VerticalTabs.h"
#include "overview/ZoneChoiceBar.h"
#include "overview/ZoneConfigView.h"
#include "overview/ZoneFaceplate.h"
#include "overview/ZoneLabel.h"
#include "overview/ZoneOverview.h"
#include "overview/uZoneSelect.h"
#include "touch/uCheckBox.h"
#include "touch/uOptionBox.h"

namespace G = OverviewGeometry;
using overviewtest::Record;

namespace {

// Records every tab set, in order, so a test can tell whether and how often the main tab changed.
class FakeHost final : public MainWindowApi {
public:
    int16_t MainTab() const override { return tab; }
    void SetMainTab(int16_t t) override {
        tab = t;
        tabs.push_back(t);
    }
    int16_t tab = 0;
    std::vector<int16_t> tabs;
};

// The left tab starts at 3 so a test can see it being set. Table fills are counted.
class FakeParameters final : public ParametersApi {
public:
    int16_t LeftTab() const override { return left; }
    void SetLeftTab(int16_t t) override { left = t; }
    void FillValuesParameterTable() override { ++fills; }
    int16_t left = 3;
    int fills = 0;
};

// Value k is 1-based: Binding(k) and ValueLabel(k) read entry k - 1.
class FakeViews final : public ViewsApi {
public:
    int ViewValueCount() const override { return int(bindings.size()); }
    ViewValueBinding Binding(int k) const override { return bindings[size_t(k - 1)]; }
    QLabel* ValueLabel(int k) override { return labels[size_t(k - 1)].get(); }
    bool ViewEditMode() const override { return editing; }
    // As the views page does: each label through the overview's display rules.
    void RefreshValues() override {
        for (size_t k = 0; k < bindings.size(); ++k)
            if (display)
                display->DisplayZoneValue(bindings[k].zone, bindings[k].what, labels[k].get());
    }
    // Each label starts as "old" so a test can tell which labels a refresh left alone.
    void Add(int16_t zone, int16_t what) {
        bindings.push_back({zone, what});
        labels.push_back(std::make_unique<QLabel>("old"));
    }
    std::vector<ViewValueBinding> bindings;
    std::vector<std::unique_ptr<QLabel>> labels;
    bool editing = false;
    OverviewApi* display = nullptr;
};

class ModuleTest : public ::testing::Test {
protected:
    // The answer provider records each message and answers 1. The fakes are registered as the
    // global host, parameters and views, and the views refresh through the module's display rules.
    // Zone z gets setpoint 200 + z % 7 and actual value 190 + z % 5: zone 1 has 201 and 191.
    void SetUp() override {
        modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& m) {
            messages.push_back(m);
            return int16_t(1);
        });
        SetHost(&host);
        SetParameters(&params);
        SetViews(&views);
        views.display = &module;
        for (int z = 1; z <= 120; ++z)
            station.Set(z, Record(2, 200 + z % 7, 190 + z % 5));
        module.OnZoneCount(ZoneCount);
    }
    // Unregisters the fakes so that no later test reaches objects of a finished fixture.
    void TearDown() override {
        SetHost(nullptr);
        SetParameters(nullptr);
        SetViews(nullptr);
        modHinweis::SetAnswerProvider({});
    }
    ZoneOverview& page() { return *module.Overview(); }

    overviewtest::Station station{120};
    FakeHost host;
    FakeParameters params;
    FakeViews views;
    OverviewModule module;
    std::vector<modHinweis::MsgRequest> messages;
};

// Only controllers of protocol 372 or later show the control quality in the total view.
TEST_F(ModuleTest, TotalViewShowsQualityOnlyFromProtocol372) {
    Devices(1).Protokollversion = 371;
    Devices(2).Protokollversion = 372;
    page().Tabs()->setCurrent(G::TabTotalZones);
    ASSERT_EQ(page().Selector(1)->current(), 1);  // differences, chosen at start
    // The difference of zone 1 is 191 - 201 = -10.
    module.RefreshValues();
    // Zone 1 on controller 1: difference over the setpoint in white.
    EXPECT_EQ(page().TileOf(1).x->caption(), QString::number(191 - 201));
    EXPECT_EQ(page().TileOf(1).w->caption(), "201");
    EXPECT_EQ(page().TileOf(1).w->foreColor(), ZoneAppearance::kWhite);
    // Zone 16 on controller 2: the control quality with " %".
    EXPECT_EQ(page().TileOf(16).w->caption(), "90 %");

    page().Selector(1)->setCurrent(2);  // the click refreshes at once
    EXPECT_EQ(page().TileOf(1).x->caption(), "191");
    EXPECT_EQ(page().TileOf(1).w->caption(), "201");
    EXPECT_EQ(page().TileOf(1).w->foreColor(), ZoneAppearance::kYellow);
}

TEST_F(ModuleTest, DetailViewWritesOnlyThePlatesInUse) {
    ASSERT_EQ(page().Tabs()->current(), G::TabDetailZones);
    // 120 zones end at position 3, which is offset 3 × 15 = 45. Plate 1 then shows zone 46: actual
    // 190 + 46 % 5 = 191, setpoint 200 + 46 % 7 = 204. The current carries no unit on the plates.
    page().ScrollBar()->setValue(page().ScrollBar()->maximum());  // 120 zones: position 3, offset 45
    EXPECT_EQ(page().PlateOf(75).panel->tag, 120);
    EXPECT_EQ(page().PlateOf(1).value[0]->caption(), QString::number(190 + 46 % 5));
    EXPECT_EQ(page().PlateOf(1).value[1]->caption(), QString::number(200 + 46 % 7));
    EXPECT_EQ(page().PlateOf(1).value[3]->caption(), "2.5");
}

// What 0 is the actual value with "°C" (zone 5: 190 + 5 % 5 = 190), and what 2 is the output
// level. Zones 0 and 200 lie outside the 120 and get grey "N/A". What 4 leaves its label
// untouched.
TEST_F(ModuleTest, ProcessViewLabels) {
    views.Add(5, 0);
    views.Add(5, 2);
    views.Add(0, 1);
    views.Add(200, 3);
    views.Add(5, 4);
    host.tab = TabViews;
    module.RefreshValues();
    EXPECT_EQ(views.labels[0]->text(), QString::number(190) + " °C");
    EXPECT_EQ(views.labels[1]->text(), "40 %");
    for (int k : {2, 3}) {
        EXPECT_EQ(views.labels[size_t(k)]->text(), "N/A") << k;
        EXPECT_EQ(views.labels[size_t(k)]->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    }
    EXPECT_EQ(views.labels[4]->text(), "old");

    station.Set(5, Record(2, 200, 177));
    // In edit mode the refresh does not write the labels, so 177 only appears once editing ends.
    views.editing = true;
    module.RefreshValues();
    EXPECT_EQ(views.labels[0]->text(), "190 °C");
    views.editing = false;
    module.RefreshValues();
    EXPECT_EQ(views.labels[0]->text(), "177 °C");
}

TEST_F(ModuleTest, ATileOpensTheZonesFaceplate) {
    page().Tabs()->setCurrent(G::TabTotalZones);
    params.left = 0;
    // A tile click sets the left tab back to 3, switches the main tab once to the parameters page,
    // and makes zone 7 the zone page's single choice, titled with its name.
    QTest::mouseClick(page().TileOf(7).frame, Qt::LeftButton);
    EXPECT_EQ(params.left, 3);
    EXPECT_EQ(host.tabs, std::vector<int16_t>{TabParameters});
    EXPECT_EQ(module.ZoneSelection(ChoiceZonePage).Count, 1);
    EXPECT_TRUE(module.ZoneSelection(ChoiceZonePage).IsSelected(7));
    EXPECT_EQ(module.FaceplateTitle(), Zones(7).ZoneName);
    EXPECT_FALSE(module.Faceplate()->Arrow(1)->isHidden());

    // The arrows step the single zone and stop at the ends.
    module.cmdScrZone_Click(1);
    // The arrows step the zone by one. At 120 the step stays at 120, and zone 0 is shown as zone
    // 1.
    EXPECT_TRUE(module.ZoneSelection(ChoiceZonePage).IsSelected(8));
    module.ShowSingleZone(120);
    module.cmdScrZone_Click(1);
    EXPECT_TRUE(module.ZoneSelection(ChoiceZonePage).IsSelected(120));
    module.ShowSingleZone(0);
    EXPECT_TRUE(module.ZoneSelection(ChoiceZonePage).IsSelected(1));
}

TEST_F(ModuleTest, ZonesBeyondTheCountAndOfflineDoNotOpenThePage) {
    // A zone beyond the count only raises message 1139 of kind 4 and sets no single choice.
    module.ShowSingleZone(130);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1139));
    EXPECT_EQ(messages[0].kind, 4);
    EXPECT_FALSE(module.ZoneChoiceState(ChoiceZonePage).single);

    // Offline the zone is still chosen, but message 1123 appears and the main tab does not change.
    IsOnline = 0;
    module.ShowSingleZone(9);
    EXPECT_TRUE(module.ZoneSelection(ChoiceZonePage).IsSelected(9));
    EXPECT_EQ(messages.back().text, LNG_Main::GetText(1123));
    EXPECT_TRUE(host.tabs.empty());
}

TEST_F(ModuleTest, GroupStripOpensTheGroup) {
    for (int z : {3, 17, 40})
        Zones(z).SetGRUPPE(3);
    // Plate 3 shows zone 3 of group 3. Its strip ends the single choice and sets only box 3, which
    // holds the three zones 3, 17 and 40.
    module.ShowSingleZone(5);  // a single choice first: the group ends it
    host.tabs.clear();
    ASSERT_EQ(page().PlateOf(3).panel->tag, 3);
    QTest::mouseClick(page().PlateOf(3).group, Qt::LeftButton);
    const ZoneChoiceBoxes boxes = module.ZoneChoiceState(ChoiceZonePage);
    EXPECT_FALSE(boxes.single);
    EXPECT_EQ(boxes.value[3], 1);
    EXPECT_EQ(boxes.value[1], 0);
    EXPECT_EQ(module.ZoneSelection(ChoiceZonePage).Count, 3);
    EXPECT_EQ(host.tabs, std::vector<int16_t>{TabParameters});
}

TEST_F(ModuleTest, ChoiceBarsFollowTheModel) {
    QWidget holder;
    auto* bar = static_cast<ZoneChoiceBar*>(module.CreateZoneChoiceBar(ChoiceZonePage, &holder));
    // Zone 3 is the only member of group 2, so its box selects one zone and the title counts it.
    Zones(3).SetGRUPPE(2);
    QTest::mouseClick(bar->Box(2), Qt::LeftButton);
    EXPECT_EQ(module.ZoneChoiceState(ChoiceZonePage).value[2], 1);
    EXPECT_EQ(module.ZoneSelection(ChoiceZonePage).Count, 1);
    EXPECT_EQ(module.FaceplateTitle(), "1 Zone(n) in Gruppe 2");

    module.ShowSingleZone(4);
    EXPECT_TRUE(bar->SingleZone()->isChecked());
    EXPECT_EQ(bar->Box(2)->value(), 0);
    // Unchecked by the operator: the boxes saved come back.
    bar->SingleZone()->click();
    // Leaving the single zone brings back the saved boxes and hides the arrows.
    EXPECT_EQ(bar->Box(2)->value(), 1);
    EXPECT_TRUE(module.Faceplate()->Arrow(0)->isHidden());
}

// The bar fills the place its page gives it: one column as designed or
// closer together in a lower place, two columns in a wider one; the
// diagnosis page's bar has the single-zone box on top and box 0 last.
TEST_F(ModuleTest, ChoiceBarsArrangeTheirBoxesInThePlaceGiven) {
    // The bars are made in a shown holder, so their geometry is real.
    QWidget holder;
    holder.resize(400, 600);
    holder.show();
    auto bar = [&](int page) {
        auto* b = static_cast<ZoneChoiceBar*>(module.CreateZoneChoiceBar(page, &holder));
        b->show();
        return b;
    };
    auto inside = [](ZoneChoiceBar* b) {
        for (int i = 0; i < 10; ++i)
            if (!b->rect().contains(b->Box(i)->geometry()))
                return false;
        return b->rect().contains(b->SingleZone()->geometry());
    };
    // The trend bar keeps its designed size and column.
    ZoneChoiceBar* design = bar(ChoiceTrend);
    EXPECT_EQ(design->size(), QSize(113, 528));
    EXPECT_EQ(design->Box(0)->geometry(), QRect(2, 2, 109, 40));
    EXPECT_EQ(design->Box(9)->geometry(), QRect(2, 420, 109, 40));
    EXPECT_EQ(design->SingleZone()->geometry(), QRect(2, 482, 109, 40));

    // Lowered to 420, the boxes move closer together but stay inside and in order.
    ZoneChoiceBar* low = bar(ChoiceAlarms);
    low->resize(113, 420);
    EXPECT_TRUE(inside(low));
    EXPECT_LT(low->Box(8)->geometry().bottom(), low->Box(9)->y());
    EXPECT_LT(low->Box(9)->geometry().bottom(), low->SingleZone()->y());

    // 180 wide fits two columns of five: box 5 starts level with box 0, right of box 4.
    ZoneChoiceBar* wide = bar(ChoiceZonePage);
    wide->resize(180, 270);
    EXPECT_TRUE(inside(wide));
    EXPECT_EQ(wide->Box(5)->y(), wide->Box(0)->y()) << "second column";
    EXPECT_GT(wide->Box(5)->x(), wide->Box(4)->geometry().right());
    EXPECT_GE(wide->Box(0)->width(), 86);

    // The diagnosis bar puts the single-zone box first and box 0 last, at a pitch of 37.
    ZoneChoiceBar* diagnosis = bar(ChoiceDiagnosis);
    EXPECT_TRUE(inside(diagnosis));
    EXPECT_LT(diagnosis->SingleZone()->geometry().bottom(), diagnosis->Box(1)->y());
    EXPECT_EQ(diagnosis->Box(2)->y() - diagnosis->Box(1)->y(), 37);
    EXPECT_GT(diagnosis->Box(0)->y(), diagnosis->Box(9)->geometry().bottom());
    EXPECT_EQ(diagnosis->Box(0)->size(), QSize(102, 33));
}

// A re-identification with fewer zones ends a single zone beyond them: the
// page's saved boxes come back and the choice holds no zone outside the count.
TEST_F(ModuleTest, SmallerZoneCountEndsASingleZoneBeyondIt) {
    // Box 0 of the trend page is set before the shrink. After it, the trend choice counts all 60
    // zones.
    module.SetZoneChoiceBox(ChoiceTrend, 0, 1);
    QWidget holder;
    auto* bar = static_cast<ZoneChoiceBar*>(module.CreateZoneChoiceBar(ChoiceTrend, &holder));
    module.ShowSingleZone(100);
    ASSERT_TRUE(module.ZoneChoiceState(ChoiceZonePage).single);

    // After the shrink, Selected is resized to 60 + 1 entries and the zone page holds no zone.
    station.Build(60);
    module.OnZoneCount(60);
    EXPECT_FALSE(module.ZoneChoiceState(ChoiceZonePage).single);
    EXPECT_EQ(module.ZoneChoiceState(ChoiceZonePage).zone, 0);
    EXPECT_EQ(module.ZoneSelection(ChoiceZonePage).Count, 0);
    EXPECT_EQ(module.ZoneSelection(ChoiceZonePage).Selected.size(), 61u);
    EXPECT_EQ(module.ZoneSelection(ChoiceTrend).Count, 60);
    EXPECT_EQ(bar->Box(0)->value(), 1);
}

// A group back in use colours its tiles at once, not only at the next
// colour refresh.
TEST_F(ModuleTest, TilesOfAGroupBackInUseTakeItsColour) {
    // Out of use, the tile takes the colour of group 0 and option 4 of the configuration is
    // hidden. Back in use, both return at once.
    Zones(5).SetGRUPPE(4);
    GroupInfos(4).UseGroup = false;
    module.OnGroupUse(4);
    EXPECT_EQ(page().TileOf(5).frame->backColor(), uint32_t(GroupInfos(0).Farbe));
    EXPECT_TRUE(module.Config()->Option(4)->isHidden());

    GroupInfos(4).UseGroup = true;
    module.OnGroupUse(4);
    EXPECT_EQ(page().TileOf(5).frame->backColor(), uint32_t(GroupInfos(4).Farbe));
    EXPECT_FALSE(module.Config()->Option(4)->isHidden());
}

TEST_F(ModuleTest, GroupOutOfUseLeavesTheDragMode) {
    QWidget holder;
    auto* bar = static_cast<ZoneChoiceBar*>(module.CreateZoneChoiceBar(ChoiceAlarms, &holder));
    module.SetZoneChoiceBox(ChoiceAlarms, 6, 1);
    module.SetAktMarker(6);
    GroupInfos(6).UseGroup = false;
    // Group 6 out of use resets marker 6 to 0, selects option 0, and hides and clears box 6. Box 0
    // stays visible.
    module.OnGroupUse(0);
    EXPECT_EQ(module.AktMarker(), 0);
    EXPECT_TRUE(module.Config()->Option(0)->value());
    EXPECT_TRUE(bar->Box(6)->isHidden());
    EXPECT_EQ(bar->Box(6)->value(), 0);
    EXPECT_FALSE(bar->Box(0)->isHidden());
}

TEST_F(ModuleTest, ColoursAndNamesReachEveryControl) {
    QWidget holder;
    auto* bar = static_cast<ZoneChoiceBar*>(module.CreateZoneChoiceBar(ChoiceDiagnosis, &holder));
    page().Tabs()->setCurrent(G::TabDetailZones);
    Zones(2).SetGRUPPE(5);
    GroupInfos(5).Farbe = 0x123456;
    GroupInfos(5).name = "Anguss";
    // One colour and name reach the bar's box, the configuration option, the tile frame and the
    // plate's group strip.
    module.OnGroupColors(5, 5);
    module.OnGroupNames(0);
    EXPECT_EQ(bar->Box(5)->BackColor(), 0x123456u);
    EXPECT_EQ(bar->Box(5)->caption(), "Anguss");
    EXPECT_EQ(module.Config()->Option(5)->caption(), "Anguss");
    EXPECT_EQ(page().TileOf(2).frame->backColor(), 0x123456u);
    EXPECT_EQ(page().PlateOf(2).group->backColor(), 0x123456u);

    // A new zone name reaches both the tile's name and the plate's caption.
    Zones(2).ZoneName = "Düse 2";
    module.OnZoneNames();
    EXPECT_EQ(page().TileOf(2).name->caption(), "Düse 2");
    EXPECT_EQ(page().PlateOf(2).panel->caption(), "Düse 2");
}

}  // namespace
