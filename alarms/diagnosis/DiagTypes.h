#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The wiring-check diagnosis: its codes, the record of one run and the small
// interfaces through which the run reaches the station. The engine
// (Diagnose.h) knows nothing else of the program, so a whole run can be
// played on a scripted world.
namespace kvzDiagnose {

// The result of a phase and of the whole run.
enum DiagOutcome : int16_t {
    DiagComplete = 0,
    DiagEmergencyStop = 1,
    DiagStopped = 2,    // the operator's stop, "Diagnoseende", or the zones changed under the run
    DiagCancelled = 3,  // a wiring fault (or a heated zone that could not be switched off)
};

// The state kept with each run line; the protocol counts 2 and looks for 3.
enum DiagLineState : int16_t {
    LineInfo = 0,
    LinePassed = 1,
    LineFault = 2,
    LineAborted = 3,
};

constexpr int16_t NoValue = -10024;
constexpr int16_t SensorBreakBit = 8;

// Zone value codes the diagnosis writes.
enum ZoneCode : int16_t {
    CodeSetpoint = 0,
    CodeCurrentMonitoring = 21,
    CodeMode = 2001,
    CodeOutput = 3000,
};

// The record of one run, handed to every phase. Every table has the zone
// count the run started with (index 0 unused), whatever the station learns
// meanwhile.
struct DiagRun {
    int16_t ZoneCount = 0;
    int16_t ZonesPrepared = 0;
    bool OutputsWereOn = false;
    int16_t MaxDiagTime = 0;
    std::vector<bool> Selected;
    // Zones the save phase brought into the test state (manual mode, current
    // monitoring off); the restore and the resets go by this, not by the
    // choice that the checks narrow.
    std::vector<bool> Prepared;
    std::vector<uint8_t> SavedMode;
    std::vector<int16_t> SavedOutput;
    std::vector<int16_t> RefTemp;
    std::vector<int16_t> SavedCurrentMonitoring;
    // "?APM=" of every master, four characters each in address order; "????"
    // where the master did not answer.
    QString ApmAnswers;

    void Dimension(int16_t zones)
    {
        ZoneCount = zones;
        const size_t n = size_t(zones < 0 ? 0 : zones) + 1;
        Selected.assign(n, false);
        Prepared.assign(n, false);
        SavedMode.assign(n, 0);
        SavedOutput.assign(n, 0);
        RefTemp.assign(n, NoValue);
        SavedCurrentMonitoring.assign(n, 0);
    }
};

// A zone group's diagnosis settings.
struct GroupDiag {
    QString name;
    int16_t DiagTime = 0;       // seconds
    int16_t DiagPower = 0;      // percent
    int16_t DiagStartTemp = 0;  // degrees of the program's unit
};

// ---- the small interfaces ----------------------------------------------------

// Writes and asks on the bus.
class DiagBus {
public:
    virtual ~DiagBus() = default;
    // One zone value (clsKVZ_Zone.SetKVZValue): the bus result, 0 acknowledged.
    virtual int16_t SetZoneValue(int zone, int16_t code, int16_t value) = 0;
    // A master's global value ("?ENA", "?APM"): the bus result.
    virtual int16_t SetGlobVal(uint8_t address, const QString& command, int32_t value) = 0;
    // One request folded into a text: "?" nothing came back, the single
    // characters ACK (6) and NAK (21), numbers as four digits.
    virtual QString OldAsk(const QString& request) = 0;
};

// What the run reads: the zones' values of the last device phase, the
// controllers and the groups.
class DiagZones {
public:
    virtual ~DiagZones() = default;
    virtual int16_t ZoneCount() const = 0;
    virtual QString ZoneName(int zone) const = 0;
    virtual int16_t Istwert(int zone) const = 0;
    virtual int16_t Sollwert(int zone) const = 0;
    virtual int16_t Stellgrad(int zone) const = 0;
    virtual float Heizstrom(int zone) const = 0;
    virtual int16_t AlarmDetails(int zone) const = 0;
    virtual int16_t Betriebsart(int zone) const = 0;
    virtual bool IsMonitoringZone(int zone) const = 0;
    virtual int16_t Parameter(int zone, int16_t number) const = 0;
    // The zone's group, 0 when its group is not in use.
    virtual uint8_t GroupOf(int zone) const = 0;
    virtual uint8_t Address(int zone) const = 0;
    // The masters in address order.
    virtual std::vector<uint8_t> Masters() const = 0;
    virtual int32_t DeviceType(uint8_t address) const = 0;
    virtual uint8_t MasterOf(uint8_t address) const = 0;
    virtual GroupDiag Group(int group) const = 0;
    // 1 degrees C, 2 degrees F, and its two-character text.
    virtual int32_t TemperatureUnit() const = 0;
    virtual QString TemperatureUnitText() const = 0;
};

// Questions to the operator (modHinweis.ShowMsg): the number of the button.
class DiagPrompts {
public:
    virtual ~DiagPrompts() = default;
    virtual int16_t ShowMsg(const QString& text, const QString& button1, const QString& button2,
                            const QString& button3, int32_t kind) = 0;
};

// A monotonic clock: setting the wall clock neither stretches nor cuts a check.
class DiagClock {
public:
    virtual ~DiagClock() = default;
    virtual int64_t NowMs() const = 0;
};

// The event loop as the run sees it.
class DiagPump {
public:
    virtual ~DiagPump() = default;
    // Lets queued input and timers through, without waiting.
    virtual void Poll() = 0;
    // Returns after the next device phase (at least a short while), input
    // and timers served meanwhile; the loops that wait for a value call it
    // between their passes.
    virtual void WaitPhase() = 0;
};

class DiagEventLog {
public:
    virtual ~DiagEventLog() = default;
    virtual void ErrLog(int16_t typ, const QString& quelle, int16_t adr, const QString& meldung) = 0;
};

class DiagProgress {
public:
    virtual ~DiagProgress() = default;
    virtual void SetProgressBar(float percent) = 0;
};

// The main window's part: the outputs state and the page lock.
class DiagHost {
public:
    virtual ~DiagHost() = default;
    virtual bool OutputsOn() const = 0;
    virtual void SetOutputsOn(bool on) = 0;
    // The outputs item of the status bar and the outputs button.
    virtual void ShowOutputsState() = 0;
    // The diagnosis page and the main tab strip locked while a run is active.
    virtual void LockDiagControl(bool lock) = 0;
};

}  // namespace kvzDiagnose
