#pragma once

#include "users/CredentialFields.h"

#include <QString>

// The change password dialog without its window (frmEditUserPW).
class EditUserPWModel : public CredentialFields {
public:
    EditUserPWModel();

    void txtNewUserName_Change(const QString& text);
    void txtNewUserName_Click();  // on-screen keyboard
    Outcome cmdApply_Click();

    bool applyEnabled() const { return applyEnabled_; }

private:
    bool applyEnabled_ = false;
};
