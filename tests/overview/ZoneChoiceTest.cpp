// The zone choice of the pages: the rebuild from boxes and single zone, the
// single-zone box with its saved group boxes, and a smaller zone count.

#include <gtest/gtest.h>

#include "frame/LNG_Main.h"
#include "overview/ZoneChoiceModel.h"

namespace {

// Zones 1..10: 1-3 group 1, 4-5 group 2, 6 group 3, the rest none; 2 and 7 marked.
int groupOf(int z) { return z <= 3 ? 1 : z <= 5 ? 2 : z == 6 ? 3 : 0; }
bool markedOf(int z) { return z == 2 || z == 7; }

std::vector<int> Chosen(const ZoneChoice& c) {
    std::vector<int> zones;
    for (size_t z = 1; z < c.Selected.size(); ++z)
        if (c.Selected[z])
            zones.push_back(int(z));
    return zones;
}

std::array<int32_t, 10> Boxes(std::initializer_list<int> on) {
    std::array<int32_t, 10> b{};
    for (int i : on)
        b[size_t(i)] = 1;
    return b;
}

TEST(ZoneChoice, RebuildFromBoxesAndSingleZone) {
    const struct {
        const char* name;
        std::array<int32_t, 10> boxes;
        int32_t single;
        int n;
        std::vector<int> want;
    } cases[] = {
        {"group 1 and the marked zones, each once", Boxes({1, 9}), 0, 10, {1, 2, 3, 7}},
        {"zones without a group", Boxes({0}), 0, 10, {7, 8, 9, 10}},
        {"nothing", Boxes({}), 0, 10, {}},
        {"a single zone wins over the boxes", Boxes({1}), 5, 10, {5}},
        {"a single zone above the count is none", Boxes({1}), 12, 10, {}},
        {"the moment of -1 is none", Boxes({}), -1, 10, {}},
        {"zone count 0", Boxes({0}), 0, 0, {}},
    };
    for (const auto& c : cases) {
        const ZoneChoice got = SetZoneSel(c.boxes, c.single, c.n, groupOf, markedOf);
        EXPECT_EQ(Chosen(got), c.want) << c.name;
        EXPECT_EQ(got.Count, int16_t(c.want.size())) << c.name;
        EXPECT_EQ(got.Selected.size(), size_t(c.n) + 1) << c.name;
    }
}

class SingleZone : public ::testing::Test {
protected:
    SingleZone() {
        page.SetBoxValue(1, 1);
        page.SetBoxValue(3, 1);
    }
    std::vector<int> Now(int n = 10) const { return Chosen(page.Rebuild(n, groupOf, markedOf)); }
    ZoneChoiceModel page{ChoiceZonePage};
};

TEST_F(SingleZone, EnteredThenUncheckedBringsTheVisibleBoxesBack) {
    page.SetSingleChecked(true);
    EXPECT_EQ(page.boxes().value, Boxes({}));
    EXPECT_TRUE(page.SingleZoneReleased(5));
    EXPECT_TRUE(page.arrows());
    EXPECT_EQ(Now(), std::vector<int>{5});

    page.SetBoxVisible(3, false);  // group 3 goes out of use during the choice
    page.SetSingleChecked(false);
    EXPECT_TRUE(page.SingleZoneReleased(std::nullopt));
    EXPECT_EQ(page.boxes().value, Boxes({1}));
    EXPECT_EQ(page.boxes().zone, 0);
    EXPECT_FALSE(page.arrows());
    EXPECT_EQ(Now(), (std::vector<int>{1, 2, 3}));
}

TEST_F(SingleZone, GroupBoxEndsTheChoiceWithoutRestoring) {
    page.SetSingleChecked(true);
    page.SingleZoneReleased(5);
    page.SetBoxValue(2, 1);  // the box toggled itself
    page.GroupBoxClicked(2);
    EXPECT_FALSE(page.boxes().single);
    EXPECT_EQ(page.boxes().zone, 0);
    EXPECT_EQ(page.boxes().value, Boxes({2}));
    EXPECT_EQ(Now(), (std::vector<int>{4, 5}));
}

TEST_F(SingleZone, CancelledKeypadLeavesThePageAsBefore) {
    page.SetSingleChecked(true);
    EXPECT_FALSE(page.SingleZoneReleased(std::nullopt));
    EXPECT_FALSE(page.boxes().single);
    EXPECT_EQ(page.boxes().value, Boxes({1, 3}));
    EXPECT_EQ(Now(), (std::vector<int>{1, 2, 3, 6}));
}

// A double click copies the pressed box to every visible box of the page;
// the diagnosis page leaves its box 0 ("Gruppenlos") as it is, also when
// box 0 itself is the one pressed.
TEST(ZoneChoiceDoubleClick, CopiesWithinThePagesRange) {
    const struct {
        ZoneChoicePage page;
        int pressed;
        int32_t box0After;
    } cases[] = {
        {ChoiceTrend, 5, 1},     {ChoiceAlarms, 5, 1},     {ChoiceZonePage, 5, 1},
        {ChoiceDiagnosis, 5, 0}, {ChoiceDiagnosis, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page) << ", box " << c.pressed);
        ZoneChoiceModel page(c.page);
        page.SetBoxVisible(4, false);
        page.SetBoxValue(c.pressed, 1);  // toggled on by the first click
        page.GroupBoxDoubleClicked(c.pressed);
        std::array<int32_t, 10> want{};
        want.fill(1);
        want[4] = 0;
        want[0] = c.box0After;
        EXPECT_EQ(page.boxes().value, want);
    }
    // Cleared by a double click: the diagnosis keeps a ticked box 0.
    ZoneChoiceModel diagnosis(ChoiceDiagnosis);
    diagnosis.SetBoxValue(0, 1);
    diagnosis.SetBoxValue(2, 1);
    diagnosis.SetBoxValue(3, 0);  // toggled off by the first click
    diagnosis.GroupBoxDoubleClicked(3);
    EXPECT_EQ(diagnosis.boxes().value, Boxes({0}));
}

