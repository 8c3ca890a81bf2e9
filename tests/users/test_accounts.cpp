// User accounts and their file: first start, the default service user,
// adding, deleting and changing users and passwords, and what survives a
// restart, under both ways of logging in.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

#include "support/WriteLimit.h"
#include "UsersTestSupport.h"
#include "frame/Cp1252.h"
#include "users/AccountFiles.h"
#include "users/PasswordHash.h"

namespace {

using namespace userstest;
using UserAccount::GetMaxLevelAllowed;
using UserAccount::RegisteredUsers;

// Returns the permission bits of the file at path, or -1 when stat fails, so a missing file never
// compares equal to a mode such as 0600.
int modeOf(const QString& path)
{
    struct stat st {};
    // QFile::encodeName turns the path into the local 8-bit form that the file system calls
    // expect, so non-ASCII paths reach stat intact.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Masking with 07777 drops the file-type bits of st_mode: a regular file with read and write
    // for the owner only gives 0600, not 0100600.
    return int(st.st_mode & 07777);
}

// Builds an account record the way the account functions receive it. The level defaults to 0 and
// is narrowed to uint8_t; the tests pass only values from 0 to 5.
clsBenutzer record(const QString& name, const QString& password, int level = 0)
{
    clsBenutzer u;
    u.setName(name);
    u.setPassword(password);
    u.setMaxLevelAllowed(uint8_t(level));
    return u;
}

// Adds nothing to UsersFixture; the separate name groups these tests under Accounts.
class Accounts : public UsersFixture {};

// Runs the same expectations for two starting states: no account file at all, and a file that
// selects strategy 2 but holds no users. In both, the start must register exactly one service user
// with level 4 and leave nobody logged in.
TEST_F(Accounts, FirstStartUnderBothStrategies)
{
    // Each case gives a label for the trace, the raw bytes written to the account file before the
    // start, and the login strategy expected afterwards.
    const struct {
        const char* what;
        QByteArray file;  // usracc.vrf before the start; empty: none
        int strategy;
    } cases[] = {
        {"no account file", QByteArray(), 1},
        {"named users, nobody registered", QByteArray("[INFO]\r\nLogin=2\r\n"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp and TearDown are called by hand around each case, so every case starts from the
        // fixture's fresh state while the loop runs inside one test.
        SetUp();
        // An empty byte array writes no file, which gives the first case.
        if (!c.file.isEmpty()) {
            QFile f(accountFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        Start();
        // Count and Item(1) show that the registered list is indexed from 1.
        ASSERT_EQ(RegisteredUsers().Count(), 1);
        const clsBenutzer& service = RegisteredUsers().Item(1);
        EXPECT_EQ(service.name(), QStringLiteral("NORVIK"));
        EXPECT_EQ(service.MaxLevelAllowed(), 4);
        // The name is passed in lower case and the password in upper case, so both comparisons
        // must ignore case for the service user.
        EXPECT_TRUE(UserAccount::IsValidPassword(QStringLiteral("norvik"), kServicePassword.toUpper()));
        EXPECT_EQ(UserAccount::LoginStrategy(), c.strategy);
        EXPECT_EQ(UserAccount::GetUserLevel(), 0);
        EXPECT_EQ(UserAccount::GetUserName(), QString());

        // In the file: the user with level and hash, the strategy.
        IniFile::ClearCache();
        // The cache is cleared just before, so these reads come from the file on disk and not from
        // values held since the start.
        const QString value = IniFile::GetIni("USER", "NORVIK", "", accountFile());
        // The stored value has the form "<level>$<hash>": the first two characters are the level
        // digit and the separator, and mid(2) is the hash that Verify checks.
        ASSERT_TRUE(value.startsWith(QStringLiteral("4$"))) << value.toStdString();
        EXPECT_TRUE(PasswordHash::Verify(kServicePassword.toUpper(), value.mid(2)));
        EXPECT_EQ(IniFile::GetIni("INFO", "Login", "", accountFile()), QString::number(c.strategy));
        // Both files must be readable and writable by the owner only.
        EXPECT_EQ(modeOf(accountFile()), 0600);
        EXPECT_EQ(modeOf(siteFile()), 0600);

        // The site file holds the delivered values, passwords as hashes.
        EXPECT_EQ(IniFile::GetIni("ServiceUser", "Name", "", siteFile()), kServiceUser);
        // 2PL and 3PL are both verified against kLevel23, so one delivered password covers levels
        // 2 and 3.
        EXPECT_TRUE(PasswordHash::Verify(kLevel4, IniFile::GetIni("LevelPasswords", "4PL", "", siteFile())));
        EXPECT_TRUE(PasswordHash::Verify(kLevel23, IniFile::GetIni("LevelPasswords", "2PL", "", siteFile())));
        EXPECT_TRUE(PasswordHash::Verify(kLevel23, IniFile::GetIni("LevelPasswords", "3PL", "", siteFile())));
        EXPECT_EQ(IniFile::GetIni("DailyPassword", "Enabled", "", siteFile()), QStringLiteral("1"));
        TearDown();
    }
}

// After a plain start, level 1 is open and each of levels 2 to 4 asks for a password. The keyboard
// queue supplies the entry for each TryChangeUserLevel in order.
TEST_F(Accounts, LevelPasswordsOfTheSiteAreInForceAtFirstStart)
{
    Start();
    EXPECT_FALSE(UserAccount::IsLockedForUserLevel(1)) << "level 1 has no password";
    for (int level = 2; level <= 4; ++level)
        EXPECT_TRUE(UserAccount::IsLockedForUserLevel(level)) << level;
    keyboard.Add(kLevel23);
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(3));
    keyboard.Add(kLevel4);
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(4));
    // Reaching level 4 through a level password sets the user name "Service", not an empty name.
    EXPECT_EQ(UserAccount::GetUserName(), QStringLiteral("Service"));
}

// The default service user is created again whenever the last user with level 4 is deleted, at
// once and at the next start. It is not created while another level-4 user exists.
TEST_F(Accounts, DefaultServiceUserComesBackWhenNoLevel4UserIsLeft)
{
    Start();
    // Named users compare passwords without regard to case; deleting too.
    EXPECT_EQ(UserAccount::DeleteUser(record("Norvik", "wrong")), UserAccount::WrongPassword);
    EXPECT_EQ(UserAccount::DeleteUser(record("Norvik", "VinTraq")), UserAccount::Done);
    // The count stays at 1 because the deleted service user is registered again immediately.
    ASSERT_EQ(RegisteredUsers().Count(), 1) << "registered again at once";
    EXPECT_TRUE(UserAccount::IsValidPassword("NORVIK", kServicePassword));

    AddUser("Anna", "Zebra7Quark", 4);
    // This deletion succeeds with the service name given in lower case.
    EXPECT_EQ(UserAccount::DeleteUser(record("norvik", kServicePassword)), UserAccount::Done);
    ASSERT_EQ(RegisteredUsers().Count(), 1) << "Anna has level 4: no default user";
    EXPECT_EQ(RegisteredUsers().Item(1).name(), QStringLiteral("ANNA"));

    // The restart reads the file: the service user must not come back while a level-4 user
    // remains.
    Start();
    EXPECT_FALSE(RegisteredUsers().HasKey("NORVIK"));
    // Deleting the last level-4 user brings the service user back in memory; the restart that
    // follows shows it was also written to the file.
    EXPECT_EQ(UserAccount::DeleteUser(record("anna", "zebra7quark")), UserAccount::Done);
    EXPECT_TRUE(RegisteredUsers().HasKey("NORVIK"));
    Start();
    ASSERT_EQ(RegisteredUsers().Count(), 1);
    EXPECT_TRUE(UserAccount::IsValidPassword("norvik", kServicePassword));
}

// Walks through adding, refusing, changing and deleting. Each stage ends in a Start, so every
// result is checked as it is read back from the file.
TEST_F(Accounts, AddChangeAndDeletePersistAcrossARestart)
{
    Start();
    UserAccount::SetLoginStrategy(2);
    messages.clear();
    AddUser("Anna", "Zebra7Quark", 2);
    AddUser("Bert", "", 3);  // an empty password is allowed
    const QByteArray before = ReadAll(accountFile());
    // Each name is refused, whether it matches a registered user in another case or is the name
    // Service in any case.
    for (const char* taken : {"anna", "ANNA", "Service", "sErViCe"}) {
        clsBenutzer u = record(taken, "x", 1);
        EXPECT_FALSE(UserAccount::AddNewUser(u)) << taken;
    }
    // Comparing the raw bytes shows that a refused add does not rewrite the file at all.
    EXPECT_EQ(ReadAll(accountFile()), before) << "a refused user writes nothing";

    Start();
    EXPECT_EQ(UserAccount::LoginStrategy(), 2);
    ASSERT_EQ(RegisteredUsers().Count(), 3);
    // Levels are looked up by name in any case.
    EXPECT_EQ(GetMaxLevelAllowed("anna"), 2);
    EXPECT_EQ(GetMaxLevelAllowed("BERT"), 3);
    EXPECT_TRUE(UserAccount::IsValidPassword("Anna", "ZEBRA7QUARK"));
    // An empty stored password is matched only by an empty entry.
    EXPECT_TRUE(UserAccount::IsValidPassword("bert", ""));
    EXPECT_FALSE(UserAccount::IsValidPassword("bert", "x"));

    // Nobody logged in may change the password of a user above level 0.
    clsBenutzer change = record("anna", "Yak9Oryx");
    EXPECT_EQ(UserAccount::ChangeUserPassword(change), UserAccount::NotAuthorised);
    ASSERT_TRUE(Login("anna", "zebra7quark", 2));
    change = record("bert", "Yak9Oryx");
    // A user logged in at level 2 may not change the password of a user at level 3.
    EXPECT_EQ(UserAccount::ChangeUserPassword(change), UserAccount::NotAuthorised) << "Bert is above Anna";
    change = record("anna", "Yak9Oryx");
    EXPECT_EQ(UserAccount::ChangeUserPassword(change), UserAccount::Done) << "her own";
    EXPECT_EQ(change.MaxLevelAllowed(), 2) << "the record learns the stored level";
    change = record("nobody", "x");
    // An unknown name gives NoUserToChange, not NotAuthorised.
    EXPECT_EQ(UserAccount::ChangeUserPassword(change), UserAccount::NoUserToChange);

    // The same password again (case aside) leaves the file as it is.
    const QByteArray unchanged = ReadAll(accountFile());
    change = record("ANNA", "yak9oryx");
    EXPECT_EQ(UserAccount::ChangeUserPassword(change), UserAccount::Done);
    // A password that equals the stored one except for case still returns Done, but the bytes of
    // the file stay the same, so no new hash is written.
    EXPECT_EQ(ReadAll(accountFile()), unchanged);

    Start();
    EXPECT_TRUE(UserAccount::IsValidPassword("anna", "Yak9Oryx"));
    EXPECT_FALSE(UserAccount::IsValidPassword("anna", "Zebra7Quark"));

    // The three outcomes in turn: an unknown name, a wrong password, and success with the empty
    // password.
    EXPECT_EQ(UserAccount::DeleteUser(record("nobody", "")), UserAccount::NoUserToDelete);
    EXPECT_EQ(UserAccount::DeleteUser(record("bert", "x")), UserAccount::WrongPassword);
    EXPECT_EQ(UserAccount::DeleteUser(record("bert", "")), UserAccount::Done);
    Start();
    EXPECT_FALSE(RegisteredUsers().HasKey("BERT"));
    EXPECT_TRUE(RegisteredUsers().HasKey("ANNA"));
}

// Deleting the user who is logged in ends that login: the level and the name are reset and exactly
// one message is sent.
TEST_F(Accounts, DeletingTheLoggedInUserLogsHimOut)
{
    Start();
    UserAccount::SetLoginStrategy(2);
    AddUser("Anna", "Zebra7Quark", 3);
    ASSERT_TRUE(Login("Anna", "zebra7quark", 2));
    messages.clear();
    EXPECT_EQ(UserAccount::DeleteUser(record("anna", "ZEBRA7QUARK")), UserAccount::Done);
    EXPECT_EQ(UserAccount::GetUserLevel(), 0);
    EXPECT_EQ(UserAccount::GetUserName(), QString());
    EXPECT_EQ(messages, (QList<Message>{{false, 1, 0}}));
}

// Names that IsValidUserName and AddNewUser must both refuse: empty, leading or trailing blanks,
// the characters = [ ] ; control characters, a doubled tilde, and a character that Cp1252 cannot
// hold. None of them may change the file.
TEST_F(Accounts, NamesThatWouldBreakTheFileAreRefused)
{
    Start();
    const QByteArray before = ReadAll(accountFile());
    const QString refused[] = {
        QString(), QStringLiteral(" Anna"), QStringLiteral("Anna "), QStringLiteral("A=B"), QStringLiteral("[X"),
        QStringLiteral("X]"), QStringLiteral("A;B"), QStringLiteral(";A"), QStringLiteral("A\tB"), QStringLiteral("A\nB"),
        QStringLiteral("A\x01"), QStringLiteral("A~~B"), QStringLiteral("Ωmega"),
    };
    for (const QString& name : refused) {
        EXPECT_FALSE(UserAccount::IsValidUserName(name)) << name.toStdString();
        clsBenutzer u = record(name, "x", 1);
        EXPECT_FALSE(UserAccount::AddNewUser(u)) << name.toStdString();
    }
    EXPECT_EQ(ReadAll(accountFile()), before);
    // Inner blanks, umlauts, apostrophes, digits only and a single letter are accepted.
    for (const char* fine : {"Anna Maria", "Jürgen", "O'Neil", "6374", "x"})
        EXPECT_TRUE(UserAccount::IsValidUserName(QString::fromUtf8(fine))) << fine;
    // Level 5 is refused even with a valid name.
    clsBenutzer high = record("Carl", "x", 5);
    EXPECT_FALSE(UserAccount::AddNewUser(high)) << "no level beyond 4";
}

// Writes an account file by hand with the same name twice in different case, a level that is not a
// digit, a level above 4, a password without the "$" hash form, an entry named SERVICE and the
// service user, then checks how the start reads each one.
TEST_F(Accounts, OddEntriesOfTheFile)
{
    // One hash is used for every entry, so any of them can be checked against the password PW.
    const QString form = PasswordHash::Hash(QStringLiteral("PW"));
    QFile f(accountFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text is encoded as Cp1252 before it is written.
    f.write(Cp1252::encode(QStringLiteral("[USER]\r\nDora=2$%1\r\ndora=4$%1\r\nEmil=x$%1\r\nFritz=9$%1\r\n"
                                          "Gert=3old-cipher\r\nSERVICE=4$%1\r\nNORVIK=4$%1\r\n")
                               .arg(form)));
    f.close();
    Start();
    EXPECT_EQ(GetMaxLevelAllowed("DORA"), 2) << "the first entry of a name wins";
    EXPECT_EQ(GetMaxLevelAllowed("EMIL"), 0) << "no digit: level 0";
    EXPECT_EQ(GetMaxLevelAllowed("FRITZ"), 0) << "beyond 4: level 0, not more";
    // An entry whose password part is not in the hash form keeps its user and level, but no
    // password matches it, not even an empty one.
    EXPECT_TRUE(RegisteredUsers().HasKey("GERT")) << "an entry we cannot read is kept";
    EXPECT_EQ(GetMaxLevelAllowed("GERT"), 3);
    EXPECT_FALSE(UserAccount::IsValidPassword("gert", "old-cipher"));
    EXPECT_FALSE(UserAccount::IsValidPassword("gert", ""));
    // An entry named SERVICE is dropped at the start, in line with refusing that name when a user
    // is added.
    EXPECT_FALSE(RegisteredUsers().HasKey("SERVICE"));
    EXPECT_TRUE(UserAccount::IsValidPassword("dora", "pw"));

    // Deleting a name deletes all its spellings: none comes back.
    EXPECT_EQ(UserAccount::DeleteUser(record("dora", "pw")), UserAccount::Done);
    Start();
    EXPECT_FALSE(RegisteredUsers().HasKey("DORA"));
}

TEST_F(Accounts, AnEntryWithANulInItsNameIsTheNameBeforeIt)
{
    // A damaged file: a start must read what it writes, and write what the
    // next start reads.
    QFile f(accountFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length 25 covers the whole literal, including the embedded NUL; without it the
    // QByteArray constructor would stop at the NUL.
    f.write(QByteArray("[USER]\r\nNORVIK\0junk=2$x\r\n", 25));
    f.close();
    Start();
    // The damaged entry is read as the key before the NUL, which is the service name, and the
    // start writes level 4 over it.
    EXPECT_EQ(GetMaxLevelAllowed("NORVIK"), 4) << "the service user is written over the damaged entry";
    // A second start shows that the file just written reads back to the same result.
    Start();
    EXPECT_EQ(GetMaxLevelAllowed("NORVIK"), 4);
}

// ChangeUserLvlPassword asks twice. Cancelling either prompt, or two entries that differ only in
// case, leaves the level password as it was; two equal entries store it.
TEST_F(Accounts, LevelPasswordsAreChangedTwiceTypedAndKept)
{
    Start();
    // Cancel at either prompt changes nothing.
    keyboard.Cancel();
    UserAccount::ChangeUserLvlPassword(2);
    keyboard.Add("Nine9Lives");
    keyboard.Cancel();
    // Here the first entry is taken and the second prompt is cancelled.
    UserAccount::ChangeUserLvlPassword(2);
    // Different entries (case counts).
    keyboard.Add("Nine9Lives");
    keyboard.Add("nine9lives");
    UserAccount::ChangeUserLvlPassword(2);
    // Only the mismatch shows a message; the two cancels show none.
    ASSERT_EQ(shown.size(), 1);
    // The expected text is taken from LNG_Main::GetText and not written out as a literal.
    EXPECT_EQ(shown[0].text, LNG_Main::GetText(1877));
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_TRUE(keyboard.prompts[0].contains(QStringLiteral("OPTIMIERUNG")));

    keyboard.Add("Nine9Lives");
    keyboard.Add("Nine9Lives");
    UserAccount::ChangeUserLvlPassword(2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].kind, 4);
    EXPECT_EQ(shown[1].text, QStringLiteral("Passwort für Level 2 erfolgreich geändert."));

    // Two empty entries open the level.
    keyboard.Add("");
    keyboard.Add("");
    UserAccount::ChangeUserLvlPassword(3);

    Start();
    EXPECT_FALSE(UserAccount::IsLockedForUserLevel(3));
    keyboard.Add(kLevel23);
    // The delivered level password no longer opens level 2 once a new one is stored.
    EXPECT_FALSE(UserAccount::TryChangeUserLevel(2)) << "47 no longer opens level 2";
    keyboard.Add("Nine9Lives");
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(2));

    // A key deleted from the file gives the site's password back.
    IniFile::DelIni(accountFile(), "INFO", "2PL");
    Start();
    keyboard.Add(kLevel23);
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(2));
}

// The site file overrides the delivered values: an empty 2PL opens level 2, 4PL replaces the
// level-4 password, and ServiceUser gives the default service user another name and password.
TEST_F(Accounts, TheSiteChangesItsPasswordsInUsersIni)
{
    QFile f(siteFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[LevelPasswords]\r\n2PL=\r\n4PL=Geheim42\r\n[ServiceUser]\r\nName=Wartung\r\nPassword=Alpha7Beta\r\n");
    f.close();
    Start();
    // An empty value is a real setting that opens the level, not a missing one.
    EXPECT_FALSE(UserAccount::IsLockedForUserLevel(2)) << "2PL= opens level 2";
    EXPECT_TRUE(RegisteredUsers().HasKey("WARTUNG"));
    // With another service name, the default name is not registered.
    EXPECT_FALSE(RegisteredUsers().HasKey("NORVIK"));
    EXPECT_TRUE(UserAccount::IsValidPassword("wartung", "alpha7beta"));
    keyboard.Add(kLevel4);
    EXPECT_FALSE(UserAccount::TryChangeUserLevel(4));
    keyboard.Add("Geheim42");
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(4));

    // The clear passwords were replaced by their hashes.
    const QByteArray site = ReadAll(siteFile());
    EXPECT_FALSE(site.contains("Geheim42"));
    EXPECT_FALSE(site.contains("Alpha7Beta"));
    EXPECT_TRUE(PasswordHash::IsStoredForm(IniFile::GetIni("LevelPasswords", "4PL", "", siteFile())));
    EXPECT_EQ(modeOf(siteFile()), 0600);

    // A name the file cannot hold falls back to the delivered one.
    SetUp();
    QFile other(siteFile());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A name containing "=" is not a valid user name, so the delivered service name is used.
    other.write("[ServiceUser]\r\nName=A=B\r\n");
    other.close();
    Start();
    EXPECT_TRUE(RegisteredUsers().HasKey("NORVIK"));

    // An empty service password is a password like any other: it still
    // opens after a restart.
    SetUp();
    QFile empty(siteFile());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("[ServiceUser]\r\nPassword=\r\n");
    empty.close();
    Start();
    // The empty service password must still match after a second start, and the delivered password
    // must not.
    EXPECT_TRUE(UserAccount::IsValidPassword("norvik", ""));
    Start();
    EXPECT_TRUE(UserAccount::IsValidPassword("norvik", "")) << "after a restart";
    EXPECT_FALSE(UserAccount::IsValidPassword("norvik", kServicePassword));
}

// An account file named in upper case is found and read. At the start its group and other read
// permissions are removed, even though nothing in it is rewritten.
TEST_F(Accounts, AnAccountFileInAnotherLetterCaseIsMadePrivateAtStart)
{
    const QString form = PasswordHash::Hash(QStringLiteral("PW"));
    const QString upper = work->filePath("USRACC.VRF");
    QFile f(upper);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[INFO]\r\nLogin=2\r\n[USER]\r\nHANS=4$" + form + "\r\n").toLatin1());
    f.close();
    // Sets mode 0644 so the test can see the start narrow it to 0600.
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther));
    Start();
    EXPECT_TRUE(RegisteredUsers().HasKey("HANS"));
    EXPECT_EQ(modeOf(upper), 0600) << "nothing was written, but the file holds hashes";
}

