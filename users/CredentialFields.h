#pragma once

#include <QString>

#include <array>
#include <utility>

// The user-name field and the two password fields that the new/delete user
// dialog and the change password dialog share: typed on a real keyboard or
// filled from the on-screen keyboard, where a cancelled entry keeps the
// field as it was.
class CredentialFields {
public:
    enum class Outcome { Stay, Close };

    const QString& userName() const { return userName_; }
    const QString& password(int index) const { return passwords_[size_t(index & 1)]; }
    void setPassword(int index, const QString& text) { passwords_[size_t(index & 1)] = text; }  // typed into a field

    // Password field index from the on-screen keyboard in password mode.
    void txtPassword_Click(int index);

protected:
    struct Prompts {
        int userName;      // text id of the user-name prompt
        int passwords[2];  // text ids of the two password prompts
    };
    CredentialFields(QString module, Prompts prompts) : module_(std::move(module)), prompts_(prompts) {}

    // The on-screen keyboard for the user name (single line, empty preset);
    // true with the entry in name when confirmed. procedure names the
    // dialog's handler for the error report.
    bool askUserName(const QString& procedure, QString& name) const;

    const QString& module() const { return module_; }

    QString userName_;
    std::array<QString, 2> passwords_;

private:
    QString module_;
    Prompts prompts_;
};
