/*
 * Declares the model of the add-or-delete-user dialog: setters prepare it, the event handlers
 * change it, and the const accessors give a view what to show.
 */
#pragma once

#include "users/CredentialFields.h"

#include <QString>

#include <array>

// The new and delete user dialog without its window (frmNewUser).
class NewUserModel : public CredentialFields {
public:
    NewUserModel();  // Form_Load

    void SetMaxAllowedUserLevel(int maxlvl);
    void SetEditMode(const QString& mode);

    void optUserLvlName_Click(int index);
    void txtUserName_Change(const QString& text);
    void txtUserName_Click();  // on-screen keyboard
    Outcome cmdApply_Click();

    const QString& EditMode() const { return editMode_; }
    int SelectedLevel() const { return selectedLevel_; }
    const QString& caption() const { return caption_; }
    bool levelChecked(int level) const { return checked_[size_t(level)]; }
    bool levelEnabled(int level) const { return enabled_[size_t(level)]; }
    const QString& levelCaption(int level) const { return captions_[size_t(level)]; }
    bool levelFrameEnabled() const { return levelFrameEnabled_; }
    bool secondPasswordVisible() const { return secondPasswordVisible_; }
    bool applyEnabled() const { return applyEnabled_; }

private:
    void updateApply();

    // Takes effect only as "new" or "delete"; it stays empty until SetEditMode is called.
    QString editMode_;
    int selectedLevel_ = -1;
    QString caption_;
    // Indexed by level 0 to 4, with 0 unused; the accessors do not check the index.
    std::array<bool, 5> checked_{};
    std::array<bool, 5> enabled_{};
    std::array<QString, 5> captions_;
    bool levelFrameEnabled_ = true;
    bool secondPasswordVisible_ = true;
    bool applyEnabled_ = false;
};
