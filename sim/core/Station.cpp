/*
 * Implements the simulated station. Controllers own zones, and controllers that share a master
 * address share one cabinet with its contactor and global values. Advance turns real time into
 * fixed 0.1 s steps. Each Step first computes every zone's output, then heats and cools the zones
 * through their output stages (following crossed wiring), then recomputes alarms, and a HI alarm
 * opens the cabinet's contactor. Temperatures are kept in °C inside the model, while parameters
 * and bus readings use each controller's unit. The setters check their values against the
 * parameter tables and flag changed parameter numbers.
 */
#include "Station.h"

#include <algorithm>
#include <cmath>

namespace kvzsim {

namespace {
// A fixed step keeps the control loop and the thermal integration the same no matter how often
// Advance is called.
constexpr double StepSeconds = 0.1;
constexpr double SupplyVolts = 230.0;
// Time constant of the filter that keeps the mean output a zone holds after a sensor break.
constexpr double MeanOutputSeconds = 60.0;
// A zone whose temperature climbs this far while its own output stage is idle
// reports an output deviation (shorted triac, crossed heater wiring).
constexpr double UndrivenRiseC = 3.0;

int Clamp(long v, long lo, long hi) { return static_cast<int>(std::clamp(v, lo, hi)); }
}  // namespace

// ToC and FromC convert absolute temperatures; DeltaToC converts a difference without the 32°
// offset. Example: 212 °F becomes 100 °C, while a difference of 18 °F becomes 10 K.
double Station::ToC(const Controller& c, double v)
{
    return c.unit == TempUnit::Fahrenheit ? (v - 32.0) * 5.0 / 9.0 : v;
}
double Station::FromC(const Controller& c, double v)
{
    return c.unit == TempUnit::Fahrenheit ? v * 9.0 / 5.0 + 32.0 : v;
}
double Station::DeltaToC(const Controller& c, double v)
{
    return c.unit == TempUnit::Fahrenheit ? v * 5.0 / 9.0 : v;
}

Station::Station(const StationConfig& config)
    : ambientC_(config.ambientC), tuneSeconds_(config.tuneSeconds), restartSeconds_(config.restartSeconds)
{
    for (const ControllerConfig& cc : config.controllers) {
        Controller c;
        c.address = cc.address;
        c.type = cc.type;
        c.master = cc.master;
        c.protocol = cc.protocol;
        c.hex = cc.hex;
        c.unit = cc.unit;
        c.az = cc.az;
        c.version = cc.version;
        c.silent = cc.silent;
        c.extraStatus = cc.extraStatus;
        c.rules = cc.rules;
        // Only a master gets a cabinet. Its globals start from the factory table, and then the
        // configured HI value and auto power mode replace those two.
        if (cc.IsMaster()) {
            Cabinet cab;
            cab.master = cc.address;
            cab.outputsOn = cc.outputsOn;
            for (int i = 0; i < GlobalParamCount; ++i) cab.g[i] = GlobalParams[i].factory;
            cab.g[G_HiLimit] = static_cast<int16_t>(cc.hiLimit);
            cab.g[G_AutoPower] = static_cast<int16_t>(cc.autoPower);
            cab.program = cc.program;
            cabinets.push_back(cab);
        }
        for (int ch = 1; ch <= cc.zoneCount; ++ch) {
            ZoneConfig zc = cc.Zone(ch);
            Zone z;
            z.channel = ch;
            for (int n = 0; n < ZoneParamCount; ++n) z.p[n] = ZoneParams[n].factory;
            z.p[P_Setpoint] = static_cast<int16_t>(zc.setpoint);
            z.mode = zc.mode;
            z.manualOutput = zc.output;
            z.phys = zc;
            z.faults = zc.faults;
            // Without a configured start temperature a zone starts at ambient; lastMeasC starts
            // equal to it, so the first derivative step sees no jump.
            z.tempC = zc.startTempC.value_or(ambientC_);
            z.lastMeasC = z.tempC;
            c.zones.push_back(z);
        }
        controllers_.push_back(std::move(c));
    }
    // Links each controller to the cabinet whose master address equals its own master.
    for (Controller& c : controllers_)
        for (std::size_t i = 0; i < cabinets.size(); ++i)
            if (cabinets[i].master == c.master) c.cabinet = static_cast<int>(i);
    // Crossed wiring is a pair: make it known on both sides.
    for (Controller& c : controllers_)
        for (Zone& z : c.zones) {
            Controller* owner = nullptr;
            // Writes the reverse link, so crossing needs to be configured on one side only.
            if (Zone* other = Partner(z, &owner)) {
                other->faults.crossAddress = c.address;
                other->faults.crossChannel = z.channel;
            }
        }
}

Controller* Station::Find(int address)
{
    for (Controller& c : controllers_)
        if (c.address == address) return &c;
    return nullptr;
}

const Controller* Station::Find(int address) const
{
    for (const Controller& c : controllers_)
        if (c.address == address) return &c;
    return nullptr;
}

// Returns null when no crossing is set (crossAddress 0) or the address is unknown; owner is
// written only when the controller exists.
Zone* Station::Partner(const Zone& z, Controller** owner)
{
    if (!z.faults.crossAddress) return nullptr;
    Controller* c = Find(z.faults.crossAddress);
    if (!c) return nullptr;
    *owner = c;
    return c->ZoneAt(z.faults.crossChannel);
}

// The number is 1-based across all controllers in order. Example: with 4 and 6 zones, number 7
// passes the first controller (7-4=3) and yields the second controller's zone index 2. Numbers
// below 1 or above the total give null.
Zone* Station::ZoneByNumber(int number, Controller** owner)
{
    for (Controller& c : controllers_) {
        if (number <= static_cast<int>(c.zones.size())) {
            if (number < 1) return nullptr;
            *owner = &c;
            return &c.zones[number - 1];
        }
        number -= static_cast<int>(c.zones.size());
    }
    return nullptr;
}

int Station::CabinetZoneCount(const Controller& c) const
{
    int n = 0;
    for (const Controller& o : controllers_)
        if (o.master == c.master) n += static_cast<int>(o.zones.size());
    return n;
}

// A reversed sensor mirrors the reading around ambient: ambient 20 °C and a true 150 °C read -110
// °C. The value is then converted to the unit, rounded, shifted by P11 and clamped to
// -999..SensorBreakValue.
int Station::MeasuredValue(const Controller& c, const Zone& z) const
{
    if (z.faults.sensorBreak) return SensorBreakValue;
    double t = z.faults.reversed ? 2.0 * ambientC_ - z.tempC : z.tempC;
    long v = std::lround(FromC(c, t)) + z.p[P_Offset];
    return Clamp(v, -999, SensorBreakValue);
}

uint16_t Station::ZoneStatus(const Controller&, const Zone& z) const
{
    uint16_t s = static_cast<uint16_t>(z.mode & ZS_ModeMask);
    if (z.p[P_Monitoring] == 1) s |= ZS_Monitoring;
    // Bits 4..7 carry the low nibble of the tuning state, between the mode bits and the flags.
    s |= static_cast<uint16_t>((z.tuneState & 0x0F) << 4);
    if (z.alarm) s |= ZS_Alarm;
    if (z.mode != 0) s |= ZS_Output;
    return s;
}

uint16_t Station::DeviceStatus(const Controller& c) const
{
    const Cabinet& cab = CabinetOf(c);
    uint16_t s = c.extraStatus;
    if (cab.outputsOn) s |= DS_OutputsOn;
    if (cab.g[G_KeyLock]) s |= DS_Locked;
    return s;
}

int Station::OutputLevel(const Zone& z) const { return Clamp(std::lround(z.output), 0, 100); }

int Station::HeaterCurrentTenths(const Zone& z) const { return Clamp(std::lround(z.currentA * 10.0), 0, 9999); }

// Nonzero only in control mode with a working sensor and a setpoint; it loses 5 points per kelvin
// of deviation. Example: 2 K off gives 89, and 20 K or more gives 0.
int Station::Quality(const Controller& c, const Zone& z) const
{
    if (z.mode != 2 || z.faults.sensorBreak || z.p[P_Setpoint] == 0) return 0;
    double e = std::fabs(ToC(c, z.p[P_Setpoint]) - ToC(c, MeasuredValue(c, z)));
    return Clamp(99 - std::lround(e * 5.0), 0, 99);
}

void Station::Advance(double seconds)
{
    // Negative time is ignored, and any remainder waits for the next call. Example: 0.25 s runs
    // two steps and keeps 0.05 s pending.
    pending_ += std::max(seconds, 0.0);
    while (pending_ >= StepSeconds) {
        Step(StepSeconds);
        pending_ -= StepSeconds;
        now_ += StepSeconds;
    }
}

double Station::Drive(const Controller& c, const Zone& z) const
{
    // An open contactor cuts every output. Otherwise a triac fault drives the channel fully,
    // whatever the control output.
    if (!CabinetOf(c).outputsOn) return 0.0;
    if (z.faults.triac) return 1.0;
    return std::clamp(z.output / 100.0, 0.0, 1.0);
}

void Station::StepControl(Controller& c, Zone& z, double dt)
{
    const Cabinet& cab = CabinetOf(c);
    // The loop works on the sensor's fine reading, as a controller does
    // internally; the whole degrees of the bus would make the derivative kick.
    double measC = (z.faults.reversed ? 2.0 * ambientC_ - z.tempC : z.tempC) + DeltaToC(c, z.p[P_Offset]);
    double y = 0.0;
    // A setpoint of 0 in the unit (32 in °F, both 0 °C) marks the zone as inactive.
    bool inactive = z.p[P_Setpoint] == (c.unit == TempUnit::Fahrenheit ? 32 : 0);
    // Mode 0 or a monitoring zone gives output 0 and clears the loop state; mode 1 uses the manual
    // level; control mode runs the PID below.
    if (z.p[P_Monitoring] == 1 || z.mode == 0) {
        z.integral = 0.0;
        z.derivative = 0.0;
    } else if (z.mode == 1) {
        y = z.manualOutput;
    } else if (inactive) {
        z.integral = 0.0;
    } else if (z.faults.sensorBreak) {
        // Without a sensor: follow the leading zone, else hold the mean output
        // when the automatic power mode is on, else switch off.
        Controller* owner = nullptr;
        Zone* lead = z.p[P_LeadingZone] > 0 ? ZoneByNumber(z.p[P_LeadingZone], &owner) : nullptr;
        if (lead && lead != &z && !lead->faults.sensorBreak) y = lead->output;
        else if (cab.g[G_AutoPower]) y = z.meanOutput;
    } else {
        double sp = ToC(c, z.p[P_Setpoint]);
        // Xp is stored in tenths, with a floor of 0.1. Example in °C: Xp 80 is an 8 K band, so kp
        // is 12.5 %/K, and 4 K below the setpoint gives a P part of 50 %.
        double xp = std::max(0.1, DeltaToC(c, z.p[P_Xp] / 10.0));
        double kp = 100.0 / xp;
        double limit = std::clamp<double>(z.p[P_OutputLimit], 0.0, 100.0);
        double e = sp - measC;
        // The D part is filtered (time constant Tv/8) as in a real controller:
        // unfiltered, one step's rise sets the output to nothing.
        if (z.p[P_Tv] > 0) {
            // Differentiates the measurement rather than the error, so a setpoint change does not
            // kick the output.
            double raw = -kp * z.p[P_Tv] * (measC - z.lastMeasC) / dt;
            z.derivative += (raw - z.derivative) * dt / (z.p[P_Tv] / 8.0 + dt);
        } else {
            z.derivative = 0.0;
        }
        double d = z.derivative;
        double u = kp * e + z.integral + d;
        // Integrate only while the output can follow (contactor closed, not saturated the same way).
        if (z.p[P_Tn] > 0 && cab.outputsOn && !((u >= limit && e > 0) || (u <= 0.0 && e < 0))) {
            z.integral = std::clamp(z.integral + kp * e * dt / z.p[P_Tn], 0.0, limit);
        }
        y = std::clamp(kp * e + z.integral + d, 0.0, limit);
        // A zone becomes armed once it is within max(1 K, P07) of its setpoint. Only an armed zone
        // raises the low deviation and low limit alarms, so heating up from cold raises neither.
        if (!z.armed && std::fabs(e) <= std::max(1.0, DeltaToC(c, z.p[P_DeviationLow]))) z.armed = true;
    }
    z.lastMeasC = measC;
    z.output = y;
    // Tracked only while the sensor works and the zone is not off, so during a break it holds the
    // last good average.
    if (!z.faults.sensorBreak && z.mode != 0)
        z.meanOutput += (y - z.meanOutput) * std::min(1.0, dt / MeanOutputSeconds);

    if (z.tuneState == Tune_Running) {
        if (z.mode == 0 || z.faults.sensorBreak || !cab.outputsOn) {
            z.tuneState = Tune_Error;
        } else if ((z.tuneLeft -= dt) <= 0.0) {
            // A weak heater reduces the power used; the 1 W floor keeps the divisions below
            // nonzero.
            double power = std::max(1.0, z.phys.heaterPowerW * z.faults.weakPercent / 100.0);
            if (z.mode == 1) {
                // Manual mode: the output level that holds the setpoint.
                double need = (ToC(c, z.p[P_Setpoint]) - ambientC_) * z.phys.lossWK / power * 100.0;
                z.tuneSuggestion = static_cast<int16_t>(Clamp(std::lround(need), 0, 100));
            } else {
                // Control mode: PID values from the step response of the zone.
                double gain = power / z.phys.lossWK / 100.0;  // K per %
                double tau = z.phys.capacityJK / z.phys.lossWK;
                z.p[P_Xp] = static_cast<int16_t>(Clamp(std::lround(DeltaToC(c, 1.0) * gain * 20.0), 1, 999));
                z.p[P_Tn] = static_cast<int16_t>(Clamp(std::lround(tau / 4.0), 1, 999));
                z.p[P_Tv] = static_cast<int16_t>(Clamp(std::lround(tau / 40.0), 0, 999));
                // Flags the three numbers in the controller's changed set, as SetParameter does
                // for one.
                c.changed[P_Xp] = c.changed[P_Tn] = c.changed[P_Tv] = true;
                z.tuneSuggestion = z.p[P_Xp];
            }
            z.tuneState = Tune_Done;
        }
    }
}

void Station::UpdateAlarms(Controller& c, Zone& z)
{
    const Cabinet& cab = CabinetOf(c);
    // Alarms are rebuilt each step from the injected extra alarms, so a condition that clears also
    // clears its bit.
    uint16_t a = z.faults.extraAlarms;
    if (z.faults.sensorBreak) {
        a |= AL_SensorBreak | AL_SensorBreakManual;
        z.undrivenMinC = 1e9;
    } else {
        int meas = MeasuredValue(c, z);
        double measC = ToC(c, meas);
        // The HI check compares the reading in the controller's unit with the global value; a
        // value of 0 turns it off.
        if (cab.g[G_HiLimit] > 0 && meas >= cab.g[G_HiLimit]) a |= AL_Hi;
        if (measC >= AbsoluteLimitC) a |= AL_Absolute;
        bool active = z.p[P_Setpoint] != (c.unit == TempUnit::Fahrenheit ? 32 : 0);
        if (z.mode == 2 && active && z.p[P_Monitoring] != 1) {
            double sp = ToC(c, z.p[P_Setpoint]);
            if (z.p[P_DeviationHigh] > 0 && measC > sp + DeltaToC(c, z.p[P_DeviationHigh])) a |= AL_DeviationHigh;
            if (z.armed && z.p[P_DeviationLow] > 0 && measC < sp - DeltaToC(c, z.p[P_DeviationLow]))
                a |= AL_DeviationLow;
            if (z.armed && z.p[P_LowLimit] > 0 && meas < z.p[P_LowLimit]) a |= AL_Low;
        }
        // While the output is idle the lowest reading is tracked, and a rise of 3 K above it flags
        // an output deviation. Driving the output or a sensor break resets the minimum.
        if (z.output < 0.5) {
            z.undrivenMinC = std::min(z.undrivenMinC, measC);
            if (measC - z.undrivenMinC >= UndrivenRiseC) a |= AL_OutputDeviation;
        } else {
            z.undrivenMinC = 1e9;
        }
    }
    if (z.p[P_CurrentMonitoring] == 1 && cab.outputsOn) {
        // Example: 1150 W gives a nominal 5 A; with 30 % tolerance the alarm is raised outside
        // 3.5..6.5 A, so a heater at 50 % strength (2.5 A) raises it.
        double nominal = z.phys.heaterPowerW / SupplyVolts;
        double tol = z.p[P_CurrentTolerance] / 100.0;
        if (z.output >= 0.5 && nominal > 0 && std::fabs(z.currentA - nominal) > nominal * tol) a |= AL_Current;
        if (z.output < 0.5 && z.currentA > 0.05) a |= AL_ShortedSsr;
    }
    z.alarm = a;
}

void Station::Step(double dt)
{
    for (Controller& c : controllers_)
        for (Zone& z : c.zones) StepControl(c, z, dt);

    // Each channel's output stage feeds the heater wired to it: its own, or
    // its partner's when the wiring is crossed. Crossing pairs zones, so every
    // zone is heated (and cools) in exactly one channel's pass.
    for (Controller& c : controllers_)
        for (Zone& z : c.zones) {
            Controller* owner = nullptr;
            // With crossed wiring this channel's drive heats the partner's heater, and this
            // channel's current follows that heater's power.
            Zone* heater = Partner(z, &owner);
            if (!heater) heater = &z;
            double drive = Drive(c, z);
            double power = heater->phys.heaterPowerW * heater->faults.weakPercent / 100.0;
            z.currentA = drive > 0.0 ? power / SupplyVolts : 0.0;
            z.driven = drive > 0.0;
            double loss = heater->phys.lossWK * (heater->tempC - ambientC_);
            heater->tempC += (power * drive - loss) * dt / heater->phys.capacityJK;
        }

    for (Controller& c : controllers_) {
        Cabinet& cab = CabinetOf(c);
        for (Zone& z : c.zones) {
            UpdateAlarms(c, z);
            // A zone at or above the HI value opens its cabinet's contactor.
            if ((z.alarm & AL_Hi) && !z.faults.sensorBreak) cab.outputsOn = false;
        }
    }
}

bool Station::SetParameter(Controller& c, Zone& z, int number, int value)
{
    if (number < 0 || number >= ZoneParamCount) return false;
    const ZoneParamDef& d = ZoneParams[number];
    // The range comes from the table, so unused numbers accept only 0.
    if (value < d.min || value > d.max) return false;
    // A new setpoint disarms the zone until it comes near the setpoint again.
    if (number == P_Setpoint && z.p[number] != value) z.armed = false;
    z.p[number] = static_cast<int16_t>(value);
    c.changed[number] = true;
    return true;
}

bool Station::SetMode(Controller&, Zone& z, int mode)
{
    if (mode < 0 || mode > 2) return false;
    if (mode != z.mode) {
        // Seeding the integral with the present output lets control mode start at the level manual
        // mode left.
        if (mode == 2) z.integral = std::clamp<double>(z.output, 0.0, 100.0);  // bumpless from manual
        z.armed = false;
        if (mode == 0 && z.tuneState == Tune_Running) z.tuneState = Tune_Error;
    }
    z.mode = mode;
    return true;
}

bool Station::SetManualOutput(Controller&, Zone& z, int percent)
{
    if (percent < 0 || percent > 100) return false;
    z.manualOutput = percent;
    return true;
}

bool Station::SetTuning(Controller&, Zone& z, int on)
{
    if (on != 0 && on != 1) return false;
    if (on) {
        // Tuning is refused when the zone is off, is a monitoring zone or has a sensor break.
        // Switching it off keeps an error state until it is acknowledged.
        if (z.mode == 0 || z.p[P_Monitoring] == 1 || z.faults.sensorBreak) return false;
        z.tuneState = Tune_Running;
        z.tuneLeft = tuneSeconds_;
    } else if (z.tuneState != Tune_Error) {
        z.tuneState = Tune_Idle;
    }
    return true;
}

bool Station::AcknowledgeTuning(Controller&, Zone& z)
{
    if (z.tuneState == Tune_Error) z.tuneState = Tune_Idle;
    return true;
}

bool Station::SetOutputs(Controller& c, bool on)
{
    CabinetOf(c).outputsOn = on;
    return true;
}

bool Station::SetGlobal(Controller& c, int index, int value)
{
    if (index < 0 || index >= GlobalParamCount) return false;
    const GlobalParamDef& d = GlobalParams[index];
    if (value < d.min || value > d.max) return false;
    CabinetOf(c).g[index] = static_cast<int16_t>(value);
    return true;
}

void Station::Restart(Controller& c)
{
    for (Controller& o : controllers_) {
        // A master restarts every controller of its cabinet; any other controller restarts only
        // itself. Each one stays silent for restartSeconds_.
        if (o.master != c.master || (!c.IsMaster() && &o != &c)) continue;
        o.silentUntil = now_ + restartSeconds_;
        for (Zone& z : o.zones) {
            z.integral = 0.0;
            if (z.tuneState == Tune_Running) z.tuneState = Tune_Idle;
            z.armed = false;
        }
    }
}

void Station::FactorySettings(Controller& c)
{
    for (Controller& o : controllers_) {
        if (o.master != c.master || (!c.IsMaster() && &o != &c)) continue;
        for (Zone& z : o.zones)
            for (int n = 1; n < ZoneParamCount; ++n) z.p[n] = ZoneParams[n].factory;
        for (int n = 1; n < ZoneParamCount; ++n) o.changed[n] = true;
    }
    if (c.IsMaster()) {
        Cabinet& cab = CabinetOf(c);
        for (int i = 0; i < GlobalParamCount; ++i) cab.g[i] = GlobalParams[i].factory;
    }
}

}  // namespace kvzsim
