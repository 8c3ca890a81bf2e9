// The phases of the diagnosis one by one: the run list, outputs switch and
// master answers, the settings saved and restored, the start temperature,
// the triac and the wiring check, on a scripted world.

#include <gtest/gtest.h>

#include <iostream>

#include "ScriptedWorld.h"
#include "alarms/diagnosis/Diagnose.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"

using namespace kvztest;
using kvzDiagnose::Diagnose;
using kvzDiagnose::DiagRun;
using kvzDiagnose::DiagWorld;

namespace {

// Fixture for single phases: a scripted station, a run list and a Diagnose engine wired to both.
// Error reports are collected instead of shown, and the run lines are printed when a test fails.
class Phases : public ::testing::Test {
protected:
    // Subclasses pass their own controller list. Language id 1 and the button texts are set first
    // so the texts the engine writes and the texts the tests expect through LNG_Main::GetText come
    // from the same table.
    explicit Phases(std::vector<ScriptedWorld::Controller> station = {{1, 1, 4, 2}, {2, 1, 4, 3}}) : w(std::move(station)) {
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        // Each report is kept as "procedure description" and answered with Leave so no dialog
        // blocks the test. The lambda holds `this`, so the destructor must clear it.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r.procedure + " " + r.description);
            return int16_t(ErrPtnr::Leave);
        });
    }
    ~Phases() override {
        // Cleared before the fixture goes away, because the provider captures `this`.
        ErrPtnr::SetAnswerProvider({});
        if (HasFailure())
            for (const auto& [text, state] : Messages(lines))
                std::cout << state << "  " << text.toStdString() << "\n";
    }
    // Selection indexed by zone number, with slot 0 unused and zoneCount + 1 entries. With eight
    // zones, Chosen({1, 3}) gives nine entries with only [1] and [3] true.
    std::vector<bool> Chosen(std::initializer_list<int> zones) const {
        std::vector<bool> chosen(size_t(w.zoneCount) + 1, false);
        for (int z : zones)
            chosen[size_t(z)] = true;
        return chosen;
    }
    // True if any question the world recorded matches the text id, either through Matches or by
    // starting with the text itself.
    bool Asked(int textId) const {
        for (const QString& q : w.questions)
            if (Matches(q, textId) || q.startsWith(LNG_Main::GetText(textId)))
                return true;
        return false;
    }
    // Position of `entry` in the world's write order, or -1. A trailing '*' turns it into a prefix
    // match, so "Z1:2001=*" matches "Z1:2001=0". With `last` the search keeps going and returns
    // the last match instead of the first.
    int IndexOf(const QString& entry, bool last = false) const {
        int found = -1;
        for (size_t i = 0; i < w.order.size(); ++i)
            if (w.order[i] == entry || (entry.endsWith(QLatin1Char('*')) && w.order[i].startsWith(entry.chopped(1)))) {
                found = int(i);
                if (!last)
                    break;
            }
        return found;
    }

    // The world and the run list are declared before the engine, so they are built first and exist
    // when the engine's DiagWorld refers to them.
    ScriptedWorld w;
    RunList lines;
    // The world is passed eight times, once for each role DiagWorld takes, followed by the run
    // list.
    Diagnose engine{DiagWorld{w, w, w, w, w, w, w, w, lines}};
    std::vector<QString> reports;
};

// ---- the run list ----------------------------------------------------------------