TEST_F(SingleZone, ShowSingleZoneAndGroup) {
    page.ChooseSingleZone(7);
    EXPECT_TRUE(page.boxes().single);
    EXPECT_TRUE(page.arrows());
    EXPECT_EQ(Now(), std::vector<int>{7});
    // Already checked: only the zone changes, the saved boxes stay.
    page.ChooseSingleZone(8);
    EXPECT_EQ(page.saved()[1], 1);
    EXPECT_EQ(Now(), std::vector<int>{8});

    page.ChooseSingleGroup(3);
    EXPECT_FALSE(page.boxes().single);
    EXPECT_FALSE(page.arrows());
    EXPECT_EQ(page.boxes().value, Boxes({3}));
    EXPECT_EQ(Now(), std::vector<int>{6});
}

// After a re-identification with fewer zones a single zone beyond them is no
// choice: the rebuild chooses nothing instead of a zone outside the count,
// and the new count ends the choice with the saved boxes back.
TEST_F(SingleZone, SmallerZoneCountEndsASingleZoneBeyondIt) {
    page.ChooseSingleZone(9);
    EXPECT_EQ(Chosen(page.Rebuild(8, groupOf, markedOf)), std::vector<int>{});
    EXPECT_EQ(page.Rebuild(8, groupOf, markedOf).Count, 0);

    EXPECT_FALSE(page.ZoneCountChanged(9));  // still inside
    EXPECT_TRUE(page.ZoneCountChanged(8));
    EXPECT_FALSE(page.boxes().single);
    EXPECT_EQ(page.boxes().zone, 0);
    EXPECT_FALSE(page.arrows());
    EXPECT_EQ(page.boxes().value, Boxes({1, 3}));
    EXPECT_EQ(Chosen(page.Rebuild(8, groupOf, markedOf)), (std::vector<int>{1, 2, 3, 6}));
}

TEST(ZoneChoiceText, DescribesTheChoice) {
    LNG_Main::SetLngId(1);
    ZoneChoiceModel page(ChoiceZonePage);
    EXPECT_EQ(page.Text(0), "Keine Zonen ausgewählt.");
    page.SetSingleChecked(true);
    EXPECT_EQ(page.Text(0), "Keine Zone ausgewählt.");
}

}  // namespace
