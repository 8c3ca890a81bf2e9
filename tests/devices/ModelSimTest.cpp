/*
 * Integration tests run the model over the real bus library, answered by a simulator process
 * configured with kConfig: three controllers and nine zones. The suite starts the simulator once.
 * Each test builds a fresh model and attaches the controllers that identification would have
 * found. It then drives the model through DevicePhase as the main timer does, polling with
 * PhasesUntil because values arrive over time. The checks compare model values with simulator
 * state read over its control channel, with the display's percentages and wait texts, and with the
 * reports collected by the answer provider.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <string>

#include "support/StationSupport.h"
#include "ModelTestSupport.h"
#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/CollectionHelper.h"
#include "frame/ErrPtnr.h"
#include "frame/ProgramState.h"

namespace {

// Two cabinets: master 1 with slave 2, master 3 alone; nine zones.
const char* const kConfig =
    "[STATION]\nAmbient=21\n"
    "[DEVICE_01]\nType=KVZ III\nMaster=1\nZones=4\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=220\n"
    "[DEVICE_02]\nType=KVZ III\nMaster=1\nZones=3\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=230\n"
    "[DEVICE_03]\nType=KVZ III\nMaster=3\nZones=2\nProtocol=380\nHex=1\nAZ=101\nUnit=C\nMode=2\nSetpoint=240\n";

struct Cabinet {
    int address, zones, master;
};
// This mirrors kConfig. Zones 1 to 4 are on controller 1, zones 5 to 7 on controller 2 and zones 8
// and 9 on controller 3, so zone 6 is controller 2's zone 2 and zone 9 is controller 3's zone 2.
const Cabinet kControllers[] = {{1, 4, 1}, {2, 3, 1}, {3, 2, 3}};
constexpr int kZones = 9;

// The model over the real bus library, answered by the simulator process.
class ModelSimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureApp();
        rig = new ConfiguredSimulator();
        // If the simulator fails to start, the rig stays set but unusable; SetUp then fails on the
        // library check.
        ASSERT_TRUE(rig->Start(kConfig));
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(rig, nullptr);
        DlBusLibrary* bus = &rig->bus;
        ASSERT_TRUE(bus->IsLoaded());
        FreshModel(work.path(), &display);
        // Every error report is recorded and answered with Leave, so no test waits for input and
        // each can assert that no reports came.
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return int16_t(ErrPtnr::Leave);
        });
        SetBus(bus);
        IsOnline = 255;

        // What the identification would have found and told the library.
        std::vector<FoundController> found;
        for (const Cabinet& c : kControllers)
            found.push_back({c.address, c.master, c.zones});
        ASSERT_TRUE(AttachControllers(*bus, found));
    }
    void TearDown() override {
        // The bus is detached before the model is reset, so nothing reaches the library while the
        // state is torn down.
        SetBus(nullptr);
        IsOnline = 0;
        ModelHooks::Reset();
        ErrPtnr::SetAnswerProvider({});
        KvzModel::Reset();
    }

    // One device phase of the main timer.
    static void DevicePhase() {
        // Status words are read for addresses 1 to 3 before the zones refresh from the library's
        // record.
        for (int a = 1; a <= 3; ++a) Devices(a).SetDeviceStatus(Bus().KVZ485_GetDeviceStatus(uint8_t(a)));
        for (int z = 1; z <= kZones; ++z) Zones(z).Refresh_DDE();
    }
    // Runs device phases until the condition holds (generous time-out).
    static bool PhasesUntil(const std::function<bool()>& condition, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            DevicePhase();
            if (condition()) return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Reads the number in brackets from the last wait text that has one. It returns 0 when no text
    // carries a count.
    int ErrorCount() const {
        // The last failure text names the running count in brackets.
        int count = 0;
        for (const QString& t : display.waitTexts) {
            const auto open = t.indexOf('('), close = t.indexOf(')');
            if (open >= 0 && close > open) count = t.mid(open + 1, close - open - 1).toInt();
        }
        return count;
    }

    static ConfiguredSimulator* rig;
    QTemporaryDir work;
    RecordingDisplay display;
    std::vector<ErrPtnr::Report> reports;
};

ConfiguredSimulator* ModelSimTest::rig = nullptr;

TEST_F(ModelSimTest, ZonesRefreshFromTheLibrarysRecord) {
    // The test waits until every zone has an actual value and is in mode 2, as configured. The
    // setpoints then follow each controller's configured value.
    ASSERT_TRUE(PhasesUntil([] {
        for (int z = 1; z <= kZones; ++z)
            if (Zones(z).Istwert() == NoValue || Zones(z).Betriebsart() != 2) return false;
        return true;
    })) << "zone 1: actual " << Zones(1).Istwert() << " mode " << Zones(1).Betriebsart();
    EXPECT_EQ(Zones(1).Sollwert(), 220);
    EXPECT_EQ(Zones(5).Sollwert(), 230);
    EXPECT_EQ(Zones(9).Sollwert(), 240);
    EXPECT_EQ(Zones(9).GerAdr, 3);
    EXPECT_EQ(Zones(9).GerZon, 2);
    EXPECT_FALSE(Zones(1).IsCOMError());
    EXPECT_EQ(Zones(1).TemperaturEinheitString(), QString::fromUtf8("°C"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(ModelSimTest, SetpointReachesTheControllerAndComesBack) {
    ASSERT_TRUE(PhasesUntil([] { return Zones(6).Sollwert() == 230; }));
    // Zone 6's new setpoint must show in the simulator's zone 2 of controller 2 and then come back
    // through the library record. Restoring 230 leaves the configured state for later tests.
    EXPECT_EQ(Zones(6).SetKVZValue(0, 233), 0);
    const std::string zone = rig->sim.Control("ZONE 2 2");
    EXPECT_EQ(SimulatorProcess::Field(zone, "setpoint"), "233") << zone;
    ASSERT_TRUE(PhasesUntil([] { return Zones(6).Sollwert() == 233; }));
    EXPECT_EQ(Zones(6).SetKVZValue(0, 230), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ModelSimTest, ParametersAndLimitsAreReceived) {
    kvzAZDriver::CheckDriver();
    ASSERT_TRUE(KvzModel::Get().DriverLoaded);
    EXPECT_EQ(GlobParameters().Count(), 3);
    // The limits come from the controller: those of the simulator.
    ASSERT_TRUE(CollectionHelper::CollectionKeyExists(ZoneParameters(), "11"));
    // These limits come from the simulator's answers: parameter 11 has a minimum of -99 and
    // parameter 0 a maximum of 999.
    EXPECT_EQ(ZoneParameters().Item("11")->min, -99);
    EXPECT_EQ(ZoneParameters().Item("1")->min, 1);
    EXPECT_EQ(ZoneParameters().Item("0")->Max, 999);

    const int params = ZoneParameters().Count();
    kvzAZDriver::ReceiveParameter(true, true);
    // ReceiveParameter reports 3 plus three times the zone-parameter count as percentage steps,
    // ending at 100.
    const int total = 3 + params * 3;
    ASSERT_EQ(int(display.Percentages().size()), total);
    EXPECT_EQ(display.Percentages().back(), 100);
    EXPECT_EQ(ErrorCount(), 0);
    EXPECT_TRUE(KvzModel::Get().GlobParamsReceived);
    EXPECT_TRUE(KvzModel::Get().ZoneParamsReceived);

    const std::string device = rig->sim.Control("DEVICE 1");
    EXPECT_EQ(GlobParameters().Item("?HIW")->AktVal(1), std::stoi(SimulatorProcess::Field(device, "hiw"))) << device;
    EXPECT_EQ(GlobParameters().Item("?HIW")->AskCmd(2), "N/A");  // a slave
    EXPECT_EQ(ZoneParameters().Item("4")->AktVal(1), 100);
    EXPECT_EQ(ZoneParameters().Item("1")->AktVal(9), 80);
    EXPECT_EQ(ZoneParameters().Item("0")->AktVal(9), 240);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ModelSimTest, RefusedReadsAreCountedAsFailures) {
    kvzAZDriver::CheckDriver();
    const int params = ZoneParameters().Count();
    // Controller 3 refuses both reads. This should fail every zone parameter once plus the one
    // global parameter, so the error count is params + 1.
    ASSERT_EQ(rig->sim.Control("REFUSE 3 KAL").rfind("OK", 0), 0u);
    ASSERT_EQ(rig->sim.Control("REFUSE 3 HIW").rfind("OK", 0), 0u);
    kvzAZDriver::ReceiveParameter(true, true);
    EXPECT_EQ(GlobParameters().Item("?HIW")->AskCmd(3), "?");
    // Reads are re-allowed before the assertions, so a failed check never leaves the simulator
    // refusing for the next test.
    rig->sim.Control("ALLOW 3 KAL");
    rig->sim.Control("ALLOW 3 HIW");
    EXPECT_EQ(ErrorCount(), params + 1);
    EXPECT_EQ(GlobParameters().Item("?HIW")->AktVal(3), NoValue);
    // Zone 8 belongs to the refusing controller and has no value, while zone 7 on controller 2
    // keeps 100. The final wait text is cleared.
    EXPECT_EQ(ZoneParameters().Item("4")->AktVal(8), NoValue);
    EXPECT_EQ(ZoneParameters().Item("4")->AktVal(7), 100);
    EXPECT_EQ(display.waitTexts.back(), "");
    EXPECT_TRUE(reports.empty());
}

}  // namespace
