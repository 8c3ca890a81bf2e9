// The access gate: level passwords, named users, the daily service password,
// a refused login, levels out of range, and the step-down of the LoginTimer
// on a clock the test moves.
#include <gtest/gtest.h>

#include "UsersTestSupport.h"

namespace {

using namespace userstest;
using UserAccount::CheckLevel;
using UserAccount::GetUserLevel;
using UserAccount::GetUserName;
using UserAccount::IsLockedForUserLevel;
using UserAccount::StepDownLevel;
using UserAccount::TryChangeUserLevel;

// Each test starts with level passwords in force. The site file sets the daily-password date
// format to day.month.year, and the gate runs on the test clock. NamedUsers switches to login
// strategy 2 with three accounts.
class Gate : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        // The daily password of 7 March 2024 with the delivered pairs
        // (entry 3 = date 2, 5 = 5, 6 = 1, 9 = 4) on "07.03.2024".
        IniFile::SetIni("DailyPassword", "DateFormat", "dd.MM.yyyy", siteFile());
        // Start comes after the setting is written, so the gate begins with this date format. The
        // daily-password test keeps the same order for its own settings.
        Start();
    }
    // With the pairs from SetUp, the date 07.03.2024 and this entry line up as entry 3 '7' = date
    // 2 '7', entry 5 '3' = date 5 '3', entry 6 '0' = date 1 '0' and entry 9 '0' = date 4 '0'. The
    // other six characters are free.
    const QString daily = QStringLiteral("ab7c30de0f");

    void NamedUsers()
    {
        UserAccount::SetLoginStrategy(2);
        AddUser("Anna", "Zebra7Quark", 3);
        // Bert has an empty password at level 1. Carl's password equals his name, and his level 2
        // lies below the 4 asked for in the refused-login test, which gives the access-denied text
        // rather than the wrong-password one.
        AddUser("Bert", "", 1);
        AddUser("Carl", "Carl", 2);
        // Each test's message record starts empty after these set-up steps.
        messages.clear();
    }
};

TEST_F(Gate, ReplacesTheStandInOfTheFrame)
{
    // With no gate installed, CheckLevel(4) returns true. Start installs the real gate again,
    // which then asks.
    UserAccount::SetAccessGate(nullptr);
    EXPECT_TRUE(CheckLevel(4)) << "the frame's stand-in allows everything";
    Start();
    // Answer 2 is Abbrechen, as in the failed-login sequence, so the prompt is dismissed after
    // exactly one message and CheckLevel returns false.
    msgAnswers = {2};
    EXPECT_FALSE(CheckLevel(4));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, 5);
    EXPECT_EQ(shown[0].text, QStringLiteral("Für diese Funktion wird die SERVICE-Ebene benötigt."));
    EXPECT_EQ(shown[0].buttons, (QStringList{QString(), QStringLiteral("Abbrechen"), QStringLiteral("Login")}));
}

