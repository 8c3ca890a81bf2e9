// The overview's geometry and order as functions of the zone count, and the
// page built, rebuilt, scrolled and placed for it.

#include "OverviewTestSupport.h"

#include <QScrollBar>

#include "overview/OverviewGeometry.h"
#include "overview/VerticalTabs.h"
#include "overview/ZoneLabel.h"
#include "overview/ZoneOverview.h"
#include "touch/TouchUi.h"

namespace G = OverviewGeometry;

namespace {

TEST(Geometry, LayoutByZoneCount) {
    const struct {
        int n;
        G::Layout want;
    } cases[] = {
        {1, {1, true, 900, 1, 1, 0, G::TabTotalGroups, false}},
        {75, {75, true, 900, 75, 5, 0, G::TabTotalGroups, false}},
        {76, {76, true, 900, 75, 5, 1, G::TabDetailZones, false}},
        {90, {90, true, 900, 75, 5, 1, G::TabDetailZones, false}},
        {91, {91, true, 900, 75, 5, 2, G::TabDetailZones, false}},
        {150, {150, true, 900, 75, 5, 5, G::TabDetailZones, false}},
        {151, {151, false, 570, 75, 5, 6, G::TabDetailZones, true}},
        {270, {270, false, 570, 75, 5, 13, G::TabDetailZones, true}},
    };
    for (const auto& c : cases) {
        const G::Layout got = G::ForZoneCount(c.n);
        EXPECT_EQ(got, c.want) << c.n << ": tiles " << got.tiles << " height " << got.tileHeight << " plates " << got.plates
                               << " rows " << got.captionRows << " scroll " << got.scrollMaximum << " tab " << got.firstTab;
    }
}

TEST(Geometry, TilesPlatesAndCaptions) {
    const struct {
        const char* name;
        QRect got, want;
    } cases[] = {
        {"first tile", G::TileRect(1, 150), {735, 150, 840, 900}},
        {"end of the first row", G::TileRect(15, 150), {12915, 150, 840, 900}},
        {"second row, two lines", G::TileRect(16, 150), {735, 1200, 840, 900}},
        {"end of the tenth row", G::TileRect(150, 150), {12915, 9600, 840, 900}},
        {"zone 151 alone in row 10", G::TileRect(151, 151), {735, 6000, 840, 570}},
        {"last of 270", G::TileRect(270, 270), {12915, 10095, 840, 570}},
        {"plate 1", G::PlateRect(1), {690, 75, 825, 1890}},
        {"plate 15", G::PlateRect(15), {12450, 75, 825, 1890}},
        {"plate 16", G::PlateRect(16), {690, 2250, 825, 1890}},
        {"plate 75", G::PlateRect(75), {12450, 8775, 825, 1890}},
        {"X of row 1", G::RowCaptionRect(1, 0), {90, 360, 585, 285}},
        {"GRP of row 1", G::RowCaptionRect(1, 4), {90, 1728, 585, 270}},
        {"W of row 2", G::RowCaptionRect(2, 1), {90, 2877, 585, 285}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
    // The last column ends left of the scroll bar; the fifth row inside the panel.
    EXPECT_LE(G::PlateRect(15).right() + 1, G::kScrollBar.left());
    EXPECT_LE(G::PlateRect(75).bottom() + 1, G::kPanel.height());
}

TEST(Geometry, GroupOrder) {
    // Group 1 holds 5, 3 and 40, group 2 holds zone 1; 45 zones.
    const auto groups = [](int z) { return z == 5 || z == 3 || z == 40 ? 1 : z == 1 ? 2 : 0; };
    const std::vector<int16_t> order = G::SortZonesByGroups(45, groups);
    ASSERT_EQ(order.size(), 45u);
    EXPECT_EQ(std::vector<int16_t>(order.begin(), order.begin() + 6), (std::vector<int16_t>{3, 5, 40, 1, 2, 4}));
    EXPECT_EQ(order.back(), 45);
    // Zone 1 at position 4: row 0, column 3.
    EXPECT_EQ(G::TileRect(4, 45).topLeft(), QPoint(735 + 3 * 870, 150));
    // Without groups the group order is the zone order.
    EXPECT_EQ(G::SortZonesByGroups(45, [](int) { return 0; }), G::ZoneOrder(45));
}

TEST(Geometry, PlatesFollowTheScrollPosition) {
    EXPECT_EQ(G::FilledPlates(75, 30, 100), 70);  // 100 zones at position 2
    EXPECT_EQ(G::PlatePosition(30, 1, 100), 31);
    EXPECT_EQ(G::PlatePosition(30, 71, 100), 0);
    EXPECT_EQ(G::FilledPlates(75, 195, 270), 75);  // 270 zones at position 13
    EXPECT_EQ(G::PlatePosition(195, 75, 270), 270);
    EXPECT_EQ(G::FilledPlates(20, 0, 20), 20);
}

class OverviewBuild : public ::testing::Test {
protected:
    overviewtest::Station station{270};
    ZoneOverview page;
};

TEST_F(OverviewBuild, ShrinkingAndGrowingKeepsWhatStays) {
    page.OnZoneCount(270);
    EXPECT_EQ(page.TileCount(), 270);
    EXPECT_EQ(page.PlateCount(), 75);
    EXPECT_EQ(page.CaptionRows(), 5);
    EXPECT_EQ(page.ScrollBar()->maximum(), 13);
    EXPECT_EQ(page.Tabs()->current(), G::TabDetailZones);
    EXPECT_EQ(page.TileOf(1).w, nullptr);
    EXPECT_EQ(page.TileOf(1).frame->height(), 38);

    station.Build(20);
    page.OnZoneCount(20);
    EXPECT_EQ(page.TileCount(), 20);
    EXPECT_EQ(page.PlateCount(), 20);
    EXPECT_EQ(page.CaptionRows(), 2);
    EXPECT_EQ(page.ScrollBar()->maximum(), 0);
    EXPECT_EQ(page.Tabs()->current(), G::TabTotalGroups);
    EXPECT_NE(page.TileOf(1).w, nullptr);
    EXPECT_EQ(page.TileOf(1).frame->height(), 60);

    const PlatePanel* plate1 = page.PlateOf(1).panel;
    const QRect place1 = plate1->geometry();
    station.Build(40);
    page.OnZoneCount(40);
    EXPECT_EQ(page.PlateOf(1).panel, plate1);
    EXPECT_EQ(plate1->geometry(), place1);
    EXPECT_EQ(page.PlateCount(), 40);
    EXPECT_EQ(page.CaptionRows(), 3);
    // Plate 21: row 2, column 6; plate 40: row 3, column 10 (pixels).
    EXPECT_EQ(page.PlateOf(21).panel->pos(), QPoint(46 + 5 * 56, 5 + 145));
    EXPECT_EQ(page.PlateOf(40).panel->pos(), QPoint(46 + 9 * 56, 5 + 2 * 145));
    EXPECT_EQ(page.RowCaption(3, 0)->y(), touch::px(2 * 2175 + 360));
}

TEST_F(OverviewBuild, TwoLinesUpTo150) {
    station.Build(150);
    page.OnZoneCount(150);
    EXPECT_NE(page.TileOf(150).w, nullptr);
    EXPECT_FALSE(page.Selector(1)->isHidden());
    EXPECT_TRUE(page.Selector(0)->isHidden());
    station.Build(151);
    page.OnZoneCount(151);
    EXPECT_EQ(page.TileOf(150).w, nullptr);
    EXPECT_EQ(page.TileOf(151).frame->height(), 38);
    EXPECT_TRUE(page.Selector(1)->isHidden());
    EXPECT_FALSE(page.Selector(0)->isHidden());
    // Zone 151 (zone order) alone in row 10 at a pitch of 585.
    page.Tabs()->setCurrent(G::TabTotalZones);
    EXPECT_EQ(page.TileOf(151).frame->pos(), QPoint(49, 10 + 10 * 39));
}

TEST_F(OverviewBuild, ScrollingMovesThePlatesThroughTheZones) {
    station.Build(100);
    page.OnZoneCount(100);
    ASSERT_EQ(page.Tabs()->current(), G::TabDetailZones);
    page.ScrollBar()->setValue(2);
    EXPECT_EQ(page.DetailPlateOffset(), 30);
    EXPECT_EQ(page.PlateOf(1).panel->tag, 31);
    EXPECT_EQ(page.PlateOf(70).panel->tag, 100);
    EXPECT_TRUE(page.PlateOf(71).panel->isHidden());
    for (int k = 1; k <= 70; ++k)
        EXPECT_EQ(page.PlateOf(k).panel->caption(), Zones(page.PlateOf(k).panel->tag).ZoneName) << k;
}

// A new zone count brings the scroll bar back to the top together with the
// plates: a bar left at 5 would show plates its thumb does not point at, and
// its next step would jump past them.
TEST_F(OverviewBuild, NewZoneCountPutsTheScrollBarBackToTheTop) {
    page.OnZoneCount(270);
    page.ScrollBar()->setValue(5);
    ASSERT_EQ(page.PlateOf(1).panel->tag, 76);
    page.OnZoneCount(270);
    EXPECT_EQ(page.ScrollBar()->value(), 0);
    EXPECT_EQ(page.DetailPlateOffset(), 0);
    EXPECT_EQ(page.PlateOf(1).panel->tag, 1);
    page.ScrollBar()->setValue(page.ScrollBar()->value() + 1);
    EXPECT_EQ(page.PlateOf(1).panel->tag, 16);
    EXPECT_EQ(page.PlateOf(75).panel->tag, 90);
}

TEST_F(OverviewBuild, GroupTabsPlaceTilesByGroup) {
    station.Build(45);
    Zones(5).SetGRUPPE(1);
    Zones(3).SetGRUPPE(1);
    Zones(40).SetGRUPPE(1);
    Zones(1).SetGRUPPE(2);
    GroupInfos(2).UseGroup = false;  // zone 1 then sorts with the zones without a group
    page.OnZoneCount(45);
    ASSERT_EQ(page.Tabs()->current(), G::TabTotalGroups);
    EXPECT_EQ(page.DisplayOrder(1), 3);
    EXPECT_EQ(page.DisplayOrder(4), 1);
    EXPECT_EQ(page.TileOf(1).frame->pos(), QPoint(49 + 3 * 58, 10));
    GroupInfos(2).UseGroup = true;
    page.SetZonesPosition(0);
    EXPECT_EQ(page.DisplayOrder(4), 1);
    EXPECT_EQ(page.TileOf(1).frame->pos(), QPoint(49 + 3 * 58, 10));
    EXPECT_EQ(page.TileOf(2).frame->pos(), QPoint(49 + 4 * 58, 10));

    // Between partners the order stays; to the zone-order tabs it does not.
    Zones(45).SetGRUPPE(1);
    page.Tabs()->setCurrent(G::TabDetailGroups);
    EXPECT_EQ(page.DisplayOrder(4), 1);
    page.Tabs()->setCurrent(G::TabTotalZones);
    EXPECT_EQ(page.DisplayOrder(1), 1);
    EXPECT_FALSE(page.TotalView()->isHidden());
    EXPECT_TRUE(page.DetailView()->isHidden());
}

TEST_F(OverviewBuild, SpacerTabCannotBeChosen) {
    page.OnZoneCount(270);
    page.Tabs()->setCaption(4, "-");
    page.Tabs()->setCurrent(4);
    EXPECT_EQ(page.Tabs()->current(), G::TabDetailZones);
    EXPECT_FALSE(page.DetailView()->isHidden());
    EXPECT_TRUE(page.TotalView()->isHidden());
}

}  // namespace

namespace {

// The page in the main window's page area: the panels keep their 925
// pixels, the tab strip takes what is left of the width.
TEST_F(OverviewBuild, ThePanelsKeepTheirWidthInANarrowerPage) {
    page.OnZoneCount(270);
    page.show();
    for (const int width : {1024, 971, 960}) {
        page.resize(width, 716);
        const int strip = width - 925;
        EXPECT_EQ(page.Tabs()->geometry(), QRect(0, 0, strip, 716)) << width;
        EXPECT_EQ(page.DetailView()->geometry(), QRect(strip, 0, 925, 716)) << width;
        EXPECT_EQ(page.TotalView()->geometry(), QRect(strip, 0, 925, 716)) << width;
        // The fifteenth plate of a row lies inside the page.
        const QRect plate15(page.PlateOf(15).panel->mapTo(&page, QPoint(0, 0)), page.PlateOf(15).panel->size());
        EXPECT_TRUE(page.rect().contains(plate15)) << width;
    }
}

}  // namespace
