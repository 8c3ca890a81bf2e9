// The multi-zone command rule and the commands of the zone page over a
// scripted bus: what is written to which zone, what is skipped with which
// line, what a failure offers and what a repeat writes.

#include "ParamTestSupport.h"

#include "frame/LNG_Main.h"
#include "parameters/ZoneCommands.h"

using namespace paramtest;

namespace {

// Fixture: one controller set with eight zones at distinct setpoints, a new ZoneCommands for each
// test whose page hooks only count their calls, and failure boxes answered with their third
// button.
class ZoneCommandsTest : public ParamFixture {
protected:
    void SetUp() override {
        ParamFixture::SetUp();
        Controllers(1, {4, 4});  // zones 1..8, masters 1 and 2
        // Zone z starts at 200 + z, so zone 3 holds 203 before any command.
        for (int z = 1; z <= 8; ++z) Setpoint(z, int16_t(200 + z));
        // The hooks are handed over in the order focus, compares, fills, and each only increments
        // its counter, so a test can check how often a command called it.
        commands = std::make_unique<ZoneCommands>(ZoneCommands::PageHooks{
            [this] { ++focus; }, [this] { ++compares; }, [this] { ++fills; }});
        // Failure boxes carry Repeat, an empty slot and Cancel in that order, so 3 picks Cancel
        // and no test repeats writes unless it sets the answer itself.
        answer = 3;  // failure messages: "Abbrechen"
    }

    // The texts of the messages of a kind.
    QStringList Messages(int kind) const {
        QStringList out;
        // In these tests kind 1 carries the lists of passed-over zones and kind 3 the lists of
        // zones that were not set.
        for (const auto& m : messages)
            if (m.kind == kind) out << m.text;
        return out;
    }

