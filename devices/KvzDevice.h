#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/clsKVZ_Answer.h"
#include "frame/KeyedCollection.h"

// One controller on the bus. The identification creates and fills it, the
// description-file reader adds its type's settings, the main timer stores
// its status word.
class clsKVZ_Device {
public:
    clsKVZ_Device();

    uint8_t Master = 0;          // bus address of its master (its own for a master)
    int16_t AZ = 0;              // type number, selects the description file
    int32_t Typ = 0;             // 1 KVZ_SIMU, 2 KVZ, 3 KVZ III / KVZ R, 0 unknown
    uint8_t subtyp = 0;          // 128 for KVZ R
    int16_t anz_kk = 0;          // zone count
    int16_t MC_Support = 0;
    int16_t Grp_ParamNr = 0;     // zone parameter holding the group (0..35)
    int16_t Rezeptversion = 0;
    int16_t Protokollversion = 0;

    // Asks one parameter of all channels ("KAL"); the answer's elements.
    AnswerList AskZoneParam(const QString& command, int16_t paramNr);
    // Refresh min / Max of the zone parameters (paramNr < 0: all of them).
    bool AskMin_ParameterLimits(int16_t paramNr);
    bool AskMax_ParameterLimits(int16_t paramNr);

    // The stored status word, unfiltered.
    int16_t AlarmDetails_Percolated();

    uint8_t DeviceNo() const { return deviceNo_; }
    void SetDeviceNo(uint8_t address);
    // 0 not asked, 1 answers hexadecimal requests, 2 refused them.
    int32_t SupportsHexMode() const { return hexMode_; }
    void SetSupportsHexMode(int32_t state);
    // "G07" or "g07": the head of this controller's requests.
    QString RequestPrefix() const { return prefix_; }

    QString TemperaturEinheitString() const { return unitText_; }
    int16_t TemperaturEinheit() const { return unit_; }
    void SetTemperaturEinheit(int16_t unit);

    // The library's 16-bit status word, kept signed.
    int32_t DeviceStatus() const { return status_; }
    void SetDeviceStatus(int32_t value);
    bool IsCOMError() const { return status_ < 0; }

private:
    bool askLimits(int16_t paramNr, bool upper);
    void rebuildPrefix();

    uint8_t deviceNo_ = 0;
    QString unitText_;
    int16_t status_ = 0;
    int32_t hexMode_ = 0;
    int16_t unit_ = 0;
    QString prefix_;
};

// The controller table: indexed by bus address between changeable bounds;
// the empty table has the single index 0. An entry read before it was set is
// created empty; an address outside the bounds is a subscript failure.
class DeviceTable {
public:
    DeviceTable();
    int LBound() const { return lower_; }
    int UBound() const { return lower_ + static_cast<int>(slots_.size()) - 1; }
    bool InBounds(int address) const { return address >= LBound() && address <= UBound(); }

    clsKVZ_Device& operator()(int address);

    // Back to the single index 0 (every entry dropped).
    void Reset();
    // New bounds, every entry new.
    void ReDim(int lower, int upper);
    // New upper bound, keeping the entries that stay.
    void ReDimPreserve(int upper);

private:
    int lower_ = 0;
    std::vector<std::unique_ptr<clsKVZ_Device>> slots_;
};

// One device function (restart, factory settings, ...) of the description
// files and the type numbers that offer it.
class clsKVZ_Function {
public:
    QString name;  // text of its button
    QString Cmd;   // command sent; key in DeviceFunctions

    // Sends "G<aa><Cmd>=" when the controller's type offers the function;
    // true when the answer ends with the acknowledge character.
    bool Send2Device(int16_t address);
    bool IsSupported(int16_t az);
    void SetIsSupported(int16_t az, bool supported);

private:
    KeyedCollection<int16_t> types_;
};
