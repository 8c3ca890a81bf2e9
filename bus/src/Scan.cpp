/*
 * Drives the periodic bus scan. ScanThread wakes on a 5 ms grid, and each tick moves to the next
 * occupied slot. Under the bus lock it picks that controller's next request from its scan step and
 * builds the frame, then runs it with RunTransaction after the lock is released. NextScanRequest
 * passes over steps whose command the controller lacks or whose zone status bits show nothing to
 * read. It reports some of these skips, so the tick can clear stale cached values. SetOnlineEx
 * creates entries and sets or clears the scan flag that each tick checks.
 */
#include "Scan.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "DeviceTable.h"
#include "Library.h"
#include "Transaction.h"

namespace kvz485 {

using Clock = std::chrono::steady_clock;

namespace {

constexpr auto TickPeriod = std::chrono::milliseconds(5);
constexpr auto SameDevicePause = std::chrono::milliseconds(20);

// Loaded once per tick and once per request; while it is null the clock is not read at all.
std::atomic<ScanTrace*> g_trace{nullptr};

// True when any of the entry's zoneCount zones has a status bit in mask, such as the alarm bit
// 0x400 that step 3 tests.
bool AnyZoneStatus(const DeviceEntry& e, int mask)
{
    int zones = e.zoneCount.load();
    for (int z = 0; z < zones; ++z)
        if (e.zones[z].status.load() & mask) return true;
    return false;
}

}  // namespace

void SetScanTrace(ScanTrace* trace) { g_trace = trace; }

void NextScanRequest(DeviceEntry& e, char* out, std::size_t cap, ScanSkips* skipped)
{
    const char* cmd = nullptr;
    char param[16];
    // Steps without a request pass on at once; step 0 always yields one.
    for (int guard = 0; guard < 16 && !cmd; ++guard) {
        int step = e.scanStep.load();
        int next;
        switch (step) {
        case 0:
            cmd = e.staState.load() != NotSupported ? "&STA=" : "?ENA=";
            next = 1;
            break;
        case 1:
            // Without KALSUM the short status words take two requests, step 1 and then step 2;
            // with it, step 2 is jumped over.
            if (e.sumState.load() == NotSupported) {
                cmd = "KALPSS=";
                next = 2;
            } else {
                cmd = "KALSUM=";
                next = 3;
            }
            break;
        case 2:
            cmd = "KALPS2=";
            next = 3;
            break;
        case 3: {
            int s = e.almState.load();
            // Unknown support is probed by asking. A supporting controller is asked only while
            // some zone has bit 0x400; otherwise the skip is reported so the cached alarm words
            // get cleared.
            if (s == SupportUnknown || (s == Supported && AnyZoneStatus(e, 0x400))) cmd = "KALALM=";
            else if (s == Supported && skipped) skipped->alarmWords = true;
            next = 4;
            break;
        }
        case 4: {
            int s = e.chvState.load();
            // Asked unless change tracking is supported and parameter 0 is not flagged. The next
            // step is 6, because the switch has no step 5.
            if (s != Supported || e.changed[0].load()) cmd = "KALP00=";
            next = 6;
            break;
        }
        case 6: {
            int s = e.apvState.load();
            if (s == SupportUnknown || (s == Supported && AnyZoneStatus(e, 0xF0))) cmd = "KALAPV%2=";
            next = 7;
            break;
        }
        case 7: {
            int s = e.sumState.load();
            if (s != Supported || AnyZoneStatus(e, 0x4000)) cmd = "KALPYY%2=";
            else if (skipped) skipped->outputLevels = true;
            next = 8;
            break;
        }
        case 8:
            cmd = "KALPIX=";
            next = 9;
            break;
        case 9:
            if (e.qltState.load() != NotSupported) {
                cmd = "KALQLT%2=";
            } else {
                int zones = e.zoneCount.load();
                // The qualities are zeroed in place; ScanTick calls this while it holds the bus
                // lock.
                for (int z = 0; z < zones; ++z) e.zones[z].quality = 0;
            }
            next = 10;
            break;
        case 10:
            if (e.chvState.load() != NotSupported) {
                int n = 0;
                while (n < ParameterCount && !e.changed[n].load()) ++n;
                if (n < ParameterCount) {
                    std::snprintf(param, sizeof param, e.hexState.load() != NotSupported ? "P%02XKAL=" : "P%02dKAL=", n);
                    cmd = param;
                } else {
                    cmd = "PALCHV%1=";
                }
            }
            next = 11;
            break;
        case 11:
            cmd = "KALPII=";
            next = 12;
            break;
        // Any other step value, such as 5 or 12, wraps to 0. Steps 0, 1, 2, 8 and 11 always yield
        // a command, so every start reaches one within a few passes and the guard of 16 never runs
        // out.
        default:
            next = 0;
            break;
        }
        e.scanStep = static_cast<uint8_t>(next);
    }
    std::snprintf(out, cap, "%s", cmd ? cmd : "");
}

void ClearIdleOutputLevels(DeviceEntry& e)
{
    int zones = e.zoneCount.load();
    for (int z = 0; z < zones; ++z)
        if (!(e.zones[z].status.load() & 0x4000)) e.zones[z].output = 0;
}

void ClearIdleAlarmWords(DeviceEntry& e)
{
    // What the answers to "KALPSS=" and "KALPS2=" carry.
    constexpr int ShortStatusBits = 0x361E | 0x01E1;
    // With sumState NotSupported, keep is 0x361E | 0x01E1 = 0x37FF, and only the bits outside it
    // are cleared. Otherwise keep is 0, and the zone's whole alarm word becomes 0.
    const int keep = e.sumState.load() == NotSupported ? ShortStatusBits : 0;
    int zones = e.zoneCount.load();
    for (int z = 0; z < zones; ++z) {
        ZoneRecord& r = e.zones[z];
        if (!(r.status.load() & 0x400)) r.alarm = static_cast<int16_t>(r.alarm.load() & keep);
    }
}

void BuildScanFrame(const DeviceEntry& e, const char* command, char* frame, std::size_t cap)
{
    // Address 12 gives "g0C…" for a hex-capable controller and "G12…" for any other.
    if (e.hexState.load() != NotSupported)
        std::snprintf(frame, cap, "g%02X%s", e.Address(), command);
    else
        std::snprintf(frame, cap, "G%02d%s", e.Address(), command);
}

int NextOccupiedSlot(const DeviceTable& table, int current)
{
    // Slots run from 1 to DeviceSlots. Returning 0 after the last occupied slot ends a round.
    for (int slot = current + 1; slot <= DeviceSlots; ++slot)
        if (table.Find(slot)) return slot;
    return 0;
}

bool ScanTick(ScanState& st)
{
    Library& lib = Lib();
    // Storing 0 makes the next tick start again from slot 1. A table with no occupied slot sends
    // nothing and keeps the thread running.
    int slot = NextOccupiedSlot(lib.table, st.current);
    st.current = slot;
    if (slot == 0) return true;
    BusRequest r;
    {
        std::lock_guard<std::mutex> g(lib.busLock);
        DeviceEntry& e = lib.table.Slot(slot);
        // NextOccupiedSlot ran without the lock, so the slot may have emptied or gone off line
        // since then.
        if (!e.IsOccupied() || !e.scanFlag.load()) return true;
        char command[32];
        ScanSkips skipped;
        NextScanRequest(e, command, sizeof command, &skipped);
        if (skipped.outputLevels) ClearIdleOutputLevels(e);
        if (skipped.alarmWords) ClearIdleAlarmWords(e);
        BuildScanFrame(e, command, r.request, sizeof r.request);
    }
    // A controller needs a pause before it is asked again.
    if (slot == st.previous) {
        if (lib.evMainLoop.WaitFor(SameDevicePause)) return false;
    } else {
        st.previous = slot;
    }
    ScanTrace* trace = g_trace.load();
    auto start = trace ? Clock::now() : Clock::time_point{};
    // Runs outside the lock block because RunTransaction takes the bus lock itself.
    int32_t result = RunTransaction(r);
    if (trace) trace->Request(std::strlen(r.request), Clock::now() - start, result);
    return true;
}

void ScanThread()
{
    Library& lib = Lib();
    ScanState st;
    // Absolute deadlines on a 5 ms grid: no drift; a late tick skips the
    // grid points it missed instead of catching up in a burst.
    auto next = Clock::now() + TickPeriod;
    while (!lib.evMainLoop.WaitUntil(next)) {
        if (ScanTrace* trace = g_trace.load()) trace->Tick(next, Clock::now());
        if (!ScanTick(st)) break;
        next += TickPeriod;
        auto now = Clock::now();
        // Example: next is t+5 after the increment and now is t+17. Then (12 ms / 5 ms + 1) × 5 ms
        // = 15 ms, so next becomes t+20.
        if (next <= now) next += ((now - next) / TickPeriod + 1) * TickPeriod;
    }
}

void SetOnlineEx(uint8_t first, uint8_t last, uint8_t on)
{
    // The bounds are put in order and clamped to 1..DeviceSlots, so (40, 0) covers slots 1 to
    // DeviceSlots.
    if (first > last) std::swap(first, last);
    if (last > DeviceSlots) last = DeviceSlots;
    if (first == 0) first = 1;
    Library& lib = Lib();
    std::lock_guard<std::mutex> g(lib.busLock);
    for (int a = first; a <= last; ++a) {
        DeviceEntry* e = lib.table.Find(a);
        if (on) {
            // Switching on creates any missing entry. Switching off leaves the entry in the table
            // with its scan flag cleared.
            if (!e) e = &lib.table.Create(a);
            lib.table.SetScanFlag(*e, true);
        } else if (e) {
            lib.table.SetScanFlag(*e, false);
        }
    }
}

}  // namespace kvz485
