// The user page of the settings dialog: what it shows under each login, its
// handlers, and the page itself offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "UsersTestSupport.h"
#include "touch/TouchUi.h"
#include "users/UserPage.h"
#include "users/UserPageModel.h"

namespace {

using namespace userstest;
using Dialog = UserPageModel::Dialog;

// Each test starts the gate with level passwords. opened records every dialog the model asks for,
// together with the level passed with it.
class Page : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        Start();
    }
    QList<QPair<Dialog, int>> opened;
    UserPageModel::DialogOpener recorder()
    {
        // The opener closes over this fixture and appends the dialog and level instead of showing
        // anything.
        return [this](Dialog d, int max) { opened.append({d, max}); };
    }
    void NamedUsers()
    {
        UserAccount::SetLoginStrategy(2);
        AddUser("Anna", "Zebra7Quark", 3);
    }
};

TEST_F(Page, LevelPasswordsShowTheLevelFrame)
{
    UserPageModel m(recorder());
    m.Form_Load();
    const struct {
        int level;
        const char* password;
        int width, left;
    } cases[] = {{0, nullptr, 3075, 5625}, {2, "47", 3075, 5625}, {4, "quorbel", 4290, 5017}};
    // Below level 4 the level frame is 3075 wide at left 5625. At level 4 it widens to 4290 and
    // moves left to 5017, where the change-password buttons and retry label appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Each case starts logged out; level 0 needs no password, so its case only refreshes the
        // view.
        UserAccount::CloseUserAccounts();
        if (c.password) {
            keyboard.Add(c.password);
            ASSERT_TRUE(UserAccount::TryChangeUserLevel(c.level));
        }
        m.Check_UserLevel();
        const UserPageModel::View& v = m.view();
        EXPECT_TRUE(v.levelFrameVisible);
        EXPECT_FALSE(v.accountFrameVisible);
        EXPECT_EQ(v.selectedLevel, c.level);
        EXPECT_EQ(v.levelFrameWidth, c.width);
        EXPECT_EQ(v.levelFrameLeft, c.left);
        EXPECT_EQ(v.changePasswordVisible, c.level == 4);
        EXPECT_EQ(v.retryLabelVisible, c.level == 4);
        EXPECT_EQ(v.levelCaptions[1], QStringLiteral("BEDIENUNG"));
        EXPECT_EQ(v.levelCaptions[4], QStringLiteral("SERVICE"));
        // Option 0 stands for strategy 1, level passwords, and option 1 for strategy 2, named
        // users, as the strategy test shows when it switches them.
        EXPECT_EQ(v.loginStrategyOption, 0);
    }
}

TEST_F(Page, NamedUsersShowTheAccountFrame)
{
    NamedUsers();
    UserPageModel m(recorder());
    m.Form_Load();
    const UserPageModel::View& v = m.view();
    EXPECT_FALSE(v.levelFrameVisible);
    EXPECT_TRUE(v.accountFrameVisible);
    EXPECT_EQ(v.accountFrameLeft, 3435);
    EXPECT_EQ(v.loginStrategyOption, 1);
    EXPECT_EQ(v.loginCaption, QStringLiteral("Login"));
    EXPECT_EQ(v.userInfo0, LNG_Main::GetText(679));
    EXPECT_EQ(v.userInfo1, LNG_Main::GetText(680));
    // With nobody logged in the account buttons are disabled and both info lines show the
    // logged-out texts.
    EXPECT_FALSE(v.accountButtonsEnabled);

    // Anna logs in at level 1, although her account allows level 3.
    ASSERT_TRUE(Login("Anna", "zebra7quark", 1));
    m.Check_UserLevel();
    EXPECT_EQ(v.userName, QStringLiteral("Anna"));
    EXPECT_EQ(v.loginCaption, QStringLiteral("Logout"));
    EXPECT_EQ(v.userInfo0, LNG_Main::GetText(678));
    EXPECT_EQ(v.userInfo1, QStringLiteral("KONFIGURATION")) << "her highest level, not the one in force";
    EXPECT_TRUE(v.accountButtonsEnabled);
}

