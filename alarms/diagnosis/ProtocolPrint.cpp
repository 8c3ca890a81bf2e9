/*
 * Prints a protocol on the printing layer's printer surface, in the preview's order: title and
 * rule, view picture, tool, date and result at the header column, comment, then one line per run
 * message with its state icon and a footer on each page. PrintDiagnoseProtokoll starts the job,
 * shows the wait text and runs Body. Any exception cancels the job, clears the wait text and shows
 * the error's description.
 */
#include "alarms/diagnosis/ProtocolPrint.h"

#include <QPainter>

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/PleaseWait.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "platform/Drucker.h"

namespace ProtocolPrint {

namespace {

float Mm(float twips) { return Drucker::ScaleXToMM(twips, 1); }

void Body(const PreviewInput& in) {
    PrinterSurface& p = Drucker::Printer();
    const PrintLayoutRecord& L = PrintLayout;
    const double column = ProtocolLayout::HeaderColumnMm();

    p.CurrentY = L.TopLine();
    Drucker::SetPrinterFont(13, true, true);
    Drucker::DruckeZentriert(LNG_Main::GetText(1200));
    p.Line(L.LeftLine(), p.CurrentY, L.RightLine(p.ScaleWidth()), p.CurrentY);
    Drucker::Zeilenvorschub();

    if (!in.viewPicture.isNull())
        p.PaintPicture(in.viewPicture, QRectF(L.MarginLeft, p.CurrentY, Mm(2133), Drucker::ScaleYToMM(1600, 1)));
    Drucker::Zeilenvorschub();

    Drucker::SetPrinterFont(11, true, true);
    p.CurrentX = column;
    // The tool line is text 1338 used as a format for the tool name.
    Drucker::DruckeLinks(StringFunctions::Sprintf(LNG_Main::GetText(1338), in.toolName), true);
    Drucker::Zeilenvorschub();
    p.CurrentX = column;
    Drucker::DruckeLinks(QStringLiteral("\t") + LNG_Main::GetText(1339) + in.date, true);
    p.CurrentX = column;
    const ProtocolLayout::Result result = in.readable ? ProtocolLayout::GetState(in.lines) : ProtocolLayout::Unreadable();
    // The result's colour holds only for the result line and the blue comment; the colour saved
    // here is restored afterwards.
    const int32_t remembered = p.ForeColor();
    p.SetForeColor(result.colour);
    Drucker::DruckeLinks(result.text, true);
    Drucker::Zeilenvorschub();

    p.SetForeColor(ProtocolLayout::ColourComment);
    Drucker::SetPrinterFont(10, false, true);
    Drucker::DruckeLinks(in.comment, true);
    Drucker::Zeilenvorschub();
    p.SetForeColor(remembered);
    Drucker::SetPrinterFont(10, false, false);

    // The icon as the screen shows it: 16 pixels square.
    const float iconMm = Drucker::ScaleXToMM(16, 3);
    for (const RunList::Line& line : in.lines) {
        if (line.state > 0) {
            // The icon is drawn onto white first so its transparent corners print white; the
            // 40-pixel helper is then cut to the icon's 32 by 32.
            QImage helper(40, 40, QImage::Format_RGB32);
            helper.fill(Qt::white);
            {
                QPainter painter(&helper);
                painter.drawImage(0, 0, ProtocolLayout::StateIcon(line.state));
            }
            p.PaintPicture(helper.copy(0, 0, 32, 32),
                           QRectF(p.ScaleWidth() - L.MarginRight - Mm(240), p.CurrentY, iconMm, Drucker::ScaleYToMM(16, 3)));
        }
        Drucker::DruckeLinks(line.text, true);
        // Same threshold as the preview; further pages get the tool name and date header, then
        // continue in 11-point regular text.
        if (p.CurrentY >= L.BottomLine(p.ScaleHeight()) - 3 * p.TextHeight(QStringLiteral("S"))) {
            Drucker::DruckeSeitenNummer();
            p.NewPage();
            Drucker::SetPrinterFont(11, true, true);
            p.CurrentY = L.TopLine();
            Drucker::DruckeLinks(in.toolName, false);
            Drucker::DruckeRechts(in.createdText.left(10));
            Drucker::Zeilenvorschub();
            Drucker::SetPrinterFont(11, false, false);
        }
    }
    Drucker::DruckeSeitenNummer();
    // The job ends inside Body, so a throw anywhere before this line reaches the caller's KillDoc.
    p.EndDoc();
}

}  // namespace

bool PrintDiagnoseProtokoll(const PreviewInput& in) {
    // Without a chosen protocol nothing reaches the printer.
    if (!in.selected)
        return false;
    if (!Drucker::InitPrinting(1))
        return false;
    frmMeldung::Get().SetText(LNG_Main::GetText(1199));
    try {
        Body(in);
    } catch (...) {
        int32_t number = 0;
        QString description;
        // Only the description is shown, after text 1201; the wait text is cleared before the
        // message box opens.
        ErrPtnr::Classify(std::current_exception(), number, description);
        Drucker::Printer().KillDoc();
        frmMeldung::Get().SetText(QString());
        modHinweis::ShowMsg(LNG_Main::GetText(1201) + description, QString(), QStringLiteral("OK"), QString(), 3);
        return false;
    }
    frmMeldung::Get().SetText(QString());
    return true;
}

}  // namespace ProtocolPrint
