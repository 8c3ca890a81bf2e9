#pragma once

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <vector>

// The alarm list's filter as a plain object: which kinds, only rows that
// still stand since the database was bound, acknowledged rows too, and the
// zone choice of the alarm page. It renders to SQL with every value bound.
struct AlarmFilter {
    // "Ereignisse", "Meldungen", "Alarme" (kinds 0, 1, 2).
    bool events = true;
    bool messages = true;
    bool alarms = true;
    bool newOnly = true;        // "nur aktuell"
    bool acknowledged = false;  // "auch Quittierte"

    int16_t zoneCount = 0;
    // The page's zone choice: its count and one flag per zone 1..zoneCount.
    int16_t chosenCount = 0;
    std::vector<bool> chosen;  // index 0 unused
    // The moment the event database was bound, as a day number.
    double openTime = 0;

    struct Sql {
        QString text;
        QVariantList values;
        bool operator==(const Sql&) const = default;
    };

    // The condition on LOG (without "WHERE").
    Sql Condition() const;
    // The zone condition of the messages and alarms.
    Sql ZoneCondition() const;
    // "WHERE " and the condition: the list's clause behind "SELECT * FROM LOG ".
    Sql Where() const;
    // The acknowledgement of the listed rows that are not yet acknowledged
    // (an earlier acknowledgement time stays: it is the record of who saw it
    // when). The time is bound first.
    Sql Acknowledge(double now) const;
};
