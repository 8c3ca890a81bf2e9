#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

// The trend printout: header, chart with legend, the value axes in use,
// black frame lines and the time axis, at their size on the screen, centred
// on one landscape page.
namespace trend {

struct TrendPrintout {
    int lineCount = 0;          // TrendLineCount
    bool tempAxis = false;      // "Istwert" or "Sollwert" ticked
    bool outputAxis = false;    // "Stellgrad" ticked
    // Places on the page in screen pixels (15 twips each) and the pictures.
    QRect fore, left, right, time, caption;
    QImage foreImage, timeImage;
    // The axis pictures drawn on white for the paper.
    std::function<QImage()> leftImage, rightImage;
    QString captionText;  // lblTrendCaption
    QString dateText;     // lblTrendDate
    QString toolName;     // ActiveToolName
};

// PrintTrend: false when nothing was printed (no lines, no printer, paper
// too small or a failure, each told to the operator).
bool PrintTrend(const TrendPrintout& t);

}  // namespace trend
