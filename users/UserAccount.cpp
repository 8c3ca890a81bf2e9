/*
 * Keeps the accounts in one process-wide AccountState: level names, registered users, level
 * passwords, login strategy and the current login. InitUserAccounts installs the gate and logs
 * out, then runs the loaders in order. These take over an older account file, read the site
 * settings and the [USER] entries (adding a level-4 user if none has that level), then the [INFO]
 * level passwords and the Login strategy. The add, delete and change functions write usracc.vrf
 * first and update State() afterwards. Each function runs its work as numbered ErrPtnr steps and
 * returns when a step reports failure.
 */
#include "users/UserAccount.h"

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "users/AccountFiles.h"
#include "users/AccountState.h"
#include "users/LoginMessages.h"
#include "users/SiteSettings.h"
#include "users/TextEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace UserAccount {

using detail::State;
using detail::UserPasswordKey;

namespace detail {

AccountState& State()
{
    // Until the files are read the delivered level passwords hold: a failed
    // start must not leave a level open.
    static AccountState s = [] {
        AccountState a;
        // Levels 1..4 are filled here; index 0 keeps a default StoredPassword.
        for (int level = 1; level <= MaxUserLevel; ++level)
            a.levelPasswords[size_t(level)] = SiteSettings::LevelPassword(level);
        return a;
    }();
    return s;
}

}  // namespace detail

namespace {

// Section names of usracc.vrf, and the one user name nobody may register; GetMaxLevelAllowed
// grants that name level 4 without any [USER] entry.
const QString kInfo = QStringLiteral("INFO");
const QString kUser = QStringLiteral("USER");
const QString kReserved = QStringLiteral("SERVICE");

QString accountFile() { return AccountFiles::AccountFile(); }

// [USER] value: the level digit, "$", the stored form of the password.
QString userValue(const clsBenutzer& user)
{
    // Example: a level-3 user whose stored form is F gives "3$F". LoadRegisteredUsers reads the
    // first character back as the level and the text after "$" as the stored form.
    return QString::number(user.MaxLevelAllowed()) + QLatin1Char('$') + user.Stored().Form();
}

// Registers a user whose password is already in its stored form.
bool registerUser(const clsBenutzer& user)
{
    // Adds under the name as given, with no checks of its own and without touching the file; its
    // true becomes the caller's result.
    State().users.Add(user, user.name());
    return true;
}

bool addStoredUser(const clsBenutzer& user)
{
    const QString name = user.name();
    // Refuses the reserved name, names IsValidUserName rejects, names already registered and
    // levels above 4. The entry is written only after these tests, so a refused user changes
    // neither file nor memory.
    if (name == kReserved || !IsValidUserName(name) || State().users.HasKey(name) || user.MaxLevelAllowed() > MaxUserLevel)
        return false;
    AccountFiles::WriteEntry(accountFile(), kUser, name, userValue(user));
    return registerUser(user);
}

}  // namespace

const std::array<QString, 5>& UserLevelNames() { return State().levelNames; }

const KeyedCollection<clsBenutzer>& RegisteredUsers() { return State().users; }

void SetOldAccountFile(const QString& path) { State().oldAccountFile = path; }

bool IsValidUserName(const QString& name)
{
    // Example: "", " anna" and "anna " fail here, "a~~b" fails on the next test, and "a=b" or a
    // tab inside the name fails in the loop.
    if (name.isEmpty() || name.front() == QLatin1Char(' ') || name.back() == QLatin1Char(' '))
        return false;
    if (name.contains(QStringLiteral("~~")))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(';'))
            return false;
        if (c.category() == QChar::Other_Control || (c.isSpace() && c != QLatin1Char(' ')))
            return false;
    }
    // The file is Windows-1252: a name it cannot hold would come back changed.
    return Cp1252::decode(Cp1252::encode(name)) == name;
}

