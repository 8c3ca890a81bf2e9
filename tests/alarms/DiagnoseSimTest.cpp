// Whole diagnosis runs against the real simulator over the real bus
// library, with the faults injected on the simulator's control channel. The
// simulator runs five times faster than real time and so does the run's
// clock; values reach the zones through the device phase as in the station.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <iostream>

#include "AlarmTestSupport.h"
#include "ScriptedWorld.h"
#include "alarms/diagnosis/Diagnose.h"
#include "alarms/diagnosis/StationWorld.h"
#include "devices/AskPath.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/TemperatureUnit.h"
#include "support/StationSupport.h"

using namespace kvztest;
using kvzDiagnose::DiagWorld;
using kvzDiagnose::Diagnose;

namespace {

// Must equal the "SPEED 5" that SetUp sends to the simulator, so the run's clock and the simulated
// heating go at the same pace. TearDown puts the shared simulator back to "SPEED 1".
constexpr int kSpeed = 5;
// There are two devices of four zones each, as in kConfig. Run also sizes its choice vector from
// this, with index 0 unused.
constexpr int kZones = 8;

// Master 1 (a "KVZ": current monitoring P21) with four zones, slave 2 with
// four; every zone cold and idle, the automatic power mode of the cabinet on.
const char* const kConfig =
    "[STATION]\nAmbient=22\n"
    "[DEVICE_01]\nType=KVZ\nMaster=1\nZones=4\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=0\nAutoPower=1\n"
    "[DEVICE_02]\nType=KVZ III\nMaster=1\nZones=4\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=0\n";

// Reads each device's status over the bus into Devices(a) first, then calls Refresh_DDE on each
// zone. This is the only path by which simulator values reach the zones' cached values, since
// PhasePump::Poll does nothing.
void DevicePhase() {
    for (int a = 1; a <= 2; ++a)
        Devices(a).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(uint8_t(a)));
    for (int z = 1; z <= kZones; ++z)
        Zones(z).Refresh_DDE();
}

// The run's clock at the simulator's pace.
struct FastClock : kvzDiagnose::DiagClock {
    // Steady-clock milliseconds times kSpeed. For example, 2 real seconds read as 10000 ms, so the
    // run's waits end in a fifth of real time.
    int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * kSpeed;
    }
};

// A device phase per wait, as the main timer would run it meanwhile.
struct PhasePump : kvzDiagnose::DiagPump {
    // This is called after every device phase. Once chains further hooks onto it.
    std::function<void()> onPhase;
    void Poll() override {}
    // Sleeps 40 real ms (200 ms on FastClock), then runs a device phase, then the hook. A hook
    // therefore always sees freshly cached zone values.
    void WaitPhase() override {
        QThread::msleep(40);
        DevicePhase();
        if (onPhase)
            onPhase();
    }
};

// Every LockDiagControl call is appended to locks. The wiring test expects exactly one lock
// followed by one release.
struct Host : kvzDiagnose::DiagHost {
    bool on = true;
    std::vector<bool> locks;
    bool OutputsOn() const override { return on; }
    void SetOutputsOn(bool o) override { on = o; }
    void ShowOutputsState() override {}
    void LockDiagControl(bool lock) override { locks.push_back(lock); }
};

// Only the message text of each logged event is kept. The tests compare the last one.
struct Events : kvzDiagnose::DiagEventLog {
    std::vector<QString> texts;
    void ErrLog(int16_t, const QString&, int16_t, const QString& meldung) override { texts.push_back(meldung); }
};

class DiagnoseSimTest : public ::testing::Test {
protected:
    // One simulator is started for the whole suite and shared by every test and case. Per-test
    // state is set again in SetUp.
    static void SetUpTestSuite() {
        App();
        rig = new ConfiguredSimulator();
        ASSERT_TRUE(rig->Start(kConfig));
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }

