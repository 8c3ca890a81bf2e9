/*
 * Declares the new and delete user dialog over NewUserModel. Its child widgets are created by the
 * constructor and owned by Qt's parent tree. The syncing flag shields the model from signals while
 * sync writes to the widgets.
 */
#pragma once

#include "users/NewUserModel.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TouchField;

// The new and delete user dialog: a thin window over NewUserModel. Loaded
// anew for each use: construct, SetMaxAllowedUserLevel, SetEditMode, exec.
class frmNewUser : public QDialog {
    Q_OBJECT
public:
    explicit frmNewUser(QWidget* parent = nullptr);

    void SetMaxAllowedUserLevel(int maxlvl);
    void SetEditMode(const QString& mode);

    NewUserModel& model() { return model_; }
    TouchField* txtUserName() const { return txtUserName_; }
    TouchField* txtPassword(int i) const { return txtPassword_[size_t(i & 1)]; }
    QRadioButton* optUserLvlName(int level) const { return optUserLvlName_[size_t(level)]; }
    QGroupBox* fraUserLvl() const { return fraUserLvl_; }
    QPushButton* cmdApply() const { return cmdApply_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

private:
    void sync();
    void apply();

    NewUserModel model_;
    TouchField* txtUserName_;
    std::array<TouchField*, 2> txtPassword_{};
    QGroupBox* fraUserLvl_;
    // Indexed by level 1..4. Slot 0 stays null, so optUserLvlName(0) returns nullptr.
    std::array<QRadioButton*, 5> optUserLvlName_{};
    QPushButton* cmdApply_;
    QPushButton* cmdCancel_;
    // True only while sync runs.
    bool syncing_ = false;
};