// A station whose account file cannot be written: the failure is told where
// something of the user's is lost, and the gate goes on working without an
// error at every check.
TEST_F(Accounts, AnAccountFileThatCannotBeWrittenDoesNotFailEveryCheck)
{
    // A directory at the path of the account file makes every write of that file fail.
    ASSERT_TRUE(QDir().mkpath(accountFile()));  // a folder where the file belongs
    Start();
    // The first start reports at least one failure, because the service user cannot be saved.
    EXPECT_FALSE(failures.isEmpty()) << "the default service user could not be stored";
    failures.clear();
    // Repeated checks must answer the same each time and report nothing more: strategy 1, level 1
    // open, level 2 locked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(UserAccount::LoginStrategy(), 1);
        EXPECT_TRUE(UserAccount::CheckLevel(1));
        EXPECT_TRUE(UserAccount::IsLockedForUserLevel(2));
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.first().procedure.toStdString() << ": "
                                    << failures.first().description.toStdString();
    failures.clear();
}

// Any stored Login value other than exactly 1 or 2, including signed, non-numeric and
// trailing-garbage forms, is read as strategy 1.
TEST_F(Accounts, AStoredStrategyOtherThanOneOrTwoIsLevelPasswords)
{
    for (const char* stored : {"0", "3", "-1", "abc", "2x"}) {
        SCOPED_TRACE(stored);
        SetUp();
        IniFile::SetIni("INFO", "Login", stored, accountFile());
        Start();
        EXPECT_EQ(UserAccount::LoginStrategy(), 1);
        EXPECT_TRUE(UserAccount::IsLockedForUserLevel(2));
        keyboard.Cancel();
        // Cancelling the password prompt must refuse the change and leave the level at 0.
        EXPECT_FALSE(UserAccount::TryChangeUserLevel(2)) << "a level with a password is asked for";
        EXPECT_EQ(UserAccount::GetUserLevel(), 0);
        TearDown();
    }
}