TEST_F(Gate, LevelPasswordsOpenTheirLevelAndTheLevelsBelow)
{
    const struct {
        const char* entry;
        bool opens;
    } cases[] = {
        {"quorbel", true}, {"47", true}, {"ab7c30de0f", true},  // level 4, level 3, daily
        {"Quorbel", false}, {"", false}, {"ab7c30de0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Each case starts from level 0 with no login, so no case profits from the level the
        // previous one opened.
        UserAccount::CloseUserAccounts();
        keyboard.Add(QString::fromUtf8(c.entry));
        // Level 2 opens with the level-4 password, the level-3 password or the daily one. The
        // comparison is case-sensitive ("Quorbel" fails), the empty entry fails, and a daily
        // password one character short fails.
        EXPECT_EQ(TryChangeUserLevel(2), c.opens);
        EXPECT_EQ(GetUserLevel(), c.opens ? 2 : 0);
    }
    // The prompt for level 2 names it "or higher", matching that higher-level passwords open it
    // too.
    EXPECT_TRUE(keyboard.prompts[0].contains(QStringLiteral("OPTIMIERUNG oder höher")));
    // Lowering never asks.
    ASSERT_TRUE(TryChangeUserLevel(1));
    EXPECT_EQ(GetUserLevel(), 1);
}

TEST_F(Gate, OpenLevelsAndTheStepDownNote)
{
    const int startsBefore = clock.starts;
    EXPECT_TRUE(CheckLevel(0));
    EXPECT_EQ(clock.starts, startsBefore + 1) << "level 0 at level 0 restarts the timer";
    // CheckLevel(1) passes without raising the level. It stays 0, and 1 is noted as the step-down
    // level with nothing displayed.
    EXPECT_TRUE(CheckLevel(1)) << "level 1 has no password";
    EXPECT_EQ(GetUserLevel(), 0);
    EXPECT_EQ(StepDownLevel(), 1);
    EXPECT_TRUE(shown.isEmpty());

    // A higher level without a password: the empty entry opens a lower one.
    QFile f(siteFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // WriteOnly truncates the site file, so the date format from SetUp is gone and the only level
    // password left is an empty one for level 4. Start rereads the file.
    f.write("[LevelPasswords]\r\n4PL=\r\n");
    f.close();
    Start();
    keyboard.Add("");
    // The empty entry matches that empty level-4 password, which, like the others, also opens the
    // lower level 2.
    EXPECT_TRUE(TryChangeUserLevel(2));
}

TEST_F(Gate, AFailedLoginShowsTheSameMessageAgainUntilCancelled)
{
    msgAnswers = {3, 1, 2};  // Login, OK to "wrong", Abbrechen
    keyboard.Add("48");
    // The sequence runs: prompt, Login, entry 48 refused with its own message, OK, the same prompt
    // again, Abbrechen. That makes three messages in all, and the level stays 0.
    EXPECT_FALSE(CheckLevel(3));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1].text, QStringLiteral("Falsches Passwort."));
    EXPECT_EQ(shown[1].kind, 3);
    EXPECT_EQ(shown[2].text, shown[0].text);
    EXPECT_EQ(GetUserLevel(), 0);

    msgAnswers = {3};
    keyboard.Add("47");
    const int starts = clock.starts;
    EXPECT_TRUE(CheckLevel(3));
    EXPECT_EQ(GetUserLevel(), 3);
    // A successful login restarts the step-down timer.
    EXPECT_GT(clock.starts, starts);
    EXPECT_EQ(messages.last(), (Message{false, 2, 3}));
}

TEST_F(Gate, ARefusedLoginLeavesTheLoginAsItWas)
{
    // Level passwords: level 2, a noted step-down and a running timer.
    keyboard.Add("47");
    ASSERT_TRUE(TryChangeUserLevel(2));
    ASSERT_TRUE(CheckLevel(1));
    // Three minutes into the timer, the due time and start count are captured to show that the
    // refused attempts neither restart nor move it.
    clock.AdvanceMinutes(3);
    const QDateTime due = clock.Due();
    const int starts = clock.starts;
    const auto before = messages.size();
    keyboard.Add("wrong");
    // A wrong entry and a cancelled prompt both return false and leave the level, the noted
    // step-down, the timer and the message count untouched.
    EXPECT_FALSE(TryChangeUserLevel(4));
    keyboard.Cancel();
    EXPECT_FALSE(TryChangeUserLevel(4));
    EXPECT_EQ(GetUserLevel(), 2);
    EXPECT_EQ(StepDownLevel(), 1);
    EXPECT_EQ(clock.Due(), due);
    EXPECT_EQ(clock.starts, starts);
    EXPECT_EQ(messages.size(), before);

    // Named users: Anna stays logged in whatever the refused attempt was.
    NamedUsers();
    ASSERT_TRUE(Login("anna", "zebra7quark", 3));
    clock.AdvanceMinutes(4);
    // Anna's due time after four minutes must survive every refused attempt below.
    const QDateTime annaDue = clock.Due();
    messages.clear();
    const struct {
        const char* what;
        std::function<void()> script;
        const char* message;  // shown, or null
    } attempts[] = {
        {"right password, level too low", [&] { keyboard.Add("Carl"); keyboard.Add("carl"); }, "Zugriff verweigert."},
        {"wrong password", [&] { keyboard.Add("Norvik"); keyboard.Add("nope"); }, "Falsches Passwort."},
        {"cancelled name", [&] { keyboard.Cancel(); }, nullptr},
        {"cancelled password", [&] { keyboard.Add("Norvik"); keyboard.Cancel(); }, nullptr},
    };
    for (const auto& a : attempts) {
        SCOPED_TRACE(a.what);
        shown.clear();
        // Under named users the gate reads a name and then a password from the keyboard. Norvik is
        // no account yet gets the same wrong-password text, and a cancel at either step shows
        // nothing.
        a.script();
        // Level 4 is above every account here, so even Carl's right password is refused.
        EXPECT_FALSE(TryChangeUserLevel(4));
        EXPECT_EQ(GetUserName(), QStringLiteral("anna"));
        EXPECT_EQ(GetUserLevel(), 3);
        EXPECT_EQ(clock.Due(), annaDue);
        EXPECT_TRUE(messages.isEmpty());
        if (a.message) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].text, QString::fromUtf8(a.message));
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
    }
}

