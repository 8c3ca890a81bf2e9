// The thermal model, the control loop, the cabinet contactor, tuning and the
// faults, driven in simulated time.
#include <gtest/gtest.h>

#include <algorithm>

#include "ControlCommands.h"
#include "SimTestSupport.h"
#include "Station.h"

using namespace kvzsim;

namespace {

class ModelTest : public ::testing::Test {
protected:
    Station s{simtest::SmallStation()};
    Controller& c1 = *s.Find(1);
    Zone& z1 = c1.zones[0];
    Zone& z2 = c1.zones[1];

    void Manual(Zone& z, int percent)
    {
        ASSERT_TRUE(s.SetMode(c1, z, 1));
        ASSERT_TRUE(s.SetManualOutput(c1, z, percent));
    }
    void Control(Controller& c, Zone& z, int setpoint)
    {
        ASSERT_TRUE(s.SetParameter(c, z, P_Setpoint, setpoint));
        ASSERT_TRUE(s.SetMode(c, z, 2));
    }
};

TEST_F(ModelTest, SixtyPercentHeatsAtLeastFiveDegreesInTenSeconds)
{
    // Manual 60 %, and control mode held at 60 % by the output limit.
    Manual(z1, 60);
    ASSERT_TRUE(s.SetParameter(c1, z2, P_OutputLimit, 60));
    Control(c1, z2, 300);
    s.Advance(10.0);
    EXPECT_GE(z1.tempC - 22.0, 5.0);
    EXPECT_GE(z2.tempC - 22.0, 5.0);
    EXPECT_EQ(s.OutputLevel(z2), 60);
    EXPECT_NEAR(z1.currentA, 500.0 / 230.0, 0.01);  // the heater's current while it is driven
}

TEST_F(ModelTest, ControlModeApproachesTheSetpoint)
{
    Control(c1, z1, 200);
    double peak = 0;
    for (int i = 0; i < 900; ++i) {
        s.Advance(1.0);
        peak = std::max(peak, z1.tempC);
    }
    EXPECT_NEAR(z1.tempC, 200.0, 1.5);
    EXPECT_LT(peak, 210.0);
    EXPECT_EQ(z1.alarm, 0);
    EXPECT_GT(s.Quality(c1, z1), 90);
    EXPECT_GT(s.OutputLevel(z1), 10);  // holding takes power

    // In degrees F: 392 F is 200 C.
    Controller& f = *s.Find(5);
    Control(f, f.zones[0], 392);
    s.Advance(900.0);
    EXPECT_NEAR(f.zones[0].tempC, 200.0, 1.5);
    EXPECT_NEAR(s.MeasuredValue(f, f.zones[0]), 392, 3);
}

TEST_F(ModelTest, ZoneOffAndSetpointZeroDoNotHeat)
{
    Control(c1, z1, 0);
    s.Advance(30.0);
    EXPECT_NEAR(z1.tempC, 22.0, 0.01);
    EXPECT_NEAR(z2.tempC, 22.0, 0.01);
    EXPECT_EQ(s.OutputLevel(z1), 0);
}

TEST_F(ModelTest, HiValueOpensTheCabinetContactor)
{
    Manual(z1, 100);
    s.Advance(10.0);
    int actual = s.MeasuredValue(c1, z1);
    ASSERT_TRUE(s.SetGlobal(c1, G_HiLimit, actual));  // the diagnosis' emergency stop
    s.Advance(0.2);
    EXPECT_FALSE(s.CabinetOf(c1).outputsOn);
    EXPECT_TRUE(z1.alarm & AL_Hi);
    EXPECT_EQ(s.DeviceStatus(*s.Find(2)) & DS_OutputsOn, 0);  // the slave's outputs too
    EXPECT_TRUE(s.CabinetOf(*s.Find(3)).outputsOn);          // another cabinet runs on
    double t = z1.tempC;
    s.Advance(5.0);
    EXPECT_LT(z1.tempC, t);  // no power: cooling
    // Stays open until switched on again with the HI value back above.
    ASSERT_TRUE(s.SetGlobal(c1, G_HiLimit, 450));
    s.Advance(1.0);
    EXPECT_FALSE(s.CabinetOf(c1).outputsOn);
    s.SetOutputs(c1, true);
    s.Advance(1.0);
    EXPECT_TRUE(s.CabinetOf(c1).outputsOn);
    EXPECT_GT(z1.tempC, t - 5.0);
}

TEST_F(ModelTest, SensorBreak)
{
    Control(c1, z1, 100);
    s.Advance(120.0);
    z1.faults.sensorBreak = true;
    s.Advance(0.2);
    EXPECT_EQ(s.MeasuredValue(c1, z1), SensorBreakValue);
    EXPECT_EQ(z1.alarm & (AL_SensorBreak | AL_SensorBreakManual), AL_SensorBreak | AL_SensorBreakManual);
    EXPECT_EQ(s.OutputLevel(z1), 0);  // no sensor, no heating
    // With the automatic power mode the zone holds its mean output.
    ASSERT_TRUE(s.SetGlobal(c1, G_AutoPower, 1));
    s.Advance(0.2);
    EXPECT_GT(s.OutputLevel(z1), 5);
    EXPECT_FALSE(s.SetTuning(c1, z1, 1));
}

TEST_F(ModelTest, ReversedSensorFallsWhileHeated)
{
    z1.faults.reversed = true;
    Manual(z1, 60);
    s.Advance(10.0);
    EXPECT_GT(z1.tempC, 27.0);
    EXPECT_LE(s.MeasuredValue(c1, z1), 17);
}

TEST_F(ModelTest, TriacDefectHeatsWithoutOutput)
{
    z1.faults.triac = true;
    Manual(z1, 0);
    s.Advance(10.0);
    EXPECT_GE(z1.tempC - 22.0, 5.0);
    EXPECT_EQ(s.OutputLevel(z1), 0);
    EXPECT_TRUE(z1.alarm & AL_OutputDeviation);
    // With current monitoring on, the current flowing at 0 % shows as a shorted SSR.
    ASSERT_TRUE(s.SetParameter(c1, z1, P_CurrentMonitoring, 1));
    s.Advance(0.2);
    EXPECT_TRUE(z1.alarm & AL_ShortedSsr);
}

TEST_F(ModelTest, WeakHeaterRisesSlowlyAndDrawsLessCurrent)
{
    z1.faults.weakPercent = 30;
    Manual(z1, 60);
    Manual(z2, 60);
    ASSERT_TRUE(s.SetParameter(c1, z1, P_CurrentMonitoring, 1));
    ASSERT_TRUE(s.SetParameter(c1, z2, P_CurrentMonitoring, 1));
    s.Advance(10.0);
    EXPECT_LT(z1.tempC - 22.0, (z2.tempC - 22.0) * 0.4);
    EXPECT_TRUE(z1.alarm & AL_Current);
    EXPECT_FALSE(z2.alarm & AL_Current);
}

TEST_F(ModelTest, CrossedWiringHeatsThePartner)
{
    ASSERT_EQ(ExecuteControl(s, "FAULT 1 1 CROSSED 1 2"), "OK");
    EXPECT_EQ(z2.faults.crossAddress, 1);
    EXPECT_EQ(z2.faults.crossChannel, 1);
    Manual(z1, 60);
    Manual(z2, 0);
    s.Advance(10.0);
    EXPECT_NEAR(z1.tempC, 22.0, 0.01);  // its own heater hangs on the idle channel
    EXPECT_GE(z2.tempC - 22.0, 5.0);
    EXPECT_TRUE(z2.alarm & AL_OutputDeviation);  // the reacting zone carries an alarm
    EXPECT_EQ(ExecuteControl(s, "CLEAR 1 2"), "OK");
    EXPECT_EQ(z1.faults.crossAddress, 0);
}

TEST_F(ModelTest, TuningRunsAndEndsWithASuggestion)
{
    ASSERT_TRUE(s.SetParameter(c1, z1, P_Setpoint, 200));
    Manual(z1, 20);
    ASSERT_TRUE(s.SetTuning(c1, z1, 1));
    EXPECT_EQ(s.ZoneStatus(c1, z1) & ZS_TuningMask, Tune_Running << 4);
    s.Advance(6.0);
    EXPECT_EQ(s.ZoneStatus(c1, z1) & ZS_TuningMask, Tune_Done << 4);
    // The output that holds 200 C against the losses of this zone: 178 K * 1.05 W/K of 500 W.
    EXPECT_NEAR(z1.tuneSuggestion, 37, 1);
    ASSERT_TRUE(s.SetTuning(c1, z1, 0));
    EXPECT_EQ(s.ZoneStatus(c1, z1) & ZS_TuningMask, 0);

    // Control mode: new PID values, marked as changed.
    Control(c1, z2, 150);
    c1.changed = {};
    ASSERT_TRUE(s.SetTuning(c1, z2, 1));
    s.Advance(6.0);
    EXPECT_EQ(z2.tuneState, Tune_Done);
    EXPECT_TRUE(c1.changed[P_Xp] && c1.changed[P_Tn] && c1.changed[P_Tv]);
    EXPECT_EQ(z2.tuneSuggestion, z2.p[P_Xp]);

    // Switching off during a tuning is a tuning error until acknowledged.
    ASSERT_TRUE(s.SetTuning(c1, z1, 1));
    ASSERT_TRUE(s.SetMode(c1, z1, 0));
    s.Advance(0.2);
    EXPECT_EQ(z1.tuneState, Tune_Error);
    ASSERT_TRUE(s.SetTuning(c1, z1, 0));
    EXPECT_EQ(z1.tuneState, Tune_Error);
    ASSERT_TRUE(s.AcknowledgeTuning(c1, z1));
    EXPECT_EQ(z1.tuneState, Tune_Idle);
}

TEST_F(ModelTest, DeviationAlarmsInControlMode)
{
    Control(c1, z1, 100);
    s.Advance(300.0);
    ASSERT_EQ(z1.alarm, 0);
    s.SetTemperature(z1, 130.0);  // well above setpoint + 15
    s.Advance(0.2);
    EXPECT_TRUE(z1.alarm & AL_DeviationHigh);
    EXPECT_TRUE(s.ZoneStatus(c1, z1) & ZS_Alarm);
    s.SetTemperature(z1, 60.0);
    s.Advance(0.2);
    EXPECT_TRUE(z1.alarm & AL_DeviationLow);
}

TEST(ControlChannel, SpeedAndTheZonesSettings)
{
    kvzsim::Station s(simtest::SmallStation());
    EXPECT_EQ(ExecuteControl(s, "SPEED 5"), "OK");
    EXPECT_DOUBLE_EQ(s.timeScale, 5.0);
    for (const char* bad : {"SPEED", "SPEED 0", "SPEED 101", "SPEED x", "SPEED 2 3"})
        EXPECT_EQ(ExecuteControl(s, bad).rfind("ERR", 0), 0u) << bad;
    EXPECT_EQ(ExecuteControl(s, "SET 1 2 MODE 1"), "OK");
    EXPECT_EQ(ExecuteControl(s, "SET 1 2 OUTPUT 40"), "OK");
    EXPECT_EQ(ExecuteControl(s, "SET 1 2 P21 1"), "OK");
    const std::string zone = ExecuteControl(s, "ZONE 1 2");
    EXPECT_NE(zone.find(" manual=40 "), std::string::npos) << zone;
    EXPECT_NE(zone.find(" p21=1 "), std::string::npos) << zone;
}

TEST(ControlChannel, RepliesAndErrors)
{
    Station s(simtest::SmallStation());
    EXPECT_EQ(ExecuteControl(s, "FAULT 1 2 SENSORBREAK"), "OK");
    EXPECT_NE(ExecuteControl(s, "zone 1 2").find("faults=sensorbreak"), std::string::npos);
    EXPECT_EQ(ExecuteControl(s, "FAULT 1 2 WEAK 40"), "OK");
    EXPECT_NE(ExecuteControl(s, "ZONE 1 2").find("faults=sensorbreak,weak=40"), std::string::npos);
    EXPECT_EQ(ExecuteControl(s, "SET 1 1 P08 12"), "OK");  // decimal, not octal
    EXPECT_EQ(s.Find(1)->zones[0].p[8], 12);
    EXPECT_EQ(ExecuteControl(s, "DEVSTATUS 1 0x40"), "OK");
    EXPECT_EQ(s.DeviceStatus(*s.Find(1)), 0x41);
    for (const char* bad : {"", "NOPE 1", "ZONE 9 1", "ZONE 1 9", "FAULT 1 1 MELT", "SET 1 1 P00 1000",
                            "FAULT 1 1 CROSSED 1 1", "SET 1 1 TEMP hot", "OUTPUTS 1 2"})
        EXPECT_EQ(ExecuteControl(s, bad).rfind("ERR", 0), 0u) << bad;
}

}  // namespace