// Setting the strategy already in force writes and tells nothing. Switching from named users to
// level passwords logs the user out, sends two messages and stores the new value.
TEST_F(Accounts, SwitchingTheStrategy)
{
    Start();
    UserAccount::SetLoginStrategy(2);
    AddUser("Anna", "Zebra7Quark", 3);
    ASSERT_TRUE(Login("anna", "Zebra7Quark", 3));
    messages.clear();

    // The value in force: nothing written, nothing told.
    const QByteArray before = ReadAll(accountFile());
    UserAccount::SetLoginStrategy(2);
    EXPECT_EQ(ReadAll(accountFile()), before);
    EXPECT_TRUE(messages.isEmpty());

    UserAccount::SetLoginStrategy(1);
    EXPECT_EQ(messages, (QList<Message>{{true, 1, 0}, {false, 2, 0}}));
    EXPECT_EQ(UserAccount::GetUserLevel(), 0);
    EXPECT_EQ(UserAccount::GetUserName(), QString());
    EXPECT_TRUE(UserAccount::IsLockedForUserLevel(2)) << "level passwords in force";
    IniFile::ClearCache();
    // The cache is cleared on the line before, so this value is read from the file.
    EXPECT_EQ(IniFile::GetIni("INFO", "Login", "", accountFile()), QStringLiteral("1"));
}

