#pragma once

#include <QString>

// Texts of this module that the language tables do not hold, in the
// current language (German unless English is chosen), and the cached button
// texts with their fallback before the start sequence has cached them.
namespace UsersTexts {

// Why a user name is refused (see UserAccount::IsValidUserName).
QString InvalidUserName();

// TextCancel ("Abbrechen") and TextRepeat ("Wiederholen").
QString Cancel();
QString Repeat();

}  // namespace UsersTexts
