/*
 * Turns the state held by UserAccount and Zeichnen into the View that the user page shows, and
 * handles the page's controls. Form_Load runs once and ends in the first Check_UserLevel; every
 * handler that changes the level, the accounts or the strategy calls Check_UserLevel again, so
 * view() is current after each of them. Each step runs inside an ErrPtnr::Proc, and a step that
 * reports failure ends the method at once. The account dialogs open only through the DialogOpener;
 * with none set, the handlers skip the dialog and only refresh.
 */
#include "users/UserPageModel.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "users/UserAccount.h"

UserPageModel::UserPageModel(DialogOpener opener) : opener_(std::move(opener)) {}

void UserPageModel::Form_Load()
{
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("Form_Load"));
    // Strategy 2 maps to option 1 and every other value to option 0. The click handler then finds
    // the same strategy already set, so it asks no password and just runs the first refresh.
    if (!ep.Step(1, [&] {
            view_.loginStrategyOption = UserAccount::LoginStrategy() == 2 ? 1 : 0;
            optLoginStrategy_Click(view_.loginStrategyOption);
        }))
        return;
    ep.Step(2, [&] { view_.autoLogoutChecked = Zeichnen::AutoLogout(); });
}

void UserPageModel::Check_UserLevel()
{
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("Check_UserLevel"));
    View& v = view_;
    int lvl = 0;
    // Stays 1 if step 3 fails, but that failure returns before the default is ever read.
    int strategy = 1;
    if (!ep.Step(1, [&] { lvl = UserAccount::GetUserLevel(); })) return;
    if (!ep.Step(2, [&] { v.userName = UserAccount::GetUserName(); })) return;
    if (!ep.Step(3, [&] {
            strategy = UserAccount::LoginStrategy();
            // Strategy 2 shows the account frame and 1 the level frame. Any other value hides both
            // and falls through to the level layout below.
            v.accountFrameVisible = strategy == 2;
            v.levelFrameVisible = strategy == 1;
        }))
        return;
    if (!ep.Step(4, [&] { v.retryLabelVisible = lvl == UserAccount::MaxUserLevel; })) return;
    const bool named = !v.userName.isEmpty();
    const auto& names = UserAccount::UserLevelNames();
    if (strategy == 2) {
        if (!ep.Step(5, [&] {
                v.loginEnabled = true;
                if (named) {
                    v.loginCaption = LNG_Main::GetText(677);
                    v.userInfo0 = LNG_Main::GetText(678);
                    // The index is clamped to 0..4, so an unknown user (any result out of range)
                    // can never index past the five level names.
                    v.userInfo1 = names[size_t(qBound(0, UserAccount::GetMaxLevelAllowed(v.userName), 4))];
                } else {
                    v.loginCaption = QStringLiteral("Login");
                    v.userInfo0 = LNG_Main::GetText(679);
                    v.userInfo1 = lvl == 0 ? LNG_Main::GetText(680) : QString();
                }
                v.accountButtonsEnabled = named;
            }))
            return;
        // With 7455 twips centred in 14325: (14325 - 7455) / 2 = 3435.
        ep.Step(6, [&] { v.accountFrameLeft = (PageWidth - AccountFrameWidth) / 2; });
        return;
    }
    if (!ep.Step(7, [&] {
            v.selectedLevel = lvl;
            // Level MaxUserLevel gets the wider frame for the password buttons: (14325 - 4290) / 2
            // = 5017 by integer division; otherwise (14325 - 3075) / 2 = 5625.
            v.levelFrameWidth = lvl == UserAccount::MaxUserLevel ? LevelFrameWidthService : LevelFrameWidth;
            v.levelFrameLeft = (PageWidth - v.levelFrameWidth) / 2;
            // Out of sight was not enough: hidden, they cannot be reached by
            // the keyboard either.
            v.changePasswordVisible = lvl == UserAccount::MaxUserLevel;
        }))
        return;
    ep.Step(8, [&] {
        for (size_t i = 0; i < 5; ++i)
            v.levelCaptions[i] = names[i];
    });
}