void InitUserAccounts()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("InitUserAccounts"));
    auto& s = State();
    // The gate and a logged-out state first: whatever fails below, neither
    // the stand-in that allows every level nor an earlier login stays.
    SetAccessGate(&Gate());
    s.currentUserName.clear();
    s.userLevel = 0;
    s.stepDownLevel = 0;
    // Step 1 names levels 0..3 from consecutive language texts and gives level 4 the fixed name
    // SERVICE. Any failing step ends the initialisation with the user already logged out.
    if (!ep.Step(1, [&] {
            for (int i = 0; i < 4; ++i)
                s.levelNames[size_t(i)] = LNG_Main::GetText(1873 + i);
            s.levelNames[4] = QStringLiteral("SERVICE");
        }))
        return;
    // Runs before anything reads usracc.vrf, so the entries copied from the older file are what
    // the later steps find.
    if (!ep.Step(2, [&] { FixIssue_XPEmbWriteLock(); })) return;
    if (!ep.Step(3, [&] {
            SiteSettings::Load();
            // The file may stand there in another letter case.
            if (QFileInfo(IniFile::ResolveFile(accountFile())).isFile())
                AccountFiles::MakePrivate(accountFile());
            s.loginStrategy = 0;  // read again: the file may be new
        }))
        return;
    // LoadRegisteredUsers ends with CheckDefaultUser, so after this step a level-4 user exists if
    // it could be added.
    if (!ep.Step(4, [&] { LoadRegisteredUsers(); })) return;
    // Under named users the level passwords are not asked for; they are
    // loaded all the same, so nothing is open that the site closed.
    if (!ep.Step(5, [&] { LoadUserLevelPasswords(); })) return;
    // Reads the Login entry into the cache that step 3 cleared, and writes Login=1 when the entry
    // is missing.
    ep.Step(6, [&] { LoginStrategy(); });
}

void FixIssue_XPEmbWriteLock()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("FixIssue_XPEmbWriteLock"));
    const QString target = IniFile::ResolveFile(accountFile());
    const QString old = State().oldAccountFile;
    // Copies only when usracc.vrf does not exist yet, an older file was named, and that file
    // exists; otherwise nothing happens.
    if (QFileInfo(target).isFile() || old.isEmpty() || !QFileInfo(old).isFile())
        return;
    QByteArray content;
    if (!ep.Step(1, [&] {
            QFile in(old);
            if (!in.open(QIODevice::ReadOnly))
                ErrPtnr::Raise(ErrPtnr::ErrPathAccess, in.errorString());
            content = in.readAll();
        }))
        return;
    QByteArray lines;
    if (!ep.Step(2, [&] {
            // The account lines only: the heads of INFO and USER and their entries.
            bool inAccount = false;
            // CRLF, CR and LF each end a line, so files with any of these line endings split the
            // same.
            const QStringList all = Cp1252::decode(content).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            for (const QString& raw : all) {
                const QString t = raw.trimmed();
                if (t.startsWith(QLatin1Char('['))) {
                    // The head's name is the trimmed text between "[" and the first "]", compared
                    // without regard to case, so "[ user ]" counts as USER.
                    const QString name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
                    inAccount = name.compare(kInfo, Qt::CaseInsensitive) == 0 ||
                                name.compare(kUser, Qt::CaseInsensitive) == 0;
                    if (inAccount)
                        lines += Cp1252::encode(t) + "\r\n";
                } else if (inAccount && t.contains(QLatin1Char('=')) && !t.startsWith(QLatin1Char(';'))) {
                    lines += Cp1252::encode(t) + "\r\n";
                }
            }
        }))
        return;
    ep.Step(3, [&] {
        // The copy is created with mode 0600 and goes through Open, Write and Commit; a failure in
        // any of them raises and ends the step before MakePrivate.
        AtomicFile::Writer out(target, 0600);
        if (!out.Open())
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, out.ErrorString());
        if (!out.Write(lines) || !out.Commit())
            ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, out.ErrorString());
        AccountFiles::MakePrivate(target);
    });
}

