// Whether the recipe still matches the controllers, the transfer plan as a
// pure list, and its execution over a scripted bus.

#include "ParamTestSupport.h"

#include "frame/LNG_Main.h"
#include "parameters/RecipeTransfer.h"

using namespace paramtest;
using Step = RecipeTransfer::Step;

namespace {

class RecipeTransferTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        // Masters 1 (with slave 2) and 3; address 3 keeps no zone modes.
        Controllers(1, {2, 2, 2}, {1, 1, 3});
        // Address 3's zones, which include zones 5 and 6, keep no mode in a recipe and so never
        // get one written.
        Devices(3).Rezeptversion = 3;
        p05 = AddZoneParameter(5, -99, 999, 6);
        p07 = AddZoneParameter(7, 0, 99, 4);  // zones 5 and 6 do not have it
        hiw = AddGlobal("?HIW", {1, 3});
        apm = AddGlobal("?APM", {1});
        // Every controller reports 10 for P05 and 20 for P07, so a recipe value equal to these is
        // not a difference.
        for (int z = 1; z <= 6; ++z) {
            Param(z, 5, 10);
            Param(z, 7, 20);
            Phase(z, 2, 0);
            p05->SetRecipeFile("R.RZP");
        }
        hiw->SetAktVal(1, 300);
        hiw->SetAktVal(3, 300);
        apm->SetAktVal(1, 0);
        // The first two hooks count comparisons and table fills. The third, which reports whether
        // a transfer is running, is left empty.
        RecipeTransfer::SetHooks({[this] { ++compares; }, [this] { ++fills; }, {}});
        // With answer 3 only the chosen zones are sent, as PartOfTheZonesOnlyWhenTheOperatorSaysSo
        // shows.
        answer = 3;
    }
    void TearDown() override {
        // The hooks are cleared so that lambdas holding this fixture do not outlive it.
        RecipeTransfer::SetHooks({});
        ParamFixture::TearDown();
    }
    void NoModes() {
        for (int z = 1; z <= 6; ++z) Zones(z).rzpMode = NoValue;
    }

    std::shared_ptr<clsKVZ_ZoneParameter> p05, p07;
    std::shared_ptr<clsKVZ_GlobParameter> hiw, apm;
    int compares = 0, fills = 0;
};

TEST_F(RecipeTransferTest, PlanWritesWhatDiffersInZoneOrderThenTheGlobals) {
    NoModes();
    p05->SetRzpVal(2, 11);
    p05->SetRzpVal(5, -5);
    p07->SetRzpVal(1, 20);  // equal: nothing to write
    p07->SetRzpVal(2, 21);
    Zones(1).rzpMode = 1;   // version 2: the mode goes too
    Zones(6).rzpMode = 0;   // version 3: modes are not kept
    Zones(3).rzpMode = NoValue;
    hiw->RzpVal = 120;
    apm->RzpVal = -5;
    // A step holds its kind, zone, parameter position, global position, master, value and bus
    // request. Global values go out with a sign and four digits: 120 becomes 0120 and -5 becomes
    // -0005. Zone 3's missing mode and zone 1's equal P07 give no step.
    const std::vector<Step> plan = RecipeTransfer::Plan([](int) { return true; });
    const std::vector<Step> expected = {
        {Step::ZoneMode, 1, 0, 0, 0, 1, {}},
        {Step::ZoneParameter, 2, 1, 0, 0, 11, {}},
        {Step::ZoneParameter, 2, 2, 0, 0, 21, {}},
        {Step::ZoneParameter, 5, 1, 0, 0, -5, {}},
        {Step::Global, 0, 0, 1, 1, 120, "G01?HIW=0120"},
        {Step::Global, 0, 0, 1, 3, 120, "G03?HIW=0120"},
        {Step::Global, 0, 0, 2, 1, -5, "G01?APM=-0005"},
    };
    EXPECT_EQ(plan, expected);
    // Only the chosen zones, but every global parameter.
    const std::vector<Step> some = RecipeTransfer::Plan([](int z) { return z == 5; });
    // One step for zone 5 plus the three global steps.
    ASSERT_EQ(some.size(), 4u);
    EXPECT_EQ(some[0], expected[3]);
}

