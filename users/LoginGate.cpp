/*
 * Grants user levels under one of two strategies, all on the shared State(): named users with
 * their own highest level (LoginStrategy 2), or one password per level. CheckLevel prompts through
 * a message box and calls ChangeLevel until the level is granted or refused, and each change is
 * posted through PostMsgUserLogin. When the login timer expires, the level steps down, and this is
 * deferred while a login prompt is open.
 */
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "users/AccountState.h"
#include "users/LoginClock.h"
#include "users/LoginMessages.h"
#include "users/SiteSettings.h"
#include "users/TextEntry.h"
#include "users/UserAccount.h"
#include "users/UsersTexts.h"

#include <QLocale>

namespace UserAccount {

using detail::State;
using detail::UserPasswordKey;

namespace {

// Upper-cased reserved name: it never needs a login, and its password is checked against the daily
// password.
const QString kReserved = QStringLiteral("SERVICE");

// Levels come from callers and from cmd.ini: one outside 0..4 is held to it.
int clampLevel(int level) { return qBound(0, level, MaxUserLevel); }

// A login in progress (prompt, message box, keyboard): an expiry of the
// LoginTimer meanwhile is carried out when it has ended, unless the login
// restarted the timer.
class LoginInProgress {
public:
    // Nested logins each raise the depth; only the outermost one, on leaving, runs a deferred
    // expiry, and it clears the mark first.
    LoginInProgress() { ++State().loginDepth; }
    ~LoginInProgress()
    {
        auto& s = State();
        if (--s.loginDepth == 0 && s.expiryPending) {
            s.expiryPending = false;
            TimerProc(LoginTimerId);
        }
    }
    LoginInProgress(const LoginInProgress&) = delete;
    LoginInProgress& operator=(const LoginInProgress&) = delete;
};

class LoginGate final : public AccessGate {
public:
    bool CheckLevel(int level) override;
    QString GetLoginMsg(int& level) override;
    bool TryChangeUserLevel(int level) override { return ChangeLevel(level, true); }

    // interactive false: a change that would need a login is not made (the
    // step-down never asks anything).
    bool ChangeLevel(int level, bool interactive);

private:
    bool ChangeByLevelPassword(int level, bool interactive);
    bool ChangeByNamedUser(int level, bool interactive);
};

// Returns the prompt text, or an empty string when the current login already suffices. Level is
// clamped in place, and CheckLevel uses that clamped value afterwards. Under level passwords, an
// open level never needs a prompt.
QString LoginGate::GetLoginMsg(int& level)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("GetLoginMsg"));
    QString message;
    auto& s = State();
    if (!ep.Step(1, [&] { level = clampLevel(level); })) return message;
    ep.Step(2, [&] {
        if (LoginStrategy() == 2) {
            // A named user gets no more than his own highest level, whatever
            // his password; above it the gate always asks for a login.
            if (GetMaxLevelAllowed(s.currentUserName) < level)
                message = StringFunctions::Sprintf(LNG_Main::GetText(1881), s.levelNames[size_t(level)]);
        } else if (s.userLevel < level && !s.levelPasswords[size_t(level)].IsEmpty()) {
            message = StringFunctions::Sprintf(LNG_Main::GetText(1882), s.levelNames[size_t(level)]);
        }
    });
    return message;
}

bool LoginGate::CheckLevel(int level)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("CheckLevel"));
    auto& s = State();
    LoginInProgress login;
    QString message;
    bool granted = false;
    if (!ep.Step(1, [&] {
            level = clampLevel(level);
            message = GetLoginMsg(level);
            granted = message.isEmpty();
        }))
        return false;
    // Only answer 3 from the message box tries ChangeLevel; any other answer refuses, and a
    // refused login shows the prompt again.
    while (!granted) {
        int16_t answer = 0;
        if (!ep.Step(2, [&] { answer = modHinweis::ShowMsg(message, QString(), UsersTexts::Cancel(), QStringLiteral("Login"), 5); }))
            return false;
        if (answer != 3)
            return false;
        if (!ep.Step(3, [&] { granted = ChangeLevel(level, true); }))
            return false;
    }
    // Holding the exact level restarts the interval; a check below it raises stepDownLevel
    // instead. Example, with AutoLogout on: at userLevel 3, CheckLevel(1) sets stepDownLevel to 1;
    // the first expiry changes to level 1 and restarts the timer, and the next one changes to
    // level 0.
    if (!ep.Step(4, [&] {
            if (level == s.userLevel)
                RestartLoginTimer();
            else if (level > s.stepDownLevel)
                s.stepDownLevel = uint8_t(level);
        }))
        return false;
    return true;
}

