/*
 * Keeps the printer page's state in plain fields that frmConfig draws after each changed signal.
 * The printer list and the current printer come from Drucker. Colour printing can be switched by
 * touching its label, but only when the chosen printer reports more than one colour. The four
 * margins live in PrintLayout and are shown as text. A margin is edited in two touches: the first
 * selects it (bold, with a red line on the sketch), and a touch on the one already selected opens
 * the keypad. Each handler runs its work as numbered ErrPtnr steps, and a step that reports false
 * ends the handler early.
 */
#include "settings/PrinterPage.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "platform/Drucker.h"
#include "settings/SettingsHooks.h"
#include "users/UserAccount.h"

namespace {

const QString kModule = QStringLiteral("frmConfig");

QString t(int id) { return LNG_Main::GetText(id); }

}  // namespace

// Hands out a reference into PrintLayout, so callers both read and write the margin through it; an
// index outside 0..3 goes to ErrPtnr::Raise instead.
int16_t& PrinterPage::Margin(int index) {
    switch (index) {
    case 0: return PrintLayout.MarginLeft;
    case 1: return PrintLayout.MarginTop;
    case 2: return PrintLayout.MarginRight;
    case 3: return PrintLayout.MarginBottom;
    default: ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
    }
}

QString PrinterPage::MarginName(int index) {
    // One text id per margin index, in the order left, top, right, bottom; any other index gives
    // an empty name.
    static const int ids[4] = {765, 768, 767, 766};
    return index >= 0 && index < 4 ? t(ids[index]) : QString();
}

void PrinterPage::SearchPrinter() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SearchPrinter"));
    QStringList printers;
    if (!ep.Step(1, [&] { printers = Drucker::Printers(); }))
        return;
    if (!printers.isEmpty()) {
        if (!ep.Step(2, [&] {
                PrinterButtonCaption = t(665);
                // The list is hidden while it is refilled and shown again once its text is set.
                Combo2Visible = false;
                Combo2 = printers;
                Combo2Text = Drucker::CurrentPrinterName();
                Combo2Visible = true;
            }))
            return;
        ep.Step(3, [&] { RefreshPrinterState(); });
    } else {
        // No printer: the button offers to add one, colour printing is switched off and both
        // paper-size texts are blanked.
        ep.Step(4, [&] {
            PrinterButtonCaption = t(666);
            Combo2.clear();
            Combo2Text = t(581);
            ColorEnabled = false;
            PaperSize = {QString(), QString()};
        });
    }
    // Reached whatever the steps returned, so the page is redrawn even after a failed step.
    emit changed();
}

void PrinterPage::RefreshPrinterState() {
    // The colour state comes first, then the margin texts, both for the printer Drucker reports as
    // current.
    RefreshState_lblColorPrint(Drucker::CurrentPrinterName());
    RedrawPrinterSettings();
}

void PrinterPage::RedrawPrinterSettings() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RedrawPrinterSettings"));
    ep.Step(1, [&] {
        // Rewrites each text from PrintLayout with the suffix " mm.", which lblSeitenrand_Click
        // strips again before editing.
        for (int i = 0; i < 4; ++i)
            MarginText[size_t(i)] = QString::number(Margin(i)) + QStringLiteral(" mm.");
        emit changed();
    });
}

double PrinterPage::Drucker_Farbenanzahl(const QString& printer) { return Drucker::ColorCount(printer); }

void PrinterPage::RefreshState_lblColorPrint(const QString& printer) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshState_lblColorPrint"));
    ep.Step(1, [&] {
        // More than one colour allows colour printing. A caption that is not yes, including the
        // no-colour text, becomes no, so a change of printer never switches colour printing on by
        // itself.
        if (Drucker_Farbenanzahl(printer) > 1.0) {
            ColorEnabled = true;
            if (ColorCaption != TextYes)
                ColorCaption = TextNo;
        } else {
            ColorEnabled = false;
            ColorCaption = t(579);
        }
        // PrintLayout follows the caption: 1 only when it reads yes, 0 otherwise.
        PrintLayout.ColorPrint = ColorCaption == TextYes ? 1 : 0;
        emit changed();
    });
}

