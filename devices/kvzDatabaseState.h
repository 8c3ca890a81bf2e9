#pragma once

#include <QSqlError>
#include <QString>
#include <functional>

#include "devices/kvzDatabase.h"

// Module state shared by the database files of kvzDatabase.
namespace kvzDatabase::detail {

struct State {
    QString path;         // DB_Path
    QString bakPath;      // DB_BakPath
    double openTime = 0;  // the last binding as a day number
    QString openTimeText; // DB_OpenTime
    std::function<SqlFilter()> filter;
    std::function<QDateTime()> clock;
    // A damaged file found while binding: told in the log once bound.
    QSqlError pendingDamage;
    bool compacting = false;
};

State& S();

// Writes the two events of a replaced database file.
void LogReplacement(const QSqlError& damage);

}  // namespace kvzDatabase::detail
