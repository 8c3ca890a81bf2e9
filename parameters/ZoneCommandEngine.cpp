/*
 * Runs one zone-page command over the zones 1..ZoneCount. A run has up to three stages: an
 * optional first pass that sorts each taken zone into the write list or the skipped list, a count
 * that sets the progress bar's divisor, and the write loop. Failed zones are offered again in
 * further runs until none fail or the operator declines. Every stage goes through an ErrPtnr step,
 * and a failed step returns at once with the outcome gathered so far.
 */
#include "parameters/ZoneCommandEngine.h"

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "parameters/Ports.h"

namespace ZoneCommand {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The hourglass, the status text and the bar are put back on every way out
// of a run, an error dialog's "leave" included.
class RunDisplay {
public:
    // Turns the hourglass on for one run; the destructor clears the status text and the bar
    // whether the run ends normally or returns early.
    explicit RunDisplay(bool hourglass) : hourglass_(hourglass) {
        if (hourglass_) ParamPorts::ports().hourglass(true);
    }
    ~RunDisplay() {
        // Exceptions are swallowed because a destructor must not throw, also during unwinding.
        try {
            if (hourglass_) ParamPorts::ports().hourglass(false);
            ModelHooks::display().SetStatusText(QString());
            ModelHooks::display().SetProgressBar(0);
        } catch (...) {
        }
    }
    RunDisplay(const RunDisplay&) = delete;
    RunDisplay& operator=(const RunDisplay&) = delete;

private:
    bool hourglass_;
};

// One message line: the text of textId formatted with the zone's name.
QString zoneLine(int textId, int zone) {
    return StringFunctions::Sprintf(LNG_Main::GetText(textId), Zones(zone).ZoneName);
}

}  // namespace

Outcome Run(const Job& job) {
    ErrPtnr::Proc ep(QStringLiteral("ZoneCommand"), QStringLiteral("Run"));
    Outcome out;
    std::map<int, Value> values;  // worked out once per zone
    QString skippedText;
    QList<int> zones;             // the zones of this run (first pass or repeat)
    bool repeat = false;

    // Caches each zone's value on its first request, so the first pass, the write and any repeat
    // all use the same value; without a value function a zone gets Value{} (Write, 0).
    auto valueOf = [&](int zone) -> Value {
        auto it = values.find(zone);
        if (it == values.end()) it = values.emplace(zone, job.value ? job.value(zone) : Value{}).first;
        return it->second;
    };

    for (;;) {
        ++out.runs;
        QString failureText;
        QList<int> failedNow;
        {
            // Scoped to the run, so the display is restored before the failure message opens.
            RunDisplay display(job.hourglass);
            const int count = ZoneCount;
            if (!repeat && job.firstPass) {
                zones.clear();
                for (int z = 1; z <= count; ++z) {
                    if (!ep.Step(1, [&] {
                            if (!job.taken || !job.taken(z)) return;
                            const Value v = valueOf(z);
                            // A passed-over zone is neither written nor listed as skipped.
                            if (v.kind == Value::PassOver) return;
                            const Verdict verdict = job.test ? job.test(z, v.value) : Verdict::Go();
                            if (verdict.write) {
                                zones.append(z);
                            } else {
                                out.skipped.append(z);
                                for (int id : verdict.lines) skippedText += zoneLine(id, z);
                            }
                        }))
                        return out;
                }
            } else if (!repeat) {
                // Without a first pass the choice is read as each zone is reached.
                zones.clear();
                for (int z = 1; z <= count; ++z) zones.append(z);
            }

            int total = 0;
            if (!ep.Step(2, [&] {
                    int toWrite = 0;
                    if (job.firstPass || repeat) {
                        toWrite = int(zones.size());
                    } else {
                        for (int z : zones)
                            if (job.taken && job.taken(z)) ++toWrite;
                    }
                    // The job's divisor applies only to the first run; a repeat divides by the
                    // number of failed zones it rewrites, and without a first pass the count is
                    // the zones taken at this moment.
                    total = job.total && !repeat ? job.total(toWrite) : toWrite;
                }))
                return out;

            int counter = 1;
            for (int z : zones) {
                if (z > ZoneCount) continue;  // the controllers were identified anew meanwhile
                bool visited = false;
                if (!ep.Step(3, [&] {
                        // Without a first pass the choice is read again here, so a zone unchosen
                        // meanwhile is not visited and does not advance the counter.
                        if (!job.firstPass && !repeat && (!job.taken || !job.taken(z))) return;
                        visited = true;
                        if (job.progress) ModelHooks::display().SetStatusText(job.progress(z));
                        // counter starts at 1, so with a total of 4 the bar shows 25, 50, 75 and
                        // 100 as the visited zones are reached.
                        ModelHooks::display().SetProgressBar(total > 0 ? float(counter) * 100.0f / float(total) : 0.0f);
                        const Value v = valueOf(z);
                        if (v.kind == Value::PassOver) return;
                        int16_t result = 0;
                        if (v.kind == Value::Refuse) {
                            result = 5;  // an unusable request: nothing was sent
                        } else {
                            result = job.write ? job.write(z, v.value) : int16_t(0);
                        }
                        if (result > 0) {
                            failedNow.append(z);
                            failureText += zoneLine(job.failureLine, z);
                        } else {
                            // removeAll then append keeps each zone once in written, in the order
                            // of its last successful write.
                            out.written.removeAll(z);
                            out.written.append(z);
                            if (job.onSuccess) job.onSuccess(z, v.value);
                        }
                    }))
                    return out;
                if (!visited) continue;
                ++counter;
                // Runs after every visited zone, so input is let through between bus transactions.
                if (job.letInputThrough && !ep.Step(4, [&] { ModelHooks::display().LetInputThrough(); }))
                    return out;
            }
        }

        // Only the zones whose write can succeed are offered again: a refused
        // value would be refused once more.
        out.failed = failedNow;
        // An empty failure text means every visited zone was written or passed over, which ends
        // the loop.
        if (failureText.isEmpty()) break;
        int16_t answer = 3;
        if (!ep.Step(5, [&] {
                answer = modHinweis::ShowMsg(job.failureHeading + kCrLf + kCrLf + failureText, TextRepeat,
                                             QString(), TextCancel, 3);
            }))
            return out;
        // Only answer 1 (the repeat button) goes on; any other answer marks the outcome cancelled.
        if (answer != 1) {
            out.cancelled = true;
            break;
        }
        zones.clear();
        // Refused zones are dropped here, so the repeat run writes only zones whose value can be
        // sent.
        for (int z : failedNow)
            if (valueOf(z).kind == Value::Write) zones.append(z);
        repeat = true;
    }

    // The skipped text is built only in the first pass, so it is shown once after all repeats; a
    // heading of 0 suppresses it.
    if (job.skippedHeading != 0 && !skippedText.isEmpty()) {
        ep.Step(6, [&] {
            modHinweis::ShowMsg(LNG_Main::GetText(job.skippedHeading) + kCrLf + kCrLf + skippedText, QString(),
                                QStringLiteral("OK"), QString(), 1);
        });
    }
    return out;
}

}  // namespace ZoneCommand
