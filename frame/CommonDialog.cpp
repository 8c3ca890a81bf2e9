/*
 * Shows the colour dialog on behalf of a hidden host window. frmCommonDialog is a lazily created
 * singleton that remembers an owner (either a widget or a screen, never both). cdlg centres the
 * host's geometry for the chosen dialog type over that owner, in twips, and tells the control the
 * pixel corner at which ShowColor places the dialog. ShowColor asks an installed chooser, or else
 * a QColorDialog, and stores the result as 0x00BBGGRR.
 */
#include "frame/CommonDialog.h"

#include "frame/ErrPtnr.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QGuiApplication>

namespace {

// Factor between the pixel layout and the twips used for positions.
constexpr int kTwipsPerPixel = 15;

CommonDialogControl::ColorChooser g_chooser;
frmCommonDialog* g_host = nullptr;

}  // namespace

namespace CommonDialogLayout {

std::optional<Geometry> ForType(int32_t eType) {
    // Offsets and sizes in screen pixels, by dialog type.
    static const int table[4][4] = {
        {0, 0, 427, 287},
        {48, 48, 439, 328},
        {20, 88, 402, 345},
        {0, 0, 455, 326},  // the colour dialog
    };
    // An unknown type gives nullopt, and SetDialogType then keeps the previous geometry.
    if (eType < 0 || eType > 3)
        return std::nullopt;
    const int* row = table[eType];
    // Type 1's offset of 48 px becomes 720 twips.
    return Geometry{row[0] * kTwipsPerPixel, row[1] * kTwipsPerPixel, row[2] * kTwipsPerPixel,
                    row[3] * kTwipsPerPixel};
}

QPoint HostPosition(const Owner& owner, const Geometry& g) {
    // A missing owner counts as 0. An owner 6000 twips wide and type 0 (427 px, so 6405 twips)
    // give (6000 - 6405) / 2 = -202 twips.
    const int32_t left = owner.left.value_or(0) + (owner.width.value_or(0) - g.width) / 2 - g.offsetX;
    const int32_t top = owner.top.value_or(0) + (owner.height.value_or(0) - g.height) / 2 - g.offsetY;
    return {left, top};
}

}  // namespace CommonDialogLayout

void CommonDialogControl::ShowColor() {
    std::optional<QColor> chosen;
    if (g_chooser) {
        chosen = g_chooser(cornerPx_);
    } else {
        QColorDialog dialog;
        dialog.move(cornerPx_);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    // A cancelled dialog leaves Color unchanged; it raises ErrCancel only when CancelError is set.
    if (!chosen) {
        if (CancelError)
            ErrPtnr::Raise(ErrCancel, QStringLiteral("Cancel was selected."));
        return;
    }
    // Red goes in the lowest byte, blue in the third: pure red is 0x0000FF.
    Color = int32_t(uint32_t(chosen->red()) | uint32_t(chosen->green()) << 8 | uint32_t(chosen->blue()) << 16);
}

void CommonDialogControl::SetColorChooser(ColorChooser chooser) { g_chooser = std::move(chooser); }

frmCommonDialog::frmCommonDialog() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmCommonDialog"));
    setAttribute(Qt::WA_DontShowOnScreen);
}

frmCommonDialog& frmCommonDialog::Get() {
    if (!g_host)
        g_host = new frmCommonDialog;
    return *g_host;
}

// The owner is cleared before the host is deleted; the next Get makes a new host.
void frmCommonDialog::Unload() {
    if (!g_host)
        return;
    g_host->ClearOwner();
    delete g_host;
    g_host = nullptr;
}

bool frmCommonDialog::IsLoaded() { return g_host != nullptr; }

void frmCommonDialog::SetOwner(QWidget* oThis) {
    ownerScreen_.clear();
    ownerWidget_ = oThis;
}

void frmCommonDialog::SetOwner(QScreen* screen) {
    ownerWidget_.clear();
    ownerScreen_ = screen;
}

void frmCommonDialog::ClearOwner() {
    ownerWidget_.clear();
    ownerScreen_.clear();
}

void frmCommonDialog::SetDialogType(int32_t eType) {
    ErrPtnr::Proc ep(QStringLiteral("frmCommonDialog"), QStringLiteral("DialogType [LET]"));
    ep.Step(1, [&] {
        if (const auto g = CommonDialogLayout::ForType(eType))
            geometry_ = *g;
    });
}

CommonDialogLayout::Owner frmCommonDialog::ownerGeometry() const {
    CommonDialogLayout::Owner o;
    if (ownerWidget_) {
        const QRect r = ownerWidget_->frameGeometry();
        o.left = r.left() * kTwipsPerPixel;
        o.top = r.top() * kTwipsPerPixel;
        o.width = r.width() * kTwipsPerPixel;
        o.height = r.height() * kTwipsPerPixel;
    } else if (ownerScreen_) {
        // The screen object has a size but no position.
        o.width = ownerScreen_->geometry().width() * kTwipsPerPixel;
        o.height = ownerScreen_->geometry().height() * kTwipsPerPixel;
    }
    return o;
}

CommonDialogControl& frmCommonDialog::cdlg() {
    hostTwips_ = CommonDialogLayout::HostPosition(ownerGeometry(), geometry_);
    move(hostTwips_.x() / kTwipsPerPixel, hostTwips_.y() / kTwipsPerPixel);
    // The host only marks the position; with WA_DontShowOnScreen a size of 1 by 1 is enough.
    resize(1, 1);
    // Adding the offset back to the host position gives the dialog's own top-left corner, in
    // pixels.
    CommonDialog1_.cornerPx_ = QPoint((hostTwips_.x() + geometry_.offsetX) / kTwipsPerPixel,
                                      (hostTwips_.y() + geometry_.offsetY) / kTwipsPerPixel);
    return CommonDialog1_;
}

void frmCommonDialog::closeEvent(QCloseEvent* event) {
    ClearOwner();
    QWidget::closeEvent(event);
}
