#pragma once

#include <QString>
#include <cstdint>

#include "KVZ485.h"

// One heating zone: its place on the bus, its name and group, the copy of
// its value record as the bus library last delivered it, and what follows
// from that record (mode, tuning state, most significant alarm).
class clsKVZ_Zone {
public:
    int16_t ZoneNumber = 0;   // 1..270
    uint8_t GerAdr = 0;       // bus address of its controller
    uint8_t GerZon = 0;       // channel in the controller, from 1
    QString ZoneName;
    double AlarmZeit = 0;     // seconds an alarm stood (failure view)
    bool IsMarked = false;
    int16_t rzpMode = 0;      // kept for the recipe procedures

    clsKVZ_Zone();

    // A zone rebuilt (identification, offline set) or leaving the model
    // closes the event row it holds open, at that moment.
    void Init(int16_t zone, int16_t address, int16_t channel);
    // The stored alarm word without the alarms that do not count in the mode.
    int16_t AlarmDetails_Percolated();
    // Index into AlarmLUT; its last index means no alarm.
    int16_t GetMaxAlarm();
    bool IsStandbyEnable() const { return (record_.ZoneStatus & 0x0100) != 0; }
    bool IsBoostEnable() const { return (record_.ZoneStatus & 0x0200) != 0; }
    QString TemperaturEinheitString();
    // Takes the zone's record from the library's cache (device phase).
    void Refresh_DDE();
    bool IsMonitoringZone();
    void SetIsMonitoringZone(int16_t value);
    // Writes one value to the zone's controller; the BusResult.
    int16_t SetKVZValue(int16_t code, int16_t value);
    uint8_t tune() const { return tune_; }
    void SetTune(uint8_t state) { tune_ = state; }
    int16_t Betriebsart() const { return mode_; }
    void SetBetriebsart(int16_t mode);
    int16_t Sollwert() const { return record_.P[0]; }
    int16_t Istwert() const { return record_.Actual; }
    int16_t Regelguete() const { return record_.Quality; }
    int16_t Stellgrad() const { return record_.OutputLevel; }
    int16_t AP_Vorschlagswert() const { return record_.Tuning; }
    uint8_t AP_Status() const { return tuneState_; }
    int16_t AlarmDetails() const { return record_.Alarm; }
    float Heizstrom();
    int16_t Parameter(int16_t number);
    // Copies the library's cached value, then writes the value when it differs.
    void SetParameter(int16_t number, int16_t value);
    // Keeps a value read from the controller until the next refresh; nothing
    // goes to the bus.
    void StoreParameter(int16_t number, int16_t value);
    bool IsZoneActive();
    bool IsCOMError();
    bool StandbyValue();
    uint8_t GRUPPE();
    void SetGRUPPE(uint8_t group);

    // The record as last taken (for displays and tests).
    const ZoneValueRecord& Record() const { return record_; }

private:
    int16_t GetCurrentZoneBehaviour();
    int16_t GetRelevantAlarms(int16_t alarms);

    uint8_t group_ = 0;
    ZoneValueRecord record_{};
    uint8_t mode_ = 0;
    uint8_t tuneState_ = 0;
    uint8_t tune_ = 0;
    // Time of the last device phase; negative before the first.
    double lastRefresh_ = -1;
    // The AlarmLUT index whose event row this zone holds open; kNoRowOpen
    // while it holds none. Changes are judged against what was written, so
    // a row opened is always closed by the zone that opened it.
    static constexpr int16_t kNoRowOpen = -1;
    int16_t loggedAlarm_ = kNoRowOpen;
};