// When no account file exists yet, old/KVZCtrl.vrf is copied at the first start. Only the INFO and
// USER sections are taken, the old file is left where it is, and later changes to it are ignored.
TEST_F(Accounts, AnOlderAccountFileIsTakenOverOnce)
{
    QDir().mkpath(work->filePath("old"));
    const QString old = work->filePath("old/KVZCtrl.vrf");
    const QString form = PasswordHash::Hash(QStringLiteral("PW"));
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[INFO]\r\nLogin=2\r\n[OTHER]\r\nKey=1\r\n[USER]\r\nHANS=4$" + form + "\r\n").toLatin1());
    f.close();
    Start();
    const QByteArray taken = ReadAll(accountFile());
    EXPECT_TRUE(taken.startsWith("[INFO]\r\nLogin=2\r\n[USER]\r\nHANS=4$"));
    // The OTHER section of the old file is not copied.
    EXPECT_FALSE(taken.contains("OTHER"));
    EXPECT_EQ(modeOf(accountFile()), 0600);
    EXPECT_EQ(UserAccount::LoginStrategy(), 2);
    EXPECT_TRUE(RegisteredUsers().HasKey("HANS"));
    // HANS has level 4, so no default service user is added.
    EXPECT_FALSE(RegisteredUsers().HasKey("NORVIK"));
    EXPECT_TRUE(QFileInfo::exists(old)) << "the old file stays";

    // Rewriting the old file after the copy checks that the next start does not read it again.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[USER]\r\nOTTO=4$x\r\n");
    f.close();
    Start();
    EXPECT_FALSE(RegisteredUsers().HasKey("OTTO")) << "copied once only";
}

