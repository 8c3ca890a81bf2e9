#pragma once

#include <QString>
#include <cstdint>

#include "devices/TemperatureUnit.h"

class QLabel;
class clsKVZ_Zone;
class ZoneLabel;

// How every value of a zone looks wherever it is shown: the tiles and plates
// of the overview, the value labels of the process views and the faceplate.
// The decisions are plain functions of a snapshot of the zone; the Disp*
// procedures take the snapshot, decide and write only what differs from the
// label's present state. The unit code and its text live with the controller
// model (devices/TemperatureUnit.h), which sets them on identification.
namespace ZoneAppearance {

constexpr int16_t kNoValue = -10024;

// Colours, 0x00BBGGRR.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kCyan = 0xFFFF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x808080;

// What the display rules read of one zone at the moment of the call.
struct ZoneSnapshot {
    int16_t actual = kNoValue;     // Istwert
    int16_t setpoint = kNoValue;   // Sollwert
    int16_t output = kNoValue;     // Stellgrad, percent
    int16_t quality = kNoValue;    // Regelguete
    float current = float(kNoValue);  // Heizstrom, amperes
    int16_t mode = 0;              // Betriebsart: 0 off, 1 manual, 2 control
    uint8_t tuningState = 0;       // AP_Status
    int16_t suggestion = 0;        // AP_Vorschlagswert
    uint8_t tune = 0;              // tuning command state kept by the station
    bool active = false;           // IsZoneActive
    bool monitoring = false;       // IsMonitoringZone
    bool alarm = false;            // GetMaxAlarm names an entry other than the end entry
    QString alarmCode;             // that entry's short code ("-HI-"), empty without
    uint32_t alarmColour = 0;      // that entry's colour
};

// Reads the zone's getters and its most significant alarm entry.
ZoneSnapshot Snapshot(clsKVZ_Zone& zone);

// What a procedure does to the label's Font.Bold.
enum class BoldRule : uint8_t {
    Set,   // bold follows Look::bold
    Off,   // bold is switched off when it is on
    Keep,  // the font is not touched
};

struct Look {
    QString text;
    uint32_t fore = kBlack;
    uint32_t back = kBlack;
    bool bold = false;
    BoldRule rule = BoldRule::Set;
    bool operator==(const Look&) const = default;
};

// The decisions. blink is BlinkPhase: above 2 is the marker phase, in which
// alarm codes and tuning markers stand in for the values.
Look LookX(const ZoneSnapshot& z, uint8_t blink, const QString& suffix);
Look LookDiff(const ZoneSnapshot& z, uint8_t blink, const QString& suffix);
Look LookW(const ZoneSnapshot& z, uint32_t controlColour, const QString& suffix);
Look LookY(const ZoneSnapshot& z, uint8_t blink, const QString& suffix);
Look LookI(const ZoneSnapshot& z, const QString& suffix);
Look LookQuality(const ZoneSnapshot& z, const QString& suffix);
// The label of a process view bound to no zone or to one above the count.
Look LookNotAvailable();

// The deviation bar of a detail plate, in twips of the plate: the centre
// line lies at 930, half the frame (675 twips) is 10 degrees.
struct Bar {
    int top = 930;
    int height = 0;
    uint32_t colour = kYellow;
    bool operator==(const Bar&) const = default;
};
Bar LookBar(const ZoneSnapshot& z);

// The heater current with at least one integer digit and exactly one
// decimal. The separator is always a point, whatever the system's locale:
// the station's screens, printouts and exports all write numbers with a
// point, and a panel set to a German locale must not show "12,5" here and
// "12.5" beside it.
QString FormatCurrent(float amperes);

// "°C" for 1, "°F" for 2, "°?" for any other code.
QString UnitText(int32_t unit);
// "[°C]": the unit in brackets, as the captions carry it.
QString BracketText(int32_t unit);

// The label procedures: decide for the zone and write what differs, in the
// order caption, text colour, background, bold. Unexpected failures go to
// the error dialog under the module "ZoneAppearance".
void DispX(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix);
void DispW(clsKVZ_Zone& zone, ZoneLabel* label, uint32_t controlColour, const QString& suffix);
void DispY(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix);
void DispI(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix);
void DispQuality(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix);
void DispDiff_XW(clsKVZ_Zone& zone, ZoneLabel* label, const QString& suffix);
// The bar picDiff of a plate (inside its frame picFrame).
void dispWXDiff(clsKVZ_Zone& zone, ZoneLabel* bar);

// The same rules on a plain label (process views).
void DispX(clsKVZ_Zone& zone, QLabel* label, const QString& suffix);
void DispW(clsKVZ_Zone& zone, QLabel* label, uint32_t controlColour, const QString& suffix);
void DispY(clsKVZ_Zone& zone, QLabel* label, const QString& suffix);
void DispI(clsKVZ_Zone& zone, QLabel* label, const QString& suffix);

// Writes a look into a label, each property only when it differs. True
// when anything was written.
bool Apply(ZoneLabel* label, const Look& look);
bool Apply(QLabel* label, const Look& look);

// Zone names of zones 1 to ZoneCount: kind 0 the controllers' names ("Zone"
// and the three-digit number), kind 1 the tool's own names (SETTINGS.INI
// [ZONE_nnn] NAME, "ZONE nnn" written back where missing); another kind
// does nothing.
void LoadZonenames(int16_t kind);

}  // namespace ZoneAppearance
