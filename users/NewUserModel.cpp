/*
 * Holds the state of the dialog that adds or deletes a named user, while the UserAccount functions
 * do the work. The caller sets the mode and the highest offered level after construction. Edits
 * and clicks update the selection and the Apply flag, and cmdApply_Click returns whether the
 * dialog stays open or closes.
 */
#include "users/NewUserModel.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"
#include "users/UserAccount.h"
#include "users/UsersTexts.h"

// Levels 1 to 4 start enabled and unchecked, with their names as captions; index 0 of the arrays
// is not set here, and selectedLevel_ -1 means no level is chosen.
NewUserModel::NewUserModel() : CredentialFields(QStringLiteral("frmNewUser"), {988, {980, 979}})
{
    ErrPtnr::Proc ep(module(), QStringLiteral("Form_Load"));
    ep.Step(1, [&] {
        const auto& names = UserAccount::UserLevelNames();
        for (size_t i = 1; i <= 4; ++i) {
            captions_[i] = names[i];
            checked_[i] = false;
            enabled_[i] = true;
        }
        selectedLevel_ = -1;
    });
}

void NewUserModel::SetMaxAllowedUserLevel(int maxlvl)
{
    ErrPtnr::Proc ep(module(), QStringLiteral("SetMaxAllowedUserLevel"));
    if (!ep.Step(1, [&] { maxlvl = qBound(0, maxlvl, 4); })) return;
    // The preselection runs before the higher levels are disabled, while its own button is still
    // enabled. Example: maxlvl 2 checks level 2 and disables 3 and 4, while maxlvl 0 unchecks and
    // disables levels 1 to 4.
    if (!ep.Step(2, [&] {
            if (maxlvl != 0)
                optUserLvlName_Click(maxlvl);
        }))
        return;
    ep.Step(3, [&] {
        for (int i = maxlvl + 1; i <= 4; ++i) {
            checked_[size_t(i)] = false;
            enabled_[size_t(i)] = false;
        }
    });
}

void NewUserModel::SetEditMode(const QString& mode)
{
    ErrPtnr::Proc ep(module(), QStringLiteral("SetEditMode"));
    ep.Step(1, [&] {
        editMode_ = mode;
        // Any other mode is kept in editMode_ but changes neither caption nor layout, and
        // updateApply then leaves the flag as it was.
        if (mode == QLatin1String("new")) {
            caption_ = LNG_Main::GetText(986);
            secondPasswordVisible_ = true;
            levelFrameEnabled_ = true;
        } else if (mode == QLatin1String("delete")) {
            caption_ = LNG_Main::GetText(987);
            secondPasswordVisible_ = false;
            levelFrameEnabled_ = false;
        }
        updateApply();
    });
}

void NewUserModel::optUserLvlName_Click(int index)
{
    ErrPtnr::Proc ep(module(), QStringLiteral("optUserLvlName_Click"));
    ep.Step(1, [&] {
        // Levels that are out of range or disabled are ignored; otherwise exactly one button ends
        // up checked.
        if (index < 1 || index > 4 || !enabled_[size_t(index)])
            return;
        for (size_t i = 1; i <= 4; ++i)
            checked_[i] = int(i) == index;
        selectedLevel_ = index;
        updateApply();
    });
}

void NewUserModel::txtUserName_Change(const QString& text)
{
    ErrPtnr::Proc ep(module(), QStringLiteral("txtUserName_Change"));
    ep.Step(1, [&] {
        userName_ = text;
        updateApply();
    });
}

void NewUserModel::txtUserName_Click()
{
    QString name;
    // The keyboard's name is taken as if typed, but only when askUserName reports success.
    if (askUserName(QStringLiteral("txtUserName_Click"), name))
        txtUserName_Change(name);
}

NewUserModel::Outcome NewUserModel::cmdApply_Click()
{
    ErrPtnr::Proc ep(module(), QStringLiteral("cmdApply_Click"));
    Outcome outcome = Outcome::Stay;
    if (editMode_ == QLatin1String("new")) {
        // Mismatched passwords keep the dialog open with a message; a failed step or an invalid
        // name does the same.
        if (passwords_[0] != passwords_[1]) {
            ep.Step(1, [&] { modHinweis::ShowMsg(LNG_Main::GetText(977), QStringLiteral("OK"), QString(), QString(), 1); });
            return outcome;
        }
        clsBenutzer user;
        if (!ep.Step(2, [&] {
                user.setPassword(passwords_[0]);
                user.setName(userName_);
                // qBound turns the -1 of no selection into level 0.
                user.setMaxLevelAllowed(uint8_t(qBound(0, selectedLevel_, 4)));
            }))
            return outcome;
        if (!UserAccount::IsValidUserName(user.name())) {
            // A name the account file cannot keep: the operator mends it here.
            ep.Step(3, [&] { modHinweis::ShowMsg(UsersTexts::InvalidUserName(), QStringLiteral("OK"), QString(), QString(), 1); });
            return outcome;
        }
        bool added = false;
        if (!ep.Step(4, [&] { added = UserAccount::AddNewUser(user); })) return outcome;
        if (added) {
            ep.Step(5, [&] { modHinweis::ShowMsg(LNG_Main::GetText(981), QStringLiteral("OK"), QString(), QString(), 4); });
            return Outcome::Close;
        }
        int16_t answer = 0;
        // Adding failed: answer 1 keeps the dialog open for another try, and any other answer
        // closes it.
        ep.Step(6, [&] { answer = modHinweis::ShowMsg(LNG_Main::GetText(978), LNG_Main::GetText(982), QString(), UsersTexts::Cancel(), 3); });
        return answer == 1 ? Outcome::Stay : Outcome::Close;
    }
    if (editMode_ == QLatin1String("delete")) {
        clsBenutzer user;
        int16_t code = UserAccount::NotDone;
        if (!ep.Step(7, [&] {
                user.setPassword(passwords_[0]);
                user.setName(userName_);
                code = UserAccount::DeleteUser(user);
            }))
            return outcome;
        int16_t answer = 0;
        // Done closes the dialog. A wrong password or an unknown user shows its own text, and
        // answer 1 stays as above. Any other code closes without a message.
        switch (code) {
        case UserAccount::Done:
            ep.Step(8, [&] { modHinweis::ShowMsg(LNG_Main::GetText(985), QStringLiteral("OK"), QString(), QString(), 4); });
            return Outcome::Close;
        case UserAccount::WrongPassword:
        case UserAccount::NoUserToDelete:
            ep.Step(9, [&] {
                answer = modHinweis::ShowMsg(LNG_Main::GetText(code == UserAccount::WrongPassword ? 983 : 984),
                                             UsersTexts::Repeat(), QString(), UsersTexts::Cancel(), 3);
            });
            return answer == 1 ? Outcome::Stay : Outcome::Close;
        default:
            return Outcome::Close;
        }
    }
    // A mode other than new or delete simply closes.
    return Outcome::Close;
}

void NewUserModel::updateApply()
{
    // "new" needs a name and a chosen level; "delete" needs only a name.
    if (editMode_ == QLatin1String("new"))
        applyEnabled_ = !userName_.isEmpty() && selectedLevel_ != -1;
    else if (editMode_ == QLatin1String("delete"))
        applyEnabled_ = !userName_.isEmpty();
}
