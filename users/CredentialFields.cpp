/*
 * Runs the on-screen keyboard for the user name and for the two password fields. Each entry runs
 * as an ErrPtnr procedure step under the dialog's module name.
 */
#include "users/CredentialFields.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "users/TextEntry.h"

bool CredentialFields::askUserName(const QString& procedure, QString& name) const
{
    ErrPtnr::Proc ep(module_, procedure);
    bool confirmed = false;
    ep.Step(1, [&] { confirmed = UserAccount::Entry().Keyb(LNG_Main::GetText(prompts_.userName), QString(), name, false); });
    return confirmed;
}

void CredentialFields::txtPassword_Click(int index)
{
    ErrPtnr::Proc ep(module_, QStringLiteral("txtPassword_Click"));
    ep.Step(1, [&] {
        QString entry;
        // index & 1 maps any index onto the two fields. A cancelled entry leaves the field as it
        // was.
        if (UserAccount::Entry().KeybPW(LNG_Main::GetText(prompts_.passwords[index & 1]), entry))
            passwords_[size_t(index & 1)] = entry;
    });
}
