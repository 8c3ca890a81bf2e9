// The new and delete user dialog and the change password dialog: their
// models case by case, and the windows offscreen, opened from the user page.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "UsersTestSupport.h"
#include "users/EditUserPWModel.h"
#include "users/NewUserModel.h"
#include "users/TouchField.h"
#include "users/UserPage.h"
#include "users/frmEditUserPW.h"
#include "users/frmNewUser.h"

namespace {

using namespace userstest;
using Outcome = NewUserModel::Outcome;

// Each test starts with named-user login, two users added at levels 2 and 3, and the message list
// cleared.
class Dialogs : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        // Start runs after the base SetUp, so the strategy and the users are set on a freshly
        // started account state.
        Start();
        UserAccount::SetLoginStrategy(2);
        AddUser("Anna", "Zebra7Quark", 2);
        AddUser("Carl", "Carl9", 3);
        messages.clear();
    }
    // "new" as the page opens it for a creator of the given level.
    static void New(NewUserModel& m, int maxLevel, const QString& name, const QString& pw0, const QString& pw1)
    {
        m.SetMaxAllowedUserLevel(maxLevel);
        m.SetEditMode("new");
        m.txtUserName_Change(name);
        m.setPassword(0, pw0);
        m.setPassword(1, pw1);
    }
};

// Without a limit the model selects no level (-1). In "new" mode the creator's own level is
// selected and only the levels up to it can be chosen; a limit above 4 is taken as 4.
TEST_F(Dialogs, NewUserOffersTheLevelsUpToTheCreatorsOwn)
{
    NewUserModel m;
    EXPECT_EQ(m.SelectedLevel(), -1);
    m.SetMaxAllowedUserLevel(2);
    m.SetEditMode("new");
    EXPECT_EQ(m.caption(), QStringLiteral("Neuer Benutzer:"));
    EXPECT_EQ(m.SelectedLevel(), 2);
    EXPECT_TRUE(m.levelChecked(2));
    EXPECT_TRUE(m.levelEnabled(1) && m.levelEnabled(2));
    EXPECT_FALSE(m.levelEnabled(3) || m.levelEnabled(4) || m.levelChecked(3) || m.levelChecked(4));
    // OK depends on the name only: it is disabled without a name and enabled with one, whatever
    // the passwords are.
    EXPECT_FALSE(m.applyEnabled());
    m.txtUserName_Change("Dora");
    EXPECT_TRUE(m.applyEnabled()) << "with a name OK is enabled at once";
    m.txtUserName_Change("");
    EXPECT_FALSE(m.applyEnabled());

    NewUserModel high;
    high.SetMaxAllowedUserLevel(9);
    EXPECT_EQ(high.SelectedLevel(), 4) << "above 4 is taken as 4";
    EXPECT_TRUE(high.levelEnabled(4));
}

// In "delete" mode no level can be chosen or is selected, the second password is hidden, and a
// name alone enables OK.
TEST_F(Dialogs, DeleteModeAsksForNameAndPasswordOnly)
{
    NewUserModel m;
    m.SetMaxAllowedUserLevel(0);
    m.SetEditMode("delete");
    EXPECT_EQ(m.caption(), QStringLiteral("Benutzer löschen:"));
    EXPECT_EQ(m.SelectedLevel(), -1);
    EXPECT_FALSE(m.levelFrameEnabled());
    for (int l = 1; l <= 4; ++l)
        EXPECT_FALSE(m.levelEnabled(l) || m.levelChecked(l)) << l;
    EXPECT_FALSE(m.secondPasswordVisible());
    m.txtUserName_Change("Anna");
    EXPECT_TRUE(m.applyEnabled()) << "also with an empty password";
}

