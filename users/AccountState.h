#pragma once

// The module state of UserAccount, shared by the account and the gate
// sources only.

#include "frame/KeyedCollection.h"
#include "users/clsBenutzer.h"

#include <QString>

#include <array>
#include <cstdint>

namespace UserAccount::detail {

struct AccountState {
    std::array<QString, 5> levelNames;
    std::array<StoredPassword, 5> levelPasswords;
    KeyedCollection<clsBenutzer> users;
    int32_t loginStrategy = 0;  // 0 not read yet
    uint8_t userLevel = 0;
    QString currentUserName;
    uint8_t stepDownLevel = 0;
    QString oldAccountFile = QStringLiteral("/KVZCtrl.vrf");
    // A login in progress defers an expiry of the LoginTimer until it ends.
    int loginDepth = 0;
    bool expiryPending = false;
};

AccountState& State();

// The password of a named user as it is hashed and compared: in capitals.
inline QString UserPasswordKey(const QString& password) { return password.toUpper(); }

}  // namespace UserAccount::detail