    std::unique_ptr<ZoneCommands> commands;
    int focus = 0, compares = 0, fills = 0;
};

TEST_F(ZoneCommandsTest, SetpointGoesToTheChosenZonesAndLocksAreListed) {
    GroupInfos(1).UseGroup = true;
    GroupInfos(1).Protect_W = true;
    // Zone 2 joins group 1, whose write protection blocks its setpoint, so only zones 1 and 3 are
    // written.
    Zones(2).SetGRUPPE(1);
    Monitoring(3);  // the setpoint ignores monitoring
    overview.Choose({1, 2, 3});
    overview.text = QStringLiteral("Zone 001 - 003");
    // Keypad answers are {how, value}: how 1 is an absolute entry, 2 a relative one and 0 a
    // cancel, as the later tests use them.
    keypad.push_back({1, 230});

    commands->sendparam(1);

    ASSERT_EQ(keypadCalls.size(), 1u);
    EXPECT_EQ(keypadCalls[0].min, 0);
    EXPECT_EQ(keypadCalls[0].max, 700);
    EXPECT_EQ(keypadCalls[0].prompt, "Sollwert für Zone 001 - 003");
    EXPECT_TRUE(keypadCalls[0].relative);
    EXPECT_EQ(levelsAsked, std::vector<int>{1});
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 230}, {3, 0, 230}}));
    EXPECT_EQ(display.Progress(), (QStringList{"Setze Sollwert von Zone 1", "Setze Sollwert von Zone 3"}));
    // Two zones are written, and each advances the bar by 100 / 2, giving 50 and then 100; the
    // final 0 clears it.
    EXPECT_EQ(display.bars, (std::vector<float>{50, 100, 0}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 1);
    EXPECT_EQ(messages[0].text, LNG_Main::GetText(1241) + "\r\n\r\nZone 002 ist für Sollwerteingaben blockiert.\r\n");
    // The page was held while the zones were written and given back.
    EXPECT_EQ(focus, 1);
    // The timer is switched off before the writes and on again afterwards, once each.
    EXPECT_EQ(host.timerLog, (QStringList{"off", "on"}));
    EXPECT_TRUE(overview.FaceplatePage()->isEnabled());
    EXPECT_EQ(hourglass, 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ZoneCommandsTest, NothingWrittenWithoutAChoiceAnEntryOrTheLevel) {
    struct Case {
        const char* name;
        std::initializer_list<int> zones;
        int16_t how;
        int level;
        size_t levelChecks;
    } cases[] = {
        {"empty choice", {}, 1, 4, 1},
        {"cancelled keypad", {1, 2}, 0, 4, 0},
        {"refused level", {1, 2}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.writes.clear();
        display.statusTexts.clear();
        levelsAsked.clear();
        messages.clear();
        host.timerLog.clear();
        overview.Choose(c.zones);
        keypad = {{c.how, 250}};
        allowedLevel = c.level;
        // The level checks counted per case show that a cancelled keypad ends the command before
        // any level check, while an empty choice still costs one.
        commands->sendparam(1);
        EXPECT_TRUE(bus.writes.empty());
        EXPECT_TRUE(display.Progress().isEmpty());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(levelsAsked.size(), c.levelChecks);
        EXPECT_TRUE(overview.FaceplatePage()->isEnabled());
        // Even when nothing is written, the timer is stopped and restarted and the faceplate is
        // left enabled.
        EXPECT_EQ(host.timerLog, (QStringList{"off", "on"}));
    }
}

TEST_F(ZoneCommandsTest, EveryZoneSkippedStillListsThem) {
    Monitoring(1);
    Monitoring(2);
    overview.Choose({1, 2});
    keypad.push_back({1, 50});
    // Command 2, unlike the setpoint, passes over monitoring zones; with both chosen zones passed
    // over nothing is sent, yet the kind-1 box still names each zone in order.
    commands->sendparam(2);
    EXPECT_TRUE(bus.writes.empty());
    EXPECT_TRUE(display.Progress().isEmpty());
    ASSERT_EQ(Messages(1).size(), 1);
    EXPECT_TRUE(Messages(1)[0].endsWith("Zone 001 ist eine Beobachterzone.\r\nZone 002 ist eine Beobachterzone.\r\n"));
}

TEST_F(ZoneCommandsTest, RelativeEntriesAddTheOffsetToEachZone) {
    // Setpoints 200, 180, none, 3; output levels 40 and 98.
    Setpoint(1, 200);
    Setpoint(2, 180);
    Setpoint(3, NoValue);
    Setpoint(4, 3);
    overview.Choose({1, 2, 3, 4});
    // A relative entry of -5 is added to each zone's own setpoint: 200 gives 195 and 180 gives
    // 175.
    keypad.push_back({2, -5});
    commands->sendparam(1);
    // The zone without a setpoint is passed over; 3 - 5 is below the range:
    // a failure line, not sent and not clamped.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 195}, {2, 0, 175}}));
    ASSERT_EQ(Messages(3).size(), 1);
    EXPECT_EQ(Messages(3)[0], LNG_Main::GetText(1140) + "\r\n\r\nZone 004 nicht gesetzt.\r\n");

    bus.writes.clear();
    messages.clear();
    Phase(5, 2, 40);
    Phase(6, 2, 98);
    Setpoint(5, 205);
    Setpoint(6, 206);
    overview.Choose({5, 6});
    keypad.push_back({2, 5});
    commands->sendparam(2);
    // Command 2 starts from the phase value, not the setpoint: zone 5 holds 40, so 40 + 5 = 45
    // goes to channel 3000 although its setpoint is 205.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{5, 3000, 45}}));
    EXPECT_EQ(Messages(3).size(), 1);  // 98 + 5 is no output level
    EXPECT_TRUE(reports.empty());
}

TEST_F(ZoneCommandsTest, RepeatWritesTheFailedZonesWithTheirFirstValue) {
    Setpoint(1, 200);
    Setpoint(2, 180);
    overview.Choose({1, 2});
    keypad.push_back({2, 10});
    int attempts = 0;
    // Only the first write whose channel field is 2 answers 2 and counts as failed; every later
    // write, the repeat included, answers 0.
    bus.result = [&](const ParamBus::Write& w) { return w.channel == 2 && attempts++ == 0 ? 2 : 0; };
    // The main timer ran while the message was up: zone 1 shows its new setpoint.
    answer = 1;
    // This provider replaces the fixture's answering: it records the box, changes zone 1's stored
    // setpoint to 210 while the box is up, and picks button 1, Repeat.
    modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& m) {
        messages.push_back(m);
        Zones(1).StoreParameter(0, 210);
        return int16_t(1);
    });
    commands->sendparam(1);
    // The repeat writes only zone 2 and sends 190 again, the 180 + 10 computed before the box;
    // zone 1 is not written a second time.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 210}, {2, 0, 190}, {2, 0, 190}}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, 3);
    EXPECT_EQ(messages[0].buttons, (QStringList{TextRepeat, QString(), TextCancel}));
    EXPECT_TRUE(messages[0].text.endsWith("Zone 002 nicht gesetzt.\r\n"));
}

TEST_F(ZoneCommandsTest, LeadingZoneIsNeverTheZoneItself) {
    Monitoring(3);
    overview.Choose({2, 3, 4});
    keypad.push_back({1, 3});
    // Command 4 writes channel 10 and its keypad allows 1 to 999.
    commands->sendparam(4);
    EXPECT_EQ(keypadCalls[0].min, 1);
    EXPECT_EQ(keypadCalls[0].max, 999);
    // Zone 3 is passed over on two counts, as a monitoring zone and as its own leading zone, while
    // zones 2 and 4 take 3.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{2, 10, 3}, {4, 10, 3}}));
    ASSERT_EQ(Messages(1).size(), 1);
    EXPECT_TRUE(Messages(1)[0].endsWith(
        "Zone 003 ist eine Beobachterzone.\r\nZone 003 kann keine Führungszone für sich selbst sein.\r\n"));
}

