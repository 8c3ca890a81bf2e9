#pragma once

#include "users/PasswordHash.h"

#include <QString>

#include <cstdint>

// One user account. A record handed in by a dialog carries the password as
// entered; a registered user carries only its stored form.
class clsBenutzer {
public:
    // Every name is kept in upper case.
    const QString& name() const { return name_; }
    void setName(const QString& value) { name_ = value.toUpper(); }

    // The entry of a dialog; never written anywhere.
    const QString& Password() const { return password_; }
    void setPassword(const QString& value) { password_ = value; }

    uint8_t MaxLevelAllowed() const { return maxLevel_; }
    void setMaxLevelAllowed(uint8_t value) { maxLevel_ = value; }

    const StoredPassword& Stored() const { return stored_; }
    void setStored(const StoredPassword& value) { stored_ = value; }

private:
    QString name_;
    QString password_;
    uint8_t maxLevel_ = 0;
    StoredPassword stored_;
};
