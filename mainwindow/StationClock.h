#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class StatusSink;

// The clock timer's work (TmrDate, 500 ms): StationNow on every tick; on a
// new second the blink phase and the clock item; on the first second and at
// every change of date the daily housekeeping: the oldest day files of the
// active tool go when there are too many or the drive runs short of space,
// then the event database is compacted.
class StationClock {
public:
    static constexpr int MostDayFiles = 10;
    static constexpr int64_t LeastFreeBytes = 419430400;  // 400 MiB

    struct Hooks {
        std::function<QDateTime()> now;                   // the system clock
        std::function<int64_t(const QString&)> diskFree;  // bytes available on the path's drive
        std::function<void()> compact;                    // the event database's daily compaction
        std::function<bool(const QString&, QString*)> remove;  // deletes a file; false with the reason
    };

    explicit StationClock(StatusSink& sink);
    // Empty members keep the program's own.
    void SetHooks(Hooks hooks);

    // TmrDate_Timer.
    void Tick();
    // Deletes the oldest day files of LogFilesDir while more than ten are
    // there, or while space is short and more than one is there. Only names
    // of eight digits and ".CDB" (any case) count, and the file of today's
    // date is never deleted: the library's day log writes into it.
    void CheckLogFileLimit();

    // "20240131.CDB", "20240131.cdb".
    static bool IsDayFileName(const QString& name);

private:
    StatusSink& sink_;
    Hooks hooks_;
    QDateTime lastSecond_;
    QDate lastDay_;
};