TEST_F(Page, LoginButtonsAndAccountButtons)
{
    NamedUsers();
    UserPageModel m(recorder());
    m.Form_Load();
    // Nobody logged in: no new-user dialog, but a refresh.
    m.cmdUserAcc_Click(0);
    EXPECT_TRUE(opened.isEmpty());

    keyboard.Add("anna");
    keyboard.Add("Zebra7Quark");
    // The login button reads a name and a password from the keyboard. The name is kept as typed,
    // and the login starts at level 1.
    m.cmdUserLogin_Click();
    EXPECT_EQ(m.view().userName, QStringLiteral("anna"));
    EXPECT_EQ(UserAccount::GetUserLevel(), 1);

    m.cmdUserAcc_Click(0);
    m.cmdUserAcc_Click(1);
    m.cmdUserAcc_Click(2);
    m.cmdUserAcc_Click(3);
    // Button 0 asks for the new-user dialog with Anna's highest level 3, and buttons 1 and 2 ask
    // for the password and delete dialogs with 0. Button 3 opens none.
    EXPECT_EQ(opened, (QList<QPair<Dialog, int>>{{Dialog::NewUser, 3}, {Dialog::ChangePassword, 0}, {Dialog::DeleteUser, 0}}));

    m.cmdUserLogin_Click();  // logout
    EXPECT_EQ(m.view().userName, QString());
    EXPECT_EQ(UserAccount::GetUserLevel(), 0);
}

TEST_F(Page, ARefusedLevelLoginSelectsTheLevelInForceAgain)
{
    UserPageModel m(recorder());
    m.Form_Load();
    keyboard.Add("47");
    EXPECT_TRUE(m.optLogin_MouseUp(2));
    // A successful level login leaves the focus alone. After the refused level 4 the selection
    // returns to 2, and focusLevelButton turns true.
    EXPECT_FALSE(m.focusLevelButton());
    keyboard.Add("nope");
    EXPECT_FALSE(m.optLogin_MouseUp(4));
    EXPECT_EQ(m.view().selectedLevel, 2);
    EXPECT_TRUE(m.focusLevelButton());
}

TEST_F(Page, LevelPasswordButtonsWorkAtLevelFourOnly)
{
    UserPageModel m(recorder());
    m.Form_Load();
    keyboard.Add("47");
    ASSERT_TRUE(UserAccount::TryChangeUserLevel(3));
    for (int i = 1; i <= 4; ++i)
        m.cmdChangePW_Click(i);  // no prompt may appear
    // At level 3 the four buttons do nothing, so the only prompt recorded is the one from the
    // login.
    EXPECT_TRUE(keyboard.prompts.size() == 1);

    keyboard.Add("quorbel");
    ASSERT_TRUE(UserAccount::TryChangeUserLevel(4));
    // At level 4, two equal entries for level 2 lead to exactly one message.
    keyboard.Add("Fig2Date");
    keyboard.Add("Fig2Date");
    m.cmdChangePW_Click(2);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, 4);
}

TEST_F(Page, TheStrategyAndTheAutomaticLogout)
{
    UserPageModel m(recorder());
    m.Form_Load();
    EXPECT_TRUE(m.view().autoLogoutChecked);
    // Below level 4 a change of the strategy asks the gate first.
    msgAnswers = {2};
    // Answer 2 cancels the gate's prompt, so strategy 1 stays and the option shown returns to 0.
    m.optLoginStrategy_Click(1);
    EXPECT_EQ(UserAccount::LoginStrategy(), 1);
    EXPECT_EQ(m.view().loginStrategyOption, 0);

    keyboard.Add("quorbel");
    ASSERT_TRUE(UserAccount::TryChangeUserLevel(4));
    m.optLoginStrategy_Click(0);  // in force: nothing re-initialised
    EXPECT_EQ(UserAccount::GetUserLevel(), 4);
    // Switching to named users re-initialises the accounts: the level drops to 0 and the account
    // frame replaces the level frame.
    m.optLoginStrategy_Click(1);
    EXPECT_EQ(UserAccount::LoginStrategy(), 2);
    EXPECT_EQ(UserAccount::GetUserLevel(), 0);
    EXPECT_TRUE(m.view().accountFrameVisible);

    // Unchecking the automatic logout writes 0 to the Options section and turns it off in Zeichnen
    // as well.
    m.chkAutoRelog_Click(false);
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetIni("Options", "AutoLogout", ""), QStringLiteral("0"));
    EXPECT_FALSE(Zeichnen::AutoLogout());
}

