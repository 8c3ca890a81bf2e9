#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/Algorithmen.h"

// The failure-time top ten of the alarm page: the ten zones with the largest
// accumulated alarm time, each a row with name, time and a bar in the
// colour of the zone's group.
class TopTen {
public:
    static constexpr int Rows = 10;
    static constexpr int FullBar = 620;

    struct Row {
        QString caption;
        int16_t tag = 0;  // zone number, 0 for an empty row
        int32_t colour = 0;
        int width = 0;
        bool operator==(const Row&) const = default;
    };

    // What a refresh reads of a zone.
    struct ZoneSource {
        std::function<double(int zone)> alarmSeconds;
        std::function<QString(int zone)> name;
        std::function<int32_t(int zone)> groupColour;
    };

    explicit TopTen(ZoneSource source);

    // FailureTimeTable re-dimensioned (and emptied) to the zone count.
    void OnZoneCount(int16_t zoneCount);
    // RefreshTopTen over zones 1..zoneCount. Rows beyond the zone count are
    // emptied: they would show zones of an earlier, larger station.
    void Refresh(int16_t zoneCount);
    // The main window's load: every row empty.
    void Clear();

    const std::array<Row, Rows>& RowsShown() const { return rows_; }
    const Row& RowAt(int i) const { return rows_[size_t(i)]; }

    // The row under a release at y (pixels in the picture box), -1 for none.
    static int RowAtY(int y, int labelHeight);
    // Geometry of row i in the picture box (pixels).
    static int LabelTop(int i) { return 9 + 24 * i; }
    static constexpr int LabelLeft = 12;
    static constexpr int BarLeft = 148;
    static constexpr int BarHeight = 14;

    // "  [ HH:MM:SS ] " of whole seconds (the time of day of the fraction;
    // a day or more shows the remainder).
    static QString TimeText(int32_t seconds);
    // The full bar for the largest time T: 620 * T / (T + 1000), rounded
    // to the even neighbour.
    static int BarWidth(int32_t largest);

private:
    ZoneSource source_;
    std::vector<Algorithmen::ZoneTimeRecord> table_;  // FailureTimeTable, index 0 unused
    std::array<Row, Rows> rows_{};
};
