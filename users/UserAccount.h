#pragma once

// Users and access: the five user levels, level passwords or named users,
// the account file usracc.vrf, the access gate with its login and the
// automatic step-down. CheckLevel, GetLoginMsg and TryChangeUserLevel are
// declared with the frame's gate (frame/AccessGate.h); InitUserAccounts
// installs this module's gate behind them.

#include "frame/AccessGate.h"
#include "frame/KeyedCollection.h"
#include "users/clsBenutzer.h"

#include <QString>

#include <array>
#include <cstdint>

namespace UserAccount {

constexpr int MaxUserLevel = 4;

// The LoginTimer: id 0xFFFF8070, ten minutes.
constexpr int32_t LoginTimerId = -32656;
constexpr int LoginTimerInterval = 600000;

// Results of DeleteUser and ChangeUserPassword. NotDone: an unexpected
// failure stopped the change (already reported).
enum UserResult : int16_t {
    Done = 0,
    NotDone = -1,
    NoUserToChange = 4001,
    NotAuthorised = 4003,
    NoUserToDelete = 4004,
    WrongPassword = 6004,
};

// Level names 0..4 ("SERVICE" for 4), filled by InitUserAccounts.
const std::array<QString, 5>& UserLevelNames();

// ---- accounts and account file ----------------------------------------------

void InitUserAccounts();
void FixIssue_XPEmbWriteLock();
void LoadRegisteredUsers();
void CheckDefaultUser();
void LoadUserLevelPasswords();

// Registers the user with its entered password; false for the reserved name
// "SERVICE", a name taken or not usable (IsValidUserName), a level beyond 0..4.
bool AddNewUser(clsBenutzer& user);
// Checks the password (without regard to case, as the login does).
int16_t DeleteUser(const clsBenutzer& user);
int16_t ChangeUserPassword(clsBenutzer& user);
// Asks twice for the new password of the level 1..4 and stores it.
void ChangeUserLvlPassword(int32_t level);
int32_t GetMaxLevelAllowed(const QString& name);

// 1 level passwords, 2 named users; any other stored value counts as 1.
int32_t LoginStrategy();
void SetLoginStrategy(int32_t value);

// A name the account file can keep: not empty, no blank at either end, no
// "=", "[", "]", ";", "~~" or control character, and every character one of
// the file's code page.
bool IsValidUserName(const QString& name);

const KeyedCollection<clsBenutzer>& RegisteredUsers();

// The older account file taken over once when usracc.vrf is missing.
void SetOldAccountFile(const QString& path);

// ---- access gate, login and step-down ---------------------------------------

bool IsLockedForUserLevel(int32_t level);
bool IsLogInNecessary(const QString& name);
bool IsValidPassword(const QString& name, const QString& password);
bool IsValidDailyPassword(const QString& entry);
uint8_t GetUserLevel();
QString GetUserName();
// The level the next step-down goes to.
uint8_t StepDownLevel();
void CloseUserAccounts();

void StartTimer_LogIn();
void StopTimer_LogIn();
void RestartLoginTimer();
void TimerProc(int32_t timerId);

// The gate InitUserAccounts installs.
AccessGate& Gate();

}  // namespace UserAccount

// Whether an expiry of the LoginTimer steps the login down (kvz.ini
// [Options] AutoLogout, "1" on by default).
namespace Zeichnen {

bool AutoLogout();
void SetAutoLogout(bool on);
// Forgets the cached value (tests, a new work directory).
void ResetAutoLogout();

}  // namespace Zeichnen
