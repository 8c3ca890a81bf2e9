/*
 * Declares the change password dialog. Its only state is EditUserPWModel and pointers to its child
 * widgets, which the constructor creates and Qt's parent ownership deletes. The accessors hand
 * these widgets out to callers.
 */
#pragma once

#include "users/EditUserPWModel.h"

#include <QDialog>

#include <array>

class QPushButton;
class TouchField;

// The change password dialog: a thin window over EditUserPWModel, loaded
// anew for each use.
class frmEditUserPW : public QDialog {
    Q_OBJECT
public:
    explicit frmEditUserPW(QWidget* parent = nullptr);

    EditUserPWModel& model() { return model_; }
    TouchField* txtNewUserName() const { return txtNewUserName_; }
    // Masking with 1 maps every index to field 0 or 1.
    TouchField* txtPassword(int i) const { return txtPassword_[size_t(i & 1)]; }
    QPushButton* cmdApply() const { return cmdApply_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    void sync();
    void apply();

    EditUserPWModel model_;
    TouchField* txtNewUserName_;
    std::array<TouchField*, 2> txtPassword_{};
    QPushButton* cmdApply_;
    QPushButton* cmdCancel_;
};
