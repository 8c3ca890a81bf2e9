#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

// The one way every command of the zone page writes to several zones: take
// the chosen zones in ascending order, pass over or list the ones the
// command must not touch, write the others one bus transaction each with
// the progress in the status bar, collect the zones whose write failed and
// offer to write those again. One message lists the failures, one the zones
// that were left out.
namespace ZoneCommand {

// What a command makes of one zone before it is written.
struct Value {
    enum Kind {
        Write,     // write value
        PassOver,  // leave the zone alone without a word (counts as visited)
        Refuse,    // a failure line without sending (a result outside the range)
    };
    Kind kind = Write;
    int16_t value = 0;

    static Value Of(int16_t v) { return {Write, v}; }
    static Value Skip() { return {PassOver, 0}; }
    static Value Refused() { return {Refuse, 0}; }
};

// The first pass's verdict on a zone: written, or left out with the lines
// (text ids, each filled with the zone's name) or silently.
struct Verdict {
    bool write = true;
    QList<int> lines;

    static Verdict Go() { return {}; }
    static Verdict Silent() { return {false, {}}; }
    static Verdict Listed(QList<int> ids) { return {false, std::move(ids)}; }
};

struct Job {
    // The zone is chosen for the command.
    std::function<bool(int zone)> taken;
    // With a first pass, every taken zone is tested before any is written
    // and the marked ones are written; without one each taken zone is
    // written when it is reached (the choice may change meanwhile).
    bool firstPass = true;
    // The value of a zone, worked out once per zone: a repeat writes what the
    // first run meant to write (a relative entry is not added twice).
    std::function<Value(int zone)> value;
    // First pass only.
    std::function<Verdict(int zone, int16_t value)> test;
    // Status-bar text while the zone is written.
    std::function<QString(int zone)> progress;
    // One bus transaction; its BusResult (0 success).
    std::function<int16_t(int zone, int16_t value)> write;
    std::function<void(int zone, int16_t value)> onSuccess;
    // The divisor of the progress bar; the number of zones to write when
    // not given.
    std::function<int(int toWrite)> total;
    int failureLine = 0;        // text id, filled with the zone's name
    QString failureHeading;     // heading of the failure message
    int skippedHeading = 0;     // text id; 0: no message about skipped zones
    bool hourglass = true;
    bool letInputThrough = true;
};

struct Outcome {
    QList<int> written;   // zones written successfully (last write of each)
    QList<int> failed;    // zones whose last write failed or was refused
    QList<int> skipped;   // zones left out by the first pass
    int runs = 0;
    bool cancelled = false;  // the operator left failures standing
    bool Ok() const { return failed.isEmpty(); }
};

// Runs the command over the zones 1..ZoneCount. The failure message offers
// "Wiederholen" (writes the failed zones again with their values) and
// "Abbrechen"; the skipped zones are listed once at the end.
Outcome Run(const Job& job);

}  // namespace ZoneCommand
