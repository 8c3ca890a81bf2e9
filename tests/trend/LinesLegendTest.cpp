/*
 * Checks how TrendModel::AssignLines turns the ticked source boxes and the chosen kinds (actual,
 * setpoint, output) into trend lines, capped at 270. It also checks how AssignLegend and
 * ApplyGroupColours name and colour them. The model reads its sources through a callback on each
 * AssignLines call, so a test changes choice.boxes and then calls AssignLines, followed by
 * AssignLegend. With SetLngId(1) the expected texts are German.
 */
#include "TrendTestSupport.h"

#include "frame/LNG_Main.h"

using namespace trendtest;

namespace {

// Counts ArmCapNote calls, so a test can see that the cap note was raised once or not at all.
struct NoteView : trend::TrendView {
    int capNotes = 0;
    void ArmCapNote() override { ++capNotes; }
};

class LinesLegendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvztest::App();
        LNG_Main::SetLngId(1);
        KvzModel::Reset();
        ZoneCount = 270;
        // All 270 zones exist; groups 1 to 8 are in use, named G1 to G8.
        ModelRig::Zones1To(270);
        for (int g = 1; g <= 8; ++g) {
            GroupInfos(g).UseGroup = true;
            GroupInfos(g).name = QStringLiteral("G%1").arg(g);
            // Each group gets its own colour, so a line with the wrong group shows up.
            GroupInfos(g).Farbe = 0x010000 * g + 0x11;
        }
        GroupInfos(0).Farbe = 0x00C0C0;
        m().SetView(&view);
        // The callback reads choice.boxes when AssignLines runs, not when it is set up.
        m().sources = [this] {
            trend::TrendSources s;
            s.boxes = choice.boxes.Ticked;
            s.captions = choice.boxes.Captions;
            s.singleDown = choice.boxes.SingleZoneDown;
            s.singleZone = choice.boxes.SingleZone;
            return s;
        };
    }
    void TearDown() override { KvzModel::Reset(); }
    trend::TrendModel& m() { return rig.model; }
    void Kinds(bool a, bool s, bool o) { m().kinds = {a, s, o}; }
    QStringList Legend()
    {
        QStringList rows;
        // Collects rows 0 to TrendLegendCount - 1.
        for (int i = 0; i < m().TrendLegendCount; ++i) rows << m().TrendLegend[size_t(i)].Text;
        return rows;
    }

    ChoiceStandIn choice;
    ModelRig rig;
    NoteView view;
};

TEST_F(LinesLegendTest, NothingTickedGivesNoLines)
{
    // Kinds without a ticked box give no lines, and so does a box without kinds.
    Kinds(true, false, false);
    m().AssignLines();
    EXPECT_EQ(m().TrendLineCount, 0);
    choice.boxes.Ticked[0] = true;
    Kinds(false, false, false);
    m().AssignLines();
    EXPECT_EQ(m().TrendLineCount, 0);
}

TEST_F(LinesLegendTest, TooManyZonesAreCutTo270LinesInZoneOrder)
{
    // 100 ungrouped zones x 3 kinds would make 300 lines; the cap of 270 keeps 90 zones x 3.
    for (int z = 101; z <= 270; ++z) Zones(z).SetGRUPPE(1);  // 100 zones without a group
    choice.boxes.Ticked[0] = true;
    Kinds(true, true, true);
    m().AssignLines();
    EXPECT_EQ(m().TrendLineCount, 270);
    EXPECT_TRUE(m().TrendLinesCapped);
    EXPECT_EQ(view.capNotes, 1);
    // Each kind covers the first 90 zones, the lines of one zone side by side.
    EXPECT_EQ(m().TrendLines[1].Zone, 1);
    EXPECT_EQ(m().TrendLines[1].Kind, trend::KindActual);
    EXPECT_EQ(m().TrendLines[2].Kind, trend::KindSetpoint);
    EXPECT_EQ(m().TrendLines[3].Kind, trend::KindOutput);
    EXPECT_EQ(m().TrendLines[3].Colour, trend::OutputLineColour);
    EXPECT_EQ(m().TrendLines[268].Zone, 90);
    EXPECT_EQ(m().TrendLines[270].Zone, 90);
    EXPECT_EQ(m().TrendLines[270].Kind, trend::KindOutput);
}

TEST_F(LinesLegendTest, Exactly270LinesAreNotCut)
{
    struct Case {
        int zones;
        bool a, s, o;
    };
    // 270 zones x 1 kind and 90 zones x 3 kinds both reach exactly 270. Zones beyond c.zones go to
    // group 2, whose box is not ticked.
    for (const Case c : {Case{270, true, false, false}, Case{90, true, true, true}}) {
        for (int z = 1; z <= 270; ++z) Zones(z).SetGRUPPE(z <= c.zones ? 0 : 2);
        choice.boxes = {};
        choice.boxes.Ticked[0] = true;
        Kinds(c.a, c.s, c.o);
        // Resets the counter so each case sees only its own note.
        view.capNotes = 0;
        m().AssignLines();
        EXPECT_EQ(m().TrendLineCount, 270);
        EXPECT_FALSE(m().TrendLinesCapped);
        EXPECT_EQ(view.capNotes, 0);
    }
}