TEST(RunListTest, AddMsgRewritesCountingBackFromTheLastLineOrInsertsAtTheTop) {
    // Lines already present, the index passed to AddMsg, and the texts expected afterwards.
    struct Case {
        int lines;
        int16_t index;
        std::vector<QString> expected;
    };
    // The index counts back from the last line. With five lines {5, 2} replaces "2" (4 - 2). With
    // one line {1, 0} replaces its only line. An index at or beyond the count, {2, 2}, inserts at
    // the top, and -1 appends at the end.
    const Case cases[] = {
        {0, 0, {"new"}},
        {1, 0, {"new"}},
        {5, 2, {"0", "1", "new", "3", "4"}},
        {2, 2, {"new", "0", "1"}},
        {2, -1, {"0", "1", "new"}},
    };
    for (const Case& c : cases) {
        RunList list;
        // A fixed clock makes the added line's text predictable: "10:15:02\tnew".
        list.SetTimeOfDay([] { return QStringLiteral("10:15:02"); });
        std::vector<RunList::Line> start;
        for (int i = 0; i < c.lines; ++i)
            start.push_back({QString::number(i), 0});
        list.SetLines(start);
        int selected = -1;
        QObject::connect(&list, &RunList::selectLine, [&](int row) { selected = row; });
        list.AddMsg(QStringLiteral("new"), c.index, 2);
        std::vector<QString> texts;
        for (const RunList::Line& l : list.Lines())
            texts.push_back(l.text == QStringLiteral("10:15:02\tnew") ? QStringLiteral("new") : l.text);
        EXPECT_EQ(texts, c.expected) << c.lines << " lines, index " << c.index;
        // A rewrite happens only when the index lies within the existing lines. In that case
        // selectLine is not emitted and `selected` stays -1; otherwise the new last row is
        // selected.
        const bool rewrote = c.index >= 0 && c.lines > c.index;
        EXPECT_EQ(selected, rewrote ? -1 : list.Count() - 1);
    }
}

// ---- outputs and master answers --------------------------------------------------

class TwoCabinets : public Phases {
protected:
    // Three controllers; the writes G01 to G03 below show one global write per address.
    TwoCabinets() : Phases({{1, 1, 2, 3}, {2, 2, 2, 3}, {3, 3, 2, 3}}) {}
};

TEST_F(TwoCabinets, SetOUChangesTheOutputsRecordOnlyWhenEveryMasterFollowed) {
    // Switching off sends ?ENA=0 to every master and clears the station's outputs record.
    engine.SetOU(false);
    EXPECT_EQ(w.globals, (std::vector<QString>{"G01?ENA=0", "G02?ENA=0", "G03?ENA=0"}));
    EXPECT_FALSE(w.outputsOn);

    // Master 2 refuses, the operator ignores it: its outputs stay off, so
    // the station must not claim they are on.
    w.failGlobal[{2, QStringLiteral("?ENA")}] = -1;
    engine.SetOU(true);
    EXPECT_TRUE(Asked(1633));
    EXPECT_FALSE(w.outputsOn);

    // Refused once, repeated: every master follows.
    w.failGlobal[{2, QStringLiteral("?ENA")}] = 1;
    // With master 2 refusing only once, answering the first button repeats the command, and this
    // time every master follows.
    w.answer = [](const QString&, const QString&, const QString&) { return int16_t(1); };
    engine.SetOU(true);
    EXPECT_TRUE(w.outputsOn);
    EXPECT_TRUE(w.masters[2].outputsOn);
}

TEST_F(TwoCabinets, MasterAnswersKeepOneFieldPerMaster) {
    w.masters[1].apm = 1;
    w.masters[2].apmSilent = true;
    EXPECT_EQ(engine.GetMasterAnswers(QStringLiteral("?APM=")), QStringLiteral("0001????0000"));
}

TEST_F(TwoCabinets, AMasterWithoutAutoPowerAnswerIsReportedNotRestored) {
    w.masters[1].apm = 1;
    w.masters[2].apmSilent = true;
    DiagRun run = engine.NewRun(Chosen({1}));
    // The save phase reads each master's automatic power mode; master 2 gives no answer.
    ASSERT_EQ(engine.SaveKVZconfig(run), kvzDiagnose::DiagComplete);
    EXPECT_EQ(w.masters[2].apm, 0);  // set 0 for the test all the same
    // Cleared so only the writes made by the restore are counted.
    w.globals.clear();
    engine.RestoreKVZconfig(run, kvzDiagnose::DiagComplete);
    EXPECT_EQ(w.masters[1].apm, 1);
    EXPECT_TRUE(HasLine(lines, 1694, kvzDiagnose::LineFault));
    // No value is written back for the master whose old value is unknown.
    EXPECT_EQ(std::count(w.globals.begin(), w.globals.end(), QStringLiteral("G02?APM=0")), 0);
}

// ---- emergency stop ------------------------------------------------------------------

