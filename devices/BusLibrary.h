/*
 * Declares the bus interface, with one pure virtual per KVZ485.h export, and a neutral
 * implementation that answers without hardware. It also declares the Bus and SetBus pair that
 * holds the installed bus, and DlBusLibrary, which binds a real shared library. Program code calls
 * through Bus(), so the same code runs against the loaded library, the neutral bus or a subclass
 * of NeutralBus that overrides only the calls it scripts. DlBusLibrary keeps its function table
 * behind a pointer to an Exports struct defined in the source, so this header needs no loader
 * types.
 */
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "KVZ485.h"

// The bus library as the program sees it: one virtual per export, same names
// and arguments as KVZ485.h. At start the program loads libKVZ485.so and binds
// every export by name (DlBusLibrary); tests install a scripted bus instead.
class BusLibrary {
public:
    // Virtual so deleting through a BusLibrary pointer runs DlBusLibrary's destructor, which
    // unloads the library.
    virtual ~BusLibrary() = default;

    virtual int32_t ComPortAvailableEx(int32_t which, int16_t port) = 0;
    virtual int32_t KVZ485_SetMasterPortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                           int16_t attempts) = 0;
    virtual int32_t KVZ485_SetMasterPort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                         int16_t attempts) = 0;
    virtual int32_t KVZ485_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                          int16_t attempts, int16_t masteradr) = 0;
    virtual int32_t KVZ485_SetSlavePort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                        int16_t attempts, int16_t masteradr) = 0;
    // text is a writable buffer the call may fill; the neutral version writes only a terminating
    // zero at text[0] and returns 5.
    virtual int32_t KVZ485_AskCmd(char* text) = 0;
    // The neutral version reuses AskCmd and also stores its result, narrowed to int16_t, in *code
    // when code is non-null.
    virtual int32_t KVZ485_Ask(char* text, int16_t* code) = 0;
    virtual void KVZ485_SetOnline(uint8_t device, uint8_t on) = 0;
    virtual void KVZ485_SetOnlineEx(uint8_t first, uint8_t last, uint8_t on) = 0;
    virtual uint16_t KVZ485_GetDeviceStatus(uint8_t device) = 0;
    virtual void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t device, uint8_t zone) = 0;
    virtual int32_t KVZ485_GetVal(uint8_t device, uint8_t zone, uint8_t kind) = 0;
    virtual int32_t KVZ485_GetValEx(uint8_t device, uint8_t zone, int16_t parameter) = 0;
    virtual void KVZ485_SetVal(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    virtual int32_t KVZ485_SetGlobVal(uint8_t device, const char* command, int32_t value) = 0;
    virtual int32_t KVZ485_SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value) = 0;
    virtual void KVZ485_GetComStatus(uint8_t device, int32_t* good, int32_t* bad) = 0;
    virtual void KVZ485_ResComStatus() = 0;
    virtual void KVZ485_SetLogFileDir(const char* folder) = 0;
    virtual void KVZ485_Equalize_Clocktime(int32_t seconds) = 0;
    virtual void KVZ485_FileLogging(int32_t on) = 0;
    virtual void KVZ485_EnableCyclicScan(int32_t on) = 0;
    virtual uint8_t KVZ485_Get_ProtLen() = 0;
    virtual uint8_t KVZ485_Set_ProtLen(uint8_t length) = 0;
    virtual int32_t KVZ485_GetSupportstate_HEX(uint8_t device) = 0;
    virtual void KVZ485_SetSupportstate_HEX(uint8_t device, int32_t state) = 0;
    virtual int32_t KVZ485_Get_AnzKan(uint8_t device) = 0;
    virtual int32_t KVZ485_Set_AnzKan(uint8_t device, uint8_t count) = 0;
    virtual uint8_t KVZ485_Get_Master(uint8_t device) = 0;
    virtual void KVZ485_Set_Master(uint8_t device, uint8_t master) = 0;
};

// The neutral bus: what the program meets while no library is loaded (no
// port, no answer, every value missing). The stand-in before a library is
// installed, and the base of the scripted buses of tests and benchmarks,
// which override only the exports they script.
class NeutralBus : public BusLibrary {
public:
    // The value the neutral bus reports for every number it cannot supply; scripted buses inherit
    // it.
    static constexpr int16_t kNoValue = -10024;

