#pragma once
// The device table and zone cache. The 31 slots and their zone storage stay
// allocated for the library's lifetime: a deleted entry is only marked empty
// and a new zone count reuses the storage, so the lock-free readers (exports,
// log thread, gateway) never touch freed memory.
#include <atomic>
#include <cstdint>

#include "BusFrame.h"
#include "KVZ485.h"
#include "Relaxed.h"

namespace kvz485 {

constexpr int DeviceSlots = 31;
constexpr int MaxZones = 128;
constexpr int ParameterCount = 36;
constexpr uint16_t CommErrorBit = 0x8000;

enum SupportState : int32_t { SupportUnknown = 0, Supported = 1, NotSupported = 2 };

struct ZoneRecord {
    Relaxed<int16_t> status;    // SUM
    Relaxed<int16_t> alarm;     // ALM
    Relaxed<int16_t> tuning;    // APV
    Relaxed<int16_t> actual;    // PII
    Relaxed<int16_t> output;    // PYY
    Relaxed<int16_t> current;   // PIX
    Relaxed<int16_t> quality;   // QLT
    Relaxed<int16_t> param[ParameterCount];  // P00..P35

    void Renew();  // the values of a new record
};

struct DeviceEntry {
    std::atomic<bool> occupied{false};
    uint8_t addressIndex = 0;  // == slot
    Relaxed<uint8_t> scanFlag;  // change through DeviceTable::SetScanFlag
    Relaxed<int32_t> zoneCount;
    Relaxed<int16_t> protocolVersion;
    Relaxed<uint16_t> status;
    Relaxed<uint8_t> scanStep;
    Relaxed<uint8_t> master;  // number - 1
    Relaxed<uint32_t> goodCount;
    Relaxed<uint32_t> badCount;
    Relaxed<bool> lastFailed;
    Relaxed<bool> everAnswered;  // since creation; ResComStatus leaves it
    Relaxed<int32_t> hexState, qltState, staState, sumState, almState, apvState, chvState;
    ZoneRecord zones[MaxZones];
    Relaxed<bool> changed[ParameterCount];

    bool IsOccupied() const { return occupied.load(std::memory_order_acquire); }
    uint8_t Address() const { return static_cast<uint8_t>(addressIndex + 1); }
};

class DeviceTable {
public:
    DeviceTable();

    // address 1..31; nullptr when out of range or empty.
    DeviceEntry* Find(int address);
    const DeviceEntry* Find(int address) const;
    // The slot itself (address 1..31), occupied or not.
    DeviceEntry& Slot(int address) { return slots_[address - 1]; }

    // A new entry in its slot (scan flag clear, status 0x8000, version 350).
    DeviceEntry& Create(int address);
    // Marks the slot empty; the memory stays.
    void Delete(int address);
    void DeleteAll();
    void SetScanFlag(DeviceEntry& entry, bool on);

    int32_t EntryCount() const { return entries_.load(); }
    int32_t ScannedCount() const { return scanned_.load(); }

private:
    DeviceEntry slots_[DeviceSlots];
    std::atomic<int32_t> entries_{0};
    std::atomic<int32_t> scanned_{0};
};

void SetZoneCount(DeviceEntry& entry, int32_t count);
void SetProtocolVersion(DeviceEntry& entry, int16_t version);
void StoreAnswer(DeviceEntry& entry, const BusRequest& request, const AnswerItems& items);

// Readers (no lock); the table is passed so tests can use their own.
ZoneValueRecord ReadZoneValues(const DeviceTable& table, int device, int zone);
int32_t ReadVal(const DeviceTable& table, int device, int zone, int kind);
int32_t ReadValEx(const DeviceTable& table, int device, int zone, int parameter);

}  // namespace kvz485