TEST_F(Gate, NamedUsers)
{
    NamedUsers();
    // With named users and nobody logged in, even level 1, which needs no password under level
    // passwords, is locked.
    for (int level = 1; level <= 4; ++level)
        EXPECT_TRUE(IsLockedForUserLevel(level)) << level;
    // Level 0 stays open without any prompt.
    EXPECT_TRUE(CheckLevel(0));
    EXPECT_TRUE(shown.isEmpty());

    // Passwords in any case; the name kept as typed.
    ASSERT_TRUE(Login("aNNa", "ZEBRA7quark", 1));
    // The login succeeded at the level passed, 1, although name and password both differ in case.
    // Named-user passwords ignore case, unlike the level passwords, where "Quorbel" fails.
    EXPECT_EQ(GetUserName(), QStringLiteral("aNNa"));
    EXPECT_EQ(messages.last(), (Message{false, 0, 1}));
    // Up to her own level without a password.
    EXPECT_TRUE(TryChangeUserLevel(3));
    // Raising to 3, Anna's own level, took no entry; level 4 stays locked above it.
    EXPECT_TRUE(CheckLevel(2));
    EXPECT_FALSE(IsLockedForUserLevel(3));
    EXPECT_TRUE(IsLockedForUserLevel(4));
    // Lowering to 0 ends the named login and clears the user name.
    ASSERT_TRUE(TryChangeUserLevel(0));
    EXPECT_EQ(GetUserName(), QString());
    EXPECT_EQ(messages.last(), (Message{false, 1, 0}));

    // "SERVICE" in any case logs in with the daily password only.
    EXPECT_FALSE(Login("Service", "vintraq", 4));
    // For the service name a fixed password is refused and only the daily one logs in, with level
    // 4 allowed.
    EXPECT_TRUE(Login("sErViCe", daily, 4));
    EXPECT_EQ(UserAccount::GetMaxLevelAllowed(GetUserName()), 4);
}

TEST_F(Gate, AnEmptyPasswordGivesNoMoreThanTheUsersOwnLevel)
{
    NamedUsers();
    ASSERT_TRUE(Login("Bert", "", 1));
    // An empty password means Bert's login needs no entry, but it reaches only his own level 1.
    EXPECT_FALSE(UserAccount::IsLogInNecessary("Bert"));
    EXPECT_TRUE(CheckLevel(1));
    int level = 3;
    // GetLoginMsg takes the level by reference; for level 3 above Bert's own it returns a prompt
    // text.
    EXPECT_FALSE(UserAccount::GetLoginMsg(level).isEmpty());
    EXPECT_TRUE(IsLockedForUserLevel(3));
    msgAnswers = {2};
    EXPECT_FALSE(CheckLevel(3)) << "above his level the gate asks for a login";
    ASSERT_EQ(shown.size(), 1);
    // Level 3 is the KONFIGURATION level, the same caption the user page shows for Anna's highest
    // level 3.
    EXPECT_EQ(shown[0].text, QStringLiteral("Für diese Funktion werden die Rechte für KONFIGURATION benötigt."));
    EXPECT_EQ(GetUserLevel(), 1);
}

TEST_F(Gate, LevelsOutsideZeroToFourAreHeldToIt)
{
    int level = 9;
    // GetLoginMsg clamps its by-reference level into 0 to 4. 9 becomes 4 with a prompt text; -2
    // becomes 0 with an empty text, as level 0 needs no login.
    EXPECT_FALSE(UserAccount::GetLoginMsg(level).isEmpty());
    EXPECT_EQ(level, 4);
    level = -2;
    EXPECT_TRUE(UserAccount::GetLoginMsg(level).isEmpty());
    EXPECT_EQ(level, 0);
    // The other entry points clamp too. -5 counts as 0 and passes, 99 as locked level 4, -1 as
    // open level 0, and 12 prompts for SERVICE.
    EXPECT_TRUE(CheckLevel(-5));
    EXPECT_TRUE(IsLockedForUserLevel(99));
    EXPECT_FALSE(IsLockedForUserLevel(-1));
    msgAnswers = {2};
    EXPECT_FALSE(CheckLevel(12));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("SERVICE")));
    keyboard.Add("quorbel");
    // 77 is held to 4. Opening it with the level-4 password sets the name Service even under level
    // passwords.
    EXPECT_TRUE(TryChangeUserLevel(77));
    EXPECT_EQ(GetUserLevel(), 4);
    EXPECT_EQ(GetUserName(), QStringLiteral("Service"));
}

