// Whole diagnosis runs on a scripted world: each scenario checks the run
// lines, the events, and that the controllers end as they began.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <iostream>

#include "ScriptedWorld.h"
#include "alarms/diagnosis/Diagnose.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"

using namespace kvztest;
using kvzDiagnose::Diagnose;
using kvzDiagnose::DiagWorld;

namespace {

// Master 1 (type 2: current monitoring) with four zones, slave 2 (type 3)
// with four; zone 2 in manual mode at 40 %, zone 6 off.
std::vector<ScriptedWorld::Controller> Station() { return {{1, 1, 4, 2}, {2, 1, 4, 3}}; }

// A whole-run rig: world, run list and engine, declared in that order so the engine refers to
// members that already exist. The constructor applies the departures from defaults described above
// the station, plus monitoring off on zone 3 and automatic power mode 1 on master 1.
struct Rig {
    ScriptedWorld w{Station()};
    RunList lines;
    Diagnose engine{DiagWorld{w, w, w, w, w, w, w, w, lines}};
    std::vector<ScriptedWorld::Zone> before;
    int apmBefore = 0;

    Rig() {
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        w.Z(2).mode = 1;
        w.Z(2).manualOutput = 40;
        w.Z(6).mode = 0;
        w.Z(3).p21 = 0;
        w.masters[1].apm = 1;
    }
    void Run(const std::vector<int>& zones) {
        // The snapshot is taken when Run is called, after the scenario's setup, so Restored
        // compares against the state at the start of the run.
        before = w.zones;
        apmBefore = w.masters[1].apm;
        std::vector<bool> chosen(size_t(w.zoneCount) + 1, false);
        for (int z : zones)
            chosen[size_t(z)] = true;
        engine.DoDiagnose(chosen);
    }
    // Every zone the station still has back in its mode, its manual output
    // and its current monitoring; the automatic power mode back.
    ::testing::AssertionResult Restored() const {
        // Only zones up to the current zone count are compared.
        for (int z = 1; z <= w.zoneCount; ++z) {
            const auto& now = w.zones[size_t(z - 1)];
            const auto& was = before[size_t(z - 1)];
            if (now.mode != was.mode)
                return ::testing::AssertionFailure() << "zone " << z << " mode " << now.mode << " was " << was.mode;
            // The manual output is compared only for zones that were manual before.
            if (was.mode == 1 && now.manualOutput != was.manualOutput)
                return ::testing::AssertionFailure() << "zone " << z << " output " << now.manualOutput;
            if (now.p21 != was.p21)
                return ::testing::AssertionFailure() << "zone " << z << " P21 " << now.p21 << " was " << was.p21;
        }
        if (w.masters.at(1).apm != apmBefore)
            return ::testing::AssertionFailure() << "APM " << w.masters.at(1).apm;
        return ::testing::AssertionSuccess();
    }
    bool Logged(int textId) const {
        for (const auto& e : w.events)
            if (e.meldung == LNG_Main::GetText(textId))
                return true;
        return false;
    }
};

// endLine must appear in state 3 unless it is 0. endEvent is the last event. `lines` are required
// (id, state) pairs, `absent` ids must not appear, and outputsOnAfter is the expected outputs
// state at the end.
struct Scenario {
    const char* name;
    std::function<void(Rig&)> setup;
    std::vector<int> zones;
    int endLine;   // 0: none
    int endEvent;
    std::vector<std::pair<int, int>> lines;  // text id, state
    std::vector<int> absent;
    bool outputsOnAfter = true;
};

// Lets gtest print the scenario's name instead of its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class DiagnoseRun : public ::testing::TestWithParam<Scenario> {
protected:
    void SetUp() override {
        // Reports are kept with their module and answered with Leave; TearDown removes the
        // provider.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r.module + "." + r.procedure + " " + r.description);
            return int16_t(ErrPtnr::Leave);
        });
    }
    void TearDown() override { ErrPtnr::SetAnswerProvider({}); }
    std::vector<QString> reports;
};

// When the waiting line of a zone appears, act once.
std::function<void()> WhenHeating(Rig& rig, int zone, std::function<void()> act) {
    // Shared, so every copy of the returned function sees the same flag and `act` runs once
    // however often onPhase is called.
    auto done = std::make_shared<bool>(false);
    return [&rig, zone, act, done] {
        if (*done)
            return;
        for (const auto& [text, state] : Messages(rig.lines))
            if (Matches(text, 1668) && text.contains(rig.w.Z(zone).name)) {
                *done = true;
                act();
                return;
            }
    };
}

