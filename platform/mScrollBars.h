#pragma once

#include <cstdint>

class QStyle;

// The width of vertical and the height of horizontal scroll bars of every
// window of the program. The start sets both to 28 pixels through the
// program's style; the orderly end gives back the sizes found before the
// first change, which kvz.ini [WindowsSettings] keeps across runs (a run
// that crashed still knows them).
namespace mScrollBars {

// The metrics record the sizes travel in.
struct NonClientMetrics {
    int32_t cbSize = 0;
    int32_t iBorderWidth = 1;
    int32_t iScrollWidth = 0;
    int32_t iScrollHeight = 0;
};

void SetScrollBarWidth(int32_t size);
void ResetScrollBarWidth();
// 344, or 340 on a system older than major version 6 (or unknown).
int32_t Get_tNCM_Size();

// The sizes in force now: those set last, else the style's own.
NonClientMetrics GetMetrics();
// Puts the sizes into force for every window of the program.
void ApplyMetrics(const NonClientMetrics& m);

// Forgets the sizes set (tests).
void Reset();

}  // namespace mScrollBars
