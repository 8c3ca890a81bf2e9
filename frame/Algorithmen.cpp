/*
 * Frame helpers: in-place quicksorts of zone time records by value and of texts in
 * case-insensitive collation order, rounding half away from zero with an overflow check, a text
 * colour that contrasts with a background, inclusive rectangle overlap, and a monotonic clock with
 * a wait that keeps Qt events running. The record sort and Runden run inside ErrPtnr::Proc steps,
 * which report a bad subscript or an overflow.
 */
#include "frame/Algorithmen.h"

#include "frame/ErrPtnr.h"

#include <QCollator>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Hoare partitioning on value. Elements equal to the pivot are swapped too, so each scan finds a
// stop; equal values may change their order.
void quickSortRange(std::vector<Algorithmen::ZoneTimeRecord>& a, int32_t first, int32_t last) {
    int32_t i = first;
    int32_t j = last;
    // The middle index rounds half to even: (0 + 1) / 2 is 0, (1 + 2) / 2 is 2.
    const auto mid = static_cast<int32_t>(std::nearbyint((static_cast<double>(first) + last) / 2.0));
    const int32_t pivot = a[mid].value;
    do {
        while (a[i].value < pivot)
            ++i;
        while (pivot < a[j].value)
            --j;
        if (i <= j) {
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (first < j)
        quickSortRange(a, first, j);
    if (i < last)
        quickSortRange(a, i, last);
}

void quickSortStringsRange(QStringList& t, const QCollator& coll, int first, int last) {
    int i = first;
    int j = last;
    // Integer division rounds the middle down here, unlike the record sort.
    const QString pivot = t[(first + last) / 2];
    do {
        // The order follows the collator of the default locale and ignores case.
        while (coll.compare(t[i], pivot) < 0)
            ++i;
        while (coll.compare(t[j], pivot) > 0)
            --j;
        if (i <= j) {
            t.swapItemsAt(i, j);
            ++i;
            --j;
        }
    } while (i <= j);
    if (first < j)
        quickSortStringsRange(t, coll, first, j);
    if (i < last)
        quickSortStringsRange(t, coll, i, last);
}

}  // namespace

namespace Algorithmen {

void QuickSort(std::vector<ZoneTimeRecord>& records, int32_t first, int32_t last) {
    ErrPtnr::Proc ep(QStringLiteral("Algorithmen"), QStringLiteral("QuickSort"));
    // An empty range is no error and returns before the bounds check.
    if (first > last)
        return;
    const auto size = static_cast<int64_t>(records.size());
    if (!ep.Step(1, [&] {
            if (first < 0 || last >= size)
                ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
        }))
        return;
    if (first < 0 || last >= size)
        return;  // going on past a bad range sorts nothing
    quickSortRange(records, first, last);
}

void QuickSortStrings(QStringList& texts, int first, int last) {
    if (texts.isEmpty())
        return;
    // Bounds are clamped, so (0, -1) or a last index past the end sorts up to the last element.
    if (first < 0)
        first = 0;
    if (last < 0 || last >= texts.size())
        last = static_cast<int>(texts.size()) - 1;
    if (first >= last)
        return;
    QCollator coll;
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    quickSortStringsRange(texts, coll, first, last);
}

int32_t Runden(float x) {
    ErrPtnr::Proc ep(QStringLiteral("Algorithmen"), QStringLiteral("Runden"));
    int32_t result = 0;
    ep.Step(1, [&] {
        const double v = static_cast<double>(x);
        // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2.
        const double r = v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
        // NaN fails both comparisons and is also reported as an overflow.
        if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()))
            ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
        result = static_cast<int32_t>(r);
    });
    return result;
}

}  // namespace Algorithmen

namespace Zeichnen {

uint32_t GetContrastTextColor(uint32_t colour) {
    // Colours are 0x00BBGGRR and blue is ignored. ColourRed 0x4040FF gives (255 + 64) * 2 = 638,
    // which is not below 300, so the text is 0 (black).
    const uint32_t r = colour & 0xFF;
    const uint32_t g = (colour >> 8) & 0xFF;
    return (r + g) * 2 < 300 ? LightTextColor : 0;
}

bool RectOverlap(const Rect& a, const Rect& b) {
    // The comparisons are inclusive, so rectangles that only share an edge overlap.
    return a.top <= b.bottom && a.left <= b.right && a.bottom >= b.top && a.right >= b.left;
}

}  // namespace Zeichnen

namespace Zeitmessung {

double Seconds() {
    using namespace std::chrono;
    // Steady clock: only the difference between two calls has a meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Wait(double seconds) {
    // Zero, negative and NaN waits return at once.
    if (!(seconds > 0))
        return;
    const double end = Seconds() + seconds;
    // Without a Qt application there is no event loop, so the thread just sleeps.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    // A local event loop sleeps until the next event or the end; a nested
    // loop that ends early (an application quitting) just waits on.
    for (double left = seconds; left > 0; left = end - Seconds()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // At most a day per round: a timer takes an int of milliseconds.
        timer.start(static_cast<int>(std::ceil(std::min(left, 86400.0) * 1000.0)));
        loop.exec();
        if (timer.isActive()) {
            // No event loop can run any more (the application is ending).
            const double rest = end - Seconds();
            if (rest > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(rest));
            return;
        }
    }
}

}  // namespace Zeitmessung
