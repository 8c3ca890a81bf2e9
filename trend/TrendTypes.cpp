/*
 * Converts between Qt dates and automation dates, where the whole days since 30 December 1899 are
 * the integer part and the time of day is the fraction, and supplies the station's halves-to-even
 * rounding and range-checked integer conversions.
 */
#include "trend/TrendTypes.h"

#include "frame/ErrPtnr.h"

#include <cmath>

namespace trend {

namespace {
const QDate kEpoch(1899, 12, 30);
}

double OaFromDateTime(const QDateTime& t)
{
    return double(kEpoch.daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

double OaFromDate(const QDate& d) { return double(kEpoch.daysTo(d)); }

// floor keeps negative values on the earlier day: -0.5 gives 29 December 1899.
QDate OaDay(double t) { return kEpoch.addDays(qint64(std::floor(t))); }

// Rounding the fraction to whole milliseconds can reach a full day: 0.9999999999 gives 86,400,000.
// That amount is carried into the next date so that the QTime stays valid.
QDateTime DateTimeFromOa(double t)
{
    const double day = std::floor(t);
    qint64 ms = qint64(std::llround((t - day) * 86400000.0));
    QDate d = kEpoch.addDays(qint64(day));
    if (ms >= 86400000) {
        ms -= 86400000;
        d = d.addDays(1);
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double SecondsOfDay(double t) { return (t - std::floor(t)) * 86400.0; }

int32_t SecondOfDay(double t)
{
    const double s = RoundEven(SecondsOfDay(t));
    if (s < 0) return 0;
    if (s > 86399) return 86399;
    return int32_t(s);
}

// nearbyint uses the current rounding mode, which by default is to nearest even: 2.5 gives 2 and
// 3.5 gives 4.
double RoundEven(double v) { return std::nearbyint(v); }

int16_t CInt(double v)
{
    const double r = RoundEven(v);
    // The negated test also sends NaN to the overflow failure.
    if (!(r >= -32768.0 && r <= 32767.0)) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    return int16_t(r);
}

int32_t CLng(double v)
{
    const double r = RoundEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
    return int32_t(r);
}

}  // namespace trend