// No password, level or user, is written, logged or shown in readable form.
QList<QString> g_log;
// Message handler for qInstallMessageHandler; the message type and context are ignored.
void collect(QtMsgType, const QMessageLogContext&, const QString& text) { g_log << text; }

// Uses site passwords, named users with non-ASCII passwords, login, password change, failed
// logins, a switch of strategy and a new level password. Then every file in both directories and
// every log line is searched for each password.
TEST_F(Accounts, NoPasswordIsStoredOrLoggedReadably)
{
    g_log.clear();
    // The previous handler is kept so it can be put back after the steps.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QFile site(siteFile());
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write("[LevelPasswords]\r\n3PL=Kiwi3Mango\r\n[ServiceUser]\r\nPassword=Lynx5Otter\r\n");
    site.close();
    Start();
    UserAccount::SetLoginStrategy(2);
    AddUser("Anna", "Zebra7Quark", 2);
    AddUser("Jürgen", "Öko8Äpfel", 1);
    ASSERT_TRUE(Login("Norvik", "lynx5otter", 4));
    clsBenutzer c = record("anna", "Yak9Oryx");
    EXPECT_EQ(UserAccount::ChangeUserPassword(c), UserAccount::Done);
    ASSERT_TRUE(UserAccount::TryChangeUserLevel(0));
    EXPECT_FALSE(Login("Anna", "Wrong1Guess", 1));  // wrong
    // A login asked for above the user's own level fails even with the right password.
    EXPECT_FALSE(Login("Anna", "Yak9Oryx", 4));     // beyond her level
    UserAccount::SetLoginStrategy(1);
    keyboard.Add("Pear4Plum");
    keyboard.Add("Pear4Plum");
    UserAccount::ChangeUserLvlPassword(4);
    keyboard.Add("Kiwi3Mango");
    EXPECT_TRUE(UserAccount::TryChangeUserLevel(3));
    // The handler is put back before the assertions, so their output is not collected.
    qInstallMessageHandler(previous);

    const QStringList secrets = {kLevel4,     kServicePassword, "Kiwi3Mango", "Lynx5Otter", "Zebra7Quark",
                                 "Yak9Oryx",  "Wrong1Guess",    "Pear4Plum",  "Öko8Äpfel"};
    QStringList files;
    for (const QString& dir : {work->path(), program->path()}) {
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // At least three files must be found, so the search cannot pass because it found nothing.
    ASSERT_GE(files.size(), 3);
    for (const QString& path : files) {
        const QByteArray bytes = ReadAll(path);
        for (const QString& secret : secrets) {
            // Each password is searched for as given and in upper and lower case.
            for (const QString& form : {secret, secret.toUpper(), secret.toLower()}) {
                EXPECT_FALSE(bytes.contains(form.toUtf8())) << path.toStdString() << " holds a password";
                // For the umlauts, Cp1252 bytes differ from UTF-8, so both encodings are searched.
                EXPECT_FALSE(bytes.contains(Cp1252::encode(form))) << path.toStdString() << " holds a password";
            }
        }
    }
    // Log lines are searched without regard to case.
    for (const QString& line : g_log)
        for (const QString& secret : secrets)
            EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
}

// The limit on the size of files stands in for a full disk.
TEST_F(Accounts, AFullDiskKeepsTheAccountFileAndWhatTheProgramHolds)
{
    Start();
    UserAccount::SetLoginStrategy(2);
    AddUser("Anna", "Zebra7Quark", 2);
    const QByteArray before = ReadAll(accountFile());
    // Not one byte more than the file has now: no rewrite of it fits.
    const QByteArray answer = filelimit::InChild(rlim_t(before.size() - 1), [&] {
        clsBenutzer bert = record("Bert", "Yak9Oryx", 1);
        // Each step appends to out, so one comparison shows what the full disk did to every
        // result.
        QByteArray out = UserAccount::AddNewUser(bert) ? "added" : "refused";
        UserAccount::SetLoginStrategy(1);
        bool found = false;
        // found tells whether BERT is in the file, apart from the list held in memory.
        AccountFiles::ReadEntry(accountFile(), "USER", "BERT", &found);
        out += QByteArray(" ") + (RegisteredUsers().HasKey("BERT") ? "BERT held" : "no BERT") + (found ? " in file" : "") +
               " strategy " + QByteArray::number(UserAccount::LoginStrategy());
        // The restart shows that what the program still holds after the failed writes matches what
        // the file holds.
        Start();  // read again from the file
        out += QByteArray(" | ") + (RegisteredUsers().HasKey("ANNA") ? "ANNA" : "") +
               (RegisteredUsers().HasKey("BERT") ? "BERT" : "") + " strategy " +
               QByteArray::number(UserAccount::LoginStrategy()) + " failures " + QByteArray::number(failures.size());
        return out;
    });
    // Bert is refused and absent from memory and file, and the strategy stays 2 because writing 1
    // failed. After the restart only ANNA is there with strategy 2, and two failures were
    // reported.
    EXPECT_EQ(answer, "refused no BERT strategy 2 | ANNA strategy 2 failures 2");
    // The account file must keep every byte it had before the limit.
    EXPECT_EQ(ReadAll(accountFile()), before);
}

TEST_F(Accounts, AStartOnAFullDiskLeavesNoEmptyFiles)
{
    const QByteArray settings = ReadAll(work->filePath("kvz.ini"));
    // A limit of 0 makes every write at the start fail.
    const QByteArray answer = filelimit::InChild(0, [&] {
        Start();
        // Told, and nothing is held that the file does not hold.
        return QByteArray::number(RegisteredUsers().Count()) + " users, " +
               (failures.isEmpty() ? "nothing told" : "told");
    });
    // The start reports the failure and holds no user, because the service user could not be
    // stored in the file.
    EXPECT_EQ(answer, "0 users, told");
    QStringList left = QDir(work->path()).entryList(QDir::Files | QDir::Hidden);
    // KVZ3.ERR is the error protocol, which is appended to, so it is left out of the list.
    left.removeAll("KVZ3.ERR");  // the error protocol, appended to
    // Only kvz.ini may remain, and it must be unchanged: no empty account or site file is left
    // behind.
    EXPECT_EQ(left, QStringList{"kvz.ini"});
    EXPECT_EQ(ReadAll(work->filePath("kvz.ini")), settings);
    // The program directory must hold no files at all after the failed start.
    EXPECT_EQ(QDir(program->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

}  // namespace