    // Resets the process side (language, model, bus, group 1's diagnosis values, controllers) and
    // then the simulator side. SetUp then blocks until a device phase shows the simulator's values
    // in every zone. The triac test also calls it directly, once per case.
    void SetUp() override {
        ASSERT_NE(rig, nullptr);
        LNG_Main::SetLngId(1);
        modHinweis::InitButtonTexts();
        // Every error report is recorded and answered with Leave. A test can then fail on a
        // nonempty reports list instead of stalling on a question.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r.procedure + " " + r.description);
            return int16_t(ErrPtnr::Leave);
        });
        KvzModel::Reset();
        DlBusLibrary* bus = &rig->bus;
        SetBus(bus);
        IsOnline = 255;
        ZoneCount = kZones;
        host.on = true;
        ZoneAppearance::SetTemperatureUnit(1);
        clsGroupInfo& g = GroupInfos(1);
        g.name = "Form";
        g.UseGroup = true;
        g.DiagTime = 10;
        g.DiagPower = 60;
        g.DiagStartTemp = 100;
        ASSERT_TRUE(AttachControllers(*bus, {{1, 1, 4, 2}, {2, 1, 4, 3}}));
        for (int z = 1; z <= kZones; ++z)
            Zones(z).SetGRUPPE(1);
        // CLEAR is sent before any value below, so none of the settings that follow are undone by
        // it.
        Control("CLEAR");
        // The master's HI value of 450 is what the triac cases expect back, and APM 1 is the
        // automatic power mode the wiring test expects restored.
        ASSERT_EQ(bus->KVZ485_SetGlobVal(1, "?HIW", 450), 0);
        ASSERT_EQ(bus->KVZ485_SetGlobVal(1, "?APM", 1), 0);
        Control("SPEED 5");
        Control("OUTPUTS 1 1");
        for (int a = 1; a <= 2; ++a)
            for (int ch = 1; ch <= 4; ++ch) {
                Control(QStringLiteral("SET %1 %2 TEMP 22").arg(a).arg(ch));
                Control(QStringLiteral("SET %1 %2 MODE 2").arg(a).arg(ch));
                Control(QStringLiteral("SET %1 %2 OUTPUT 0").arg(a).arg(ch));
                // Current monitoring (P21) is 1 on the master's four zones and 0 on the slave's.
                // The wait below and the wiring test's final check rely on this split.
                Control(QStringLiteral("SET %1 %2 P21 %3").arg(a).arg(ch).arg(a == 1 ? 1 : 0));
            }
        Control("SET 1 1 MODE 1");  // one zone in manual mode at 30 %
        Control("SET 1 1 OUTPUT 30");
        Control("SET 1 1 TEMP 22");
        // Every zone's values, its current monitoring included, in the cache.
        ASSERT_TRUE(WaitFor([] {
            DevicePhase();
            for (int z = 1; z <= kZones; ++z)
                if (Zones(z).Istwert() == kvzDiagnose::NoValue || Zones(z).Parameter(21) == kvzDiagnose::NoValue ||
                    Zones(z).Betriebsart() != (z == 1 ? 1 : 2) || (z <= 4 && Zones(z).Parameter(21) != 1))
                    return false;
            return Zones(1).Stellgrad() == 30;
        }, 20000));
        Control("SET 1 1 TEMP 22");
    }
    // Slows the shared simulator back down and detaches the bus. On a failure it prints every
    // run-list line with its state to help diagnosis.
    void TearDown() override {
        Control("SPEED 1");
        SetBus(nullptr);
        IsOnline = 0;
        ErrPtnr::SetAnswerProvider({});
        KvzModel::Reset();
        if (HasFailure())
            for (const auto& [text, state] : Messages(lines))
                std::cout << state << "  " << text.toStdString() << "\n";
    }

    // Sends one control line and returns the simulator's raw answer. Field picks one key out of
    // that answer.
    static std::string Control(const QString& line) { return rig->sim.Control(line.toStdString()); }
    static std::string Field(const QString& command, const char* key) {
        return SimulatorProcess::Field(Control(command), key);
    }
    // When a line of the text naming the zone first appears, act once.
    void Once(int textId, const QString& zone, std::function<void()> act) {
        // The flag is shared, so every copy of the chained lambda sees that the action already
        // ran. An action fires at most once, even if its line appears again.
        auto done = std::make_shared<bool>(false);
        // The earlier hook is called first, so several Once calls in one test all stay active.
        auto previous = pump.onPhase;
        pump.onPhase = [this, textId, zone, act, done, previous] {
            if (previous)
                previous();
            if (*done)
                return;
            // Every phase scans all lines. An empty zone string matches any line with that text
            // id, because contains("") is true.
            for (const auto& [text, state] : Messages(lines))
                if (Matches(text, textId) && text.contains(zone)) {
                    *done = true;
                    act();
                    return;
                }
        };
    }
    // The choice vector is indexed by zone number, 1 to kZones. A zone outside that range would
    // index past its end.
    void Run(std::initializer_list<int> zones) {
        std::vector<bool> chosen(kZones + 1, false);
        for (int z : zones)
            chosen[size_t(z)] = true;
        engine.DoDiagnose(chosen);
    }

    static ConfiguredSimulator* rig;
    std::vector<QString> reports;
    kvzDiagnose::StationWorld station;
    ScriptedPrompts prompts;
    FastClock clock;
    PhasePump pump;
    Events events;
    Host host;
    RunList lines;
    // This is declared last, so it is built after every member it is given references to. The
    // station plays several roles.
    Diagnose engine{DiagWorld{station, station, prompts, clock, pump, events, station, host, lines}};
};

ConfiguredSimulator* DiagnoseSimTest::rig = nullptr;

