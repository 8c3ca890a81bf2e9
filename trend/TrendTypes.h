#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// What every part of the trend shares: the line and legend records, the kind
// codes, the no-value mark and the automation dates the trend counts in.
namespace trend {

// A missing value in zone values, day files and line buffers.
constexpr int16_t NoValue = -10024;

// What a line shows (TrendLineKind).
enum LineKind : int16_t {
    KindSetpoint = 0,
    KindActual = 1000,
    KindField32 = 2000,  // the day-file entry's 32-bit field
    KindOutput = 3000,
    KindCurrent = 4000,
};

constexpr int MaxLines = 270;
constexpr int LegendRows = 12;

// Colours as the station keeps them: 0x00BBGGRR.
inline QColor WinColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

struct TrendLine {
    int32_t Colour = 0;
    int16_t Kind = KindSetpoint;
    int16_t Zone = 0;
    // Points 0..TrendPointCount, the newest last.
    std::vector<int16_t> Values;
};

struct TrendLegendRow {
    QString Text;  // empty: not shown
    int32_t Colour = 0;
    int16_t Group = 0;  // 0..8 a group, 9 the marked zones
    int16_t X = 0;
    int16_t Y = 0;
};

// Line and legend colours of the kinds.
constexpr int32_t ActualColour = 0xFF00;
constexpr int32_t SetpointColour = 0xFFA000;
constexpr int32_t OutputLineColour = 0x2020FF;
constexpr int32_t OutputLegendColour = 0xFF;

// ---- automation dates: days since 30 December 1899, time as fraction -------

double OaFromDateTime(const QDateTime& t);
QDateTime DateTimeFromOa(double t);
// The calendar day of t.
QDate OaDay(double t);
double OaFromDate(const QDate& d);
// The second of the day of t, rounded (halves to even) and kept inside the
// day: from 23:59:59.5 on it is 86,399, not 86,400.
int32_t SecondOfDay(double t);
// The unrounded seconds since midnight.
double SecondsOfDay(double t);

// ---- the arithmetic of the station ------------------------------------------

// To the nearest integer, halves to the even neighbour.
double RoundEven(double v);
// RoundEven into 16 or 32 bits; out of range is the overflow failure.
int16_t CInt(double v);
int32_t CLng(double v);
// Integer division truncating toward zero ("\").
inline int32_t IDiv(int32_t a, int32_t b) { return a / b; }

}  // namespace trend
