/*
 * Keeps the alarm list tab's box states and turns them into work on the event database's data
 * control. CurrentFilter collects the boxes, the page's zone choice and the database's open time
 * into an AlarmFilter. ApplyFilter sets that filter's clause as the record source, and RefreshData
 * chains new source, requery and move-to-last as numbered ErrPtnr steps. Each setter stores its
 * value, emits changed so the page can resync, and refreshes with a new filter. Acknowledge runs
 * the filter's UPDATE straight on the database.
 */
#include "alarms/AlarmList.h"

#include <QSqlError>
#include <QSqlQuery>

#include "devices/DataErrDB.h"
#include "devices/EventListModel.h"
#include "devices/kvzDatabase.h"
#include "frame/AccessGate.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "mainwindow/OverviewApi.h"
#include "users/UserAccount.h"

namespace {
const QString kModule = QStringLiteral("main_form");
}

AlarmList::AlarmList(QObject* parent) : QObject(parent) {}

AlarmFilter AlarmList::CurrentFilter() const {
    AlarmFilter f;
    f.events = what_[0];
    f.messages = what_[1];
    f.alarms = what_[2];
    f.newOnly = newOnly_;
    f.acknowledged = acknowledged_;
    // The zone choice is checked before it is read, so the filter takes the choice as it stands
    // now.
    Overview().CheckSelectedZones(ChoiceAlarms);
    const ZoneChoice& choice = Overview().ZoneSelection(ChoiceAlarms);
    f.zoneCount = ZoneCount;
    f.chosenCount = choice.Count;
    f.chosen = choice.Selected;
    f.openTime = kvzDatabase::DB_OpenTime().toDouble();
    return f;
}

bool AlarmList::Requery() {
    DataErrDB& data = kvzDatabase::Data_ErrDB();
    // With no database named there is nothing to refresh; false is returned only in this case.
    if (data.DatabaseName().isEmpty())
        return false;
    if (!data.Refresh())
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, data.LastError().text());
    return true;
}

void AlarmList::RefreshData(bool newFilter) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RefreshData"));
    // The lock stops only plain refreshes; a changed filter is still applied and requeried.
    if (!newFilter && locked_)
        return;
    // When a step reports failure, the later steps are skipped.
    if (newFilter && !ep.Step(1, [&] { ApplyFilter(); }))
        return;
    if (!ep.Step(2, [&] {
            if (tab_ == TabList)
                Requery();
        }))
        return;
    // Only a non-empty list asks the page to move to its last row.
    ep.Step(3, [&] {
        if (kvzDatabase::Data_ErrDB().Model()->rowCount() > 0)
            emit moveToLast();
    });
}

void AlarmList::ApplyFilter() {
    const AlarmFilter::Sql where = CurrentFilter().Where();
    kvzDatabase::Data_ErrDB().SetRecordSource(QStringLiteral("SELECT * FROM LOG ") + where.text, where.values);
}

void AlarmList::SetWhat(int kind, bool on) {
    // kind indexes the three kind flags unchecked, so it must be 0, 1 or 2.
    what_[size_t(kind)] = on;
    emit changed();
    RefreshData(true);
}

void AlarmList::SetNewOnly(bool on) {
    newOnly_ = on;
    emit changed();
    RefreshData(true);
}

void AlarmList::SetAcknowledged(bool on) {
    acknowledged_ = on;
    emit changed();
    RefreshData(true);
}

void AlarmList::SetLocked(bool on) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("chkLock_Click"));
    locked_ = on;
    emit changed();
    // Unlike RefreshData, this requeries on locking and on unlocking, whichever tab is shown.
    ep.Step(1, [&] { Requery(); });
}

void AlarmList::SetTab(int16_t tab) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("sstLeftAlarmTab_Click"));
    // A spacer click leaves tab_ as it was; the page's Sync then puts the tab bar back.
    if (tab != TabSpacer && tab != tab_) {
        tab_ = tab;
        emit changed();
    }
    if (tab != TabSpacer)
        ep.Step(1, [&] {
            if (tab_ == TabList)
                Requery();
        });
}

void AlarmList::Acknowledge() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdAcknowledge_Click"));
    // Below level 2 nothing happens.
    if (!UserAccount::CheckLevel(2))
        return;
    if (!ep.Step(1, [&] {
            DataErrDB& data = kvzDatabase::Data_ErrDB();
            if (!data.IsOpen())
                return;
            // The time is the first bound value, to match the UPDATE's first marker.
            const AlarmFilter::Sql sql = CurrentFilter().Acknowledge(kvzDatabase::DayNumber(kvzDatabase::Now()));
            QSqlQuery q(data.Database());
            if (!q.prepare(sql.text))
                ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, q.lastError().text());
            for (const QVariant& v : sql.values)
                q.addBindValue(v);
            if (!q.exec())
                ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, q.lastError().text());
        }))
        return;
    // A plain refresh, so a locked list is not requeried after acknowledging.
    RefreshData(false);
}

void AlarmList::TrackUserLogin(int32_t kind) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("TrackUserLogin"));
    ep.Step(1, [&] {
        QString text;
        switch (kind) {
        case 0: text = LNG_Main::GetText(1247) + UserAccount::GetUserName(); break;
        case 1: text = LNG_Main::GetText(1248); break;
        case 2: {
            const int level = UserAccount::GetUserLevel();
            // A level outside 0..4 leaves the text empty, so no event is logged.
            if (level >= 0 && level <= 4)
                text = LNG_Main::GetText(1246) + UserAccount::UserLevelNames()[size_t(level)];
            break;
        }
        default: break;
        }
        if (!text.isEmpty())
            kvzDatabase::ErrLog(kvzDatabase::LogEvent, QStringLiteral("SYSTEM"), 0, text);
    });
}