bool LoginGate::ChangeLevel(int level, bool interactive)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("TryChangeUserLevel"));
    LoginInProgress login;
    bool changed = false;
    if (!ep.Step(1, [&] { level = clampLevel(level); })) return changed;
    ep.Step(2, [&] {
        changed = LoginStrategy() == 2 ? ChangeByNamedUser(level, interactive)
                                       : ChangeByLevelPassword(level, interactive);
    });
    return changed;
}

// Level passwords. Nothing of the login changes until the entry is accepted.
bool LoginGate::ChangeByLevelPassword(int level, bool interactive)
{
    auto& s = State();
    // A level at or below the current one, or one whose password the empty entry opens, is taken
    // without asking.
    const bool needsPassword = level > s.userLevel && !s.levelPasswords[size_t(level)].IsEmpty();
    if (needsPassword) {
        if (!interactive)
            return false;
        QString entry;
        if (!Entry().KeybPW(StringFunctions::Sprintf(LNG_Main::GetText(1887), s.levelNames[size_t(level)]), entry))
            return false;
        // The password of a higher level also opens a lower one.
        bool accepted = false;
        // Searches from level 4 downwards, so for level 2 an entry matching the level 3 or level 4
        // password is accepted; the daily password is tried last.
        for (int l = MaxUserLevel; l >= level && !accepted; --l)
            accepted = s.levelPasswords[size_t(l)].Matches(entry);
        if (!accepted)
            accepted = IsValidDailyPassword(entry);
        if (!accepted) {
            modHinweis::ShowMsg(LNG_Main::GetText(1885), QStringLiteral("OK"), QString(), QString(), 3);
            return false;
        }
        // Only a password entry restarts the interval; a change without one raises stepDownLevel
        // instead.
        RestartLoginTimer();
    } else if (level > s.stepDownLevel) {
        s.stepDownLevel = uint8_t(level);
    }
    s.userLevel = uint8_t(level);
    s.currentUserName = level == MaxUserLevel ? QStringLiteral("Service") : QString();
    PostMsgUserLogin(2, s.userLevel);
    return true;
}

// Named users. A refused login leaves user, level and timer as they were.
bool LoginGate::ChangeByNamedUser(int level, bool interactive)
{
    auto& s = State();
    // Names are compared upper-cased; a current name unknown to users, including the empty one,
    // always needs a login.
    const QString current = s.currentUserName.toUpper();
    bool needsLogin = true;
    if (current == kReserved)
        needsLogin = false;
    else if (s.users.HasKey(current))
        needsLogin = level > s.users.Item(current).MaxLevelAllowed();
    if (needsLogin) {
        if (!interactive)
            return false;
        QString name, password;
        if (!Entry().Keyb(LNG_Main::GetText(1883), QString(), name, false))
            return false;
        if (!Entry().KeybPW(LNG_Main::GetText(1884), password))
            return false;
        if (!IsValidPassword(name, password)) {
            modHinweis::ShowMsg(LNG_Main::GetText(1888), QStringLiteral("OK"), QString(), QString(), 3);
            return false;
        }
        // A valid password is not enough: the user's highest level must reach the requested one,
        // or else the previous user stays.
        if (GetMaxLevelAllowed(name) < level) {
            modHinweis::ShowMsg(LNG_Main::GetText(1886), QStringLiteral("OK"), QString(), QString(), 3);
            return false;
        }
        s.currentUserName = name;
        RestartLoginTimer();
    }
    // Level 0 counts as a logout and drops the name; any other level, a silent step down included,
    // is posted as a login.
    if (level == 0) {
        s.currentUserName.clear();
        PostMsgUserLogin(1, 0);
    } else {
        PostMsgUserLogin(0, level);
    }
    s.userLevel = uint8_t(level);
    return true;
}

LoginGate& theGate()
{
    static LoginGate gate;
    return gate;
}

}  // namespace

AccessGate& Gate() { return theGate(); }

// Answers without prompting. It is never locked at or below the current level. Under named users,
// it is locked above the current user's highest level; otherwise it is locked when the level's
// password is not open.
bool IsLockedForUserLevel(int32_t level)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("IsLockedForUserLevel"));
    auto& s = State();
    bool locked = true;  // a failure locks rather than opens
    ep.Step(1, [&] {
        level = clampLevel(level);
        if (s.userLevel >= level)
            locked = false;
        else if (LoginStrategy() == 2)
            locked = level > GetMaxLevelAllowed(s.currentUserName);
        else
            locked = !s.levelPasswords[size_t(level)].IsEmpty();
    });
    return locked;
}

