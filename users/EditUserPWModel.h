#pragma once

#include <QString>

#include <array>

// The change password dialog without its window (frmEditUserPW).
class EditUserPWModel {
public:
    enum class Outcome { Stay, Close };

    void txtNewUserName_Change(const QString& text);
    void setPassword(int index, const QString& text);  // typed into a field
    void txtNewUserName_Click();                        // on-screen keyboard
    void txtPassword_Click(int index);
    Outcome cmdApply_Click();

    const QString& userName() const { return userName_; }
    const QString& password(int index) const { return passwords_[size_t(index & 1)]; }
    bool applyEnabled() const { return applyEnabled_; }

private:
    QString userName_;
    std::array<QString, 2> passwords_;
    bool applyEnabled_ = false;
};