TEST_F(LinesLegendTest, OneKindAndSeveralSourcesUseGroupColours)
{
    Zones(5).SetGRUPPE(1);
    Zones(6).SetGRUPPE(2);
    // Zones 7 and up go to group 3, and ZoneCount = 6 below also leaves them out of range.
    for (int z = 7; z <= 270; ++z) Zones(z).SetGRUPPE(3);
    ZoneCount = 6;
    // Box 0 is zones without a group and box 9 is selected zones; the six lines are the setpoints
    // of zones 1 to 6.
    choice.boxes.Ticked[0] = choice.boxes.Ticked[1] = choice.boxes.Ticked[2] = choice.boxes.Ticked[9] = true;
    choice.boxes.Captions[1] = QStringLiteral("Heisskanal");
    choice.boxes.Captions[2] = QStringLiteral("Platte");
    Kinds(false, true, false);
    m().AssignLines();
    ASSERT_EQ(m().TrendLineCount, 6);
    // With one kind and several sources, each line takes its zone's group colour.
    EXPECT_TRUE(m().GroupColoured());
    EXPECT_EQ(m().TrendLines[1].Colour, GroupInfos(0).Farbe);
    EXPECT_EQ(m().TrendLines[5].Colour, GroupInfos(1).Farbe);
    EXPECT_EQ(m().TrendLines[6].Colour, GroupInfos(2).Farbe);
    m().AssignLegend();
    // The group rows come first, named by their box captions, then the row for zones without a
    // group, then the row for selected zones.
    EXPECT_EQ(Legend(), (QStringList{QStringLiteral("Sollwert Heisskanal"), QStringLiteral("Sollwert Platte"),
                                     QStringLiteral("Sollwert von Zonen ohne Gruppe"),
                                     QStringLiteral("Sollwert von ausgewählten Zonen")}));
    EXPECT_EQ(m().TrendLegend[1].Group, 2);
    EXPECT_EQ(m().TrendLegend[3].Group, 9);
    EXPECT_EQ(m().TrendLegend[3].Colour, 0);
    // The slot after the last row stays blank.
    EXPECT_TRUE(m().TrendLegend[4].Text.isEmpty());

    // New group colours reach the lines and the legend rows of groups.
    GroupInfos(2).Farbe = 0x123456;
    // Updates the colours in place, without a new AssignLines.
    m().ApplyGroupColours();
    EXPECT_EQ(m().TrendLines[6].Colour, 0x123456);
    EXPECT_EQ(m().TrendLegend[1].Colour, 0x123456);
}

TEST_F(LinesLegendTest, KindModeNamesTheOneSource)
{
    struct Case {
        bool single;
        int box;
        bool a, s, o;
        QStringList rows;
    };
    const std::vector<Case> cases = {
        {true, -1, true, false, true, {QStringLiteral("Istwert Z7"), QStringLiteral("Stellgrad Z7")}},
        {false, 0, true, false, false, {QStringLiteral("Istwert von Zonen ohne Gruppe")}},
        {false, 9, false, true, false, {QStringLiteral("Sollwert von ausgewählten Zonen")}},
        {false, 4, true, true, true, {QStringLiteral("Istwert G4"), QStringLiteral("Sollwert G4"), QStringLiteral("Stellgrad G4")}},
    };
    for (const Case& c : cases) {
        choice.boxes = {};
        // With no box ticked, SingleZoneDown makes zone 7 the one source.
        choice.boxes.SingleZoneDown = c.single;
        choice.boxes.SingleZone = 7;
        if (c.box >= 0) choice.boxes.Ticked[size_t(c.box)] = true;
        Kinds(c.a, c.s, c.o);
        m().AssignLines();
        m().AssignLegend();
        // With one source, each row reads as the kind followed by the source's name.
        EXPECT_EQ(Legend(), c.rows);
    }
    // Two sources, two kinds: kind colours and no source name.
    choice.boxes = {};
    choice.boxes.Ticked[0] = choice.boxes.Ticked[4] = true;
    Kinds(true, true, false);
    m().AssignLines();
    m().AssignLegend();
    EXPECT_EQ(Legend(), (QStringList{QStringLiteral("Istwert "), QStringLiteral("Sollwert ")}));
    EXPECT_EQ(m().TrendLines[2].Colour, trend::SetpointColour);
}

}  // namespace
