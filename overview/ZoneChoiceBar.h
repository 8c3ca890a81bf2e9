#pragma once

#include <QWidget>
#include <array>

#include "mainwindow/OverviewApi.h"

class QPushButton;
class uCheckBox;

// The zone choice of one page as the operator sees it: ten group boxes one
// above the other and the single-zone box below them. It shows the page's
// choice model and forwards the presses; what follows a press is the
// overview's (see OverviewModule). The boxes fill the size the page gives
// the bar: one column (113 x 528 as designed, closer together when the bar
// is lower), or two columns of five when the bar is wide enough. The
// diagnosis page's bar has its own order: the single-zone box on top, the
// zones without a group last.
class ZoneChoiceBar : public QWidget {
    Q_OBJECT
public:
    ZoneChoiceBar(int page, QWidget* parent);

    int page() const { return page_; }
    // Boxes, visibility and single-zone box as the model holds them (no
    // click follows).
    void Show(const ZoneChoiceBoxes& boxes);
    // Captions of boxes 0 and 9 and of the single-zone box.
    void OnLanguage();
    void SetGroupCaption(int box, const QString& caption);
    QString GroupCaption(int box) const;
    void SetGroupColours(int box, uint32_t back, uint32_t fore);

    uCheckBox* Box(int i) const { return boxes_[size_t(i)]; }
    QPushButton* SingleZone() const { return single_; }

signals:
    void boxClicked(int box);
    void boxDoubleClicked(int box);
    // The operator changed the single-zone box (its new value).
    void singleZoneReleased(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();

    int page_;
    std::array<uCheckBox*, 10> boxes_{};
    QPushButton* single_ = nullptr;
};