TEST_F(Phases, EmergencyStopCountsOnlyAnAcknowledgedWriteBack) {
    // Each case lets master 1 lose its setpoint read, have its write-back refused, or have the
    // write-back go unanswered. Only the sound case is expected to put the setpoints back.
    struct Case {
        const char* name;
        bool readSilent, writeBackRefused, writeBackLost;
        bool setpointsBack;
    };
    const Case cases[] = {
        {"sound", false, false, false, true},
        {"old value unknown", true, false, false, false},
        {"write-back refused", false, true, false, false},
        {"write-back unanswered", false, false, true, false},
    };
    for (const Case& c : cases) {
        // A single controller; the five-entry selection below chooses its four zones.
        ScriptedWorld world({{1, 1, 4, 2}});
        world.masters[1].hiwReadSilent = c.readSilent;
        world.masters[1].hiwWriteBackRefused = c.writeBackRefused;
        world.masters[1].hiwWriteBackLost = c.writeBackLost;
        RunList list;
        Diagnose e{DiagWorld{world, world, world, world, world, world, world, world, list}};
        const DiagRun run = e.NewRun(std::vector<bool>(5, true));
        // Each case still returns true, so the stop itself counts even when the write-back does
        // not.
        EXPECT_TRUE(e.EmergencyStop(run, 1, 22)) << c.name;  // a zone stands at 22
        EXPECT_FALSE(world.masters[1].outputsOn) << c.name;
        EXPECT_EQ(HasLine(list, 1636, kvzDiagnose::LineFault), !c.setpointsBack) << c.name;
        EXPECT_EQ(world.Written(1, kvzDiagnose::CodeSetpoint), c.setpointsBack ? 1 : 0) << c.name;
        EXPECT_EQ(world.masters[1].hiw, c.setpointsBack ? 450 : 22) << c.name;
        // The scripted clock must have moved at least 10 s when the setpoints came back, 5 s
        // otherwise.
        EXPECT_GE(world.now, c.setpointsBack ? 10000 : 5000) << c.name;
    }
}

TEST_F(Phases, AnUnacknowledgedEmergencyStopLetsTheTriacCheckGoOn) {
    w.masters[1].hiwRefused = true;
    DiagRun run = engine.NewRun(Chosen({1, 2}));
    // Ten seconds bound the triac check, so the zone can be reported only a limited number of
    // times; the test allows 2 to 21 reports.
    run.MaxDiagTime = 10;
    w.Z(3).triac = true;
    EXPECT_EQ(engine.TriacCheck(run), kvzDiagnose::DiagComplete);
    EXPECT_TRUE(HasLine(lines, 1638, kvzDiagnose::LineFault));
    // Each pass reports the zone again, but only once per device phase.
    EXPECT_GT(CountLines(lines, 1661), 1);
    EXPECT_LE(CountLines(lines, 1661), 21);
}

TEST_F(Phases, AfterAnEmergencyStopTheOutputsGoOffBeforeAnyZoneIsPutBack) {
    w.Z(3).triac = true;
    engine.DoDiagnose(Chosen({1, 2, 3, 4}));
    ASSERT_TRUE(HasLine(lines, 1681, kvzDiagnose::LineAborted));
    // Last output switch-off against last mode write to zone 1; the switch-off must come first.
    const int off = IndexOf(QStringLiteral("ENA=0"), true);
    const int lastMode = IndexOf(QStringLiteral("Z1:2001=*"), true);
    ASSERT_GE(off, 0);
    EXPECT_LT(off, lastMode);
    EXPECT_FALSE(w.outputsOn);
}

// ---- save and restore ------------------------------------------------------------------

TEST_F(Phases, SavePhaseExcludesZonesThatCannotBeTested) {
    // Three reasons for exclusion: monitoring on, no group, sensor break. Each is expected as a
    // line in state 2 (1649, 1651, 1650).
    w.Z(1).monitoring = true;
    w.Z(2).group = 0;
    w.Z(3).sensorBreak = true;
    DiagRun run = engine.NewRun(Chosen({1, 2, 3, 4}));
    ASSERT_EQ(engine.SaveKVZconfig(run), kvzDiagnose::DiagComplete);
    EXPECT_TRUE(HasLine(lines, 1649, 2));
    EXPECT_TRUE(HasLine(lines, 1651, 2));
    EXPECT_TRUE(HasLine(lines, 1650, 2));
    // Nine entries for eight zones plus slot 0; zone 4 is the only zone still in the test.
    EXPECT_EQ(run.Selected, (std::vector<bool>{false, false, false, false, true, false, false, false, false}));
    // Excluded zones are switched off like every zone outside the test.
    EXPECT_EQ(w.Z(1).mode, 0);
    EXPECT_EQ(w.Z(4).mode, 1);
    EXPECT_EQ(w.Z(5).mode, 0);
    engine.RestoreKVZconfig(run, kvzDiagnose::DiagComplete);
    // After the restore, every zone is back in mode 2, the mode they started in.
    for (int z = 1; z <= 8; ++z)
        EXPECT_EQ(w.Z(z).mode, 2) << z;
}

