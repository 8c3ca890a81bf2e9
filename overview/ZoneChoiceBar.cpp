#include "overview/ZoneChoiceBar.h"

#include <QPushButton>

#include "frame/LNG_Main.h"
#include "overview/GraphicalButton.h"
#include "touch/TouchUi.h"
#include "touch/uCheckBox.h"

namespace {

// Captions of boxes 0 and 9 and of the single-zone box, by page: trend,
// alarm list, diagnosis, zone page.
constexpr int kCaptionIds[4][3] = {{1402, 1403, 1494}, {1397, 1398, 1520}, {1406, 1407, 1527}, {1409, 1410, 1452}};

}  // namespace

ZoneChoiceBar::ZoneChoiceBar(int page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("ZoneChoiceBar%1").arg(page));
    resize(113, 528);
    for (int i = 0; i < 10; ++i) {
        auto* b = new uCheckBox(this);
        b->setObjectName(QStringLiteral("chkGroup%1").arg(i));
        // 109 x 40 each, 46.5 pixels apart.
        b->setGeometry(2, int(2 + i * 46.5), 109, 40);
        connect(b, &uCheckBox::Click, this, [this, i] { emit boxClicked(i); });
        connect(b, &uCheckBox::DblClick, this, [this, i] { emit boxDoubleClicked(i); });
        boxes_[size_t(i)] = b;
    }
    single_ = GraphicalButton(this, QRect(2, 2 + 10 * 46 + 20, 109, 40), touch::screenFont(QStringLiteral("Arial"), 9.75, true));
    single_->setObjectName(QStringLiteral("chkSingleZone%1").arg(page));
    // Only the operator's change: a change by code comes from the model.
    connect(single_, &QPushButton::clicked, this, [this](bool checked) { emit singleZoneReleased(checked); });
    OnLanguage();
}

void ZoneChoiceBar::OnLanguage() {
    const int p = page_ >= 0 && page_ < 4 ? page_ : 3;
    boxes_[0]->setCaption(LNG_Main::GetText(kCaptionIds[p][0]));
    boxes_[9]->setCaption(LNG_Main::GetText(kCaptionIds[p][1]));
    single_->setText(LNG_Main::GetText(kCaptionIds[p][2]));
}

QString ZoneChoiceBar::GroupCaption(int box) const {
    return box >= 0 && box < int(boxes_.size()) ? boxes_[size_t(box)]->caption() : QString();
}

void ZoneChoiceBar::SetGroupCaption(int box, const QString& caption) {
    if (boxes_[size_t(box)]->caption() != caption)
        boxes_[size_t(box)]->setCaption(caption);
}

void ZoneChoiceBar::SetGroupColours(int box, uint32_t back, uint32_t fore) {
    uCheckBox* b = boxes_[size_t(box)];
    if (b->BackColor() != back)
        b->setBackColor(back);
    if (b->ForeColor() != fore)
        b->setForeColor(fore);
}

void ZoneChoiceBar::Show(const ZoneChoiceBoxes& state) {
    for (size_t i = 0; i < 10; ++i) {
        uCheckBox* b = boxes_[i];
        if (b->value() != state.value[i])
            b->setValue(state.value[i]);
        if (b->isHidden() == state.visible[i])
            b->setVisible(state.visible[i]);
    }
    if (single_->isChecked() != state.single) {
        const QSignalBlocker quiet(single_);
        single_->setChecked(state.single);
    }
}
