// The 30 exported functions. Every device argument of 0 or above 31 gets the
// neutral result without touching the table.
#include "KVZ485.h"

#include <mutex>

#include "DayLog.h"
#include "Gateway.h"
#include "Library.h"
#include "Scan.h"
#include "Transaction.h"

using namespace kvz485;

namespace {
// Used only by KVZ485_Set_AnzKan, which may create an entry and so needs the range check that
// Create lacks.
bool ValidDevice(uint8_t device) { return device >= 1 && device <= DeviceSlots; }
}  // namespace

extern "C" {

int32_t ComPortAvailableEx(int32_t which, int16_t port)
{
    // 0 selects the master port, 1 the slave port; any other value answers 0.
    if (which == 0) return Lib().master.IsAvailable(port) ? 1 : 0;
    if (which == 1) return Lib().slave.IsAvailable(port) ? 1 : 0;
    return 0;
}

int32_t KVZ485_SetMasterPortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout, int16_t attempts)
{
    return Lib().master.SetUpMaster(port, type, baud, timeout, attempts);
}

int32_t KVZ485_SetMasterPort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout, int16_t attempts)
{
    // Port 0 is always the simulator; otherwise a negative direction means a card, above 6
    // Bluetooth, and 0..6 a COM port, so direction 7 gives PortBluetooth.
    int32_t type = port == 0 ? PortSimulator : direction < 0 ? PortCard : direction > 6 ? PortBluetooth : PortCom;
    return KVZ485_SetMasterPortEx(port, type, baud, timeout, attempts);
}

int32_t KVZ485_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout, int16_t attempts,
                              int16_t masteradr)
{
    return Gateway_SetSlavePortEx(port, type, baud, timeout, attempts, masteradr);
}

int32_t KVZ485_SetSlavePort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout, int16_t attempts,
                            int16_t masteradr)
{
    // There is no simulator case here; port 0 goes through unchanged to Gateway_SetSlavePortEx,
    // which stops the gateway and returns 1.
    int32_t type = direction < 0 ? PortCard : direction > 6 ? PortBluetooth : PortCom;
    return KVZ485_SetSlavePortEx(port, type, baud, timeout, attempts, masteradr);
}

int32_t KVZ485_AskCmd(char* text) { return AskCmd(text); }

int32_t KVZ485_Ask(char* text, int16_t* code)
{
    int32_t result = AskCmd(text);
    // The code may be null; it receives the result cut to 16 bits.
    if (code) *code = static_cast<int16_t>(result);
    return result;
}

// A single device is a range whose first and last are equal.
void KVZ485_SetOnline(uint8_t device, uint8_t on) { SetOnlineEx(device, device, on); }

void KVZ485_SetOnlineEx(uint8_t first, uint8_t last, uint8_t on) { SetOnlineEx(first, last, on); }

uint16_t KVZ485_GetDeviceStatus(uint8_t device)
{
    const DeviceEntry* e = Lib().table.Find(device);
    // A missing device answers 0, not CommErrorBit.
    return e ? e->status.load() : 0;
}

void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t device, uint8_t zone)
{
    // A null record pointer is ignored.
    if (record) *record = ReadZoneValues(Lib().table, device, zone);
}

int32_t KVZ485_GetVal(uint8_t device, uint8_t zone, uint8_t kind) { return ReadVal(Lib().table, device, zone, kind); }

int32_t KVZ485_GetValEx(uint8_t device, uint8_t zone, int16_t parameter)
{
    return ReadValEx(Lib().table, device, zone, parameter);
}

void KVZ485_SetVal(int32_t, int32_t, int32_t, int32_t) {}

int32_t KVZ485_SetGlobVal(uint8_t device, const char* command, int32_t value)
{
    return SetGlobVal(device, command, value);
}

int32_t KVZ485_SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value)
{
    return SetValEx(device, zone, code, value);
}

void KVZ485_GetComStatus(uint8_t device, int32_t* good, int32_t* bad)
{
    const DeviceEntry* e = Lib().table.Find(device);
    // Each pointer is optional, and a missing device gives 0 for both counters.
    if (good) *good = e ? static_cast<int32_t>(e->goodCount.load()) : 0;
    if (bad) *bad = e ? static_cast<int32_t>(e->badCount.load()) : 0;
}

void KVZ485_ResComStatus(void)
{
    Library& lib = Lib();
    // Held under busLock so the reset is serialized with everything else that takes it;
    // everAnswered is left as it is.
    std::lock_guard<std::mutex> g(lib.busLock);
    for (int a = 1; a <= DeviceSlots; ++a) {
        if (DeviceEntry* e = lib.table.Find(a)) {
            e->goodCount = 0;
            e->badCount = 0;
        }
    }
}

// A null folder is passed on as empty text rather than null.
void KVZ485_SetLogFileDir(const char* folder) { DayLog_SetFolder(folder ? folder : ""); }

void KVZ485_Equalize_Clocktime(int32_t seconds) { DayLog_EqualizeClock(seconds); }

// Any nonzero value enables logging.
void KVZ485_FileLogging(int32_t on) { DayLog_Enable(on != 0); }

void KVZ485_EnableCyclicScan(int32_t on)
{
    Library& lib = Lib();
    // Nonzero starts the scan thread on evMainLoop, zero stops it.
    if (on) StartThread(lib.evMainLoop, lib.scanThread, ScanThread);
    else StopThread(lib.evMainLoop, lib.scanThread);
}

uint8_t KVZ485_Get_ProtLen(void) { return Lib().protLen.load(); }

uint8_t KVZ485_Set_ProtLen(uint8_t length)
{
    // The length is stored and returned as given.
    Lib().protLen = length;
    return length;
}

int32_t KVZ485_GetSupportstate_HEX(uint8_t device)
{
    const DeviceEntry* e = Lib().table.Find(device);
    return e ? e->hexState.load() : 0;
}

void KVZ485_SetSupportstate_HEX(uint8_t device, int32_t state)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> g(lib.busLock);
    // Only an existing entry is changed; the state is stored as given.
    if (DeviceEntry* e = lib.table.Find(device)) e->hexState = state;
}

int32_t KVZ485_Get_AnzKan(uint8_t device)
{
    const DeviceEntry* e = Lib().table.Find(device);
    return e ? e->zoneCount.load() : 0;
}

int32_t KVZ485_Set_AnzKan(uint8_t device, uint8_t count)
{
    // Creating needs the 1..31 bound because Create itself has none.
    if (!ValidDevice(device)) return 0;
    Library& lib = Lib();
    std::lock_guard<std::mutex> g(lib.busLock);
    DeviceEntry* e = lib.table.Find(device);
    // An unknown device is created with scan flag clear and version 350; the returned count is the
    // clamped one, so 200 gives 128.
    if (!e) e = &lib.table.Create(device);
    SetZoneCount(*e, count);
    return e->zoneCount.load();
}

uint8_t KVZ485_Get_Master(uint8_t device)
{
    const DeviceEntry* e = Lib().table.Find(device);
    // The master is kept as number - 1: stored 0 reads back as 1, and a missing device gives 0.
    return e ? static_cast<uint8_t>(e->master.load() + 1) : 0;
}

void KVZ485_Set_Master(uint8_t device, uint8_t master)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> g(lib.busLock);
    // Stored one less, matching the + 1 in KVZ485_Get_Master.
    if (DeviceEntry* e = lib.table.Find(device)) e->master = static_cast<uint8_t>(master - 1);
}

}  // extern "C"
