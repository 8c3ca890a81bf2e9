#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The trend's time spans, its time grid, the ticks of the time axis, the
// date label and the list of recorded days.
namespace trend {

constexpr int SpanCount = 8;
// Span in seconds of the span options 0..7, and the tick step of each.
int32_t SpanSeconds(int index);
int32_t TickStepSeconds(int32_t span);
// The option index of a span; -1 when it is none of the eight.
int SpanIndex(int32_t span);

struct TimeGrid {
    int16_t points = 0;   // TrendGridPoints
    int16_t seconds = 0;  // TrendGridSeconds
};
// An eighth of the chart, brought to a whole number of seconds.
TimeGrid GridFor(int16_t pointCount, float secPerPoint);

// The live timer's interval: two ticks per point.
int32_t TrendTimerInterval(float secPerPoint);

struct TimeTick {
    int16_t x = 0;  // pixel of picTime (the chart's x + 50)
    QString label;  // "HH:MM"
};
// Ticks at whole minutes counted back from the first whole minute after the
// tick step past the window end, while x >= -12.
std::vector<TimeTick> TimeTicks(double end, int32_t span, int16_t pointCount, float secPerPoint);

// "DD.MM.YY", or "DD.MM-DD.MM.YY" when the window crosses midnight.
QString DateLabel(double end, int32_t span);

// ---- recorded days --------------------------------------------------------
struct RecordedDay {
    QDate date;
    QString fileName;  // as it is spelled on disk
    QString Item() const;  // " DD.MM.YYYY"
};
// The day files of the folder: names of eight digits that form a date and
// ".CDB" in any case, oldest first.
std::vector<RecordedDay> RecordedDays(const QString& folder);
// The date an item of the history list stands for.
QDate ItemDate(const QString& item);

}  // namespace trend
