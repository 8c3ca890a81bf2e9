#pragma once

#include <QWidget>
#include <array>

#include "mainwindow/OverviewApi.h"

class QGroupBox;
class QLabel;
class QPushButton;
class ZoneLabel;

// The zone faceplate (page 3 of the parameter page's left menu): for the
// zone page's choice the actual value, setpoint, output level and heater
// current, the operating mode and the tuning state. One zone shows its live
// values by the display rules; several show the range of each value. Its
// presses hand the choice to the zone commands of the parameter page.
class ZoneFaceplate : public QWidget {
    Q_OBJECT
public:
    explicit ZoneFaceplate(QWidget* parent = nullptr);

    // Steps 2 to 9 of RefreshZoneFaceplate for the rebuilt choice.
    void Show(const ZoneChoice& choice, const QString& title);
    void SetArrowsVisible(bool visible);
    void OnLanguage();

    QWidget* Panel() const { return panel_; }              // sspZoneFaceplate
    QLabel* Title() const { return title_; }               // lblZonenames
    ZoneLabel* Value(int i) const { return value_[size_t(i)]; }     // lblZoneVal
    QLabel* RowCaption(int i) const { return caption_[size_t(i)]; }  // lblFaceplatetext
    QPushButton* Mode(int i) const { return mode_[size_t(i)]; }      // optZoneMode
    QPushButton* Tune(int i) const { return tune_[size_t(i)]; }      // chkTune
    QPushButton* TuneAck() const { return tuneAck_; }                 // cmdTuneAck
    QPushButton* Arrow(int i) const { return arrow_[size_t(i)]; }     // cmdScrZone
    QPushButton* AcButton() const { return ac_; }                     // cmdACparameter
    QGroupBox* TuningFrame() const { return tuning_; }                // fraTuning

signals:
    void arrowClicked(int index);

private:
    void setRangeLabel(int field, int32_t minimum, int32_t maximum, const QString& unit);
    void setMode(int32_t mode);

    QWidget* panel_ = nullptr;
    QLabel* title_ = nullptr;
    std::array<QPushButton*, 2> arrow_{};
    std::array<QLabel*, 5> caption_{};
    std::array<ZoneLabel*, 4> value_{};
    std::array<QPushButton*, 3> mode_{};
    QPushButton* ac_ = nullptr;
    QGroupBox* tuning_ = nullptr;
    std::array<QPushButton*, 2> tune_{};
    QPushButton* tuneAck_ = nullptr;
};
