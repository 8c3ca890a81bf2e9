#pragma once

#include <QWidget>
#include <array>

class QGroupBox;
class QPushButton;
class uOptionBox;
class uZoneSelect;

// The zone configuration page (main tab 5): the panel of zone buttons, the
// ten option boxes that choose what a drag paints (zones without a group,
// groups 1 to 8, marks), and the zone-name choice with the rename button.
class ZoneConfigView : public QWidget {
    Q_OBJECT
public:
    explicit ZoneConfigView(QWidget* parent = nullptr);

    uZoneSelect* Panel() const { return panel_; }
    uOptionBox* Option(int i) const { return options_[size_t(i)]; }
    QPushButton* NameView(int i) const { return nameView_[size_t(i)]; }
    QPushButton* RenameButton() const { return rename_; }

    // µoptSelGrp_Click: the box pressed becomes what a drag paints.
    void optSelGrp_Click(int index);
    // optZoneNameView_Click: the names of the kind chosen, when the tool's
    // setting differs; the rename button only with own names.
    void optZoneNameView_Click(int index);
    // The start's choice of the name option (selecting it raises its click
    // when it was not selected).
    void SelectZoneNameView(int index);
    void OnLanguage();

protected:
    // The panel keeps its buttons' places; in a page area narrower or lower
    // than its 850 x 714 it ends at the page's edge (the buttons end at 841
    // and 702).
    void resizeEvent(QResizeEvent* event) override;

private:
    uZoneSelect* panel_ = nullptr;
    std::array<uOptionBox*, 10> options_{};
    QGroupBox* frame3_ = nullptr;
    std::array<QPushButton*, 2> nameView_{};
    QPushButton* rename_ = nullptr;
};