TEST_F(Page, TheWidget)
{
    UserPage page;
    // The page starts under level passwords, so the level frame shows and the account frame stays
    // hidden.
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_TRUE(page.fraLevelLogin()->isVisible());
    EXPECT_FALSE(page.fraUserAcc()->isVisible());
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(page.cmdChangePW(i)->isVisibleTo(&page)) << "hidden, so not reachable by the keyboard";
    EXPECT_TRUE(page.optLogin(0)->isChecked());

    // A right-button release over a level button tries the login too.
    keyboard.Add("quorbel");
    QTest::mouseClick(page.optLogin(4), Qt::RightButton);
    EXPECT_EQ(UserAccount::GetUserLevel(), 4);
    QCoreApplication::processEvents();  // the posted MsgUserLogin refreshes the page
    page.Check_UserLevel();
    EXPECT_TRUE(page.optLogin(4)->isChecked());
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(page.cmdChangePW(i)->isVisible());
    // The widget's width is the model's level-4 value 4290 converted by touch::px.
    EXPECT_EQ(page.fraLevelLogin()->width(), touch::px(4290));
    page.grab().save(QStringLiteral("/tmp/users_page_levels.png"));

    // A refused level login: the level in force is selected and focused.
    keyboard.Add("nope");
    // Lowering to 0 asks nothing, so "nope" stays queued until the click on level 3, whose login
    // it refuses. Level 0 is then checked and focused again.
    QTest::mouseClick(page.optLogin(0), Qt::LeftButton);  // lowering: no prompt
    EXPECT_TRUE(page.optLogin(0)->isChecked());
    QTest::mouseClick(page.optLogin(3), Qt::LeftButton);
    EXPECT_EQ(UserAccount::GetUserLevel(), 0);
    EXPECT_TRUE(page.optLogin(0)->isChecked());
    EXPECT_TRUE(page.optLogin(0)->hasFocus());

    LoginStrategyFrame* strategy = page.strategyFrame();
    ASSERT_NE(strategy, nullptr);
    EXPECT_TRUE(strategy->optLoginStrategy(0)->isChecked());
    EXPECT_TRUE(strategy->chkAutoRelog()->isChecked());
    strategy->grab().save(QStringLiteral("/tmp/users_strategy.png"));

    // Named users, Anna logged in.
    keyboard.Add("quorbel");
    ASSERT_TRUE(UserAccount::TryChangeUserLevel(4));
    // At level 4 the switch to named users is allowed and drops the level to 0. The account
    // buttons stay disabled until someone logs in.
    strategy->optLoginStrategy(1)->click();
    EXPECT_EQ(UserAccount::LoginStrategy(), 2);
    EXPECT_TRUE(page.fraUserAcc()->isVisible());
    EXPECT_FALSE(page.fraLevelLogin()->isVisible());
    EXPECT_FALSE(page.cmdUserAcc(0)->isEnabled());
    // The account is added after the switch and logged in through the button, which fills in the
    // name, the Logout caption, the enabled buttons and her highest level.
    AddUser("Anna", "Zebra7Quark", 3);
    keyboard.Add("Anna");
    keyboard.Add("Zebra7Quark");
    page.cmdUserLogin()->click();
    EXPECT_EQ(page.lblUserName()->text(), QStringLiteral("Anna"));
    EXPECT_EQ(page.cmdUserLogin()->text(), QStringLiteral("Logout"));
    EXPECT_TRUE(page.cmdUserAcc(2)->isEnabled());
    EXPECT_EQ(page.lblUserInfo(1)->text(), QStringLiteral("KONFIGURATION"));
    page.grab().save(QStringLiteral("/tmp/users_page_named.png"));
}

}  // namespace
