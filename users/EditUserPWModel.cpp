/*
 * Backs the change-password dialog. A non-empty user name enables Apply. Apply checks that both
 * passwords agree, then passes a clsBenutzer holding the name and password to
 * UserAccount::ChangeUserPassword. The returned code becomes a message and the choice of whether
 * the dialog stays open.
 */
#include "users/EditUserPWModel.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "users/UserAccount.h"
#include "users/UsersTexts.h"

// Text id 888 is the user-name prompt, and 885 and 886 are the two password prompts.
EditUserPWModel::EditUserPWModel() : CredentialFields(QStringLiteral("frmEditUserPW"), {888, {885, 886}}) {}

void EditUserPWModel::txtNewUserName_Change(const QString& text)
{
    ErrPtnr::Proc ep(module(), QStringLiteral("txtNewUserName_Change"));
    ep.Step(1, [&] {
        userName_ = text;
        applyEnabled_ = !userName_.isEmpty();
    });
}

void EditUserPWModel::txtNewUserName_Click()
{
    QString name;
    if (askUserName(QStringLiteral("txtNewUserName_Click"), name))
        txtNewUserName_Change(name);
}

EditUserPWModel::Outcome EditUserPWModel::cmdApply_Click()
{
    ErrPtnr::Proc ep(module(), QStringLiteral("cmdApply_Click"));
    Outcome outcome = Outcome::Stay;
    // When the passwords differ, the operator is told and the dialog stays open. Nothing is sent
    // to UserAccount.
    if (passwords_[0] != passwords_[1]) {
        ep.Step(1, [&] { modHinweis::ShowMsg(LNG_Main::GetText(881), QStringLiteral("OK"), QString(), QString(), 1); });
        return outcome;
    }
    clsBenutzer user;
    int16_t code = UserAccount::NotDone;
    // If step 2 does not complete, the dialog stays open without any message from here.
    if (!ep.Step(2, [&] {
            user.setPassword(passwords_[0]);
            user.setName(userName_);
            code = UserAccount::ChangeUserPassword(user);
        }))
        return outcome;
    int16_t answer = 0;
    switch (code) {
    case UserAccount::Done:
        ep.Step(3, [&] { modHinweis::ShowMsg(LNG_Main::GetText(884), QStringLiteral("OK"), QString(), QString(), 4); });
        return Outcome::Close;
    case UserAccount::NoUserToChange:
        // For an unknown user, an answer of 1 keeps the dialog open for another try. Any other
        // answer closes it.
        ep.Step(4, [&] { answer = modHinweis::ShowMsg(LNG_Main::GetText(887), LNG_Main::GetText(882), QString(), UsersTexts::Cancel(), 3); });
        return answer == 1 ? Outcome::Stay : Outcome::Close;
    case UserAccount::NotAuthorised:
        ep.Step(5, [&] { modHinweis::ShowMsg(LNG_Main::GetText(883), QStringLiteral("OK"), QString(), QString(), 3); });
        return Outcome::Stay;
    // Any other code closes the dialog without a message.
    default:
        return Outcome::Close;
    }
}