TEST_F(RecipeTransferTest, RecipeDiffersOnlyWhereItHasValues) {
    NoModes();
    struct Case {
        const char* name;
        std::function<void()> change;
        bool differs;
    } cases[] = {
        {"nothing in the recipe", [] {}, false},
        {"equal values", [&] { p05->SetRzpVal(1, 10); }, false},
        {"a zone value", [&] { p05->SetRzpVal(3, 12); }, true},
        {"a value of a zone without the parameter",
         [&] {
             p07->SetIsSupported(3, false);
             p07->SetRzpVal(3, 99);
         },
         false},
        {"a mode", [&] { Zones(2).rzpMode = 1; }, true},
        {"a mode of a version 3 controller", [&] { Zones(5).rzpMode = 1; }, false},
        {"a global value", [&] { hiw->RzpVal = 301; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoModes();
        // Zone 0 stands for every zone, so this clears P05 in all six.
        p05->SetRzpVal(0, NoValue);
        hiw->RzpVal = NoValue;
        c.change();
        EXPECT_EQ(RecipeTransfer::IsRecipeDiffer("R"), c.differs);
    }
    hiw->RzpVal = 301;
    // An empty recipe name never differs, and neither does an offline station.
    EXPECT_FALSE(RecipeTransfer::IsRecipeDiffer(""));
    IsOnline = 0;
    EXPECT_FALSE(RecipeTransfer::IsRecipeDiffer("R"));
}

TEST_F(RecipeTransferTest, TransferWritesThePlanAndReportsFailuresOnce) {
    NoModes();
    p05->SetRzpVal(1, 11);
    p05->SetRzpVal(2, 12);
    hiw->RzpVal = 150;
    overview.ChooseAll(6);
    // The write on channel 2 fails, which is zone 2, while every other zone write succeeds.
    bus.result = [](const ParamBus::Write& w) { return w.channel == 2 ? 2 : 0; };
    // Master 1 acknowledges ?HIW and master 3 refuses it, so the failures are zone 2 and G03.
    bus.answer = [](const QByteArray& r) -> QByteArray { return r.startsWith("G01") ? Ack(1) : Nak(3); };
    const RecipeTransfer::Result r = RecipeTransfer::sendChangedParam();
    // Two zone values, and "?HIW" counted for every master number up to the
    // highest that has it, also the 2 that does not: five, of which four are
    // written.
    EXPECT_EQ(r.total, 5);
    EXPECT_EQ(r.failures, 2);
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 5, 11}, {2, 5, 12}}));
    EXPECT_EQ(bus.Requests(), (QStringList{"G01?HIW=0150", "G03?HIW=0150"}));
    // Only a successful write takes over the current value.
    EXPECT_EQ(p05->AktVal(1), 11);
    EXPECT_NE(p05->AktVal(2), 12);  // still differs: the next comparison counts it again
    EXPECT_EQ(hiw->AktVal(1), 150);
    EXPECT_EQ(hiw->AktVal(3), NoValue);
    EXPECT_EQ(display.waitTexts.first(), "Sende 5 geänderte Parameter...");
    // One bar per write, rising by 100/5 = 20 from 0 for the four writes made, then reset to 0.
    EXPECT_EQ(display.bars, (std::vector<float>{0.0f, 20.0f, 40.0f, 60.0f, 0.0f}));
    EXPECT_EQ(display.waitTexts.last(), "");
    // After the transfer the comparison and the table fill each run once.
    EXPECT_EQ(compares, 1);
    EXPECT_EQ(fills, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_TRUE(messages[0].text.startsWith(LNG_Main::GetText(1140) + "\r\n\r\n"));
    // A single message gives the failure count.
    EXPECT_TRUE(messages[0].text.contains("(2)")) << messages[0].text.toStdString();
}

TEST_F(RecipeTransferTest, PartOfTheZonesOnlyWhenTheOperatorSaysSo) {
    NoModes();
    p05->SetRzpVal(0, 11);
    overview.Choose({2, 4});
    for (int16_t button : {1, 3}) {
        SCOPED_TRACE(button);
        bus.writes.clear();
        messages.clear();
        // Every zone reports 10 again, so all six differ from the recipe of 11 in each round.
        for (int z = 1; z <= 6; ++z) Param(z, 5, 10);
        answer = button;
        RecipeTransfer::sendChangedParam();
        ASSERT_FALSE(messages.empty());
        // The question offers two answers, with an empty middle button.
        EXPECT_EQ(messages[0].buttons, (QStringList{LNG_Main::GetText(1242), QString(), LNG_Main::GetText(1243)}));
        // Button 1 sends all six zones; button 3 sends only the chosen zones 2 and 4.
        EXPECT_EQ(ZoneWrites().size(), button == 1 ? 6u : 2u);
    }
}

TEST_F(RecipeTransferTest, ASecondTransferCannotStartWhileOneRuns) {
    NoModes();
    p05->SetRzpVal(0, 11);
    overview.ChooseAll(6);
    std::vector<bool> running;
    RecipeTransfer::SetHooks({{}, {}, [&](bool on) { running.push_back(on); }});
    int nested = -1;
    // While events are let through during the transfer, a second transfer is tried once; it has to
    // return a total of 0.
    display.onLetThrough = [&] {
        if (nested < 0) nested = RecipeTransfer::sendChangedParam().total;
    };
    EXPECT_EQ(RecipeTransfer::sendChangedParam().total, 6);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(ZoneWrites().size(), 6u);
    // The running hook reports on and off exactly once each, despite the nested attempt.
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(RecipeTransfer::Running());
}

TEST_F(RecipeTransferTest, NothingToTransferOrNoLevelDoesNothing) {
    NoModes();
    overview.ChooseAll(6);
    EXPECT_EQ(RecipeTransfer::sendChangedParam().total, 0);
    p05->SetRzpVal(0, 11);
    // Level 2 is not allowed to transfer, so nothing is sent or shown, even though a value
    // differs.
    allowedLevel = 2;
    EXPECT_EQ(RecipeTransfer::sendChangedParam().total, 0);
    EXPECT_TRUE(bus.writes.empty());
    EXPECT_TRUE(display.waitTexts.isEmpty());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
