/*
 * Reduces the values of the chosen zones to what the faceplate shows, and maps those results to
 * row and tuning-box visibility. Over makes one pass per aspect: a common mode, a common tuning
 * state of the non-monitoring zones, whether all are monitoring, whether any has tuning state 2,
 * and a min/max range per value. An empty choice keeps every default, so its ranges print as empty
 * text.
 */
#include "overview/FaceplateModel.h"

#include <cmath>

namespace Faceplate {

namespace {

// The bigger value raises the maximum; the smaller one, unless it is the
// missing-value mark, lowers the minimum.
void Widen(Range& r, int32_t v) {
    if (v > r.maximum)
        r.maximum = v;
    if (v < r.minimum && v != kNone)
        r.minimum = v;
}

}  // namespace

// The first mode that differs from kNone becomes the mode; any second, different mode gives
// kDiffer.
Aggregate Over(const std::vector<ZoneValues>& chosen) {
    Aggregate a;
    for (const ZoneValues& z : chosen) {
        if (z.mode == a.mode)
            continue;
        if (a.mode == kNone) {
            a.mode = z.mode;
        } else {
            a.mode = kDiffer;
            break;
        }
    }
    // Only non-monitoring zones count for tuning: zones tuned 0, 0, 1 give kDiffer.
    for (const ZoneValues& z : chosen) {
        if (z.monitoring)
            continue;
        if (a.tuning == kNone)
            a.tuning = z.tune;
        if (z.tune != a.tuning) {
            a.tuning = kDiffer;
            break;
        }
    }
    for (const ZoneValues& z : chosen)
        if (!z.monitoring) {
            a.allMonitoring = false;
            break;
        }
    for (const ZoneValues& z : chosen)
        if (!z.monitoring && z.tune == 2) {
            a.tuningError = true;
            break;
        }
    // kNone (-10024) lies below the starting maximum of -9999, so a missing value never raises a
    // maximum.
    for (const ZoneValues& z : chosen) {
        Widen(a.setpoint, z.setpoint);
        Widen(a.actual, z.actual);
        Widen(a.output, z.output);
        if (z.current != float(kNone))
            Widen(a.current, int32_t(std::nearbyint(double(z.current))));  // halves to even
    }
    return a;
}

Aggregate One(const ZoneValues& zone) {
    Aggregate a;
    a.mode = zone.mode;
    a.allMonitoring = zone.monitoring;
    if (!zone.monitoring)
        a.tuning = zone.tune;
    // A monitoring zone keeps tuning at kNone, so it never shows a tuning error.
    a.tuningError = a.tuning == 2;
    return a;
}

QString RangeText(const Range& range, const QString& unit) {
    // A minimum still at 9999 means no value widened it; 180 and 230 give "180 .. 230 °C".
    if (range.minimum == 9999)
        return QString();
    if (range.minimum == range.maximum)
        return QString::number(range.minimum) + QLatin1Char(' ') + unit;
    return QString::number(range.minimum) + QStringLiteral(" .. ") + QString::number(range.maximum) + QLatin1Char(' ') +
           unit;
}

Rows VisibleRows(bool allMonitoring, int32_t firstControllerType) {
    if (!allMonitoring)
        return {};
    // When all zones are monitoring, output and current are hidden; otherwise both rows stay on by
    // default.
    return {firstControllerType == 3, false};
}

TuningBoxes TuningButtons(int32_t tuning) {
    if (tuning == 0)
        return {true, false};
    if (tuning == 1)
        return {false, true};
    return {};
}

}  // namespace Faceplate