void LoadRegisteredUsers()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("LoadRegisteredUsers"));
    auto& s = State();
    QStringList pieces;
    if (!ep.Step(1, [&] {
            s.users.Clear();
            // The [USER] section comes back as one string of NUL-separated entries, which pieces
            // receives as "name=value" texts.
            StringFunctions::StringSplit(IniFile::GetIniSection(kUser, accountFile()), pieces, QString(QChar(0)));
        }))
        return;
    for (const QString& piece : pieces) {
        if (!ep.Step(2, [&] {
                const qsizetype eq = piece.indexOf(QLatin1Char('='));
                // A piece without "=" or with nothing before it is skipped; returning from the
                // lambda ends only this piece, not the loop.
                if (eq <= 0)
                    return;
                // Example: "anna=3$F" gives ANNA, level 3 and stored form F. "bob=7$F" gives level
                // 0 with a warning, since 7 exceeds MaxUserLevel. "eve=x" gives level 0 and no
                // stored form of ours.
                const QString name = piece.left(eq).toUpper();
                if (s.users.HasKey(name) || name == kReserved)
                    return;  // the first entry of a name wins
                const QString value = piece.mid(eq + 1);
                clsBenutzer user;
                user.setName(name);
                int level = 0;
                if (!value.isEmpty() && value[0] >= QLatin1Char('0') && value[0] <= QLatin1Char('9'))
                    level = value[0].digitValue();
                if (level > MaxUserLevel) {
                    qWarning("usracc.vrf: user %s has level %d; taken as 0", qPrintable(name), level);
                    level = 0;
                }
                user.setMaxLevelAllowed(uint8_t(level));
                // A value that is no stored form of ours (a damaged entry, an
                // older file) keeps the user but matches no password.
                const bool ours = value.size() > 2 && value[1] == QLatin1Char('$');
                user.setStored(StoredPassword::FromStored(ours ? value.mid(2) : QString()));
                registerUser(user);
            }))
            return;
    }
    ep.Step(3, [&] { CheckDefaultUser(); });
}

void CheckDefaultUser()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("CheckDefaultUser"));
    bool haveService = false;
    if (!ep.Step(1, [&] {
            for (const clsBenutzer& u : State().users)
                if (u.MaxLevelAllowed() == MaxUserLevel)
                    haveService = true;
        }))
        return;
    // Only when no registered user holds level 4 is the service user from users.ini added.
    // addStoredUser also writes its file entry, and returns false without notice when the name is
    // reserved, invalid or already taken.
    if (haveService)
        return;
    ep.Step(2, [&] {
        clsBenutzer user;
        user.setName(SiteSettings::ServiceUserName());
        // The password comes from the settings already in its stored form, so it is not hashed
        // again as AddNewUser would do.
        user.setStored(SiteSettings::ServiceUserPassword());
        user.setMaxLevelAllowed(MaxUserLevel);
        addStoredUser(user);
    });
}

void LoadUserLevelPasswords()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("LoadUserLevelPasswords"));
    auto& s = State();
    if (!ep.Step(1, [&] {
            // Every call starts again from the site's passwords, so a level whose INFO entry was
            // removed falls back to users.ini; level 0 always ends with an empty StoredPassword.
            for (int level = 0; level <= MaxUserLevel; ++level)
                s.levelPasswords[size_t(level)] = SiteSettings::LevelPassword(level);
            s.levelPasswords[0] = StoredPassword();
        }))
        return;
    for (int level = 1; level <= MaxUserLevel; ++level) {
        if (!ep.Step(2, [&] {
                // Each level is read in its own step under the key "<level>PL", for example "2PL".
                // An empty or missing entry keeps the site's password for that level.
                const QString value = AccountFiles::ReadEntry(accountFile(), kInfo, QString::number(level) + QStringLiteral("PL"));
                if (value.isEmpty())
                    return;
                if (!PasswordHash::IsStoredForm(value)) {
                    // Not ours: the site's password stays in force.
                    qWarning("usracc.vrf: [INFO] %dPL is no stored password; ignored", level);
                    return;
                }
                s.levelPasswords[size_t(level)] = StoredPassword::FromStored(value);
            }))
            return;
    }
}