// True for an unknown name, or for one whose stored password the empty entry does not open.
bool IsLogInNecessary(const QString& name)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("IsLogInNecessary"));
    bool necessary = true;
    ep.Step(1, [&] {
        const QString key = name.toUpper();
        necessary = !State().users.HasKey(key) || !State().users.Item(key).Stored().IsEmpty();
    });
    return necessary;
}

bool IsValidPassword(const QString& name, const QString& password)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("IsValidPassword"));
    bool valid = false;
    ep.Step(1, [&] {
        const QString key = name.toUpper();
        if (key == kReserved)
            valid = IsValidDailyPassword(password);
        else if (State().users.HasKey(key))
            valid = State().users.Item(key).Stored().Matches(UserPasswordKey(password));
    });
    return valid;
}

bool IsValidDailyPassword(const QString& entry)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("IsValidDailyPassword"));
    bool valid = false;
    const SiteSettings::DailyRule& rule = SiteSettings::DailyPassword();
    // Only entries of exactly 10 characters go on, so every entry position named in the pairs, 1
    // to 10, exists.
    if (!rule.enabled || entry.size() != 10)
        return valid;
    QString today;
    if (!ep.Step(1, [&] {
            const QDate date = Clock().Now().date();
            // Today's date in the system locale, in the site's format, or in the short format when
            // none is set.
            today = rule.dateFormat.isEmpty() ? QLocale::system().toString(date, QLocale::ShortFormat)
                                              : QLocale::system().toString(date, rule.dateFormat);
        }))
        return valid;
    ep.Step(2, [&] {
        // Each pair (e, d) requires character e of the entry to equal character d of the date,
        // counting from 1. Example: with today "07.03.24", pair (2, 1) requires the entry's second
        // character to be 0. No pairs at all, or a d past the end of the date, rejects the entry.
        bool all = !rule.pairs.isEmpty();
        for (const auto& [e, d] : rule.pairs)
            if (d > today.size() || entry[e - 1] != today[d - 1])
                all = false;
        valid = all;
    });
    return valid;
}

uint8_t GetUserLevel() { return State().userLevel; }

QString GetUserName()
{
    const auto& s = State();
    if (!s.users.IsEmpty())
        return s.currentUserName;
    return s.userLevel == MaxUserLevel ? QStringLiteral("Service") : QString();
}

uint8_t StepDownLevel() { return State().stepDownLevel; }

void CloseUserAccounts()
{
    // Resets to level 0 with no user, no step-down and no pending expiry; loginDepth stays with
    // the open LoginInProgress objects.
    StopTimer_LogIn();
    auto& s = State();
    s.currentUserName.clear();
    s.userLevel = 0;
    s.stepDownLevel = 0;
    s.expiryPending = false;
}

void StartTimer_LogIn()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("StartTimer_LogIn"));
    ep.Step(1, [&] {
        Clock().StartTimer(std::chrono::milliseconds(LoginTimerInterval), [] { TimerProc(LoginTimerId); });
    });
}

void StopTimer_LogIn()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("StopTimer_LogIn"));
    ep.Step(1, [&] { Clock().StopTimer(); });
}

void RestartLoginTimer()
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("RestartLoginTimer"));
    if (!ep.Step(1, [&] {
            State().stepDownLevel = 0;
            State().expiryPending = false;
        }))
        return;
    ep.Step(2, [&] { StartTimer_LogIn(); });
}

void TimerProc(int32_t timerId)
{
    ErrPtnr::Proc ep(QStringLiteral("UserAccount"), QStringLiteral("TimerProc"));
    auto& s = State();
    // Other timer ids are ignored; during a login the expiry is only marked, for LoginInProgress
    // to run later.
    if (timerId != LoginTimerId)
        return;
    if (s.loginDepth > 0) {
        s.expiryPending = true;
        return;
    }
    if (!ep.Step(1, [&] { StopTimer_LogIn(); })) return;
    if (!ep.Step(2, [&] {
            if (Zeichnen::AutoLogout())
                theGate().ChangeLevel(s.stepDownLevel, false);
        }))
        return;
    ep.Step(3, [&] {
        // After a step down to a nonzero level, the timer runs once more with stepDownLevel 0, so
        // the next expiry ends at level 0.
        if (s.stepDownLevel != 0) {
            StartTimer_LogIn();
            s.stepDownLevel = 0;
        }
    });
}

}  // namespace UserAccount
