#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kvz485 {

struct DeviceEntry;
class DeviceTable;

// What a call of NextScanRequest passed over without asking.
struct ScanSkips {
    bool outputLevels = false;  // step 7 left "KALPYY%2=" out
    bool alarmWords = false;    // step 3 left "KALALM=" out of a controller that answers it
};

// The command text of the entry's next scan request (behind the address),
// advancing its scan step. Step 9 of a controller without QLT sets its control
// qualities to 0. Always yields a command.
void NextScanRequest(DeviceEntry& entry, char* command, std::size_t capacity, ScanSkips* skipped = nullptr);

// A zone whose status word lacks bit 0x4000 has no output level: its cached
// one becomes 0, so a zone switched off stops reporting its last level. The
// scan calls it for a round that left the output request out.
void ClearIdleOutputLevels(DeviceEntry& entry);

// A zone whose status word lacks bit 0x400 has no alarm: the bits that only
// the alarm word brings are cleared, so an alarm that went stops showing
// although its word is no longer asked for. A controller read through the
// short status words keeps the bits those answers set. The scan calls it for
// a round that left the alarm request out.
void ClearIdleAlarmWords(DeviceEntry& entry);

// Builds the whole scan frame ("g%02X%s" or "G%02d%s").
void BuildScanFrame(const DeviceEntry& entry, const char* command, char* frame, std::size_t capacity);

// The scan thread's own state.
struct ScanState {
    int current = 0;   // slot number 1..31 of the current entry, 0 none
    int previous = 0;  // slot of the entry served by the previous request
};

// The next slot to visit: the first occupied one above state.current; 0 when none.
int NextOccupiedSlot(const DeviceTable& table, int current);

void ScanThread();

// One tick of the scan: false when the stop signal came during a pause.
bool ScanTick(ScanState& state);

// Timing probe for the benchmark; no cost while none is set.
struct ScanTrace {
    virtual ~ScanTrace() = default;
    virtual void Tick(std::chrono::steady_clock::time_point deadline, std::chrono::steady_clock::time_point woke) = 0;
    virtual void Request(std::size_t frameChars, std::chrono::steady_clock::duration spent, int32_t result) = 0;
};
void SetScanTrace(ScanTrace* trace);

// KVZ485_SetOnlineEx
void SetOnlineEx(uint8_t first, uint8_t last, uint8_t on);

}  // namespace kvz485
