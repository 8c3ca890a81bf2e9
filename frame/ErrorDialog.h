#pragma once

#include "frame/ErrPtnr.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

// The error dialog: shows one failure and answers with the index of the
// pressed button (0 repeat, 1 continue, 2 leave, 3 end). Laid out in twips
// at 15 per pixel.
class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ErrorDialog(QWidget* parent = nullptr);

    void SetReport(const ErrPtnr::Report& report, const QString& progInfo);
    // Shows the dialog modally; the index of the pressed button.
    int16_t Ask();

    QPushButton* Button(int index) const { return cmdContinue_[index]; }
    QLabel* ValueLabel(int index) const { return lblError_[index]; }
    QLabel* ProgInfoLabel() const { return lblProgInfo_; }

protected:
    void reject() override;  // no control box: only the four buttons close it

private:
    void ArrangeFrames();

    QWidget* framComment_;
    QWidget* framFehler_;
    QWidget* framProgInfo_;
    QWidget* framContinue_;
    QLabel* lblComment_;
    QLabel* lblProgInfo_;
    std::array<QLabel*, 4> lblErrTitel_{};
    std::array<QLabel*, 4> lblError_{};
    std::array<QPushButton*, 4> cmdContinue_{};
    int answered_ = -1;
};