TEST_F(Phases, UnreadableCurrentMonitoringIsAskedAbout) {
    struct Case {
        int16_t button;
        int16_t outcome;
        int writesOff, restoredTo;
    };
    // "An": off for the test, on again after; "Aus": neither written nor
    // restored; "Diagnoseende": the run stops before the zone is touched.
    const Case cases[] = {{1, 0, 1, 1}, {2, 0, 0, -1}, {3, 2, 0, -1}};
    for (const Case& c : cases) {
        ScriptedWorld world({{1, 1, 2, 2}});
        world.Z(1).p21Unreadable = true;
        // The question about unreadable monitoring (1652) gets the case's button; every other
        // question gets button 3.
        world.answer = [&](const QString& text, const QString&, const QString&) {
            return Matches(text, 1652) ? c.button : int16_t(3);
        };
        RunList list;
        Diagnose e{DiagWorld{world, world, world, world, world, world, world, world, list}};
        // Two zones, only zone 1 chosen.
        DiagRun run = e.NewRun({false, true, false});
        EXPECT_EQ(e.SaveKVZconfig(run), c.outcome) << c.button;
        EXPECT_EQ(world.Written(1, kvzDiagnose::CodeCurrentMonitoring), c.writesOff) << c.button;
        e.RestoreKVZconfig(run, c.outcome);
        // NoValue means monitoring was never written for zone 1 in the "Aus" and "Diagnoseende"
        // cases.
        EXPECT_EQ(world.LastWritten(1, kvzDiagnose::CodeCurrentMonitoring),
                  c.restoredTo < 0 ? kvzDiagnose::NoValue : c.restoredTo)
            << c.button;
        // When the run stops at the question (outcome 2), zone 1's mode must not have been written
        // at all.
        if (c.outcome == 2)
            EXPECT_EQ(world.Written(1, kvzDiagnose::CodeMode), 0);
    }
}

TEST_F(Phases, RestorePutsBackModeOutputAndCurrentMonitoringAsTheyWere) {
    w.Z(1).mode = 2;                       // control: only the mode comes back
    w.Z(2).mode = 1;                       // manual at 40 %: stays manual, 40 written
    w.Z(2).manualOutput = 40;
    w.Z(3).p21 = 0;                        // monitoring off stays off
    w.Z(5).p21 = 1;                        // type 3: never read, written nor restored
    DiagRun run = engine.NewRun(Chosen({1, 2, 3, 5}));
    ASSERT_EQ(engine.SaveKVZconfig(run), kvzDiagnose::DiagComplete);
    // During the test, zone 1's monitoring has been written off.
    EXPECT_EQ(w.Z(1).p21, 0);
    engine.RestoreKVZconfig(run, kvzDiagnose::DiagComplete);
    EXPECT_EQ(w.Z(1).mode, 2);
    EXPECT_EQ(w.Z(1).p21, 1);
    EXPECT_EQ(w.Z(2).mode, 1);
    EXPECT_EQ(w.Z(2).manualOutput, 40);
    EXPECT_EQ(w.Written(2, kvzDiagnose::CodeMode), 1);  // manual for the test, not again
    EXPECT_EQ(w.Z(3).p21, 0);
    EXPECT_EQ(w.Written(3, kvzDiagnose::CodeCurrentMonitoring), 0);
    EXPECT_EQ(w.Written(5, kvzDiagnose::CodeCurrentMonitoring), 0);
    EXPECT_EQ(Messages(lines).back().first, LNG_Main::GetText(1665));
}

