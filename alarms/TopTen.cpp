/*
 * Builds the ten rows of the failure-time top ten. The zones' accumulated alarm seconds go into a
 * 1-based table, the table is sorted, and the rows are filled from its largest end. Bar widths are
 * scaled so the largest time gets BarWidth of itself. Refresh runs as ErrPtnr steps; when a step
 * fails, the later steps do not run.
 */
#include "alarms/TopTen.h"

#include <cmath>

#include "frame/ErrPtnr.h"

namespace {
const QString kModule = QStringLiteral("main_form");
}

TopTen::TopTen(ZoneSource source) : source_(std::move(source)) {}

void TopTen::OnZoneCount(int16_t zoneCount) {
    // Size is the zone count plus one, because index 0 is unused; a negative count gives one slot,
    // and every record is reset.
    table_.assign(size_t(std::max<int16_t>(zoneCount, 0)) + 1, {});
}

void TopTen::Clear() { rows_.fill(Row{}); }

QString TopTen::TimeText(int32_t seconds) {
    // The fraction of a day in single precision, shown as a time of day.
    const float day = float(seconds) * (1.0f / 86400.0f);
    const double fraction = double(day) - std::floor(double(day));
    auto total = int64_t(std::llround(fraction * 86400.0));
    // Rounding can reach a whole day, for example 86399.6 seconds rounds to 86400; the remainder
    // turns this into 00:00:00.
    total %= 86400;
    const int h = int(total / 3600), m = int(total / 60 % 60), s = int(total % 60);
    return QStringLiteral("  [ %1:%2:%3 ] ")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

int TopTen::BarWidth(int32_t largest) {
    // Example: a largest time of 1000 gives q = 0.5 and a width of 310; a largest time of 0 gives
    // 0.
    const float q = float(largest) / float(double(largest) + 1000.0);
    return int(std::nearbyint(double(q * 620.0f)));
}

// Row i is hit when y lies strictly inside LabelTop(i) minus 5 and labelHeight plus 10 pixels
// beyond that. With a label height of 14, row 0 spans 5 to 27 and row 1 spans 29 to 51, so y = 28
// gives -1.
int TopTen::RowAtY(int y, int labelHeight) {
    const int h = labelHeight + 10;
    for (int i = 0; i < Rows; ++i) {
        const int t = LabelTop(i) - 5;
        if (t < y && y < t + h)
            return i;
    }
    return -1;
}

void TopTen::Refresh(int16_t zoneCount) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshTopTen"));
    const int n = std::max<int>(zoneCount, 0);
    // The table is resized only when its size is wrong, because resizing empties it.
    if (int(table_.size()) != n + 1)
        OnZoneCount(int16_t(n));
    if (!ep.Step(1, [&] {
            for (int i = 1; i <= n; ++i)
                table_[size_t(i)] = {int16_t(i), int32_t(std::floor(source_.alarmSeconds(i)))};
        }))
        return;
    // The walk below reads the largest time at index n and moves down from there.
    if (!ep.Step(2, [&] { Algorithmen::QuickSort(table_, 1, n); }))
        return;
    ep.Step(3, [&] {
        const int32_t largest = n >= 1 ? table_[size_t(n)].value : 0;
        const int full = BarWidth(largest);
        rows_[0].width = full;
        int k = n;
        for (int i = 0; i < Rows; ++i, --k) {
            Row& row = rows_[size_t(i)];
            // Rows run out when the zones are exhausted or when a zone has no alarm time. Here
            // largest is at least the value, so it is not zero. Example: largest 3000 gives full =
            // 465, and a zone with 1500 gives 232.5, which rounds to the even neighbour 232.
            if (k < 1 || table_[size_t(k)].value == 0) {
                row = Row{};
                continue;
            }
            const int z = table_[size_t(k)].zone;
            const int32_t seconds = table_[size_t(k)].value;
            row.tag = int16_t(z);
            row.caption = source_.name(z) + TimeText(seconds);
            row.colour = source_.groupColour(z);
            row.width = int(std::nearbyint(double(seconds) / double(largest) * full));
        }
    });
}
