/*
 * Turns the alarm list's filter into SQL text whose "?" markers line up, in order, with the values
 * list beside it. Condition builds the main clause from the kind flags, the zone choice, and the
 * newOnly and acknowledged flags. It calls ZoneCondition only when the zone choice narrows
 * messages or alarms. Where puts "WHERE " in front for the list's SELECT. Acknowledge wraps the
 * same clause in an UPDATE and binds its time before the clause's values.
 */
#include "alarms/AlarmFilter.h"

namespace {

// A condition that holds for no row: every row has Kommt.
const QString kNoRow = QStringLiteral("Kommt IS NULL");

// A zone past the end of the flag vector counts as not chosen, so a short vector never reads out
// of range.
bool Chosen(const AlarmFilter& f, int zone) { return size_t(zone) < f.chosen.size() && f.chosen[size_t(zone)]; }

}  // namespace

AlarmFilter::Sql AlarmFilter::ZoneCondition() const {
    const int n = chosenCount;
    const int m = zoneCount - n;
    // With nothing chosen, the bound -1 matches only rows whose Adr is -1.
    if (n == 0)
        return {QStringLiteral("Adr = ?"), {-1}};
    if (m == 0)
        return {QStringLiteral("Adr BETWEEN 1 AND ?"), {int(zoneCount)}};
    // The shorter list: the chosen zones, or those left out.
    const bool listChosen = n <= m;
    Sql sql;
    QStringList marks;
    for (int z = 1; z <= zoneCount; ++z) {
        if (Chosen(*this, z) == listChosen) {
            marks << QStringLiteral("?");
            sql.values << z;
        }
    }
    sql.text = (listChosen ? QStringLiteral("Adr IN (") : QStringLiteral("Adr NOT IN (")) + marks.join(QStringLiteral(", ")) +
               QStringLiteral(")");
    return sql;
}

AlarmFilter::Sql AlarmFilter::Condition() const {
    const bool e = events, m = messages, a = alarms;
    // With no kind ticked, the condition matches no row.
    if (!e && !m && !a)
        return {kNoRow, {}};
    // Without events, only zone-narrowed kinds are left, and with no zone chosen none of their
    // rows can pass.
    if (!e && chosenCount == 0)
        return {kNoRow, {}};

    // Events are never narrowed by zone; messages and alarms are, unless
    // every zone is chosen.
    Sql zone;
    // Events alone are never narrowed, so there is no zone clause and no zone values.
    const bool narrowed = chosenCount < zoneCount && (m || a);
    if (narrowed)
        zone = ZoneCondition();

    Sql kind;
    if (e && !m && !a) {
        kind.text = QStringLiteral("Typ = 0");
    } else if (!narrowed) {
        // "1" holds for every row, so all kinds pass unfiltered.
        if (e && m && a)
            kind.text = QStringLiteral("1");
        else if (e && m)
            kind.text = QStringLiteral("Typ <> 2");
        else if (e && a)
            kind.text = QStringLiteral("Typ <> 1");
        else if (m && a)
            kind.text = QStringLiteral("Typ <> 0");
        else
            kind.text = m ? QStringLiteral("Typ = 1") : QStringLiteral("Typ = 2");
    } else {
        // SQL binds AND tighter than OR, so "(Typ = 0 OR Typ = 1 AND Adr IN (?))" keeps every
        // event and only the messages in the chosen zones.
        if (e && m && a)
            kind.text = QStringLiteral("(Typ = 0 OR ") + zone.text + QStringLiteral(")");
        else if (e && m)
            kind.text = QStringLiteral("(Typ = 0 OR Typ = 1 AND ") + zone.text + QStringLiteral(")");
        else if (e && a)
            kind.text = QStringLiteral("(Typ = 0 OR Typ = 2 AND ") + zone.text + QStringLiteral(")");
        else if (m && a)
            kind.text = QStringLiteral("Typ <> 0 AND ") + zone.text;
        else
            kind.text = (m ? QStringLiteral("Typ = 1 AND ") : QStringLiteral("Typ = 2 AND ")) + zone.text;
        kind.values = zone.values;
    }

    Sql sql;
    // The clauses go in front of the kind clause, and openTime is appended before the kind's
    // values, so the values keep the order of the markers.
    if (!acknowledged)
        sql.text += QStringLiteral("Quittiert IS NULL AND ");
    if (newOnly) {
        sql.text += QStringLiteral("Kommt > ? AND Geht IS NULL AND ");
        sql.values << openTime;
    }
    sql.text += kind.text;
    sql.values += kind.values;
    return sql;
}

AlarmFilter::Sql AlarmFilter::Where() const {
    Sql sql = Condition();
    sql.text.prepend(QStringLiteral("WHERE "));
    return sql;
}

AlarmFilter::Sql AlarmFilter::Acknowledge(double now) const {
    const Sql cond = Condition();
    Sql sql;
    // The outer "Quittiert IS NULL" keeps earlier acknowledgement times even when the list also
    // shows acknowledged rows.
    sql.text = QStringLiteral("UPDATE LOG SET Quittiert = ? WHERE Quittiert IS NULL AND (") + cond.text + QStringLiteral(")");
    sql.values << now;
    sql.values += cond.values;
    return sql;
}
