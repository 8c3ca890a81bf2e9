#pragma once

#include <QObject>

#include <array>
#include <cstdint>

#include "alarms/AlarmFilter.h"

// The alarm page's list tab as a plain model: the kind boxes, "nur aktuell",
// "auch Quittierte", the lock, the page's tab, the refresh of the list that
// the event database's data control shows, the acknowledgement and the
// login events.
class AlarmList : public QObject {
    Q_OBJECT
public:
    // Tabs of sstLeftAlarmTab: 0 spacer "-", 1 top ten, 2 the list.
    enum Tab : int16_t { TabSpacer = 0, TabTopTen = 1, TabList = 2 };

    explicit AlarmList(QObject* parent = nullptr);

    // The filter as the boxes, the page's zone choice (rebuilt first) and
    // the moment of the database's binding make it now.
    AlarmFilter CurrentFilter() const;

    // True: new record source from the filter, requery when the list tab is
    // shown; false: requery when the list tab is shown and not locked.
    // Either way the list then moves to its last row.
    void RefreshData(bool newFilter);
    // The record source anew without a requery (group changes).
    void ApplyFilter();

    bool What(int kind) const { return what_[size_t(kind)]; }
    void SetWhat(int kind, bool on);
    bool NewOnly() const { return newOnly_; }
    void SetNewOnly(bool on);
    bool Acknowledged() const { return acknowledged_; }
    void SetAcknowledged(bool on);
    bool Locked() const { return locked_; }
    // The lock freezes the automatic refreshes; a click refreshes at once.
    void SetLocked(bool on);
    int16_t CurrentTab() const { return tab_; }
    // sstLeftAlarmTab_Click: the spacer never stays chosen.
    void SetTab(int16_t tab);

    // "Alle": acknowledges (level 2) every listed row not yet acknowledged.
    void Acknowledge();
    // A "SYSTEM" event per login change: 0 in, 1 out, 2 level; else nothing.
    void TrackUserLogin(int32_t kind);

signals:
    // The list brings its last row into view.
    void moveToLast();
    void changed();

private:
    bool Requery();

    std::array<bool, 3> what_{true, true, true};
    bool newOnly_ = true;
    bool acknowledged_ = false;
    bool locked_ = false;
    int16_t tab_ = TabList;
};
