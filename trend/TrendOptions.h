#pragma once

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;

// The trend options of the settings dialog (its page " Trend"): drawing
// style, line factor and width, magnifier zoom and identification, minutes
// per energy bar. Nothing of it is stored: every start begins with these.
namespace trend {

struct TrendOptions {
    bool standard = true;    // optTrendDrawStyle(0) "Standard"; false "Geglättet"
    int32_t lineFactor = 5;  // sldLinefaktor 2..8
    int32_t lineWidth = 2;   // sldLineWidth 1..4
    int32_t zoom = 2;        // sldLupeZoomFkt 1..4
    int32_t barMinutes = 2;  // sldEnergyBarMinuten 2..10
    bool extIdent = true;    // chkExtIdent
};

// The values in force (read at every use).
TrendOptions& Options();

// The page of the settings dialog; its changes repaint the trend or the
// energy view through the trend's interface.
class TrendOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit TrendOptionsPage(QWidget* parent = nullptr);
    void SetCaptions();

    QRadioButton* optTrendDrawStyle[2] = {};
    QSlider* sldLinefaktor = nullptr;
    QSlider* sldLineWidth = nullptr;
    QSlider* sldLupeZoomFkt = nullptr;
    QSlider* sldEnergyBarMinuten = nullptr;
    QCheckBox* chkExtIdent = nullptr;
    QLabel* Label12 = nullptr;  // line factor
    QLabel* Label13 = nullptr;  // line width
    QLabel* Label14 = nullptr;  // zoom
    QLabel* Label8 = nullptr;   // bar minutes
    QLabel* Label7 = nullptr;   // "Kurvenausprägung:"

    void optTrendDrawStyle_Click(int index);
    void sldLinefaktor_Change();
    void sldLineWidth_Change();
    void sldLupeZoomFkt_Change();
    void sldEnergyBarMinuten_Change();

private:
    QGroupBox* frames_[3] = {};
    QLabel* labels_[5] = {};
};

}  // namespace trend