TEST_F(DiagnoseSimTest, WiringCheckFindsEveryFaultAndPutsTheControllersBack) {
    // Zone 2's sensor is reversed and zone 3 is weak. The two sensor breaks are injected only once
    // the run has reached a given line.
    Control("FAULT 1 2 REVERSED");
    Control("FAULT 1 3 WEAK 5");
    Control("FAULT 2 2 CROSSED 2 4");  // zones 6 and 8
    Once(1663, "", [] { Control("FAULT 2 1 SENSORBREAK"); });           // zone 5, found by the triac check
    Once(1668, "Zone 004", [] { Control("FAULT 1 4 SENSORBREAK"); });  // zone 4, while it heats
    Run({1, 2, 3, 4, 5, 6, 7, 8});

    // gtest streams the message only when the check fails, so reports.front() is evaluated only
    // when reports is not empty.
    EXPECT_TRUE(reports.empty()) << reports.front().toStdString();
    EXPECT_EQ(host.locks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(HasLine(lines, 1664, 1));
    EXPECT_TRUE(HasLine(lines, 1662, 2));
    const auto msgs = Messages(lines);
    // Returns the state of the first line that has that text id and contains the zone, or -1 when
    // there is none.
    auto line = [&](int id, const QString& zone) {
        for (const auto& [text, state] : msgs)
            if (Matches(text, id) && text.contains(zone))
                return state;
        return -1;
    };
    EXPECT_EQ(line(1674, "Zone 001"), 1);
    EXPECT_EQ(line(1669, "Zone 002"), 2);
    EXPECT_EQ(line(1673, ""), 2);
    EXPECT_EQ(line(1671, "Zone 004"), 2);
    EXPECT_EQ(line(1670, "Zone 008"), 2);
    EXPECT_TRUE(HasLine(lines, 1687, 3));
    EXPECT_EQ(msgs.back().first, LNG_Main::GetText(1692));
    EXPECT_EQ(events.texts.back(), LNG_Main::GetText(1689));

    // Back as they were: modes, the manual output, current monitoring, the
    // automatic power mode and the outputs.
    EXPECT_EQ(Field("ZONE 1 1", "mode"), "1");
    EXPECT_EQ(Field("ZONE 1 1", "manual"), "30");
    for (int a = 1; a <= 2; ++a)
        for (int ch = 1; ch <= 4; ++ch) {
            const QString zone = QStringLiteral("ZONE %1 %2").arg(a).arg(ch);
            if (a > 1 || ch > 1) {
                EXPECT_EQ(Field(zone, "mode"), "2") << zone.toStdString();
                EXPECT_EQ(Field(zone, "manual"), "0") << zone.toStdString();
            }
            EXPECT_EQ(Field(zone, "p21"), a == 1 ? "1" : "0") << zone.toStdString();
        }
    EXPECT_EQ(Field("DEVICE 1", "apm"), "1");
    EXPECT_EQ(Field("DEVICE 1", "outputs"), "1");
}

TEST_F(DiagnoseSimTest, ATriacDefectTripsTheContactor) {
    // Each case gives the lines expected with their states, the ending line (expected with state
    // 3), the expected outputs state and whether the HI value returns to 450.
    struct Case {
        const char* name;
        const char* rule;  // on the master's HI value
        std::vector<std::pair<int, int>> lines;
        int end, outputs;
        bool hiwBack;  // the HI value is 450 again
    };
    const Case cases[] = {
        {"acknowledged", nullptr, {{1661, 2}}, 1681, 0, true},
        {"old HI value unknown", "IGNORE 1 HIW READ", {{1661, 2}, {1636, 2}}, 1681, 0, false},
        {"contactor refused", "REFUSE 1 HIW WRITE", {{1661, 2}, {1638, 2}, {1670, 2}}, 1687, 1, true},
    };
    for (const Case& c : cases) {
        // Calling SetUp and TearDown around each case starts every case from the same simulator
        // state. The fixture's own SetUp and TearDown still run around the whole body.
        SetUp();
        Control("FAULT 2 2 TRIAC");  // zone 6 heats without output
        // An optional rule makes the simulator ignore the read of, or refuse the write to, the
        // master's HI value.
        if (c.rule)
            Control(c.rule);
        Run({1});
        for (const auto& [id, state] : c.lines)
            EXPECT_TRUE(HasLine(lines, id, state)) << c.name << ": " << id;
        EXPECT_TRUE(HasLine(lines, c.end, 3)) << c.name;
        EXPECT_EQ(Field("DEVICE 1", "outputs"), std::to_string(c.outputs)) << c.name;
        // The check is whether hiw reads "450", matched against hiwBack. With an unknown old value
        // it is expected not to.
        EXPECT_EQ(Field("DEVICE 1", "hiw") == "450", c.hiwBack) << c.name;
        EXPECT_EQ(Field("ZONE 1 1", "mode"), "1") << c.name;
        TearDown();
    }
}

}  // namespace