bool AddNewUser(clsBenutzer& user)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("AddNewUser"));
    bool added = false;
    const QString name = user.name();
    // The checks come before hashing, so a refused user is left untouched; addStoredUser repeats
    // the registered-name test.
    if (name == kReserved || !IsValidUserName(name) || user.MaxLevelAllowed() > MaxUserLevel)
        return added;
    if (State().users.HasKey(name))
        return added;
    // The hash is made from UserPasswordKey of the entered password and is set on the caller's
    // object too. The copy that is written and registered has its plain password cleared, so
    // State() keeps only the stored form.
    if (!ep.Step(1, [&] { user.setStored(StoredPassword::FromText(UserPasswordKey(user.Password()))); }))
        return added;
    ep.Step(2, [&] {
        clsBenutzer stored = user;
        stored.setPassword(QString());
        added = addStoredUser(stored);
    });
    return added;
}

int16_t DeleteUser(const clsBenutzer& user)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("DeleteUser"));
    auto& s = State();
    // NotDone stays the result whenever a step fails; NoUserToDelete and WrongPassword come from
    // step 1, before anything is removed.
    int16_t result = NotDone;
    const QString name = user.name();
    bool matches = false;
    if (!ep.Step(1, [&] {
            if (!s.users.HasKey(name)) {
                result = NoUserToDelete;
                return;
            }
            matches = s.users.Item(name).Stored().Matches(UserPasswordKey(user.Password()));
            if (!matches)
                result = WrongPassword;
        }))
        return result;
    if (!matches)
        return result;
    if (!ep.Step(2, [&] {
            // The file entry is deleted before the in-memory user; both are keyed by the name
            // exactly as given on user.
            AccountFiles::DeleteEntry(accountFile(), kUser, name);
            s.users.Remove(name);
        }))
        return result;
    if (!ep.Step(3, [&] {
            // Deleting the user who is logged in clears the current name and level and posts
            // PostMsgUserLogin(1, 0).
            if (name == s.currentUserName.toUpper()) {
                s.currentUserName.clear();
                s.userLevel = 0;
                PostMsgUserLogin(1, 0);
            }
        }))
        return result;
    // If the deleted user was the last with level 4, CheckDefaultUser registers the service user
    // again.
    if (!ep.Step(4, [&] { CheckDefaultUser(); }))
        return result;
    result = Done;
    return result;
}

int16_t ChangeUserPassword(clsBenutzer& user)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("ChangeUserPassword"));
    auto& s = State();
    int16_t result = NotDone;
    const QString name = user.name();
    bool allowed = false;
    if (!ep.Step(1, [&] {
            if (!s.users.HasKey(name)) {
                result = NoUserToChange;
                return;
            }
            // The caller's object takes the registered level, so the test below uses it and not
            // any level the caller set. Example: a logged-in level-2 user changing a level-3 user
            // gets NotAuthorised. With nobody logged in, GetMaxLevelAllowed of the empty name
            // gives 0.
            user.setMaxLevelAllowed(s.users.Item(name).MaxLevelAllowed());
            if (GetMaxLevelAllowed(s.currentUserName) < user.MaxLevelAllowed()) {
                result = NotAuthorised;
                return;
            }
            allowed = true;
        }))
        return result;
    if (!allowed)
        return result;
    if (!ep.Step(2, [&] {
            clsBenutzer& stored = s.users.Item(name);
            const QString key = UserPasswordKey(user.Password());
            // A password that already matches counts as Done without any write.
            if (stored.Stored().Matches(key))
                return;  // unchanged: nothing is written
            clsBenutzer changed = stored;
            changed.setStored(StoredPassword::FromText(key));
            // The file is written from a changed copy, and the registered user takes the new form
            // only after WriteEntry has returned.
            AccountFiles::WriteEntry(accountFile(), kUser, name, userValue(changed));
            stored.setStored(changed.Stored());
        }))
        return result;
    result = Done;
    return result;
}