void PrinterPage::Combo2_Click(const QString& text) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Combo2_Click"));
    ep.Step(1, [&] {
        Combo2Text = text;
        // Only a name the system still lists becomes the current printer; any other text stays in
        // the combo box without effect.
        for (const QString& p : Drucker::Printers()) {
            if (p == text) {
                Drucker::SetCurrentPrinter(p);
                RefreshPrinterState();
                return;
            }
        }
    });
}

void PrinterPage::lblColorPrint_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblColorPrint_Click"));
    ep.Step(1, [&] {
        // A printer without colour ignores the touch, and the caption stays as it is.
        if (!ColorEnabled)
            return;
        ColorCaption = ColorCaption == TextNo ? TextYes : TextNo;
        PrintLayout.ColorPrint = ColorCaption == TextYes ? 1 : 0;
        emit changed();
    });
}

void PrinterPage::cmdPrinterSettings_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdPrinterSettings_Click"));
    bool allowed = false;
    // Level 4 is needed; below it, or when the check step fails, nothing changes.
    if (!ep.Step(1, [&] { allowed = UserAccount::CheckLevel(4); }) || !allowed)
        return;
    if (!ep.Step(2, [&] {
            PrinterButtonEnabled = false;
            emit changed();
        }))
        return;
    // The wait serves the window's events; the button stays off meanwhile.
    const SettingsHooks::Program program = Drucker::PrinterCount() > 0 ? SettingsHooks::OutsidePrograms().printers
                                                                       : SettingsHooks::OutsidePrograms().addPrinter;
    // With no printer installed, the add-printer program is started instead of the administration.
    // Start waits until it ends while serving events, and then the list is read again.
    ep.Step(3, [&] { SettingsHooks::Start(program.path, program.arguments, true); });
    ep.Step(5, [&] { SearchPrinter(); });
    // The button comes back on even when step 3 or 5 failed.
    PrinterButtonEnabled = true;
    emit changed();
}

void PrinterPage::SetSelection(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetSelection"));
    ep.Step(1, [&] {
        if (index >= 0 && index < 4) {
            // SelectedMargin is one-based so that 0 can mean no margin is selected.
            SelectedMargin = index + 1;
            LineVisible = true;
        } else {
            LineVisible = false;
            SelectedMargin = 0;
        }
        emit changed();
    });
}

void PrinterPage::lblSeitenrand_Click(int index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("lblSeitenrand_Click"));
    if (index < 0 || index > 3)
        return;
    // A touch on an unselected margin only selects it; the keypad opens only on a touch of the one
    // already selected.
    if (!MarginBold(index)) {
        ep.Step(1, [&] { SetSelection(index); });
        return;
    }
    int16_t value = 0;
    int16_t answer = 0;
    if (!ep.Step(2, [&] {
            const QString text = MarginText[size_t(index)];
            // Worked: "15 mm." loses its last three characters to "15 ", which trims to "15" and
            // gives 15; the initial "20 mm" gives "20" and 20. Text that is not a number gives 0.
            value = int16_t(text.left(text.size() - 3).trimmed().toInt());
            // The keypad allows 0..50 and edits value in place; an answer of 0 means cancelled and
            // keeps the old margin.
            answer = SettingsHooks::NUM_Eingabe(0, 50, value, t(582) + MarginName(index).toLower());
        }) || answer == 0)
        return;
    ep.Step(3, [&] {
        Margin(index) = value;
        RedrawPrinterSettings();
    });
}

void PrinterPage::lblSeitenrand_DblClick(int index) {
    // Selecting first makes the margin bold, so the click that follows opens the keypad at once.
    SetSelection(index);
    lblSeitenrand_Click(index);
}