    // No port is reported available, and every port setup returns 0.
    int32_t ComPortAvailableEx(int32_t, int16_t) override { return 0; }
    int32_t KVZ485_SetMasterPortEx(uint8_t, int32_t, uint32_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_SetMasterPort(uint8_t, int16_t, uint32_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_SetSlavePortEx(uint8_t, int32_t, uint32_t, int16_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_SetSlavePort(uint8_t, int16_t, uint32_t, int16_t, int16_t, int16_t) override { return 0; }
    int32_t KVZ485_AskCmd(char* text) override {
        if (text) text[0] = '\0';
        return 5;
    }
    int32_t KVZ485_Ask(char* text, int16_t* code) override {
        const int32_t r = KVZ485_AskCmd(text);
        if (code) *code = static_cast<int16_t>(r);
        return r;
    }
    void KVZ485_SetOnline(uint8_t, uint8_t) override {}
    void KVZ485_SetOnlineEx(uint8_t, uint8_t, uint8_t) override {}
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0x8000; }
    // A null record is left alone. Otherwise the record is overwritten as
    // sizeof(ZoneValueRecord)/2 int16_t slots set to kNoValue, e.g. a 24-byte record gets 12.
    // ZoneStatus and Alarm are then set to 0, so those two read 0 rather than kNoValue.
    void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t, uint8_t) override {
        if (!record) return;
        auto* v = reinterpret_cast<int16_t*>(record);
        for (size_t i = 0; i < sizeof(ZoneValueRecord) / sizeof(int16_t); ++i) v[i] = kNoValue;
        record->ZoneStatus = 0;
        record->Alarm = 0;
    }
    // Both value readers return kNoValue whatever device, zone or parameter is asked.
    int32_t KVZ485_GetVal(uint8_t, uint8_t, uint8_t) override { return kNoValue; }
    int32_t KVZ485_GetValEx(uint8_t, uint8_t, int16_t) override { return kNoValue; }
    void KVZ485_SetVal(int32_t, int32_t, int32_t, int32_t) override {}
    // Writes report the same 5 as the neutral AskCmd.
    int32_t KVZ485_SetGlobVal(uint8_t, const char*, int32_t) override { return 5; }
    int32_t KVZ485_SetValEx(uint8_t, uint8_t, int16_t, int32_t) override { return 5; }
    // Either out-pointer may be null; each one given is set to 0.
    void KVZ485_GetComStatus(uint8_t, int32_t* good, int32_t* bad) override {
        if (good) *good = 0;
        if (bad) *bad = 0;
    }
    void KVZ485_ResComStatus() override {}
    void KVZ485_SetLogFileDir(const char*) override {}
    void KVZ485_Equalize_Clocktime(int32_t) override {}
    void KVZ485_FileLogging(int32_t) override {}
    void KVZ485_EnableCyclicScan(int32_t) override {}
    // Set_ProtLen echoes its argument without storing it: Set_ProtLen(6) returns 6, and
    // Get_ProtLen still returns 4 afterwards.
    uint8_t KVZ485_Get_ProtLen() override { return 4; }
    uint8_t KVZ485_Set_ProtLen(uint8_t length) override { return length; }
    int32_t KVZ485_GetSupportstate_HEX(uint8_t) override { return 0; }
    void KVZ485_SetSupportstate_HEX(uint8_t, int32_t) override {}
    // Channel count, support state and master all read as 0, and their setters change nothing.
    int32_t KVZ485_Get_AnzKan(uint8_t) override { return 0; }
    int32_t KVZ485_Set_AnzKan(uint8_t, uint8_t) override { return 0; }
    uint8_t KVZ485_Get_Master(uint8_t) override { return 0; }
    void KVZ485_Set_Master(uint8_t, uint8_t) override {}
};

// The installed bus. Before any is installed (or after a failed load) a
// stand-in answers every call with the neutral result: no port, no answer.
BusLibrary& Bus();
// Not owned; nullptr puts the stand-in back.
void SetBus(BusLibrary* bus);

// libKVZ485.so loaded at run time, every export bound by name.
class DlBusLibrary final : public BusLibrary {
public:
    // Starts with every export pointer null, so calls reach the neutral bus until Load succeeds.
    DlBusLibrary();
    // If this object is the installed bus, it uninstalls itself before unloading.
    ~DlBusLibrary() override;
    // Copying is deleted: two objects sharing handle_ would each dlclose it.
    DlBusLibrary(const DlBusLibrary&) = delete;
    DlBusLibrary& operator=(const DlBusLibrary&) = delete;