TEST_F(ZoneCommandsTest, ActiveProgramSetpointFollowsOnceAskedPerMaster) {
    Controllers(1, {2, 2, 2}, {}, 2, 2);  // type 2: keeps setpoint programs
    Devices(3).Typ = 3;                    // this one does not
    // Parameters 25 to 27 exist on all six zones, and every parameter 26 starts at 200 except zone
    // 2's, which is set to 180 below.
    for (int nr : {25, 26, 27}) AddZoneParameter(nr, 0, 999, 6);
    for (int z = 1; z <= 6; ++z) {
        Setpoint(z, 200);
        Param(z, 26, 200);
    }
    Param(2, 26, 180);
    // Master 1 runs program 2, master 2 answers 0 (no program).
    bus.answer = [](const QByteArray& r) -> QByteArray {
        if (r.startsWith("G01?PRO")) return Frame("G01=0002");
        if (r.startsWith("G02?PRO")) return Frame("G02=0000");
        return {};
    };
    overview.ChooseAll(6);
    keypad.push_back({1, 220});
    commands->sendparam(1);
    // Each master is asked once, not once per zone, and master 3 is not asked at all because its
    // device type is 3.
    EXPECT_EQ(bus.Requests(), (QStringList{"G01?PRO=", "G02?PRO="}))
        << bus.Requests().join(' ').toStdString();
    // Only master 1 runs a program, so only its zones 1 and 2 get parameter 26 next to the
    // setpoint, including zone 2, whose old 180 differed.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 220},
                                                     {1, 26, 220},
                                                     {2, 0, 220},
                                                     {2, 26, 220},
                                                     {3, 0, 220},
                                                     {4, 0, 220},
                                                     {5, 0, 220},
                                                     {6, 0, 220}}));
    // The compare hook runs once after this command; in the next test, where no mirror is written,
    // it does not run.
    EXPECT_EQ(compares, 1);
}

TEST_F(ZoneCommandsTest, ProgramAnswersWithoutAMirrorParameterWriteNoMirror) {
    Controllers(1, {2}, {}, 2, 2);
    // Parameter 26 exists on both zones, so the missing mirror write follows from the answers, not
    // from a missing parameter.
    AddZoneParameter(26, 0, 999, 2);
    for (const char* answerText : {"G01=0300", "G01=0012", "G01=ABCD"}) {
        SCOPED_TRACE(answerText);
        bus.writes.clear();
        bus.requests.clear();
        bus.answer = [answerText](const QByteArray&) { return Frame(answerText); };
        overview.ChooseAll(2);
        keypad.push_back({1, 220});
        commands->sendparam(1);
        EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 0, 220}, {2, 0, 220}}));
        // One program request per round, since both zones belong to master 1.
        EXPECT_EQ(bus.requests.size(), 1u);
        EXPECT_EQ(compares, 0);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ZoneCommandsTest, ModeSkipsZonesThatNeedNoChange) {
    Phase(1, 2, 0);  // control
    Phase(2, 1, 0);  // manual
    Monitoring(3);
    Monitoring(4);
    overview.Choose({3, 4});
    commands->SetZoneMode(1);  // manual on monitoring zones only
    EXPECT_TRUE(bus.writes.empty());
    EXPECT_TRUE(messages.empty());

    overview.Choose({1, 2, 3});
    commands->SetZoneMode(2);  // control: zone 1 has it already
    // Switching to control writes 2 on channel 2001 to zone 2, which was manual, and to monitoring
    // zone 3, while zone 1, already in control, is passed over; above, mode 1 wrote nothing to the
    // monitoring zones.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{2, 2001, 2}, {3, 2001, 2}}));
    EXPECT_EQ(display.Progress().last(), "Schalte Zone 3 in den Regelbetrieb.");
    // Mode 7 adds no write: the count stays at the two from before.
    commands->SetZoneMode(7);
    EXPECT_EQ(bus.writes.size(), 2u);
}

