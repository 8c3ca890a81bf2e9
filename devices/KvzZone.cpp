/*
 * Keeps the state of one heating zone. Init gives the zone its bus place and name, and clears the
 * values derived from earlier records. Refresh_DDE is meant to run once per device phase. It takes
 * a fresh value record, or a substitute while offline, and derives the mode and tuning state from
 * the status word. It then picks the most significant relevant alarm, adds alarm time, logs
 * setpoint changes and alarm changes, and only then stores the record. The getters read that
 * stored record_. The setters write through Bus() and leave record_ to the next refresh.
 */
#include "devices/KvzZone.h"

#include <algorithm>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"

using ModelNumbers::NoValue;

namespace {

const QString kModule = QStringLiteral("clsKVZ_Zone");

// A longer pause between two device phases means the cycle was stopped (tool
// stop, reload); it does not count as alarm time.
constexpr double kMaxPhaseGap = 5.0;

// Parameter numbers run 0 to 35. Parameter, SetParameter and StoreParameter call this before they
// use the number as an index into record_.P.
void checkParameterNumber(int16_t number) {
    if (number < 0 || number > 35)
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Parameter P%1: subscript out of range").arg(number));
}

// The bus address and the channel are stored as bytes, so a value such as -1 or 256 raises
// overflow instead of wrapping.
uint8_t asByte(int16_t value) {
    if (value < 0 || value > 255) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    return static_cast<uint8_t>(value);
}

// The last AlarmLUT entry stands for "no alarm". An empty table yields 0.
int16_t lastAlarmIndex() { return AlarmLUT.empty() ? 0 : static_cast<int16_t>(AlarmLUT.size() - 1); }

}  // namespace

clsKVZ_Zone::clsKVZ_Zone() = default;

void clsKVZ_Zone::Init(int16_t zone, int16_t address, int16_t channel) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Init"));
    // Under its old name and number: the row was opened with them.
    if (!ep.Step(1, [&] {
            if (loggedAlarm_ != kNoRowOpen) {
                kvzDatabase::ErrLog(kvzDatabase::LogAlarm, ZoneName, ZoneNumber, QString());
                loggedAlarm_ = kNoRowOpen;
            }
        }))
        return;
    if (!ep.Step(2, [&] {
            ZoneNumber = zone;
            GerAdr = asByte(address);
            GerZon = asByte(channel);
        }))
        return;
    if (!ep.Step(3, [&] {
            // The zone number is padded to three digits, so zone 7 becomes text 241 followed by
            // "007".
            ZoneName = LNG_Main::GetText(241) + QStringLiteral("%1").arg(int(zone), 3, 10, QLatin1Char('0'));
        }))
        return;
    if (!ep.Step(4, [&] {
            AlarmZeit = 0;
            group_ = 0;
            // A negative lastRefresh_ makes the first Refresh_DDE after Init count no elapsed
            // time.
            lastRefresh_ = -1;
        }))
        return;
    if (!ep.Step(5, [&] {
            record_.ZoneStatus = 0;
            record_.Alarm = 0;
            record_.Tuning = 0;
            record_.Quality = 0;
            record_.OutputLevel = 0;
            record_.HeaterCurrent = 0;
            // With the setpoint at NoValue, the next refresh logs no setpoint change, because that
            // log needs both the old and the new value to be known.
            record_.Actual = NoValue;
            record_.P[0] = NoValue;
        }))
        return;
    ep.Step(6, [&] {
        tune_ = 0;
        IsMarked = false;
        mode_ = 0;
        tuneState_ = 0;
    });
}

int16_t clsKVZ_Zone::GetCurrentZoneBehaviour() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetCurrentZoneBehaviour"));
    int16_t mode = 0;
    // mode_ is only ever 0, 1 or 2, as Refresh_DDE derives it from the status word.
    ep.Step(1, [&] { mode = mode_; });
    return mode;
}

// Filters an alarm word by activity and mode. Example: 0x0808 on a zone whose setpoint is the off
// value loses both bits and gives 0. In mode 0, 0x0808 & 0xA0D5 is also 0, while 0x8001 passes
// unchanged.
int16_t clsKVZ_Zone::GetRelevantAlarms(int16_t alarms) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetRelevantAlarms"));
    int16_t result = 0;
    if (alarms == 0) return result;
    uint16_t bits = static_cast<uint16_t>(alarms);
    if (!ep.Step(1, [&] {
            // Bit 0x0008 on an inactive zone also removes 0x0800.
            if ((bits & 0x0008) && !IsZoneActive()) bits &= static_cast<uint16_t>(~0x0808);
        }))
        return result;
    ep.Step(2, [&] {
        // Modes other than 0, 1 and 2 keep every bit. The substitute alarm 0x8000 survives all
        // modes.
        switch (GetCurrentZoneBehaviour()) {
        case 0: bits &= 0xA0D5; break;
        case 1: bits &= static_cast<uint16_t>(~0x0008); break;
        case 2: bits &= static_cast<uint16_t>(~0x0800); break;
        default: break;
        }
        result = static_cast<int16_t>(bits);
    });
    return result;
}

