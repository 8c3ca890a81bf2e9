#pragma once
// The simulated station: controllers grouped into cabinets, their zones with
// parameters, the control loop and the thermal model, and the faults. Not
// thread-safe: the server holds one lock around every use.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimParams.h"

namespace kvzsim {

// Zone status word bits.
constexpr uint16_t ZS_ModeMask = 0x0003;
constexpr uint16_t ZS_Monitoring = 0x0004;
constexpr uint16_t ZS_TuningMask = 0x00F0;
constexpr uint16_t ZS_Alarm = 0x0400;
constexpr uint16_t ZS_Output = 0x4000;

// Zone alarm word bits (the ones the station's alarm table names).
constexpr uint16_t AL_ShortedSsr = 0x0001;
constexpr uint16_t AL_Low = 0x0002;
constexpr uint16_t AL_Hi = 0x0004;
constexpr uint16_t AL_SensorBreak = 0x0008;
constexpr uint16_t AL_OutputDeviation = 0x0100;
constexpr uint16_t AL_DeviationLow = 0x0200;
constexpr uint16_t AL_DeviationHigh = 0x0400;
constexpr uint16_t AL_SensorBreakManual = 0x0800;
constexpr uint16_t AL_Current = 0x1000;
constexpr uint16_t AL_Absolute = 0x2000;

// Device status word bits.
constexpr uint16_t DS_OutputsOn = 0x0001;
constexpr uint16_t DS_Locked = 0x0080;

// Tuning states (bits 4..7 of the zone status word).
constexpr int Tune_Idle = 0;
constexpr int Tune_Running = 1;
constexpr int Tune_Done = 2;   // suggestion waiting in APV
constexpr int Tune_Error = 8;  // cleared by TAC

// Reported in place of a temperature while the sensor is broken (out of range,
// so the station shows no value).
constexpr int SensorBreakValue = 9999;
// Above this the sensor's range ends: absolute temperature alarm.
constexpr double AbsoluteLimitC = 600.0;

struct Zone {
    int channel = 1;
    std::array<int16_t, ZoneParamCount> p{};
    int mode = 0;
    int manualOutput = 0;
    ZoneConfig phys;
    ZoneFaults faults;

    // Model state.
    double tempC = 22.0;
    double output = 0.0;     // % the controller drives
    double integral = 0.0;
    double lastMeasC = 0.0;
    double derivative = 0.0;  // filtered D part, % output
    double meanOutput = 0.0; // slow mean, used by the automatic power mode
    bool armed = false;      // reached the band once since the setpoint changed
    double undrivenMinC = 1e9;
    int tuneState = Tune_Idle;
    double tuneLeft = 0.0;
    int16_t tuneSuggestion = 0;

    // Derived each step.
    uint16_t alarm = 0;
    double currentA = 0.0;
    bool driven = false;  // its output stage conducts
};

struct Cabinet {
    int master = 1;
    bool outputsOn = true;
    std::array<int16_t, GlobalParamCount> g{};
    int program = 0;
};

struct Controller {
    int address = 1;
    std::string type;
    int master = 1;
    int protocol = 380;
    bool hex = true;
    TempUnit unit = TempUnit::Celsius;
    int az = 101;
    int version = 312;
    int cabinet = 0;  // index into Station::cabinets
    std::vector<Zone> zones;
    std::array<bool, ZoneParamCount> changed{};
    int confirmedZones = -1;  // last &CHN written, -1 none
    bool silent = false;
    double silentUntil = 0.0;  // restart in progress
    uint16_t extraStatus = 0;
    std::vector<CommandRule> rules;

    bool IsMaster() const { return master == address; }
    bool Old() const { return protocol < 380; }
    Zone* ZoneAt(int channel)
    {
        return channel >= 1 && channel <= static_cast<int>(zones.size()) ? &zones[channel - 1] : nullptr;
    }
};

class Station {
public:
    explicit Station(const StationConfig& config);

    Controller* Find(int address);
    const Controller* Find(int address) const;
    Cabinet& CabinetOf(const Controller& c) { return cabinets[c.cabinet]; }
    const Cabinet& CabinetOf(const Controller& c) const { return cabinets[c.cabinet]; }
    std::vector<Controller>& Controllers() { return controllers_; }
    const std::vector<Controller>& Controllers() const { return controllers_; }

    // Moves the model on by `seconds` of simulated time in fixed steps of 0.1 s.
    void Advance(double seconds);
    double Now() const { return now_; }
    double Ambient() const { return ambientC_; }

    // What the controller reports, in its unit (SensorBreakValue when broken).
    int MeasuredValue(const Controller& c, const Zone& z) const;
    uint16_t ZoneStatus(const Controller& c, const Zone& z) const;
    uint16_t DeviceStatus(const Controller& c) const;
    int OutputLevel(const Zone& z) const;
    int HeaterCurrentTenths(const Zone& z) const;
    int Quality(const Controller& c, const Zone& z) const;
    int CabinetZoneCount(const Controller& c) const;
    bool Responding(const Controller& c) const { return !c.silent && now_ >= c.silentUntil; }

    // Operations of the bus and of the control channel. Values in the
    // controller's unit; each returns false when the value is refused.
    bool SetParameter(Controller& c, Zone& z, int number, int value);
    bool SetMode(Controller& c, Zone& z, int mode);
    bool SetManualOutput(Controller& c, Zone& z, int percent);
    bool SetTuning(Controller& c, Zone& z, int on);
    bool AcknowledgeTuning(Controller& c, Zone& z);
    bool SetOutputs(Controller& c, bool on);
    bool SetGlobal(Controller& c, int index, int value);
    void Restart(Controller& c);
    void FactorySettings(Controller& c);
    void SetTemperature(Zone& z, double tempC) { z.tempC = tempC; z.undrivenMinC = 1e9; }

    // Temperature conversions for a controller's unit.
    static double ToC(const Controller& c, double v);
    static double FromC(const Controller& c, double v);
    static double DeltaToC(const Controller& c, double v);

    std::vector<Cabinet> cabinets;
    // Simulated seconds per real second of the server's clock (SPEED): a
    // test that waits for zones to heat runs at a multiple of real time.
    double timeScale = 1.0;

private:
    void Step(double dt);
    void StepControl(Controller& c, Zone& z, double dt);
    double Drive(const Controller& c, const Zone& z) const;  // 0..1 of the channel's output stage
    void UpdateAlarms(Controller& c, Zone& z);
    Zone* Partner(const Zone& z, Controller** owner);
    Zone* ZoneByNumber(int number, Controller** owner);

    std::vector<Controller> controllers_;
    double ambientC_ = 22.0;
    double tuneSeconds_ = 20.0;
    double restartSeconds_ = 1.0;
    double now_ = 0.0;
    double pending_ = 0.0;
};

}  // namespace kvzsim
