#pragma once

#include <QString>

// Texts of this module that the language tables do not hold, in the
// current language (German unless English is chosen).
namespace UsersTexts {

// Why a user name is refused (see UserAccount::IsValidUserName).
QString InvalidUserName();

}  // namespace UsersTexts