TEST_F(ZoneCommandsTest, TuningFollowsTheStateThisStationSent) {
    overview.Choose({1, 2});
    Zones(2).SetTune(1);
    commands->SetTuning(1);
    // Only zone 1 differs from the wanted state, so only it gets 1 on channel 2002, and its local
    // tune value is set to match.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 2002, 1}}));
    EXPECT_EQ(Zones(1).tune(), 1);
    // Tuning asks for level 2 once and refreshes the faceplate once afterwards.
    EXPECT_EQ(levelsAsked, std::vector<int>{2});
    EXPECT_EQ(overview.faceplateRefreshes, 1);

    bus.writes.clear();
    commands->SetTuning(1);  // both on already
    EXPECT_TRUE(bus.writes.empty());
    commands->SetTuning(0);
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 2002, 0}, {2, 2002, 0}}));
    EXPECT_EQ(Zones(2).tune(), 0);
    // Tuning holds only the timer: the faceplate stays usable.
    EXPECT_EQ(focus, 0);
}

TEST_F(ZoneCommandsTest, AcknowledgeWritesOnlyZonesWithATuningErrorButShowsEveryOne) {
    overview.Choose({1, 2, 3});
    commands->AcknowledgeTuning();
    // With no zone in tune state 2 nothing is written, yet every chosen zone still gets its
    // progress line.
    EXPECT_TRUE(bus.writes.empty());
    EXPECT_EQ(display.Progress(), (QStringList{"Quittiere Zone 1", "Quittiere Zone 2", "Quittiere Zone 3"}));

    Zones(2).SetTune(2);
    display.statusTexts.clear();
    display.bars.clear();
    commands->AcknowledgeTuning();
    // Zone 2, in tune state 2, gets 1 on channel 2003, and its local state goes back to 0.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{2, 2003, 1}}));
    EXPECT_EQ(Zones(2).tune(), 0);
    // After the second of three zones the bar stands at 2 / 3 of 100, that is 200 / 3.
    EXPECT_FLOAT_EQ(display.bars[1], 200.0f / 3.0f);
}

TEST_F(ZoneCommandsTest, OutputsSwitchTurnsThemTheOtherWay) {
    OutputsOn = true;
    // OutputsOn is true, so the first switch asks for off; the second call is refused at level 0
    // and adds nothing.
    commands->SwitchOutputs();
    allowedLevel = 0;
    commands->SwitchOutputs();
    EXPECT_EQ(alarms.setOU, std::vector<bool>{false});
}

TEST_F(ZoneCommandsTest, ParameterCellWritesScaledAndRelativeValues) {
    // Parameter 3 has the range 0 to 500 on eight zones and is shown divided by 10.
    auto p = AddZoneParameter(3, 0, 500, 8, 10);
    overview.Choose({1, 2, 5});
    keypad.push_back({1, 25});  // shown 2.5
    commands->ClickGridParameter(3);
    EXPECT_FLOAT_EQ(keypadCalls[0].divisor, 10.0f);
    EXPECT_EQ(keypadCalls[0].prompt, "Param 3 für Zonen");
    EXPECT_EQ(levelsAsked, std::vector<int>{3});
    // The raw entry 25 is written as it is, without applying the divisor.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 3, 25}, {2, 3, 25}, {5, 3, 25}}));
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(compares, 1);

    // Relative: 100 and 120 get 105 and 125; no value: passed over; 498 + 5
    // is past the limit: a failure line, nothing sent.
    bus.writes.clear();
    Param(1, 3, 100);
    Param(2, 3, 120);
    Param(5, 3, NoValue);
    Param(6, 3, 498);
    overview.Choose({1, 2, 5, 6});
    keypad.push_back({2, 5});
    commands->ClickGridParameter(3);
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 3, 105}, {2, 3, 125}}));
    // Zone 6's 498 + 5 = 503 fails in a kind-3 box, in the same way as the setpoint's range
    // failures.
    ASSERT_EQ(Messages(3).size(), 1);
    EXPECT_TRUE(Messages(3)[0].endsWith("Zone 006 nicht gesetzt.\r\n"));
}

TEST_F(ZoneCommandsTest, ParameterCellThatCannotBeWrittenAsksNothing) {
    AddZoneParameter(4, 0, 0, 8, 1, false);  // read-only
    AddZoneParameter(5, 0, 99, 2);           // zones 3.. do not have it
    overview.Choose({1, 3});
    // A read-only parameter and an unknown number both end before the keypad is shown.
    commands->ClickGridParameter(4);
    commands->ClickGridParameter(42);  // no such parameter
    EXPECT_TRUE(keypadCalls.empty());
    keypad.push_back({1, 7});
    commands->ClickGridParameter(5);
    // Zone 3 lacks parameter 5 and is left out without any box.
    EXPECT_EQ(ZoneWrites(), (std::vector<ZoneWrite>{{1, 5, 7}}));
    EXPECT_TRUE(messages.empty());
    overview.Choose({});
    // An empty choice ends before the keypad, so the keypad count stays at 1 and focus stays at
    // the one from the write above.
    commands->ClickGridParameter(5);
    EXPECT_EQ(keypadCalls.size(), 1u);
    EXPECT_EQ(focus, 1);
}

}  // namespace