TEST_F(Phases, ZonesOutsideTheTestKeepTheirCurrentMonitoring) {
    // Zones 1 and 2 lie below the heated zones: the resets after each zone
    // must not switch their monitoring off, which no restore would undo.
    engine.DoDiagnose(Chosen({3, 4}));
    EXPECT_EQ(w.Written(1, kvzDiagnose::CodeCurrentMonitoring), 0);
    EXPECT_EQ(w.Written(2, kvzDiagnose::CodeCurrentMonitoring), 0);
    EXPECT_EQ(w.Z(1).p21, 1);
    EXPECT_EQ(w.Z(3).p21, 1);
}

TEST_F(Phases, AZoneExcludedDuringTheChecksGetsItsSettingsBack) {
    int phase = 0;
    // onPhase is called by the world at each phase; on the second call, zone 2 gets a sensor
    // break.
    w.onPhase = [&] {
        if (++phase == 2)
            w.Z(2).sensorBreak = true;  // found by the triac check
    };
    engine.DoDiagnose(Chosen({1, 2, 3}));
    // Zone 2 is excluded mid-run with a fault line, yet its monitoring and mode still come back.
    ASSERT_TRUE(HasLine(lines, 1662, kvzDiagnose::LineFault));
    EXPECT_EQ(w.Z(2).p21, 1);
    EXPECT_EQ(w.Z(2).mode, 2);
}

TEST_F(Phases, ASavedOutputThatCouldNotBeReadIsNotWrittenBack) {
    w.Z(2).mode = 1;
    w.Z(2).manualOutput = 40;
    // Zone 2 is manual, but its output cannot be read, so the save phase asks about it (1656).
    w.Z(2).outputUnreadable = true;
    DiagRun run = engine.NewRun(Chosen({2}));
    ASSERT_EQ(engine.SaveKVZconfig(run), kvzDiagnose::DiagComplete);
    EXPECT_TRUE(Asked(1656));
    // Cleared so only questions raised by the restore are checked.
    w.questions.clear();
    engine.RestoreKVZconfig(run, kvzDiagnose::DiagComplete);
    EXPECT_FALSE(Asked(1647));
    EXPECT_TRUE(HasLine(lines, 1656, kvzDiagnose::LineInfo));
    EXPECT_EQ(w.LastWritten(2, kvzDiagnose::CodeOutput), 0);
}

// ---- start temperature ------------------------------------------------------------------

TEST_F(Phases, StartTemperature) {
    // Start temperatures of zones 1..n, the answer to the "wait?" question, the expected outcome,
    // and the last line with its state.
    struct Case {
        const char* name;
        std::vector<double> temps;  // zones 1..n
        int16_t answer;             // to "wait?"
        int16_t outcome;
        int line, state;
    };
    const Case cases[] = {
        {"exactly at the start temperature", {100, 50}, 1, 0, 1644, 1},
        {"one too warm, cancelled", {101, 50}, 3, 2, 1639, 3},
        {"two too warm, cancelled", {120, 101, 50}, 3, 2, 1640, 3},
        {"waited until cool", {103, 50}, 1, 0, 1644, 1},
    };
    for (const Case& c : cases) {
        // One controller with as many zones as the case has temperatures, all of them off.
        ScriptedWorld world({{1, 1, int(c.temps.size()), 3}});
        for (size_t i = 0; i < c.temps.size(); ++i) {
            world.Z(int(i) + 1).temp = c.temps[i];
            world.Z(int(i) + 1).mode = 0;
        }
        world.answer = [&](const QString&, const QString&, const QString&) { return c.answer; };
        RunList list;
        Diagnose e{DiagWorld{world, world, world, world, world, world, world, world, list}};
        DiagRun run = e.NewRun(std::vector<bool>(c.temps.size() + 1, true));
        EXPECT_EQ(e.CheckStartTemperatur(run, 100), c.outcome) << c.name;
        ASSERT_FALSE(list.Lines().empty()) << c.name;
        EXPECT_TRUE(Matches(Messages(list).back().first, c.line)) << c.name;
        EXPECT_EQ(Messages(list).back().second, c.state) << c.name;
        EXPECT_EQ(list.Count(), 1) << c.name;  // the too-warm line is replaced, not kept
    }
    // A single zone at 101 °C checks the exact wording: zone number padded to three digits, then
    // the temperature.
    ScriptedWorld world({{1, 1, 1, 3}});
    world.Z(1).temp = 101;
    world.answer = [](const QString&, const QString&, const QString&) { return int16_t(3); };
    RunList list;
    Diagnose e{DiagWorld{world, world, world, world, world, world, world, world, list}};
    DiagRun run = e.NewRun({false, true});
    e.CheckStartTemperatur(run, 100);
    EXPECT_EQ(Messages(list).back().first, QStringLiteral("Zone 001 hat 101°C und ist zu warm für die Diagnose."));
}

