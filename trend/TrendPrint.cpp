/*
 * Prints the trend on one page. It first checks that there are lines, then works out the width of
 * the chart and the axes in use from their screen rectangles and centres that block on the page.
 * It prints a heading and then pastes the chart, the axis pictures, the black frame lines and the
 * time axis picture. All positions are screen pixels turned into printer units through Xmm and
 * Ymm. Once the document is open, each failure ends it with KillDoc, clears the wait text and
 * tells the operator.
 */
#include "trend/TrendPrint.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/PleaseWait.h"
#include "frame/modHinweis.h"
#include "platform/Drucker.h"
#include "trend/TrendTypes.h"

#include <exception>

namespace trend {

namespace {
// Multiplying by 15 turns screen pixels into twips (15 twips each) before the printer's own
// scaling.
float Xmm(double pixels) { return Drucker::ScaleXToMM(float(pixels * 15.0), 1); }
float Ymm(double pixels) { return Drucker::ScaleYToMM(float(pixels * 15.0), 1); }
}  // namespace

bool PrintTrend(const TrendPrintout& t)
{
    // With no lines nothing is printed: the operator is told, and no print job is opened.
    if (t.lineCount == 0) {
        modHinweis::ShowMsg(LNG_Main::GetText(1261), QString(), QStringLiteral("OK"), QString(), 4);
        return false;
    }
    // w is the printed width: the chart plus each axis in use. With neither axis ticked it stays
    // 0.
    double w = 0;
    if (t.tempAxis) {
        w = t.fore.width() + t.left.width();
        if (t.outputAxis) w += t.right.width();
    } else if (t.outputAxis) {
        w = t.right.width() + t.fore.width();
    }
    // This returns before the try, so there is no KillDoc and no message from this function.
    if (!Drucker::InitPrinting(2)) return false;
    PrinterSurface& printer = Drucker::Printer();
    try {
        // The printed block: chart and time axis below it.
        const double h = Ymm(t.fore.height() + t.time.height() - t.caption.height());
        // Each offset is half the spare room, rounded by CLng and then truncated by IDiv. A spare
        // 101 gives 50. CLng may raise an overflow, which the catch below handles.
        double yOff = IDiv(CLng(printer.ScaleHeight() - h), 2);
        double xOff = IDiv(CLng(printer.ScaleWidth() - Xmm(w)), 2);
        // If there is no room left on one side, the block does not fit the page, so the document
        // that was already started is killed.
        if (xOff <= 0 || yOff <= 0) {
            modHinweis::ShowMsg(LNG_Main::GetText(1262), QString(), QStringLiteral("OK"), QString(), 4);
            printer.KillDoc();
            return false;
        }
        // The block's left edge is the leftmost control printed.
        xOff -= Xmm(t.tempAxis ? t.left.left() : t.fore.left());
        frmMeldung::Get().SetText(LNG_Main::GetText(1263));

        // The heading starts at the top margin less the printer's physical offset. yOff is moved
        // down by the same amount so that the block keeps its centred place relative to that
        // margin.
        printer.CurrentY = int16_t(PrintLayout.MarginTop - PrintLayout.PhysOffsetY);
        yOff += printer.CurrentY;
        Drucker::SetPrinterFont(14, true, true);
        Drucker::DruckeZentriert(LNG_Main::GetText(1264) + t.toolName);
        Drucker::Zeilenvorschub(4);
        Drucker::SetPrinterFont(11, false, true);
        Drucker::DruckeZentriert(t.captionText + QLatin1Char(' ') + t.dateText);

        // Lf, Rf and B are the chart's left, right and bottom edges on paper. The frame lines are
        // drawn along these edges.
        const double Lf = Xmm(t.fore.left()) + xOff;
        const double Rf = Lf + Xmm(t.fore.width());
        const double B = yOff + Ymm(t.fore.height());
        printer.PaintPicture(t.foreImage, QRectF(Lf, yOff, Xmm(t.fore.width()), Ymm(t.fore.height())));
        // Axis pictures share the chart's top yOff. Only their x, width and height come from their
        // own rectangle.
        auto picture = [&](const QImage& img, const QRect& r) {
            printer.PaintPicture(img, QRectF(Xmm(r.left()) + xOff, yOff, Xmm(r.width()), Ymm(r.height())));
        };
        const double xRight = Xmm(t.right.left()) + xOff;
        // With only the temperature axis, the bottom line starts at the left axis and runs 300
        // past the chart's right edge. Without the temperature axis, the right picture is drawn
        // and the bottom line starts at the chart's left edge.
        if (t.tempAxis) {
            picture(t.leftImage(), t.left);
            printer.Line(Lf, yOff, Lf, B);
            if (t.outputAxis) {
                picture(t.rightImage(), t.right);
                printer.Line(Lf, B, Rf, B);
                printer.Line(xRight, yOff, xRight, B);
            } else {
                printer.Line(Xmm(t.left.left()) + xOff, B, Rf + 300, B);
            }
        } else {
            picture(t.rightImage(), t.right);
            printer.Line(xRight, yOff, xRight, B);
            printer.Line(Lf, B, Rf + 300, B);
        }
        // The time axis is placed directly below the chart's bottom edge B.
        printer.PaintPicture(t.timeImage, QRectF(Xmm(t.time.left()) + xOff, B, Xmm(t.time.width()), Ymm(t.time.height())));
        printer.EndDoc();
        frmMeldung::Get().SetText(QString());
        return true;
    } catch (...) {
        int32_t number = 0;
        QString description;
        ErrPtnr::Classify(std::current_exception(), number, description);
        printer.KillDoc();
        frmMeldung::Get().SetText(QString());
        modHinweis::ShowMsg(LNG_Main::GetText(1265) + description, QString(), QStringLiteral("OK"), QString(), 3);
        return false;
    }
}

}  // namespace trend