void ChangeUserLvlPassword(int32_t level)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("ChangeUserLvlPassword"));
    auto& s = State();
    QString first, second;
    bool confirmed = false;
    if (!ep.Step(1, [&] {
            // A level outside 1..4 raises before any prompt, and the failed step ends the call.
            if (level < 1 || level > MaxUserLevel)
                ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
            confirmed = Entry().KeybPW(StringFunctions::Sprintf(LNG_Main::GetText(1878), s.levelNames[size_t(level)]), first);
        }))
        return;
    // Cancelling either prompt ends the call silently with nothing stored.
    if (!confirmed)
        return;
    if (!ep.Step(2, [&] {
            confirmed = Entry().KeybPW(StringFunctions::Sprintf(LNG_Main::GetText(1879), s.levelNames[size_t(level)]), second);
        }))
        return;
    if (!confirmed)
        return;
    // The two entries are compared exactly, and the stored form is made from the text as typed,
    // not through UserPasswordKey, so level passwords keep their letter case.
    if (first != second) {
        ep.Step(3, [&] { modHinweis::ShowMsg(LNG_Main::GetText(1877), QStringLiteral("OK"), QString(), QString(), 3); });
        return;
    }
    if (!ep.Step(4, [&] {
            const StoredPassword stored = StoredPassword::FromText(first);
            // The file entry is written before the in-memory level password changes.
            AccountFiles::WriteEntry(accountFile(), kInfo, QString::number(level) + QStringLiteral("PL"), stored.Form());
            s.levelPasswords[size_t(level)] = stored;
        }))
        return;
    ep.Step(5, [&] {
        modHinweis::ShowMsg(StringFunctions::Sprintf(LNG_Main::GetText(1880), level), QStringLiteral("OK"), QString(),
                            QString(), 4);
    });
}

int32_t GetMaxLevelAllowed(const QString& name)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("GetMaxLevelAllowed"));
    int32_t level = 0;
    ep.Step(1, [&] {
        // Names are looked up in capitals. The reserved name always gives 4, and any unregistered
        // name, the empty one included, gives 0.
        const QString key = name.toUpper();
        if (key == kReserved)
            level = MaxUserLevel;
        else if (State().users.HasKey(key))
            level = State().users.Item(key).MaxLevelAllowed();
    });
    return level;
}

int32_t LoginStrategy()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("LoginStrategy [GET]"));
    auto& s = State();
    // 0 means not read yet; InitUserAccounts resets it to 0 so that the next call reads the file
    // again.
    if (s.loginStrategy != 0)
        return s.loginStrategy;
    ep.Step(1, [&] {
        bool found = false;
        const QString value = AccountFiles::ReadEntry(accountFile(), kInfo, QStringLiteral("Login"), &found);
        // Anything but named users is level passwords: never an open station.
        s.loginStrategy = value.trimmed() == QLatin1String("2") ? 2 : 1;
        // The default is written back where it can be; it is in force either
        // way, and a file that cannot take it must not fail every later check.
        if (!found)
            AccountFiles::SetEntry(accountFile(), kInfo, QStringLiteral("Login"), QStringLiteral("1"));
    });
    // If the step failed before setting the cache, 1 is returned without caching it, so the next
    // call tries the file again.
    return s.loginStrategy != 0 ? s.loginStrategy : 1;
}

void SetLoginStrategy(int32_t value)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("LoginStrategy [LET]"));
    auto& s = State();
    // Any value but 2 is taken as 1. A call that matches the cached strategy does nothing, but
    // with the cache still 0 even 1 is written.
    const int32_t strategy = value == 2 ? 2 : 1;
    if (strategy == s.loginStrategy)
        return;
    QString notedName;
    uint8_t notedLevel = 0;
    if (!ep.Step(1, [&] {
            AccountFiles::WriteEntry(accountFile(), kInfo, QStringLiteral("Login"), QString::number(strategy));
            s.loginStrategy = strategy;
        }))
        return;
    // The login is noted before InitUserAccounts, which logs out and reloads everything under the
    // new strategy.
    if (!ep.Step(2, [&] {
            notedName = s.currentUserName;
            notedLevel = s.userLevel;
        }))
        return;
    if (!ep.Step(3, [&] { InitUserAccounts(); })) return;
    if (!ep.Step(4, [&] {
            // When the switch goes to level passwords while a named user was logged in,
            // SendMsgUserLogin(1, 0) is sent.
            if (strategy == 1 && !notedName.isEmpty())
                SendMsgUserLogin(1, 0);
        }))
        return;
    ep.Step(5, [&] {
        // InitUserAccounts has set userLevel to 0, so the level posted here is 0 whenever a level
        // was held before.
        if (notedLevel != 0)
            PostMsgUserLogin(2, s.userLevel);
    });
}

}  // namespace UserAccount