// ---- triac and wiring check ----------------------------------------------------------------

TEST_F(Phases, ALineAddedDuringATriacPassIsNotOverwrittenByTheProgress) {
    DiagRun run = engine.NewRun(Chosen({1, 2}));
    // Ten seconds for the triac check. On the third phase call, zone 2 gets a sensor break.
    run.MaxDiagTime = 10;
    int phase = 0;
    w.onPhase = [&] {
        if (++phase == 3)
            w.Z(2).sensorBreak = true;
    };
    EXPECT_EQ(engine.TriacCheck(run), kvzDiagnose::DiagComplete);
    EXPECT_TRUE(HasLine(lines, 1662, kvzDiagnose::LineFault));
    // The zone with the sensor break is dropped from the run.
    EXPECT_FALSE(run.Selected[2]);
    EXPECT_EQ(Messages(lines).back(), std::make_pair(LNG_Main::GetText(1664), 1));
    // The check lasts its time on the run's own clock.
    EXPECT_GE(w.now, 10000);
    EXPECT_LT(w.now, 11000);
}

TEST_F(Phases, AZoneThatGotThereInTheLastPassPasses) {
    // The time between two looks is spent in the loop (600 ms a poll): the
    // zone reaches its rise in the pass that began just before the end.
    w.msPerPoll = 600;
    // Group 1 heats for 10 s at power 20.
    w.groups[1].DiagTime = 10;
    w.groups[1].DiagPower = 20;
    w.Z(1).weak = 1.125;  // about 0.44 K/s: 4.1 K after 9.4 s, 4.6 K after 10.5 s
    w.Z(1).mode = 1;
    DiagRun run = engine.NewRun(Chosen({1}));
    // All zones are marked prepared so the wiring check can run without the earlier phases.
    std::fill(run.Prepared.begin(), run.Prepared.end(), true);
    const int64_t start = w.now;
    int16_t outcome = engine.WiringCheck(run);
    EXPECT_EQ(outcome, kvzDiagnose::DiagComplete);
    const bool passed = HasLine(lines, 1674, kvzDiagnose::LinePassed);
    const bool tooSlow = HasLine(lines, 1673, kvzDiagnose::LineFault);
    // Exactly one verdict, passed or too slow, for the zone.
    EXPECT_NE(passed, tooSlow);
    // A pass that read the rise before the end must not be judged by the
    // clock read afterwards.
    EXPECT_GT(w.now - start, 10000);
    EXPECT_TRUE(passed);
}

TEST_F(Phases, ThePowerOfAZoneIsCheckedOffBeforeTheNextZoneHeats) {
    // Zone 1 passes; switching it off fails and the operator ignores it: the
    // check ends instead of heating zone 2 beside a zone still at power.
    DiagRun run = engine.NewRun(Chosen({1, 2}));
    std::fill(run.Prepared.begin(), run.Prepared.end(), true);
    // Both zones start in manual mode.
    w.Z(1).mode = w.Z(2).mode = 1;
    // Output writes of zone 1 fail from its heating on.
    w.onPhase = [&] {
        for (const auto& [text, state] : Messages(lines))
            if (Matches(text, 1672))
                w.failZone[{1, kvzDiagnose::CodeOutput}] = -1;
    };
    EXPECT_EQ(engine.WiringCheck(run), kvzDiagnose::DiagCancelled);
    EXPECT_TRUE(Asked(1657));
    EXPECT_TRUE(HasLine(lines, 1657, kvzDiagnose::LineAborted));
    // Zone 2 never receives an output write.
    EXPECT_EQ(w.Written(2, kvzDiagnose::CodeOutput), 0);
}

