#pragma once

#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class StatusSink;

// The main timer's two alternating phases (mainTimer, 250 ms, so each phase
// runs every 500 ms). No widgets: it reads the bus library's cache through
// the program's binding and the controller model, sends the group
// corrections as bus commands, and writes what it finds to a status sink.
class MainCycle {
public:
    explicit MainCycle(StatusSink& sink);

    // One tick: the device phase first, then alternately the display phase.
    void Tick();
    void DevicePhase();
    void DisplayPhase();

    // True when the last tick ran the device phase.
    bool LastWasDevicePhase() const { return phaseFlag_; }

    // The clock of the once-per-second top-ten refresh (tests).
    void SetClock(std::function<QTime()> clock) { clock_ = std::move(clock); }

    // A controller that keeps its zone groups against the station's after
    // this many corrections in a row gets one line in the oddness log.
    static constexpr int RefusalsBeforeNote = 3;

private:
    void correctGroups(const std::vector<int>& disagreeing);

    StatusSink& sink_;
    bool phaseFlag_ = false;
    int32_t lastSecond_ = 0;
    std::function<QTime()> clock_;
    // Per bus address: device phases in a row that sent it a correction, and
    // whether its line was written.
    std::map<int, int> refusals_;
    std::map<int, bool> noted_;
};