    // The library beside the program file.
    static QString DefaultPath();

    // Loads the library and binds all 30 exports. False, with ErrorText(), when
    // the file cannot be loaded or a name is missing; nothing stays loaded then.
    bool Load(const QString& path = DefaultPath());
    // True from a successful Load until the library is unloaded, including by a later Load that
    // fails.
    bool IsLoaded() const;
    // Empty after a successful Load; otherwise the loader's message or the first missing export
    // name.
    QString ErrorText() const;
    // The loaded file with its links resolved (its name carries the version).
    QString LoadedFile() const;

    // Each override forwards to the bound export of the same name, or to the neutral bus while
    // that export is unbound.
    int32_t ComPortAvailableEx(int32_t which, int16_t port) override;
    int32_t KVZ485_SetMasterPortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                   int16_t attempts) override;
    int32_t KVZ485_SetMasterPort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                 int16_t attempts) override;
    int32_t KVZ485_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                  int16_t attempts, int16_t masteradr) override;
    int32_t KVZ485_SetSlavePort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                int16_t attempts, int16_t masteradr) override;
    int32_t KVZ485_AskCmd(char* text) override;
    int32_t KVZ485_Ask(char* text, int16_t* code) override;
    void KVZ485_SetOnline(uint8_t device, uint8_t on) override;
    void KVZ485_SetOnlineEx(uint8_t first, uint8_t last, uint8_t on) override;
    uint16_t KVZ485_GetDeviceStatus(uint8_t device) override;
    void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t device, uint8_t zone) override;
    int32_t KVZ485_GetVal(uint8_t device, uint8_t zone, uint8_t kind) override;
    int32_t KVZ485_GetValEx(uint8_t device, uint8_t zone, int16_t parameter) override;
    void KVZ485_SetVal(int32_t a, int32_t b, int32_t c, int32_t d) override;
    int32_t KVZ485_SetGlobVal(uint8_t device, const char* command, int32_t value) override;
    int32_t KVZ485_SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value) override;
    void KVZ485_GetComStatus(uint8_t device, int32_t* good, int32_t* bad) override;
    void KVZ485_ResComStatus() override;
    void KVZ485_SetLogFileDir(const char* folder) override;
    void KVZ485_Equalize_Clocktime(int32_t seconds) override;
    void KVZ485_FileLogging(int32_t on) override;
    void KVZ485_EnableCyclicScan(int32_t on) override;
    uint8_t KVZ485_Get_ProtLen() override;
    uint8_t KVZ485_Set_ProtLen(uint8_t length) override;
    int32_t KVZ485_GetSupportstate_HEX(uint8_t device) override;
    void KVZ485_SetSupportstate_HEX(uint8_t device, int32_t state) override;
    int32_t KVZ485_Get_AnzKan(uint8_t device) override;
    int32_t KVZ485_Set_AnzKan(uint8_t device, uint8_t count) override;
    uint8_t KVZ485_Get_Master(uint8_t device) override;
    void KVZ485_Set_Master(uint8_t device, uint8_t master) override;

private:
    // One function pointer per export, null while unbound.
    struct Exports;
    // Closes handle_, nulls every export pointer and clears file_, leaving error_ as it is.
    void Unload();

    // The dlopen handle; null exactly while nothing is loaded, which is what IsLoaded tests.
    void* handle_ = nullptr;
    // Owned; the pointers it holds are all set or all null, never a mix.
    std::unique_ptr<Exports> fn_;
    QString error_;
    // Canonical path of the loaded file; empty while nothing is loaded.
    QString file_;
};
