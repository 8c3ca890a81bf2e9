#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "alarms/diagnosis/DiagTypes.h"

class RunList;

namespace kvzDiagnose {

// Everything a run touches; the station's world is StationWorld.h, tests
// script their own.
struct DiagWorld {
    DiagBus& bus;
    DiagZones& zones;
    DiagPrompts& prompts;
    DiagClock& clock;
    DiagPump& pump;
    DiagEventLog& log;
    DiagProgress& progress;
    DiagHost& host;
    RunList& lines;
};

// The wiring-check diagnosis (module kvzDiagnose): the outputs switch, the
// emergency stop, the settings saved and restored around a run, the start
// temperature, the triac and the wiring check, and the run itself.
class Diagnose {
public:
    explicit Diagnose(DiagWorld world);

    // One run over the chosen zones (index 1..ZoneCount). Its caller has
    // checked that the bus is online and the operator has level 3. A second
    // call while a run is active returns at once.
    void DoDiagnose(const std::vector<bool>& chosen);

    // cmdStopDiag_Click: the run ends itself at its next look.
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    bool Running() const { return running_; }
    // 9 for degrees F, else 5; set at the start of each run.
    int16_t TempStep() const { return tempStep_; }

    // Switches the outputs of every master; OutputsOn follows only when every
    // master acknowledged.
    void SetOU(bool on);
    // Opens the master's contactor by lowering its HI value to a reached
    // temperature, then puts the HI value and the setpoints back. True when
    // the master acknowledged the new HI value.
    bool EmergencyStop(const DiagRun& run, int16_t master, int16_t temperature);
    // The answers of every master to the question, four characters each.
    QString GetMasterAnswers(const QString& command);

    // The phases, each with the run's record.
    int16_t SaveKVZconfig(DiagRun& run);
    void RestoreKVZconfig(DiagRun& run, int32_t outcome);
    // Output 0 and current monitoring off for the prepared zones zone..1;
    // true when the last write it made failed.
    bool ResetZonesVal(const DiagRun& run, int16_t zone);
    int16_t GetCooldownTime(const DiagRun& run) const;
    int16_t CheckStartTemperatur(DiagRun& run, int16_t startTemp);
    int16_t TriacCheck(DiagRun& run);
    int16_t WiringCheck(DiagRun& run);

    // Prepares a run record as DoDiagnose does (tests of single phases).
    DiagRun NewRun(const std::vector<bool>& chosen);

private:
    void AddMsg(const QString& text, int16_t index, int16_t state);
    // Lets input through; true when the run must end (stop, or the station's
    // zones changed under it).
    bool Halted(const DiagRun& run);
    // Waits at least ms on the monotonic clock, device phase by phase.
    void Wait(int64_t ms);
    // The Repeat / Ignore question: true for Repeat.
    bool AskRepeat(const QString& text);
    // Writes a zone value, asking Repeat / Ignore while it fails; true when written.
    bool WriteZone(int zone, int16_t code, int16_t value, const QString& question);
    // Output 0 for a heated zone; asks Repeat / Ignore, and Ignore leaves an
    // aborted line. True when written.
    bool ZoneOutputOff(int zone);
    void Progress(float percent);
    QString Name(int zone) const;
    QString Unit() const;

    DiagWorld w_;
    bool stop_ = false;
    bool running_ = false;
    int16_t tempStep_ = 5;
};

}  // namespace kvzDiagnose