const Scenario kScenarios[] = {
    {"Clean", [](Rig&) {}, {1, 2, 3, 4}, 0, 1691, {{1679, 1}, {1644, 1}, {1664, 1}, {1674, 1}}, {1673, 1669, 1670, 1681}},
    {"TriacDefectEmergencyStopAcknowledged", [](Rig& r) { r.w.Z(3).triac = true; }, {1, 2, 3, 4}, 1681, 1683,
     {{1661, 2}}, {1664, 1636, 1638}, false},
    {"EmergencyStopRefused",
     [](Rig& r) {
         r.w.Z(3).triac = true;
         r.w.masters[1].hiwRefused = true;
     },
     {1, 2, 4}, 1687, 1689, {{1661, 2}, {1638, 2}, {1670, 2}}, {1681, 1636}},
    {"EmergencyStopWithoutWriteBack",
     [](Rig& r) {
         r.w.Z(3).triac = true;
         r.w.masters[1].hiwWriteBackRefused = true;
     },
     {1, 2, 3, 4}, 1681, 1683, {{1661, 2}, {1636, 2}}, {1638}, false},
    {"ReversedSensor", [](Rig& r) { r.w.Z(3).reversed = true; }, {1, 2, 3, 4}, 0, 1691, {{1669, 2}, {1674, 1}}, {1670}},
    {"CrossedWiring",
     [](Rig& r) {
         r.w.Z(2).crossed = 4;
         r.w.Z(4).crossed = 2;
     },
     {1, 2, 3, 4}, 1687, 1689, {{1674, 1}, {1670, 2}}, {1673}},
    {"TooWeakHeater", [](Rig& r) { r.w.Z(4).weak = 0.05; }, {1, 2, 3, 4}, 0, 1691, {{1673, 2}, {1674, 1}}, {1670}},
    {"StopPressedWhileHeating",
     [](Rig& r) { r.w.onPhase = WhenHeating(r, 2, [&r] { r.engine.RequestStop(); }); }, {1, 2, 3, 4}, 1684, 1686,
     {{1674, 1}}, {1673}},
    {"SensorBreakWhileHeating",
     [](Rig& r) { r.w.onPhase = WhenHeating(r, 2, [&r] { r.w.Z(2).sensorBreak = true; }); }, {1, 2, 3, 4}, 0, 1691,
     {{1671, 2}}, {}},
    {"ZoneCountShrinksMidRun",
     [](Rig& r) { r.w.onPhase = WhenHeating(r, 2, [&r] { r.w.zoneCount = 3; }); }, {1, 2, 3, 4, 5, 6, 7, 8}, 1684,
     1686, {}, {}},
    {"ZoneCountGrowsMidRun",
     [](Rig& r) {
         r.w.zoneCount = 6;
         r.w.onPhase = WhenHeating(r, 2, [&r] { r.w.zoneCount = 8; });
     },
     {1, 2, 3, 4, 5, 6}, 1684, 1686, {}, {}},
};

TEST_P(DiagnoseRun, EndsAsItShouldAndRestoresTheControllers) {
    const Scenario& s = GetParam();
    Rig rig;
    s.setup(rig);
    rig.Run(s.zones);

    // The streamed message is evaluated only on failure, so front() is reached only when reports
    // is not empty.
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    // The lock is taken once and released once.
    EXPECT_EQ(rig.w.locks, (std::vector<bool>{true, false}));
    ASSERT_FALSE(rig.w.events.empty());
    EXPECT_EQ(rig.w.events.front().meldung, LNG_Main::GetText(1677));
    EXPECT_EQ(rig.w.events.back().meldung, LNG_Main::GetText(s.endEvent));
    // Whatever the outcome, the last line is 1692 in state 0.
    EXPECT_EQ(Messages(rig.lines).back(), std::make_pair(LNG_Main::GetText(1692), 0));
    if (s.endLine)
        EXPECT_TRUE(HasLine(rig.lines, s.endLine, 3)) << s.endLine;
    for (const auto& [id, state] : s.lines)
        EXPECT_TRUE(HasLine(rig.lines, id, state)) << "missing " << id << " in state " << state;
    for (int id : s.absent)
        EXPECT_FALSE(HasLine(rig.lines, id)) << "unexpected " << id;
    EXPECT_TRUE(rig.Restored());
    EXPECT_EQ(rig.w.outputsOn, s.outputsOnAfter);
    for (const auto& [a, m] : rig.w.masters)
        EXPECT_EQ(m.outputsOn, s.outputsOnAfter) << "master " << int(a);
    // No zone keeps a diagnosis output.
    for (int z = 1; z <= rig.w.zoneCount; ++z)
        if (rig.before[size_t(z - 1)].mode != 1)
            EXPECT_EQ(rig.w.Z(z).manualOutput == 0 || rig.w.Z(z).mode != 1, true) << "zone " << z;
    // Setting KVZ_DUMP_RUN prints the run lines even when the test passes.
    if (HasFailure() || qEnvironmentVariableIsSet("KVZ_DUMP_RUN"))
        for (const auto& [text, state] : Messages(rig.lines))
            std::cout << state << "  " << text.toStdString() << "\n";
}

// Each instance is named after its scenario.
INSTANTIATE_TEST_SUITE_P(Scenarios, DiagnoseRun, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
