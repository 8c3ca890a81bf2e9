#pragma once

#include "users/PasswordHash.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>

// The site's own login settings: users.ini in the program directory, written
// with its defaults when keys are missing.
//
//   [LevelPasswords]  1PL .. 4PL   the passwords each level has until
//                                  usracc.vrf holds others (defaults: level 1
//                                  none, 2 and 3 "47", 4 the service one);
//                                  an entry "2PL=" opens the level
//   [ServiceUser]     Name         the user registered whenever no user has
//                     Password     level 4 (name and password as delivered;
//                                  "Password=" gives him an empty password)
//   [DailyPassword]   Enabled      1 the daily service password is accepted
//                                  (default), 0 it is not
//                     DateFormat   Qt date format of the compared date text;
//                                  missing or empty: the system's short
//                                  date format
//                     Pairs        four "entry position:date position" pairs
//                                  (from 1), comma-separated; by default
//                                  "3:2,5:5,6:1,9:4"
//
// Passwords stand there as stored forms (PasswordHash). A site may type a new
// password in clear; the next start replaces it by its hash. The service
// user's password is compared without regard to case, like every named
// user's, so its hash is of the password in capitals.
namespace SiteSettings {

struct DailyRule {
    bool enabled = true;
    QString dateFormat;              // empty: the system's short format
    QList<QPair<int, int>> pairs;    // (entry position, date position), from 1
};

// Reads users.ini (filling in missing keys) into the values below.
void Load();

// The password of a level 1..4 before usracc.vrf overrides it.
const StoredPassword& LevelPassword(int level);
QString ServiceUserName();
const StoredPassword& ServiceUserPassword();
// No rule (enabled false) when Pairs cannot be read.
const DailyRule& DailyPassword();

}  // namespace SiteSettings