int16_t clsKVZ_Zone::AlarmDetails_Percolated() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("AlarmDetails_Percolated"));
    int16_t result = 0;
    ep.Step(1, [&] { result = GetRelevantAlarms(record_.Alarm); });
    return result;
}

int16_t clsKVZ_Zone::GetMaxAlarm() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetMaxAlarm"));
    int16_t result = 0;
    ep.Step(1, [&] { result = kvzAlarms::MostSignificantAlarmNo(AlarmDetails_Percolated(), 2); });
    return result;
}

QString clsKVZ_Zone::TemperaturEinheitString() { return Devices(GerAdr).TemperaturEinheitString(); }

void clsKVZ_Zone::Refresh_DDE() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Refresh_DDE"));
    ZoneValueRecord fresh{};
    int16_t newIndex = 0;
    double elapsed = 0;

    // 1. The new record: a substitute while offline or while the controller
    // has a communication error.
    if (!ep.Step(1, [&] {
            fresh = ZoneValueRecord{};
            // The substitute record carries alarm bit 0x8000, which every mode keeps, so an
            // offline zone still reports an alarm. Mode and tuning state are reset with it.
            if (!IsOnline || IsCOMError()) {
                fresh.Alarm = static_cast<int16_t>(0x8000);
                fresh.Actual = NoValue;
                fresh.P[0] = NoValue;
                mode_ = 0;
                tuneState_ = 0;
            } else {
                Bus().KVZ485_GetZoneValues(&fresh, GerAdr, GerZon);
            }
        }))
        return;
    // 2. The real time since the previous device phase.
    if (!ep.Step(2, [&] {
            const double now = ModelHooks::Seconds();
            // Gaps are clamped to 0 to 5 seconds: 12 s counts as 5 s, and a clock that went
            // backwards counts as 0.
            elapsed = lastRefresh_ < 0 ? 0.0 : std::clamp(now - lastRefresh_, 0.0, kMaxPhaseGap);
            lastRefresh_ = now;
        }))
        return;
    // 4. The new index; mode and tuning state follow a changed status word.
    if (!ep.Step(4, [&] {
            // A missing status word gives index 0 and leaves mode_ and tuneState_ unchanged. Step
            // 5 then skips, so no alarm time is counted.
            if (fresh.ZoneStatus == NoValue) {
                newIndex = 0;
                return;
            }
            // Only a changed word is decoded. The low two bits give the mode, with 3 read as 1,
            // and bits 4 to 7 give the tuning state. For example, 0x0031 gives mode 1 and tuning
            // state 3.
            if (fresh.ZoneStatus != record_.ZoneStatus) {
                const int m = fresh.ZoneStatus & 3;
                mode_ = static_cast<uint8_t>(m == 3 ? 1 : m);
                tuneState_ = static_cast<uint8_t>((fresh.ZoneStatus & 0xF0) / 16);
            }
            // Judged anew also for an unchanged word: a zone switched on
            // while its sensor is broken has the alarm from now on.
            if (fresh.Alarm == NoValue)
                newIndex = 0;
            else
                newIndex = kvzAlarms::MostSignificantAlarmNo(GetRelevantAlarms(fresh.Alarm), 2);
        }))
        return;
    // 5. Setpoint changes and the alarm time count only for a zone that is
    // switched on and active (or monitoring), judged on the stored record.
    bool counts = false;
    if (!ep.Step(5, [&] {
            if (newIndex == 0) return;
            counts = mode_ > 0 && (IsZoneActive() || IsMonitoringZone());
            // A zone that does not count is treated as having no alarm, which is the last index.
            if (!counts) newIndex = lastAlarmIndex();
        }))
        return;
    if (counts) {
        if (!ep.Step(6, [&] {
                const int16_t before = record_.P[0];
                const int16_t after = fresh.P[0];
                // The log text shows the old value, the unit and the new value.
                if (before != after && before != NoValue && after != NoValue)
                    kvzDatabase::ErrLog(kvzDatabase::LogMessage, ZoneName, ZoneNumber,
                                        StringFunctions::Sprintf(LNG_Main::GetText(242), int(before),
                                                                 TemperaturEinheitString(), int(after)));
            }))
            return;
        if (!ep.Step(7, [&] {
                // Alarm time grows only while the new index is an alarm, by at most 5 seconds per
                // call.
                if (newIndex != lastAlarmIndex()) AlarmZeit += elapsed;
            }))
            return;
    }
    // 8. A changed alarm closes the open entry and opens the new one.
    if (!ep.Step(8, [&] {
            const int16_t end = lastAlarmIndex();
            // With no row open, the "no alarm" index counts as what was written, so a zone that
            // stays alarm-free writes nothing. Example with end 10: index 3 writes entry 3 and
            // holds 3. A later 10 writes entry 10 and holds none again.
            const int16_t logged = loggedAlarm_ == kNoRowOpen ? end : loggedAlarm_;
            if (newIndex != logged) {
                kvzDatabase::ErrLog(kvzDatabase::LogAlarm, ZoneName, ZoneNumber, AlarmLUT.at(size_t(newIndex)).Text);
                loggedAlarm_ = newIndex == end ? kNoRowOpen : newIndex;
            }
        }))
        return;
    // The record is stored last, so the earlier steps compare against the previous record. If any
    // step fails, the old record is kept.
    ep.Step(9, [&] { record_ = fresh; });
}

