#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// What the faceplate shows of the zone page's choice when it is not one
// zone: the common operating mode and tuning state, whether every chosen
// zone is a monitoring zone, a tuning error to acknowledge, and the range of
// each of the four values. Plain functions of the chosen zones' values.
namespace Faceplate {

constexpr int32_t kNone = -10024;     // no zone decided it yet
constexpr int32_t kDiffer = 9998;     // the chosen zones differ

struct ZoneValues {
    int16_t actual = kNone;
    int16_t setpoint = kNone;
    int16_t output = kNone;
    float current = float(kNone);
    int16_t mode = 0;
    uint8_t tune = 0;
    bool monitoring = false;
};

struct Range {
    int32_t minimum = 9999;
    int32_t maximum = -9999;
    bool operator==(const Range&) const = default;
};

struct Aggregate {
    int32_t mode = kNone;
    int32_t tuning = kNone;
    bool allMonitoring = true;
    bool tuningError = false;
    Range actual, setpoint, output, current;
    bool operator==(const Aggregate&) const = default;
};

// Over the chosen zones in zone order (several, or none).
Aggregate Over(const std::vector<ZoneValues>& chosen);
// One zone: its mode, tuning (unless monitoring) and tuning error.
Aggregate One(const ZoneValues& zone);

// "230 °C", "180 .. 230 °C", empty when no zone had a value.
QString RangeText(const Range& range, const QString& unit);

// Which rows the faceplate shows: the setpoint row of monitoring zones only
// on controllers of type 3; output level and current only with a
// non-monitoring zone.
struct Rows {
    bool setpoint = true;
    bool outputAndCurrent = true;
    bool operator==(const Rows&) const = default;
};
Rows VisibleRows(bool allMonitoring, int32_t firstControllerType);

// The tuning boxes (Tuning OFF, Tuning ON) for a tuning state: 0 the first
// pressed, 1 the second, anything else neither.
struct TuningBoxes {
    bool off = false;
    bool on = false;
    bool operator==(const TuningBoxes&) const = default;
};
TuningBoxes TuningButtons(int32_t tuning);

}  // namespace Faceplate
