#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>

#include "overview/ZoneConfigModel.h"

class QTimer;

// The zone configuration panel: one owner-drawn button per zone in the
// colours of its group, with its name, on which a dragged rectangle paints
// a group or toggles marks. It edits a working copy (ZoneConfig::PanelModel)
// that is loaded from the zones and, after a question, written back when
// the operator leaves the page. All buttons are drawn into one picture that
// the widget shows, so a covered panel comes back without a redraw.
class uZoneSelect : public QWidget {
    Q_OBJECT
public:
    explicit uZoneSelect(QWidget* parent = nullptr);

    int32_t AktMarker() const { return model_.AktMarker(); }
    void SetAktMarker(int32_t marker) { model_.SetAktMarker(marker); }
    // 1 loads the working copy from the zones; 0 commits it (CheckZoneConfig).
    void Synchronize(int32_t sd);
    void RenameMarkedZones();
    // Redraws every button of zones 1 to ZoneCount into the picture.
    void drawsspZones();

    const ZoneConfig::PanelModel& model() const { return model_; }
    const QPixmap& picture() const { return picture_; }
    QTimer* redrawTimer() const { return timerRedraw_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CheckZoneConfig();
    void release();
    void DrawZoneSSPbutton(QPainter& p, const ZoneConfig::Rect& r, const QString& text, uint8_t group, bool marked);

    ZoneConfig::PanelModel model_;
    QPixmap picture_;
    QTimer* timerRedraw_ = nullptr;
    QFont font_;     // the drawing font (Arial, 13 pixel cell)
    QFont measure_;  // the control's font property, Arial 8.25 points
};