TEST_F(Phases, StopWhileHeatingSwitchesTheZoneOffOrSaysItCouldNot) {
    // The same failing switch-off, with a stop requested while zone 1 heats. The run ends Stopped,
    // but the failure is still asked about and logged as aborted.
    w.onPhase = [&] {
        for (const auto& [text, state] : Messages(lines))
            if (Matches(text, 1672)) {
                w.failZone[{1, kvzDiagnose::CodeOutput}] = -1;
                engine.RequestStop();
            }
    };
    DiagRun run = engine.NewRun(Chosen({1}));
    w.Z(1).mode = 1;
    EXPECT_EQ(engine.WiringCheck(run), kvzDiagnose::DiagStopped);
    EXPECT_TRUE(Asked(1657));
    EXPECT_TRUE(HasLine(lines, 1657, kvzDiagnose::LineAborted));
}

TEST_F(Phases, WiringCheckEdges) {
    // A neighbour that warms without an alarm is no wiring fault; a zone
    // without a value and without the sensor-break bit shows -10024.
    w.Z(2).crossed = 3;
    w.Z(3).crossed = 2;
    w.Z(3).extraAlarm = 0;
    DiagRun run = engine.NewRun(Chosen({2}));
    std::fill(run.Prepared.begin(), run.Prepared.end(), true);
    w.onPhase = [&] { w.Z(3).undrivenMin = 1e9; };  // no alarm can build up
    EXPECT_EQ(engine.WiringCheck(run), kvzDiagnose::DiagComplete);
    EXPECT_FALSE(HasLine(lines, 1670));
    EXPECT_TRUE(HasLine(lines, 1673, 2));  // its own heater sits behind zone 3's channel

    // Second part: the lines are cleared and the phase hook removed. After the third poll a stop
    // is requested, so the check cannot wait forever for a value.
    lines.Clear();
    w.onPhase = nullptr;
    int polls = 0;
    w.onPoll = [&] {
        if (++polls > 3)
            engine.RequestStop();
    };
    DiagRun run2 = engine.NewRun(Chosen({4}));
    w.Z(4).noValue = true;
    EXPECT_EQ(engine.WiringCheck(run2), kvzDiagnose::DiagStopped);  // never gets a start value
    EXPECT_FALSE(HasLine(lines, 1667));
}

// NewRun reads the temperature unit, so a second run is needed after switching the unit to 2.
TEST_F(Phases, TheStepIsNineDegreesFahrenheitElseFive) {
    engine.NewRun(Chosen({1}));
    EXPECT_EQ(engine.TempStep(), 5);
    w.unit = 2;
    engine.NewRun(Chosen({1}));
    EXPECT_EQ(engine.TempStep(), 9);
}

// ---- the run's frame ------------------------------------------------------------------------

TEST_F(Phases, NoZoneChosenShowsTheMessageAndTouchesNothing) {
    // With nothing chosen, the old line stays the only line, and no lock or event is taken.
    lines.SetLines({{QStringLiteral("old"), 0}});
    engine.DoDiagnose(Chosen({}));
    EXPECT_TRUE(Asked(1675));
    EXPECT_TRUE(w.locks.empty());
    EXPECT_TRUE(w.events.empty());
    EXPECT_EQ(lines.Count(), 1);
}

TEST_F(Phases, EveryChosenZoneExcludedEndsCompleteAndRestores) {
    // The only chosen zone is excluded for monitoring. The run ends complete (1680, state 0, event
    // 1691), and zone 1 gets its mode back.
    w.Z(1).monitoring = true;
    engine.DoDiagnose(Chosen({1}));
    EXPECT_TRUE(HasLine(lines, 1680, 0));
    EXPECT_EQ(w.events.back().meldung, LNG_Main::GetText(1691));
    EXPECT_EQ(w.Z(1).mode, 2);
}

TEST_F(Phases, AStopDuringTheSavePhaseEndsTheRunStopped) {
    // The stop arrives at the third poll, still within the save phase.
    w.onPoll = [&] {
        if (w.polls == 3)
            engine.RequestStop();
    };
    engine.DoDiagnose(Chosen({1, 2, 3, 4}));
    // The run ends stopped (1684, state 3, event 1686), and zones 1 to 8 are all back in mode 2.
    EXPECT_TRUE(HasLine(lines, 1684, 3));
    EXPECT_EQ(w.events.back().meldung, LNG_Main::GetText(1686));
    for (int z = 1; z <= 8; ++z)
        EXPECT_EQ(w.Z(z).mode, 2) << z;
    EXPECT_EQ(w.Written(4, kvzDiagnose::CodeMode), 0);  // never reached
}

}  // namespace