// Each case logs in at level 3, fills the new-user model, queues answers for the message box and
// checks the outcome, the single message shown, and whether the user was added with level 3. A
// refusal must leave the file byte for byte as it was.
TEST_F(Dialogs, AddingAUser)
{
    const struct {
        const char* what;
        const char* name;
        const char* pw0;
        const char* pw1;
        // Answers are taken by the message boxes in order; 1 picks the first button and 3 the
        // third.
        std::deque<int16_t> answers;
        Outcome outcome;
        int kind;            // of the message shown
        const char* text;    // its text; null: the name message of this module
        bool added;
    } cases[] = {
        {"empty passwords", "Dora", "", "", {}, Outcome::Close, 4, "Neuen Benutzer erfolgreich hinzugefügt.", true},
        {"passwords differ in case", "Dora", "abc", "ABC", {}, Outcome::Stay, 1, "Passwörter sind unterschiedlich!", false},
        {"SERVICE in any case, other name", "SeRvIcE", "x", "x", {1}, Outcome::Stay, 3, "Dieser Benutzername existiert bereits.", false},
        {"taken, cancel", "anna", "x", "x", {3}, Outcome::Close, 3, "Dieser Benutzername existiert bereits.", false},
        {"name the file cannot keep", "Do=ra", "x", "x", {}, Outcome::Stay, 1, nullptr, false},
        {"blank at the end", "Dora ", "x", "x", {}, Outcome::Stay, 1, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(Login("carl", "carl9", 3));
        const QByteArray before = ReadAll(accountFile());
        shown.clear();
        msgAnswers = c.answers;
        NewUserModel m;
        New(m, 3, c.name, c.pw0, c.pw1);
        EXPECT_EQ(m.cmdApply_Click(), c.outcome);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind, c.kind);
        if (c.text) {
            EXPECT_EQ(shown[0].text, QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(shown[0].text.contains(QStringLiteral("Benutzername ist nicht zulässig")));
        }
        // Only when the message is LNG_Main text 978 are its buttons checked: choose another name,
        // an empty middle button, and cancel.
        if (shown[0].text == LNG_Main::GetText(978)) {
            EXPECT_EQ(shown[0].buttons, (QStringList{QStringLiteral("Anderen Namen wählen"), QString(), QStringLiteral("Abbrechen")}));
        }
        // A user counts as added only if the upper-case name is registered with level 3, the level
        // New selects for a creator of level 3.
        EXPECT_EQ(UserAccount::RegisteredUsers().HasKey(QString::fromUtf8(c.name).toUpper()) &&
                      UserAccount::GetMaxLevelAllowed(QString::fromUtf8(c.name)) == 3,
                  c.added);
        if (!c.added) {
            EXPECT_EQ(ReadAll(accountFile()), before);
        }
        // On Stay the model keeps the typed name, so it can be corrected.
        if (c.outcome == Outcome::Stay) {
            EXPECT_EQ(m.userName(), QString::fromUtf8(c.name)) << "fields as they were";
        }
        TearDown();
    }
}

// Delete cases: success closes without asking. A wrong password or an unknown user shows a box
// where answer 1 (repeat) stays and answer 3 (cancel) closes.
TEST_F(Dialogs, DeletingAUser)
{
    const struct {
        const char* what;
        const char* name;
        const char* pw;
        std::deque<int16_t> answers;
        Outcome outcome;
        const char* text;
        bool deleted;
    } cases[] = {
        {"right password", "anna", "zebra7quark", {}, Outcome::Close, "Benutzer erfolgreich gelöscht.", true},
        {"wrong password, repeat", "anna", "nope", {1}, Outcome::Stay, "Falsches Passwort", false},
        {"wrong password, cancel", "anna", "nope", {3}, Outcome::Close, "Falsches Passwort", false},
        {"unknown user, repeat", "otto", "", {1}, Outcome::Stay, "Benutzername unbekannt.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        shown.clear();
        msgAnswers = c.answers;
        NewUserModel m;
        m.SetMaxAllowedUserLevel(0);
        m.SetEditMode("delete");
        m.txtUserName_Change(c.name);
        m.setPassword(0, c.pw);
        EXPECT_EQ(m.cmdApply_Click(), c.outcome);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(UserAccount::RegisteredUsers().HasKey("ANNA"), !c.deleted);
        // On Stay both the name and the password fields keep their values.
        if (c.outcome == Outcome::Stay) {
            EXPECT_EQ(shown[0].buttons, (QStringList{QStringLiteral("Wiederholen"), QString(), QStringLiteral("Abbrechen")}));
            EXPECT_EQ(m.userName(), QString::fromUtf8(c.name));
            EXPECT_EQ(m.password(0), QString::fromUtf8(c.pw));
        }
        TearDown();
    }
}

// A click on a field opens the keyboard with that field's prompt and stores the entry. Cancel
// keeps the field as it was, and every prompt shown is recorded.
TEST_F(Dialogs, FieldsAreFilledFromTheOnScreenKeyboard)
{
    NewUserModel m;
    m.SetMaxAllowedUserLevel(2);
    m.SetEditMode("new");
    keyboard.Add("Dora");
    m.txtUserName_Click();
    EXPECT_EQ(m.userName(), QStringLiteral("Dora"));
    EXPECT_TRUE(m.applyEnabled());
    keyboard.Cancel();
    m.txtUserName_Click();
    EXPECT_EQ(m.userName(), QStringLiteral("Dora")) << "cancel keeps the field";
    keyboard.Add("Plum6Pie");
    m.txtPassword_Click(1);
    EXPECT_EQ(m.password(1), QStringLiteral("Plum6Pie"));
    // The name prompt appears twice, once for the cancelled entry, then the prompt for the
    // repeated password.
    EXPECT_EQ(keyboard.prompts, (QStringList{QStringLiteral("Benutzername: "), QStringLiteral("Benutzername: "),
                                             QStringLiteral("Passwort wiederholen:")}));
}

// Each case logs in at level 2 and changes a password through EditUserPWModel, then checks the
// outcome, the message, that the login in force is kept, and after a restart the password that now
// opens the account.
TEST_F(Dialogs, ChangingAPassword)
{
    const struct {
        const char* what;
        const char* name;
        const char* pw0;
        const char* pw1;
        std::deque<int16_t> answers;
        EditUserPWModel::Outcome outcome;
        const char* text;
        // Null means the user does not exist, so no password is checked afterwards.
        const char* nowValid;  // password of the user afterwards
    } cases[] = {
        {"own password", "anna", "Kale1Leek", "Kale1Leek", {}, EditUserPWModel::Outcome::Close, "Passwort erfolgreich geändert.", "kale1leek"},
        {"both empty", "anna", "", "", {}, EditUserPWModel::Outcome::Close, "Passwort erfolgreich geändert.", ""},
        {"same as stored", "anna", "Zebra7Quark", "Zebra7Quark", {}, EditUserPWModel::Outcome::Close, "Passwort erfolgreich geändert.", "Zebra7Quark"},
        {"differ in case", "anna", "kale", "Kale", {}, EditUserPWModel::Outcome::Stay, "Neue Passwörter sind unterschiedlich!", "Zebra7Quark"},
        {"a user above her", "carl", "x", "x", {}, EditUserPWModel::Outcome::Stay, "Nicht genügend Rechte.", "Carl9"},
        {"unknown, change name", "otto", "x", "x", {1}, EditUserPWModel::Outcome::Stay, "Benutzer nicht gefunden! Bitte überprüfen Sie den Benutzernamen auf Korrektheit.", nullptr},
        {"unknown, cancel", "otto", "x", "x", {3}, EditUserPWModel::Outcome::Close, "Benutzer nicht gefunden! Bitte überprüfen Sie den Benutzernamen auf Korrektheit.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_TRUE(Login("anna", "zebra7quark", 2));
        shown.clear();
        msgAnswers = c.answers;
        EditUserPWModel m;
        // OK stays disabled until a name is entered, then it is enabled whatever the passwords
        // are.
        EXPECT_FALSE(m.applyEnabled());
        m.txtNewUserName_Change(c.name);
        EXPECT_TRUE(m.applyEnabled());
        m.setPassword(0, c.pw0);
        m.setPassword(1, c.pw1);
        EXPECT_EQ(m.cmdApply_Click(), c.outcome);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(UserAccount::GetUserName(), QStringLiteral("anna")) << "the login in force is not touched";
        if (c.nowValid) {
            // The restart shows the password was stored in the file, not only held in memory.
            Start();
            EXPECT_TRUE(UserAccount::IsValidPassword(c.name, c.nowValid));
        }
        if (c.outcome == EditUserPWModel::Outcome::Stay) {
            EXPECT_EQ(m.userName(), QString::fromUtf8(c.name));
        }
        TearDown();
    }
}

// The windows: opened modally from the user page, filled by touch, grabbed.
TEST_F(Dialogs, TheWindowsFromTheUserPage)
{
    ASSERT_TRUE(Login("carl", "carl9", 3));
    UserPage page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    bool seen = false;
    OnNextModal<frmNewUser>([&](frmNewUser* f) {
        seen = true;
        EXPECT_FALSE(f->cmdApply()->isEnabled());
        // The creator's level 3 is preselected and level 4 cannot be chosen.
        EXPECT_TRUE(f->optUserLvlName(3)->isChecked());
        EXPECT_FALSE(f->optUserLvlName(4)->isEnabled());
        keyboard.Add("Dora");
        // Each click on a field takes the next keyboard entry.
        QTest::mouseClick(f->txtUserName(), Qt::LeftButton);
        keyboard.Add("Plum6Pie");
        QTest::mouseClick(f->txtPassword(0), Qt::LeftButton);
        keyboard.Add("Plum6Pie");
        QTest::mouseClick(f->txtPassword(1), Qt::LeftButton);
        EXPECT_EQ(f->txtPassword(0)->text(), QStringLiteral("Plum6Pie"));
        EXPECT_EQ(f->txtPassword(0)->echoMode(), QLineEdit::Password);
        f->optUserLvlName(2)->click();
        EXPECT_TRUE(f->cmdApply()->isEnabled());
        // grab() saves a picture of the window as it is filled in.
        f->grab().save(QStringLiteral("/tmp/users_new_user.png"));
        f->cmdApply()->click();
    });
    page.cmdUserAcc(0)->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(UserAccount::GetMaxLevelAllowed("dora"), 2);
    EXPECT_TRUE(UserAccount::IsValidPassword("dora", "plum6pie"));

    seen = false;
    OnNextModal<frmNewUser>([&](frmNewUser* f) {
        seen = true;
        EXPECT_FALSE(f->txtPassword(1)->isVisible());
        EXPECT_FALSE(f->fraUserLvl()->isEnabled());
        f->txtUserName()->setText("carl");
        // setText does not emit textEdited, so the signal is emitted by hand to reach the model.
        emit f->txtUserName()->textEdited("carl");
        f->txtPassword(0)->setText("CARL9");
        emit f->txtPassword(0)->textEdited("CARL9");
        f->grab().save(QStringLiteral("/tmp/users_delete_user.png"));
        f->cmdApply()->click();
    });
    page.cmdUserAcc(2)->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(UserAccount::RegisteredUsers().HasKey("CARL"));
    EXPECT_EQ(UserAccount::GetUserName(), QString()) << "deleting the logged-in user logs him out";
    // processEvents lets the page update its label and buttons after the logout.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.lblUserName()->text(), QString());
    // With nobody logged in, the new-user button is disabled.
    EXPECT_FALSE(page.cmdUserAcc(0)->isEnabled());

    ASSERT_TRUE(Login("anna", "zebra7quark", 2));
    // Check_UserLevel makes the page take up the new login before the button is clicked.
    page.Check_UserLevel();
    seen = false;
    OnNextModal<frmEditUserPW>([&](frmEditUserPW* f) {
        seen = true;
        EXPECT_FALSE(f->cmdApply()->isEnabled());
        keyboard.Add("anna");
        QTest::mouseClick(f->txtNewUserName(), Qt::LeftButton);
        EXPECT_TRUE(f->cmdApply()->isEnabled());
        f->grab().save(QStringLiteral("/tmp/users_change_password.png"));
        // Cancel closes the dialog without changing the password.
        f->cmdCancel()->click();
    });
    page.cmdUserAcc(1)->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(UserAccount::IsValidPassword("anna", "Zebra7Quark")) << "cancel changes nothing";
}

}  // namespace