bool UserPageModel::optLogin_MouseUp(int index)
{
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("optLogin_MouseUp"));
    bool granted = false;
    // Cleared first, so a refusal from an earlier call does not leave the focus request set. An
    // index out of range returns false and leaves the view unchanged.
    focusLevel_ = false;
    if (index < 0 || index > UserAccount::MaxUserLevel)
        return granted;
    if (!ep.Step(1, [&] { granted = UserAccount::TryChangeUserLevel(index); })) return granted;
    // A refused level puts the selection back on the level in force, so the buttons never show a
    // level that is not granted.
    if (!granted) {
        ep.Step(2, [&] {
            view_.selectedLevel = UserAccount::GetUserLevel();
            focusLevel_ = true;
        });
    }
    return granted;
}

void UserPageModel::cmdUserLogin_Click()
{
    // With a name logged in it asks for level 0, otherwise for level 1. This handler has no
    // ErrPtnr steps, and the refresh follows either way.
    if (!UserAccount::GetUserName().isEmpty())
        UserAccount::TryChangeUserLevel(0);
    else
        UserAccount::TryChangeUserLevel(1);
    Check_UserLevel();
}

void UserPageModel::cmdUserAcc_Click(int index)
{
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("cmdUserAcc_Click"));
    switch (index) {
    case 0: {
        int max = 0;
        if (!ep.Step(1, [&] { max = UserAccount::GetMaxLevelAllowed(UserAccount::GetUserName()); })) return;
        // The new user dialog opens only for a maximum of 1..MaxUserLevel; 0 means no account may
        // be created. The refresh runs in both cases.
        if (max >= 1 && max <= UserAccount::MaxUserLevel) {
            if (!ep.Step(2, [&] {
                    if (opener_)
                        opener_(Dialog::NewUser, max);
                }))
                return;
        }
        ep.Step(3, [&] { Check_UserLevel(); });
        break;
    }
    case 1:
        // Changing a password alters no level or name, so no refresh follows.
        ep.Step(4, [&] {
            if (opener_)
                opener_(Dialog::ChangePassword, 0);
        });
        break;
    case 2:
        if (!ep.Step(5, [&] {
                if (opener_)
                    opener_(Dialog::DeleteUser, 0);
            }))
            return;
        ep.Step(6, [&] { Check_UserLevel(); });
        break;
    default:
        break;
    }
}

void UserPageModel::cmdChangePW_Click(int index)
{
    // Only level 4 sees these buttons; the handler holds to that itself.
    if (UserAccount::GetUserLevel() < UserAccount::MaxUserLevel || UserAccount::LoginStrategy() != 1)
        return;
    // Index 0 has no password of its own; only 1..MaxUserLevel are passed on.
    if (index < 1 || index > UserAccount::MaxUserLevel)
        return;
    UserAccount::ChangeUserLvlPassword(index);
}

void UserPageModel::optLoginStrategy_Click(int index)
{
    ErrPtnr::Proc ep(QStringLiteral("frmConfig"), QStringLiteral("optLoginStrategy_Click"));
    // Option 1 is strategy 2 and any other index is strategy 1.
    const int strategy = index == 1 ? 2 : 1;
    if (!ep.Step(1, [&] {
            // The service page already asked for level 4; a change that
            // re-initialises every account asks the gate once more.
            if (strategy == UserAccount::LoginStrategy() || UserAccount::CheckLevel(UserAccount::MaxUserLevel))
                UserAccount::SetLoginStrategy(strategy);
            // Read back from UserAccount, so a refused change puts the option back on the strategy
            // still in force.
            view_.loginStrategyOption = UserAccount::LoginStrategy() == 2 ? 1 : 0;
        }))
        return;
    ep.Step(2, [&] { Check_UserLevel(); });
}

void UserPageModel::chkAutoRelog_Click(bool checked)
{
    // The view is set before the setting is stored, so view() matches the box even if storing
    // fails.
    view_.autoLogoutChecked = checked;
    Zeichnen::SetAutoLogout(checked);
}
