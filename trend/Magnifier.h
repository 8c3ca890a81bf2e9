#pragma once

#include "trend/ValueAxes.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// The trend magnifier's geometry, the identification of the lines under its
// lens and the place of its list of zones.
namespace trend {

// The magnifier picture (140 x 112) and where a touch puts it: the touch
// point lands on its handle at (46, 70).
constexpr int LensPictureWidth = 140;
constexpr int LensPictureHeight = 112;
int32_t LensLeftFor(double touchX);
int32_t LensTopFor(double touchY);

struct LensGeometry {
    int16_t x0 = 0;  // lens square, 48 x 48
    int16_t y0 = 0;
    int32_t side = 48;  // source square side
    QRect source;
    int16_t first = 0;  // identification columns (clamped)
    int16_t last = 0;
    double tLo = 0, tHi = 0;  // temperature band; NoValue without a scale
    double oLo = 0, oHi = 0;  // output-level band
    QRect Lens() const { return QRect(x0, y0, 48, 48); }
};
LensGeometry LensFor(int32_t lensLeft, int32_t lensTop, int32_t zoom, int16_t pointCount, const ValueAxis& temp,
                     const ValueAxis& output, int16_t bottomRow);

// Extended method: the line enters or crosses the band within first..last.
bool InLupeRect(const std::vector<int16_t>& values, int16_t first, int16_t last, int16_t lo, int16_t hi);
// Simple method: one of its values lies inside the band.
bool InBandSimple(const std::vector<int16_t>& values, int16_t first, int16_t last, double lo, double hi);

struct LensTextColumn {
    int x = 0;
    int width = 0;
    QStringList texts;
};
struct LensTextLayout {
    int y = 0;
    int rows = 0;
    int height = 0;  // rows x 14
    std::vector<LensTextColumn> columns;
};
// Columns of at most 41 rows beside the magnifier, inside the chart.
LensTextLayout LayoutLensTexts(const QStringList& texts, int32_t lensLeft, int32_t lensTop, int chartWidth,
                               const std::function<int(const QString&)>& textWidth);

}  // namespace trend
