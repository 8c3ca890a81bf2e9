#pragma once

#include "trend/Energy.h"
#include "trend/TrendModel.h"
#include "trend/TrendOptions.h"

#include <QImage>
#include <QString>

// The pictures of the trend page, painted into images: the chart in two
// layers (the finished lines, and what the operator sees: lines with legend,
// notes and magnifier), the empty chart they start from, the two value axes,
// the time axis and the energy chart.
namespace trend {

constexpr QRgb ChartBackground = 0xFFFFFFFF;
constexpr QRgb AxisBackground = 0xFFF0F0F0;
constexpr int32_t GridColour = 0xC0C0C0;

struct LensState {
    bool visible = false;  // LensVisible
    int32_t left = 0;      // LensLeft
    int32_t top = 0;       // LensTop
};

class TrendChart {
public:
    // The empty chart of the inner size with its grid rows; kept in memory.
    void Init(int width, int height, const AxisGeometry& g);
    // Writes the empty chart as BACK.BMP into the folder (replacing it).
    bool WriteBackground(const QString& folder, QString* error = nullptr) const;

    const QImage& Back() const { return back_; }
    const QImage& Fore() const { return fore_; }    // picFore
    const QImage& Lines() const { return trend_; }  // picTrend

    // n < 0: full repaint; else the chart moves n columns left and only the
    // newest points of the step lines are drawn.
    void PaintLines(TrendModel& m, const TrendOptions& o, int16_t n);
    // picFore anew from the kept chart, with legend, note and magnifier.
    void LupeRefresh(TrendModel& m, const TrendOptions& o, const LensState& lens);

    // The temperature (left) or output-level (right) axis picture.
    static QImage ScaleImage(const ValueAxis& axis, const AxisGeometry& g, bool left, bool inUse, QRgb background,
                             const QString& title);
    // The time axis for a window ending at end.
    static QImage TimeImage(int width, int height, double end, const TrendModel& m, QRgb background);
    // The energy chart; result nullptr or empty: the empty grid 0 to 5 W.
    struct EnergyPicture {
        QImage image;
        QString unit;
        int32_t top = 0;
    };
    static EnergyPicture EnergyImage(const EnergyResult& r);

    static const QImage& LensMask();
    static const QImage& LensPicture();
    static QFont ChartFont();

private:
    QImage back_;
    QImage fore_;
    QImage trend_;
    int lineWidth_ = 2;
};

}  // namespace trend
