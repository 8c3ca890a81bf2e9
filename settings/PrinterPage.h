#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The printer page (page 7): the printer of every printout, colour printing
// and the four page margins, kept in memory for the run (PrintLayout).
class PrinterPage : public QObject {
    Q_OBJECT
public:
    // Margin index: 0 left, 1 top, 2 right, 3 bottom.
    static int16_t& Margin(int index);

    QStringList Combo2;          // the printers listed
    QString Combo2Text;          // the text of the combo box
    bool Combo2Visible = true;
    QString PrinterButtonCaption;
    bool PrinterButtonEnabled = true;
    QString ColorCaption;        // lblColorPrint(1)
    bool ColorEnabled = false;
    std::array<QString, 2> PaperSize{QStringLiteral("A4"), QStringLiteral("210 x 297mm")};
    std::array<QString, 4> MarginText{QStringLiteral("20 mm"), QStringLiteral("10 mm"), QStringLiteral("15 mm"),
                                      QStringLiteral("10 mm")};
    int SelectedMargin = 0;  // 0 none, else index + 1
    bool LineVisible = false;

    bool MarginBold(int index) const { return SelectedMargin == index + 1; }
    // The names of the margins (lblText(i)).
    static QString MarginName(int index);

    void SearchPrinter();
    void RefreshPrinterState();
    void RedrawPrinterSettings();
    void RefreshState_lblColorPrint(const QString& printer);
    static double Drucker_Farbenanzahl(const QString& printer);
    void Combo2_Click(const QString& text);
    void lblColorPrint_Click();
    void cmdPrinterSettings_Click();
    void SetSelection(int index);
    void lblSeitenrand_Click(int index);
    void lblSeitenrand_DblClick(int index);
    void Frame4_Click() { SetSelection(-1); }

signals:
    void changed();
};
