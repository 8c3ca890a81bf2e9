#pragma once

#include <QStringList>

#include <cstdint>
#include <vector>

// Sorting and rounding shared by the pages. The sorts are the station's own
// quicksorts; callers (the alarm page's top ten) rely on their exact order of
// equal elements, so they are not replaced by std::sort.
namespace Algorithmen {

// A zone with a value (the top ten keeps the accumulated alarm time here).
struct ZoneTimeRecord {
    int16_t zone = 0;
    int32_t value = 0;
    bool operator==(const ZoneTimeRecord&) const = default;
};

// Ascending by value over records[first..last]; not stable. Indices outside
// the list are reported through the error dialog.
void QuickSort(std::vector<ZoneTimeRecord>& records, int32_t first, int32_t last);

// Ascending without regard to case (the user's locale); first/last default to
// the whole list. Failures are ignored.
void QuickSortStrings(QStringList& texts, int first = -1, int last = -1);

// Nearest whole number, halves away from zero; a value outside the 32-bit
// range is reported and gives 0.
int32_t Runden(float x);

}  // namespace Algorithmen

// Colours (0x00BBGGRR) and rectangles of the drawing code.
namespace Zeichnen {

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

constexpr uint32_t LightTextColor = 0xF0D0C0;

// Light text on dark backgrounds, black on light ones; blue is not looked at.
uint32_t GetContrastTextColor(uint32_t colour);

// True when the rectangles overlap or only touch at an edge or a corner.
bool RectOverlap(const Rect& a, const Rect& b);

}  // namespace Zeichnen

namespace Zeitmessung {

// Seconds from an arbitrary origin, sub-millisecond resolution.
double Seconds();

// Returns after the duration; queued events (input, timers, paints) are
// handled meanwhile, so program state may change across the wait.
void Wait(double seconds);

}  // namespace Zeitmessung