bool clsKVZ_Zone::IsMonitoringZone() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("IsMonitoringZone [GET]"));
    bool result = false;
    ep.Step(1, [&] {
        // A negative status word, such as NoValue, is never tested for bit 0x0004.
        if (record_.P[9] == 1)
            result = true;
        else if (record_.ZoneStatus > 0)
            result = (record_.ZoneStatus & 0x0004) != 0;
    });
    return result;
}

void clsKVZ_Zone::SetIsMonitoringZone(int16_t value) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("IsMonitoringZone [LET]"));
    ep.Step(1, [&] {
        // Parameter 9 is sent only while online and only when it differs from the cached value.
        if (IsOnline && value != record_.P[9]) Bus().KVZ485_SetValEx(GerAdr, GerZon, 9, value);
    });
}

int16_t clsKVZ_Zone::SetKVZValue(int16_t code, int16_t value) {
    return static_cast<int16_t>(Bus().KVZ485_SetValEx(GerAdr, GerZon, code, value));
}

// mode_ changes only when a later Refresh_DDE sees the new status word.
void clsKVZ_Zone::SetBetriebsart(int16_t mode) { Bus().KVZ485_SetValEx(GerAdr, GerZon, 2001, mode); }

float clsKVZ_Zone::Heizstrom() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Heizstrom [GET]"));
    float result = 0;
    ep.Step(1, [&] {
        // The current is held in tenths, so 123 gives 12.3. NoValue passes through as -10024.0.
        result = record_.HeaterCurrent == NoValue ? float(NoValue) : float(record_.HeaterCurrent) / 10.0f;
    });
    return result;
}

int16_t clsKVZ_Zone::Parameter(int16_t number) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Parameter [GET]"));
    int16_t result = 0;
    ep.Step(1, [&] {
        checkParameterNumber(number);
        result = record_.P[number];
    });
    return result;
}

void clsKVZ_Zone::SetParameter(int16_t number, int16_t value) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Parameter [LET]"));
    if (!ep.Step(1, [&] {
            checkParameterNumber(number);
            // The cached copy is refreshed from the library first, so a value the controller
            // already holds is not sent again.
            record_.P[number] = static_cast<int16_t>(Bus().KVZ485_GetValEx(GerAdr, GerZon, number));
        }))
        return;
    ep.Step(2, [&] {
        // The library refuses values below -10023 (NoValue) without sending.
        if (value != record_.P[number] && value > NoValue)
            Bus().KVZ485_SetValEx(GerAdr, GerZon, number, value);
    });
}

void clsKVZ_Zone::StoreParameter(int16_t number, int16_t value) {
    checkParameterNumber(number);
    record_.P[number] = value;
}

bool clsKVZ_Zone::IsZoneActive() {
    // A setpoint equal to the off value means the zone is off: 32 when the unit is 2 (degrees F),
    // otherwise 0. A NoValue setpoint counts as active.
    const int16_t off = ModelHooks::TemperatureUnit() == 2 ? 32 : 0;
    return record_.P[0] != off;
}

bool clsKVZ_Zone::IsCOMError() { return Devices(GerAdr).IsCOMError(); }

bool clsKVZ_Zone::StandbyValue() { return GroupInfos(GRUPPE()).Standbyval != 0; }

uint8_t clsKVZ_Zone::GRUPPE() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GRUPPE [GET]"));
    uint8_t result = 0;
    // A group whose UseGroup is not set falls back to group 0.
    ep.Step(1, [&] { result = GroupInfos(group_).UseGroup ? group_ : 0; });
    return result;
}

void clsKVZ_Zone::SetGRUPPE(uint8_t group) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GRUPPE [LET]"));
    // GroupInfos covers only 0 to 8, so any higher group becomes 0.
    ep.Step(1, [&] { group_ = group > 8 ? 0 : group; });
}
