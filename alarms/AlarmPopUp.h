#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "touch/FitText.h"

#include <cstdint>
#include <functional>
#include <vector>

class QPropertyAnimation;
class QPushButton;
class QTimer;
class QLabel;

// The alarm summary over the status bar: one bar per kind of alarm that
// switched-on zones have now, with the number of zones and the alarm's text.
class AlarmPopUpModel {
public:
    static constexpr int Places = 5;
    static constexpr int WidthPx = 223;
    static constexpr int SmallHeightPx = 121;  // 1815 twips

    // What a drawing reads.
    struct Source {
        std::function<bool()> online;
        std::function<int()> zoneCount;
        std::function<int(int zone)> mode;      // operating mode
        std::function<int(int zone)> maxAlarm;  // index into the alarm table
        std::function<int()> lastEntry;         // the table's end entry
        std::function<QString(int entry)> text;
        std::function<int32_t(int entry)> colour;  // 0x00BBGGRR
        std::function<QString(int zone)> zoneName;
    };

    struct Bar {
        int entry = 0;
        int count = 0;
        QRect place;
        QColor light, dark;
        QColor ink;  // the text's colour, readable on the bar
        QString text;
    };

    explicit AlarmPopUpModel(Source source);

    // DrawAlarmBars: counts (only online), the bars of the first five kinds
    // and the window's height.
    void Draw(int innerWidth);
    const std::vector<Bar>& Bars() const { return bars_; }
    int Kinds() const { return kinds_; }
    int HeightPx() const { return heightPx_; }
    bool HasCounts() const { return !counts_.empty(); }

    // Place k (1..5) for the window's inner width.
    static QRect Place(int k, int innerWidth);
    // Height in pixels for a number of kinds.
    static int HeightFor(int kinds);
    // The light colour of a bar's top half: every byte plus 20, at most 255.
    static QColor Light(int32_t bgr);
    // The bar's text as it is drawn in the window's font.
    static touch::FittedText BarText(const Bar& bar, const QFont& font);

    // Form_Click at the last press: the message listing the zones whose most
    // significant alarm is now the kind shown there; empty when nothing is
    // to be shown.
    QString ClickText(int x, int y, int innerWidth) const;

private:
    Source source_;
    std::vector<int32_t> counts_;  // KindCounts of the last online drawing
    std::vector<Bar> bars_;
    int kinds_ = 0;
    int heightPx_ = SmallHeightPx;
};

// What the pop-up reads in the station: IsOnline, the zones and AlarmLUT.
AlarmPopUpModel::Source StationAlarmSource();

// frmAlarmPopUp: the window. Modeless, without owner, on top; fades in and
// out, can be dragged, redraws every second.
class frmAlarmPopUp : public QWidget {
    Q_OBJECT
public:
    // Shows the one window (loading it anew after it was closed) or brings
    // it forward.
    static frmAlarmPopUp* Show(AlarmPopUpModel::Source source, const QRect& mainWindow, int statusItemLeft);
    static frmAlarmPopUp* Current();

    AlarmPopUpModel& Model() { return model_; }
    void DrawAlarmBars();
    // Form_Click at a point of the window.
    void ClickAt(const QPoint& point);
    QTimer* Timer() const { return timer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmAlarmPopUp(AlarmPopUpModel::Source source, const QRect& mainWindow, int statusItemLeft);

    AlarmPopUpModel model_;
    QRect main_;
    QTimer* timer_;
    QLabel* header_;
    QPushButton* close_;
    QPoint press_;
    QPoint dragOffset_;
    bool dragged_ = false;
    bool closing_ = false;
    QPointer<QPropertyAnimation> fade_;
};
