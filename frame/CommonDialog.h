#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

// Where a common dialog of each type comes to lie, in twips (15 per pixel):
// the host window moves so that the dialog, which places itself at the
// host's corner plus its offset, is centred over the owner.
namespace CommonDialogLayout {

struct Geometry {
    int32_t offsetX = 0, offsetY = 0, width = 0, height = 0;
};

// The geometry of a dialog type 0..3; std::nullopt for any other type.
std::optional<Geometry> ForType(int32_t eType);

// An owner property that cannot be read counts as 0.
struct Owner {
    std::optional<int32_t> left, top, width, height;
};

// The host's top-left corner (twips) for the owner and the geometry.
QPoint HostPosition(const Owner& owner, const Geometry& g);

}  // namespace CommonDialogLayout

// The dialog control of the host (CommonDialog1): the colour dialog is the
// one the station opens.
class CommonDialogControl {
public:
    // The Visual Basic number of "Cancel was selected".
    static constexpr int32_t ErrCancel = 32755;

    bool CancelError = false;
    int32_t Color = 0;  // 0x00BBGGRR

    // Opens the colour dialog with its corner at the position (pixels).
    // Cancelled with CancelError set, it raises ErrCancel.
    void ShowColor();

    // Tests answer in place of the dialog: a colour, or nullopt for cancel.
    using ColorChooser = std::function<std::optional<QColor>(QPoint cornerPx)>;
    static void SetColorChooser(ColorChooser chooser);

private:
    friend class frmCommonDialog;
    QPoint cornerPx_;
};

// The hidden owner window of the common dialogs.
class frmCommonDialog : public QWidget {
    Q_OBJECT
public:
    // The one host window, loaded on first use.
    static frmCommonDialog& Get();
    // Unloads the host (its owner is cleared); the next Get() loads anew.
    static void Unload();
    static bool IsLoaded();

    // The object the dialog is centred over: a window, the screen, or none.
    void SetOwner(QWidget* oThis);
    void SetOwner(QScreen* screen);
    void ClearOwner();

    void SetDialogType(int32_t eType);
    CommonDialogLayout::Geometry DialogGeometry() const { return geometry_; }

    // Places the host and returns its dialog control.
    CommonDialogControl& cdlg();

    // The host's corner in twips, as last placed.
    QPoint HostTwips() const { return hostTwips_; }

protected:
    void closeEvent(QCloseEvent* event) override;  // Form_QueryUnload

private:
    frmCommonDialog();
    CommonDialogLayout::Owner ownerGeometry() const;

    QPointer<QWidget> ownerWidget_;
    QPointer<QScreen> ownerScreen_;
    CommonDialogLayout::Geometry geometry_;
    CommonDialogControl CommonDialog1_;
    QPoint hostTwips_;
};
