#include "overview/ZoneChoiceBar.h"

#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

#include "frame/LNG_Main.h"
#include "overview/GraphicalButton.h"
#include "touch/TouchUi.h"
#include "touch/uCheckBox.h"

namespace {

// Captions of boxes 0 and 9 and of the single-zone box, by page: trend,
// alarm list, diagnosis, zone page.
constexpr int kCaptionIds[4][3] = {{1402, 1403, 1494}, {1397, 1398, 1520}, {1406, 1407, 1527}, {1409, 1410, 1452}};

// The bar as designed: boxes 109 x 40, 46.5 pixels apart, the single-zone
// box 40 high below them.
constexpr int kDesignWidth = 113, kDesignHeight = 528;
constexpr double kDesignStep = 46.5;
constexpr int kBoxHeight = 40, kSingleHeight = 40, kSingleTop = 482;
// Narrowest box with its caption beside the check mark.
constexpr int kMinBoxWidth = 86;
// The diagnosis page's choice: the single-zone box above a panel of
// 1665 x 5655 twips whose boxes of 1530 x 495 stand 555 apart from top 90,
// groups 1 to 8 and the marked zones first, the zones without a group last
// (at 5070).
constexpr int kDiagPanelTop = 46, kDiagPanelHeight = 5655 / 15;
constexpr int kDiagBoxWidth = 1530 / 15, kDiagBoxHeight = 495 / 15;
constexpr int kDiagFirstTop = 90 / 15, kDiagLastTop = 5070 / 15;
constexpr double kDiagStep = 555 / 15.0;

}  // namespace

ZoneChoiceBar::ZoneChoiceBar(int page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("ZoneChoiceBar%1").arg(page));
    for (int i = 0; i < 10; ++i) {
        auto* b = new uCheckBox(this);
        b->setObjectName(QStringLiteral("chkGroup%1").arg(i));
        connect(b, &uCheckBox::Click, this, [this, i] { emit boxClicked(i); });
        connect(b, &uCheckBox::DblClick, this, [this, i] { emit boxDoubleClicked(i); });
        boxes_[size_t(i)] = b;
    }
    single_ = GraphicalButton(this, QRect(2, kSingleTop, kDesignWidth - 4, kSingleHeight),
                              touch::screenFont(QStringLiteral("Arial"), 9.75, true));
    single_->setObjectName(QStringLiteral("chkSingleZone%1").arg(page));
    // Only the operator's change: a change by code comes from the model.
    connect(single_, &QPushButton::clicked, this, [this](bool checked) { emit singleZoneReleased(checked); });
    resize(kDesignWidth, page_ == ChoiceDiagnosis ? kDiagPanelTop + kDiagPanelHeight : kDesignHeight);
    arrange();
    OnLanguage();
}

void ZoneChoiceBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void ZoneChoiceBar::arrange() {
    if (page_ == ChoiceDiagnosis) {
        single_->setGeometry(2, 2, kDesignWidth - 4, kSingleHeight);
        const int left = (kDesignWidth - kDiagBoxWidth) / 2;
        for (int i = 1; i <= 9; ++i)
            boxes_[size_t(i)]->setGeometry(left, kDiagPanelTop + int(kDiagFirstTop + (i - 1) * kDiagStep), kDiagBoxWidth,
                                           kDiagBoxHeight);
        boxes_[0]->setGeometry(left, kDiagPanelTop + kDiagLastTop, kDiagBoxWidth, kDiagBoxHeight);
        return;
    }
    const int columns = width() >= 2 * kMinBoxWidth + 8 ? 2 : 1;
    const int rows = 10 / columns;
    const int boxWidth = (width() - 4 - (columns - 1) * 4) / columns;
    // The single-zone box at the bottom, the boxes share the height above it.
    const int singleTop = std::max(0, std::min(kSingleTop, height() - kSingleHeight - 6));
    const double step = std::min(kDesignStep, (singleTop - 10) / double(rows));
    const int boxHeight = std::max(16, std::min(kBoxHeight, int(step) - 5));
    for (int i = 0; i < 10; ++i) {
        const int column = i / rows, row = i % rows;
        boxes_[size_t(i)]->setGeometry(2 + column * (boxWidth + 4), int(2 + row * step), boxWidth, boxHeight);
    }
    single_->setGeometry(2, singleTop, std::min(width() - 4, columns == 1 ? boxWidth : 2 * boxWidth + 4), kSingleHeight);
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
