/*
 * Maps the eight span options to seconds and tick steps, derives the chart's time grid and timer
 * interval, and turns an end time given as days plus a fraction of a day into tick positions and a
 * date label. It also lists the recorded day files. TickStepSeconds goes through SpanIndex, so
 * only the eight listed spans get their own step.
 */
#include "trend/TimeAxis.h"

#include "trend/TrendTypes.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace trend {

namespace {
constexpr int32_t kSpans[SpanCount] = {300, 600, 1800, 3600, 7200, 14400, 28800, 43200};
constexpr int32_t kTicks[SpanCount] = {60, 60, 120, 300, 600, 900, 1800, 3600};
}  // namespace

// Out-of-range indices are clamped, so -1 gives 300 and 9 gives 43200.
int32_t SpanSeconds(int index) { return kSpans[std::clamp(index, 0, SpanCount - 1)]; }

int SpanIndex(int32_t span)
{
    for (int i = 0; i < SpanCount; ++i)
        if (kSpans[i] == span) return i;
    return -1;
}

int32_t TickStepSeconds(int32_t span)
{
    const int i = SpanIndex(span);
    // A span that matches none of the options falls back to one-minute ticks.
    return i < 0 ? 60 : kTicks[i];
}

TimeGrid GridFor(int16_t pointCount, float secPerPoint)
{
    TimeGrid g;
    // Example: 704 points give 88, which at 0.7 s per point is 61.6, rounded to 62 s. 62 / 0.7
    // then brings the grid to 89 points, so one grid step spans whole seconds.
    g.points = int16_t(pointCount / 8);
    g.seconds = CInt(double(g.points) * double(secPerPoint));
    g.points = CInt(double(g.seconds) / double(secPerPoint));
    return g;
}

// Milliseconds for half a point's period: 1 s per point gives 500.
int32_t TrendTimerInterval(float secPerPoint) { return CLng(double(secPerPoint) * 500.0); }

std::vector<TimeTick> TimeTicks(double end, int32_t span, int16_t pointCount, float secPerPoint)
{
    std::vector<TimeTick> ticks;
    const int32_t step = TickStepSeconds(span);
    // Whole minutes: counted in seconds from the day of the end so that the
    // labels carry no rounding of the floating date.
    const double day = std::floor(end);
    const double endSec = (end - day) * 86400.0;
    // The 1e-9 keeps a second of day such as 599.9999999 from losing a whole minute. Ticks start
    // one step past the end's minute and go back a step at a time: with the end at 10:07:30 and a
    // step of 300 they are 10:12, 10:07, 10:02 and so on.
    int64_t t = int64_t(std::floor(endSec / 60.0 + 1e-9)) * 60 + step;
    for (;;) {
        // The end maps to column pointCount + 50, and earlier times move one column left per
        // secPerPoint seconds.
        const double x = double(pointCount) + 50.0 - (endSec - double(t)) / double(secPerPoint);
        const int16_t xi = CInt(x);
        if (xi < -12) break;
        // Times before the end's midnight are negative, and wrapping them gives the previous day's
        // clock, so -60 shows 23:59.
        int64_t sod = t % 86400;
        if (sod < 0) sod += 86400;
        ticks.push_back({xi, QStringLiteral("%1:%2")
                                 .arg(sod / 3600, 2, 10, QLatin1Char('0'))
                                 .arg((sod / 60) % 60, 2, 10, QLatin1Char('0'))});
        t -= step;
    }
    return ticks;
}

QString DateLabel(double end, int32_t span)
{
    const QDate last = OaDay(end);
    const int32_t s = SecondOfDay(end);
    // A second of day smaller than the span means the window starts on the previous day.
    if (s < span) {
        const QDate first = OaDay(end - span / 86400.0);
        return first.toString(QStringLiteral("dd.MM")) + QLatin1Char('-') + last.toString(QStringLiteral("dd.MM.yy"));
    }
    return last.toString(QStringLiteral("dd.MM.yy"));
}

QString RecordedDay::Item() const { return QLatin1Char(' ') + date.toString(QStringLiteral("dd.MM.yyyy")); }

std::vector<RecordedDay> RecordedDays(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("^(\\d{8})\\.cdb$"), QRegularExpression::CaseInsensitiveOption);
    std::vector<RecordedDay> days;
    // An empty name would make QDir refer to the working directory.
    if (folder.isEmpty()) return days;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        const auto m = name.match(e);
        if (!m.hasMatch()) continue;
        const QDate d = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        if (!d.isValid()) continue;
        days.push_back({d, e});
    }
    // Sorting by name within a date makes unique keep the lowest-sorting spelling of each day.
    std::sort(days.begin(), days.end(), [](const RecordedDay& a, const RecordedDay& b) {
        return a.date != b.date ? a.date < b.date : a.fileName < b.fileName;
    });
    // One item per day (two spellings of one name would both be listed).
    days.erase(std::unique(days.begin(), days.end(), [](const RecordedDay& a, const RecordedDay& b) { return a.date == b.date; }),
               days.end());
    return days;
}

// Trimming drops the leading space that Item adds.
QDate ItemDate(const QString& item) { return QDate::fromString(item.trimmed(), QStringLiteral("dd.MM.yyyy")); }

}  // namespace trend