TEST_F(Gate, TheDailyPasswordFollowsItsSettings)
{
    const struct {
        const char* what;
        const char* format;  // null: leave as set up
        const char* pairs;
        const char* enabled;
        int dayOffset;
        const char* entry;
        bool valid;
    } cases[] = {
        {"today", nullptr, nullptr, nullptr, 0, "ab7c30de0f", true},
        {"other characters free", nullptr, nullptr, nullptr, 0, "ZZ7Z30ZZ0Z", true},
        {"9 characters", nullptr, nullptr, nullptr, 0, "ab7c30de0", false},
        {"11 characters", nullptr, nullptr, nullptr, 0, "ab7c30de0fx", false},
        {"one pair wrong", nullptr, nullptr, nullptr, 0, "ab7c31de0f", false},
        {"tomorrow", nullptr, nullptr, nullptr, 1, "ab7c30de0f", false},
        {"own pairs and format", "yyyyMMdd", "1:1,2:2,3:3,4:4", nullptr, 0, "2024xxxxxx", true},
        {"own pairs, wrong year", "yyyyMMdd", "1:1,2:2,3:3,4:4", nullptr, 0, "2025xxxxxx", false},
        {"switched off", nullptr, nullptr, "0", 0, "ab7c30de0f", false},
        {"pairs unusable: off", nullptr, "1:1,2:2", nullptr, 0, "07xxxxxxxx", false},
        {"pair beyond the date", "yyyyMMdd", "1:1,2:2,3:3,4:40", nullptr, 0, "2024xxxxxx", false},
        // The delivered pairs with the short dates of German and US systems
        // (8 and 6 characters): no compared position may lie beyond them.
        {"German short date", "dd.MM.yy", nullptr, nullptr, 0, "ab7c30de0f", true},
        {"US short date", "M/d/yy", nullptr, nullptr, 0, "ab/c23de/f", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh fixture with the delivered settings, so one case's settings never
        // carry into the next.
        SetUp();
        if (c.format)
            IniFile::SetIni("DailyPassword", "DateFormat", c.format, siteFile());
        if (c.pairs)
            IniFile::SetIni("DailyPassword", "Pairs", c.pairs, siteFile());
        if (c.enabled)
            IniFile::SetIni("DailyPassword", "Enabled", c.enabled, siteFile());
        // Start follows the settings so the gate reads them. The clock is then set to 9:00 on 7
        // March 2024 plus the case's day offset; tomorrow's date 08.03.2024 puts '8' at date
        // position 2, so entry 3 '7' fails.
        Start();
        clock.now = QDateTime(QDate(2024, 3, 7).addDays(c.dayOffset), QTime(9, 0));
        // With dd.MM.yy the date is 07.03.24, and all compared positions lie in its first five, so
        // the same entry passes. With M/d/yy it is 3/7/24, so entries 3 and 9 must be '/', entry 5
        // '2' and entry 6 '3', as in ab/c23de/f. A pair at position 40 lies beyond an 8-character
        // date and fails; only two pairs switch the check off, though 07xxxxxxxx matches both.
        EXPECT_EQ(UserAccount::IsValidDailyPassword(QString::fromUtf8(c.entry)), c.valid);
        TearDown();
    }
}

TEST_F(Gate, TheLoginStepsDownAfterTenMinutesWithoutUse)
{
    keyboard.Add("47");
    ASSERT_TRUE(TryChangeUserLevel(3));
    ASSERT_TRUE(CheckLevel(3));  // restarts the timer
    ASSERT_TRUE(CheckLevel(1));  // notes level 1
    EXPECT_EQ(StepDownLevel(), 1);
    messages.clear();
    // At nine minutes after the last restart the level is still 3.
    clock.AdvanceMinutes(9);
    EXPECT_EQ(GetUserLevel(), 3);
    clock.AdvanceMinutes(1);
    // At exactly ten it drops to the noted level 1, and the noted level is used up.
    EXPECT_EQ(GetUserLevel(), 1);
    // The timer runs a second stage: ten minutes later level 1 drops to 0 and the timer stops, so
    // sixty more minutes change nothing.
    EXPECT_TRUE(clock.TimerRunning());
    EXPECT_EQ(StepDownLevel(), 0);
    EXPECT_EQ(messages, (QList<Message>{{false, 2, 1}}));
    clock.AdvanceMinutes(10);
    EXPECT_EQ(GetUserLevel(), 0);
    EXPECT_FALSE(clock.TimerRunning());
    clock.AdvanceMinutes(60);
    EXPECT_EQ(GetUserLevel(), 0);

    // Use of the current level keeps the login.
    keyboard.Add("47");
    ASSERT_TRUE(TryChangeUserLevel(3));
    clock.AdvanceMinutes(8);
    // Using level 3 after eight minutes restarts the timer, so sixteen minutes after the login
    // only eight have passed since that use.
    ASSERT_TRUE(CheckLevel(3));
    clock.AdvanceMinutes(8);
    EXPECT_EQ(GetUserLevel(), 3);

    // Another timer's expiry is none of ours.
    UserAccount::TimerProc(4711);
    EXPECT_EQ(GetUserLevel(), 3);
}

TEST_F(Gate, WithoutAutoLogoutTheLevelStays)
{
    IniFile::SetIni("Options", "AutoLogout", "0");
    // ResetAutoLogout follows the written option so that the switch-off holds before the login
    // below.
    Zeichnen::ResetAutoLogout();
    keyboard.Add("47");
    ASSERT_TRUE(TryChangeUserLevel(3));
    ASSERT_TRUE(CheckLevel(1));
    // With the automatic logout off the expiry keeps level 3. The timer runs on once because a
    // step-down level was noted, then stops after the second expiry.
    clock.AdvanceMinutes(10);
    EXPECT_EQ(GetUserLevel(), 3);
    EXPECT_TRUE(clock.TimerRunning()) << "runs on while something was noted";
    clock.AdvanceMinutes(10);
    EXPECT_EQ(GetUserLevel(), 3);
    EXPECT_FALSE(clock.TimerRunning());

    Zeichnen::SetAutoLogout(true);
    // ClearCache drops the cached settings, so the read returns what SetAutoLogout wrote to the
    // file.
    IniFile::ClearCache();
    EXPECT_EQ(IniFile::GetIni("Options", "AutoLogout", ""), QStringLiteral("1"));
}

TEST_F(Gate, AnExpiryDuringALoginWaitsForItsEnd)
{
    keyboard.Add("47");
    ASSERT_TRUE(TryChangeUserLevel(2));
    clock.AdvanceMinutes(9);

    // The operator takes his time at the prompt and then cancels: the
    // step-down follows the prompt.
    msgAnswers = {3, 2};
    // Answers 3 then 2: Login opens the keyboard prompt, whose callback moves the clock past ten
    // minutes before the cancel. The expiry waits until the prompt ends.
    keyboard.whilePrompting = [&] {
        clock.AdvanceMinutes(2);
        EXPECT_EQ(GetUserLevel(), 2) << "no step-down inside the open login";
    };
    keyboard.Cancel();
    EXPECT_FALSE(CheckLevel(4));
    // After the prompt the held step-down applies, and with no step-down level noted it goes
    // straight to 0.
    EXPECT_EQ(GetUserLevel(), 0);

    // Logged in meanwhile: the login restarted the timer; nothing drops.
    keyboard.Add("47");
    ASSERT_TRUE(TryChangeUserLevel(2));
    clock.AdvanceMinutes(9);
    msgAnswers = {3};
    // Here the level-4 login inside the prompt succeeds and restarts the timer, so nine minutes
    // later only nine have passed since it and level 4 stays.
    keyboard.whilePrompting = [&] { clock.AdvanceMinutes(2); };
    keyboard.Add("quorbel");
    EXPECT_TRUE(CheckLevel(4));
    EXPECT_EQ(GetUserLevel(), 4);
    clock.AdvanceMinutes(9);
    EXPECT_EQ(GetUserLevel(), 4);
}

TEST_F(Gate, CloseEndsTheLoginQuietly)
{
    keyboard.Add("quorbel");
    ASSERT_TRUE(TryChangeUserLevel(4));
    EXPECT_EQ(GetUserName(), QStringLiteral("Service"));
    messages.clear();
    // CloseUserAccounts resets to level 0, clears the name and stops the timer without posting a
    // message.
    UserAccount::CloseUserAccounts();
    EXPECT_EQ(GetUserLevel(), 0);
    EXPECT_EQ(GetUserName(), QString());
    EXPECT_FALSE(clock.TimerRunning());
    EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
