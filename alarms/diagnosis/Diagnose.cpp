/*
 * Runs the wiring-check diagnosis, touching the station only through the DiagWorld interfaces.
 * DoDiagnose builds a run sized to the current zone count and then calls, in order, SaveKVZconfig,
 * CheckStartTemperatur, TriacCheck and WiringCheck, stopping at the first outcome that is not
 * DiagComplete. It always ends with RestoreKVZconfig, which undoes what the save phase wrote. Each
 * phase works as ErrPtnr steps, and a failing step ends the method early. stop_, running_ and
 * tempStep_ are shared across the calls. Every wait goes through the pump, so input can reach the
 * program during a run.
 */
#include "alarms/diagnosis/Diagnose.h"

#include <algorithm>
#include <cstdlib>

#include "alarms/diagnosis/RunList.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"

namespace kvzDiagnose {

namespace {

const QString kModule = QStringLiteral("kvzDiagnose");
// The single-character acknowledgement that OldAsk returns for an accepted request.
const QChar kAck(6);

QString T(int id) { return LNG_Main::GetText(id); }

// Sign first, then the absolute value padded to four digits: 123 gives "0123" and -5 gives
// "-0005"; values above 9999 keep all their digits.
QString FourDigits(int value) {
    return (value < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1").arg(std::abs(value), 4, 10, QLatin1Char('0'));
}

// Two digits, zero-padded: address 7 gives "07".
QString Address2(uint8_t address) { return QStringLiteral("%1").arg(address, 2, 10, QLatin1Char('0')); }

// The leading number of an answer field (0 when there is none).
int32_t LeadingNumber(const QString& field) {
    // An optional leading minus, then digits up to the first character that is not a digit: "0123"
    // gives 123, "-12x" gives -12 and "abc" gives 0.
    int32_t v = 0;
    int i = 0;
    bool negative = false;
    if (i < field.size() && field[i] == QLatin1Char('-')) {
        negative = true;
        ++i;
    }
    for (; i < field.size() && field[i].isDigit(); ++i)
        v = v * 10 + field[i].digitValue();
    return negative ? -v : v;
}

// Whole seconds between two moments of the monotonic clock, as a count.
int64_t WholeSeconds(int64_t fromMs, int64_t toMs) { return std::llabs(toMs - fromMs) / 1000; }

}  // namespace

Diagnose::Diagnose(DiagWorld world) : w_(world) {}

void Diagnose::AddMsg(const QString& text, int16_t index, int16_t state) { w_.lines.AddMsg(text, index, state); }

// Polling first lets a queued stop request set stop_. A changed zone count also halts the run,
// because the run's tables are sized to the count it started with.
bool Diagnose::Halted(const DiagRun& run) {
    w_.pump.Poll();
    return stop_ || w_.zones.ZoneCount() != run.ZoneCount;
}

// The deadline is on the monotonic clock. Each pass waits for one device phase, so a wait can end
// up to one phase later than asked.
void Diagnose::Wait(int64_t ms) {
    const int64_t end = w_.clock.NowMs() + ms;
    while (w_.clock.NowMs() < end)
        w_.pump.WaitPhase();
}

// Only button 3 gives up; any other answer asks for one more try.
bool Diagnose::AskRepeat(const QString& text) {
    return w_.prompts.ShowMsg(text, TextRepeat, QString(), TextIgnore, 1) != 3;
}

// Repeats the write until the bus acknowledges it (result 0) or the operator gives up; the result
// is true only for an acknowledged write.
bool Diagnose::WriteZone(int zone, int16_t code, int16_t value, const QString& question) {
    for (;;) {
        if (w_.bus.SetZoneValue(zone, code, value) == 0)
            return true;
        if (!AskRepeat(question))
            return false;
    }
}

// The aborted line is added only when the operator gave up on the write.
bool Diagnose::ZoneOutputOff(int zone) {
    const QString text = StringFunctions::Sprintf(T(1657), Name(zone));
    if (WriteZone(zone, CodeOutput, 0, text))
        return true;
    AddMsg(text, -1, LineAborted);
    return false;
}

void Diagnose::Progress(float percent) { w_.progress.SetProgressBar(percent); }

QString Diagnose::Name(int zone) const { return w_.zones.ZoneName(zone); }

QString Diagnose::Unit() const { return w_.zones.TemperatureUnitText(); }

// ---- outputs, emergency stop, master answers ------------------------------------

void Diagnose::SetOU(bool on) {
    // Writes ?ENA to every master, one after another. Giving up on one master still lets the later
    // masters be tried.
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetOU"));
    bool everyMaster = true;
    std::vector<uint8_t> masters;
    if (!ep.Step(1, [&] { masters = w_.zones.Masters(); }))
        return;
    // k numbers the masters from 1 in the order they are listed, for the operator's message; it is
    // not the bus address.
    int k = 1;
    for (const uint8_t a : masters) {
        if (!ep.Step(2, [&] {
                for (;;) {
                    if (w_.bus.SetGlobVal(a, QStringLiteral("?ENA"), on ? 1 : 0) == 0)
                        break;
                    const QString text = StringFunctions::Sprintf(T(1633), k, T(on ? 1634 : 1635));
                    if (!AskRepeat(text)) {
                        everyMaster = false;
                        break;
                    }
                }
            }))
            return;
        ++k;
    }
    ep.Step(3, [&] {
        // A master given up keeps its outputs as they were: the record
        // changes only when all of them followed.
        if (everyMaster)
            w_.host.SetOutputsOn(on);
        w_.host.ShowOutputsState();
    });
}

// Briefly lowers the HIW value of one master to the given temperature, so that its contactor
// opens. It then writes the old value back and rewrites the setpoints of that master's zones. The
// result is true as soon as the lowering was acknowledged, even if the later write-back fails.
bool Diagnose::EmergencyStop(const DiagRun& run, int16_t master, int16_t temperature) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("EmergencyStop"));
    bool result = false;
    const int n = run.ZoneCount;
    // Setpoints are kept only for zones that are not monitoring zones; the others stay NoValue and
    // are skipped later.
    std::vector<int16_t> setpoints(size_t(n) + 1, NoValue);
    // Example: master 3 with temperature 250 reads "G03?HIW=" and then writes "G03?HIW=0250".
    const QString cmd = QStringLiteral("G") + Address2(uint8_t(master)) + QStringLiteral("?HIW=");
    QString old;
    bool switched = false;
    if (!ep.Step(1, [&] {
            for (int z = 1; z <= n; ++z)
                if (!w_.zones.IsMonitoringZone(z))
                    setpoints[size_t(z)] = w_.zones.Sollwert(z);
        }))
        return result;
    if (!ep.Step(2, [&] {
            old = w_.bus.OldAsk(cmd);
            // Only an exact ACK counts as switched; the old value read just before is what gets
            // written back later.
            switched = w_.bus.OldAsk(cmd + FourDigits(temperature)) == QString(kAck);
        }))
        return result;
    // False here lets TriacCheck go on with its pass instead of ending in an emergency stop.
    if (!switched) {
        ep.Step(3, [&] { AddMsg(T(1638), -1, LineFault); });
        return false;
    }
    result = true;
    bool restored = false;
    if (!ep.Step(4, [&] {
            Wait(5000);
            // Only an acknowledged write-back puts the HI value back; without
            // one the contactor would open again at the next warm zone.
            if (old.size() == 4)
                restored = w_.bus.OldAsk(cmd + old) == QString(kAck);
            if (!restored)
                AddMsg(T(1636), -1, LineFault);
        }))
        return result;
    // Without a write-back, the setpoints are not rewritten, but the result stays true.
    if (!restored)
        return result;
    if (!ep.Step(5, [&] { Wait(5000); }))
        return result;
    // Only zones of this master that are not monitoring zones get their saved setpoint back;
    // progress rises with each zone number.
    for (int z = 1; z <= n; ++z) {
        if (!ep.Step(6, [&] {
                if (w_.zones.IsMonitoringZone(z) || w_.zones.MasterOf(w_.zones.Address(z)) != uint8_t(master))
                    return;
                WriteZone(z, CodeSetpoint, setpoints[size_t(z)], T(1637) + Name(z));
                Progress(100.0f / float(n) * float(z));
            }))
            return result;
    }
    ep.Step(7, [&] { Progress(0); });
    return result;
}

// Asks each master "G" plus its two-digit address plus the command, for example "G01?APM=". The
// answer for the k-th master sits at offset (k-1)*4 of the result.
QString Diagnose::GetMasterAnswers(const QString& command) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetMasterAnswers"));
    QString result;
    std::vector<uint8_t> masters;
    if (!ep.Step(1, [&] { masters = w_.zones.Masters(); }))
        return result;
    for (const uint8_t a : masters) {
        if (!ep.Step(2, [&] {
                const QString answer = w_.bus.OldAsk(QStringLiteral("G") + Address2(a) + command);
                // One field of four characters per master, or the callers
                // would read the next master's answer as this one's.
                const bool number = answer.size() == 4 &&
                                    std::all_of(answer.begin(), answer.end(), [](QChar c) { return c.isDigit(); });
                result += number ? answer : QStringLiteral("????");
            }))
            return result;
    }
    return result;
}

// ---- settings saved and restored ---------------------------------------------

int16_t Diagnose::SaveKVZconfig(DiagRun& run) {
    // Prepares the station for the checks, and records everything RestoreKVZconfig needs in the
    // run. It returns DiagStopped when halted, when a step fails, or when the operator ends the
    // run at the current-monitoring question.
    ErrPtnr::Proc ep(kModule, QStringLiteral("SaveKVZconfig"));
    std::vector<uint8_t> masters;
    if (!ep.Step(1, [&] {
            // The APM answers are read before any master is written, so the restore knows each
            // master's earlier value.
            run.ApmAnswers = GetMasterAnswers(QStringLiteral("?APM="));
            run.OutputsWereOn = w_.host.OutputsOn();
            AddMsg(T(1645), -1, LineInfo);
            AddMsg(T(1646), -1, LineInfo);
            masters = w_.zones.Masters();
        }))
        return DiagStopped;
    for (size_t k = 1; k <= masters.size(); ++k) {
        if (!ep.Step(2, [&] {
                if (run.ApmAnswers.mid(int((k - 1) * 4), 4) == QStringLiteral("0000"))
                    return;
                while (w_.bus.SetGlobVal(masters[k - 1], QStringLiteral("?APM"), 0) != 0)
                    if (!AskRepeat(StringFunctions::Sprintf(T(1693), int(k))))
                        break;
            }))
            return DiagStopped;
    }
    // ZonesPrepared counts the zones already walked; the restore only goes up to this number, so a
    // run stopped here undoes only what it touched.
    run.ZonesPrepared = 0;
    const int n = run.ZoneCount;
    for (int z = 1; z <= n; ++z) {
        if (Halted(run))
            return DiagStopped;
        bool endOfDiagnosis = false;
        if (!ep.Step(3, [&] {
                const size_t i = size_t(z);
                // A chosen zone is dropped from the check, with a fault line, if it is a
                // monitoring zone, if its group is not in use, or if its sensor-break bit is set.
                if (run.Selected[i]) {
                    int text = 0;
                    if (w_.zones.IsMonitoringZone(z))
                        text = 1649;
                    else if (w_.zones.GroupOf(z) == 0)
                        text = 1651;
                    else if (w_.zones.AlarmDetails(z) & SensorBreakBit)
                        text = 1650;
                    if (text) {
                        AddMsg(StringFunctions::Sprintf(T(text), Name(z)), -1, LineFault);
                        run.Selected[i] = false;
                    }
                }
                // Mode is saved for every zone, chosen or not; output, current monitoring and
                // reference temperature start from neutral values.
                run.SavedMode[i] = uint8_t(w_.zones.Betriebsart(z));
                run.SavedOutput[i] = 0;
                run.SavedCurrentMonitoring[i] = 0;
                run.RefTemp[i] = NoValue;
                if (run.Selected[i]) {
                    // Zones whose device type is 3 have no current-monitoring handling, here or in
                    // the later phases.
                    if (w_.zones.DeviceType(w_.zones.Address(z)) != 3) {
                        run.SavedCurrentMonitoring[i] = w_.zones.Parameter(z, CodeCurrentMonitoring);
                        // An unreadable setting is asked of the operator: button 1 keeps it as on,
                        // button 2 as off, and any other answer ends the diagnosis once this step
                        // returns.
                        if (run.SavedCurrentMonitoring[i] == NoValue) {
                            switch (w_.prompts.ShowMsg(StringFunctions::Sprintf(T(1652), Name(z)), T(1653), T(1654),
                                                       T(1648), 3)) {
                            case 1: run.SavedCurrentMonitoring[i] = 1; break;
                            case 2: run.SavedCurrentMonitoring[i] = 0; break;
                            default: endOfDiagnosis = true; return;
                            }
                        }
                    }
                    // From the first write on the restore owes this zone its settings.
                    run.Prepared[i] = true;
                    // Current monitoring is written off only when it was on; mode 1 follows for
                    // every chosen zone.
                    if (run.SavedCurrentMonitoring[i] > 0)
                        WriteZone(z, CodeCurrentMonitoring, 0, StringFunctions::Sprintf(T(1655), Name(z)));
                    WriteZone(z, CodeMode, 1, StringFunctions::Sprintf(T(1658), Name(z)));
                    // Only a zone that was already in mode 1 has an output worth keeping. Other
                    // zones keep the 0 set above, and the restore then only turns their output
                    // off.
                    if (run.SavedMode[i] == 1) {
                        run.SavedOutput[i] = w_.zones.Stellgrad(z);
                        while (run.SavedOutput[i] == NoValue &&
                               AskRepeat(StringFunctions::Sprintf(T(1656), Name(z)))) {
                            // The next device phase brings the value anew.
                            w_.pump.WaitPhase();
                            run.SavedOutput[i] = w_.zones.Stellgrad(z);
                        }
                    }
                    // A failed zeroing of the output only adds a line; there is no repeat.
                    if (w_.bus.SetZoneValue(z, CodeOutput, 0) != 0)
                        AddMsg(StringFunctions::Sprintf(T(1657), Name(z)), -1, LineAborted);
                } else if (run.SavedMode[i] != 0) {
                    // A zone outside the check whose mode is not 0 is put into mode 0; the restore
                    // writes its mode back.
                    WriteZone(z, CodeMode, 0, StringFunctions::Sprintf(T(1659), Name(z)));
                }
            }))
            return DiagStopped;
        if (endOfDiagnosis)
            return DiagStopped;
        run.ZonesPrepared = int16_t(z);
        Progress(100.0f / float(n) * float(z));
    }
    if (!ep.Step(4, [&] {
            // Outputs are switched on only if they were off. OutputsWereOn tells the restore what
            // to return to.
            if (!run.OutputsWereOn)
                SetOU(true);
        }))
        return DiagStopped;
    Progress(0);
    return DiagComplete;
}

// Undoes SaveKVZconfig for zones 1 to ZonesPrepared, then restores the masters' APM values, then
// the outputs state. Each zone is repeated as a whole while writes fail and the operator asks for
// another try.
void Diagnose::RestoreKVZconfig(DiagRun& run, int32_t outcome) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("RestoreKVZconfig"));
    if (!ep.Step(1, [&] {
            AddMsg(T(1666), -1, LineInfo);
            // After an emergency stop the outputs go off before any zone is
            // put back into a mode that drives it.
            if (outcome == DiagEmergencyStop)
                SetOU(false);
        }))
        return;
    // Zones the station no longer has are not written.
    const int last = std::min<int>(run.ZonesPrepared, w_.zones.ZoneCount());
    // last is at most the current zone count, so zones removed from the station meanwhile are not
    // written; when last is 0, the loop and its division do not run.
    for (int z = 1; z <= last; ++z) {
        if (!ep.Step(2, [&] {
                const size_t i = size_t(z);
                bool keepLine = false;  // a line of this zone that the progress must not overwrite
                for (;;) {
                    int failures = 0;
                    // Mode 1 is skipped because the save already wrote mode 1. The output is
                    // restored next, and then current monitoring, each only if the step before it
                    // succeeded.
                    if (run.Prepared[i]) {
                        bool failed = false;
                        if (run.SavedMode[i] != 1 && w_.bus.SetZoneValue(z, CodeMode, run.SavedMode[i]) != 0)
                            failed = true;
                        if (!failed) {
                            const int16_t out = run.SavedOutput[i];
                            // keepLine makes the info line appear once per zone, even when the
                            // zone is repeated.
                            if (out == NoValue) {
                                // Ignored when it could not be read: nothing to put back.
                                if (!keepLine)
                                    AddMsg(StringFunctions::Sprintf(T(1656), Name(z)), -1, LineInfo);
                                keepLine = true;
                            } else if (out != 0) {
                                failed = w_.bus.SetZoneValue(z, CodeOutput, out) != 0;
                            } else if (w_.zones.Stellgrad(z) != 0) {
                                failed = w_.bus.SetZoneValue(z, CodeOutput, 0) != 0;
                            }
                        }
                        if (!failed && w_.zones.DeviceType(w_.zones.Address(z)) != 3) {
                            // Back to what it was: on, or off when a check left it on.
                            const int16_t now = w_.zones.Parameter(z, CodeCurrentMonitoring);
                            // A saved setting that is not 0 is written back as 1. Otherwise
                            // monitoring is switched off only when it reads as on now.
                            if (run.SavedCurrentMonitoring[i] != 0)
                                failed = w_.bus.SetZoneValue(z, CodeCurrentMonitoring, 1) != 0;
                            else if (now != NoValue && now != 0)
                                failed = w_.bus.SetZoneValue(z, CodeCurrentMonitoring, 0) != 0;
                        }
                        failures += failed ? 1 : 0;
                    } else if (run.SavedMode[i] != 0) {
                        if (w_.bus.SetZoneValue(z, CodeMode, run.SavedMode[i]) != 0)
                            ++failures;
                    }
                    if (failures == 0 || !AskRepeat(T(1647) + Name(z)))
                        break;
                }
                // Index 0 would take the place of the line just added, so the line appends when
                // keepLine is set.
                if (keepLine)
                    AddMsg(T(1665), -1, LineInfo);
                else
                    AddMsg(T(1665), 0, LineInfo);
                Progress(100.0f / float(last) * float(z));
            }))
            return;
    }
    std::vector<uint8_t> masters;
    if (!ep.Step(3, [&] { masters = w_.zones.Masters(); }))
        return;
    // "0000" masters were never written. A short field, or one containing "?", gets a fault line
    // instead of a write. Otherwise the saved number is written back, for example "0012" gives 12.
    for (size_t k = 1; k <= masters.size(); ++k) {
        if (!ep.Step(4, [&] {
                const QString field = run.ApmAnswers.mid(int((k - 1) * 4), 4);
                if (field == QStringLiteral("0000"))
                    return;
                const QString text = StringFunctions::Sprintf(T(1694), int(k));
                if (field.size() < 4 || field.contains(QLatin1Char('?'))) {
                    // What it was is unknown: writing 0 would pass for a restore.
                    AddMsg(text, -1, LineFault);
                    return;
                }
                while (w_.bus.SetGlobVal(masters[k - 1], QStringLiteral("?APM"), LeadingNumber(field)) != 0)
                    if (!AskRepeat(text))
                        break;
            }))
            return;
    }
    // After an emergency stop, step 1 switched the outputs off and they stay off; otherwise they
    // return to their state before the run.
    ep.Step(5, [&] {
        Progress(0);
        if (outcome != DiagEmergencyStop)
            SetOU(run.OutputsWereOn);
    });
}

// Walks zones down from the given zone to 1, turning off the output and the current monitoring of
// prepared zones where they are on. lastFailed is overwritten by each write, so the result only
// tells whether the most recent write failed.
bool Diagnose::ResetZonesVal(const DiagRun& run, int16_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ResetZonesVal"));
    bool lastFailed = false;
    ep.Step(1, [&] {
        for (int n = std::min<int>(zone, run.ZoneCount); n >= 1; --n) {
            // Zones outside the test keep their current monitoring: the
            // restore would never switch it on again.
            if (!run.Prepared[size_t(n)])
                continue;
            if (w_.zones.Stellgrad(n) != 0)
                lastFailed = w_.bus.SetZoneValue(n, CodeOutput, 0) != 0;
            if (w_.zones.DeviceType(w_.zones.Address(n)) != 3 && w_.zones.Parameter(n, CodeCurrentMonitoring) != 0)
                lastFailed = w_.bus.SetZoneValue(n, CodeCurrentMonitoring, 0) != 0;
        }
    });
    return lastFailed;
}

// ---- time and start temperature -------------------------------------------------

int16_t Diagnose::GetCooldownTime(const DiagRun& run) const {
    // The longest DiagTime among the groups of the chosen zones; 0 when no zone is chosen or all
    // their groups have a time of 0.
    int16_t longest = 0;
    for (int z = 1; z <= run.ZoneCount; ++z)
        if (run.Selected[size_t(z)])
            longest = std::max(longest, w_.zones.Group(w_.zones.GroupOf(z)).DiagTime);
    return longest;
}

// Measures every zone that is not a monitoring zone and stores its actual value in RefTemp, which
// TriacCheck later uses as its starting reference. While some zone is above startTemp, the
// operator is asked once. If they choose to wait, the measurement repeats every second until all
// zones are cool or the run halts; any other answer gives DiagStopped.
int16_t Diagnose::CheckStartTemperatur(DiagRun& run, int16_t startTemp) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckStartTemperatur"));
    enum class Verdict { Cool, TooWarm, Cancel };
    bool waiting = false;
    const int n = run.ZoneCount;
    for (;;) {
        int count = 0;
        int16_t highest = 0;
        int hot = 0;
        for (int z = 1; z <= n; ++z) {
            if (Halted(run))
                return DiagStopped;
            if (!ep.Step(1, [&] {
                    Progress(100.0f / float(n) * float(z));
                    if (w_.zones.IsMonitoringZone(z))
                        return;
                    const int16_t t = w_.zones.Istwert(z);
                    run.RefTemp[size_t(z)] = t;
                    if (t == NoValue)
                        return;
                    highest = std::max(highest, t);
                    if (t > startTemp) {
                        hot = z;
                        ++count;
                    }
                }))
                return DiagStopped;
        }
        Verdict verdict = Verdict::Cancel;
        if (!ep.Step(2, [&] {
                if (highest <= startTemp) {
                    // The first verdict line appends; once waiting has begun, each new line takes
                    // the place of the last one.
                    AddMsg(T(1644), waiting ? 0 : -1, LinePassed);
                    Progress(0);
                    verdict = Verdict::Cool;
                    return;
                }
                // One hot zone is named with its temperature; several are given as a count with
                // the highest value.
                const QString text = count == 1
                                         ? StringFunctions::Sprintf(T(1639), Name(hot), run.RefTemp[size_t(hot)], Unit())
                                         : StringFunctions::Sprintf(T(1640), count, highest);
                AddMsg(text, waiting ? 0 : -1, LineAborted);
                if (!waiting) {
                    // Only button 1 waits; the text is shown in the log first and then, with the
                    // extra text, in the message box.
                    waiting = w_.prompts.ShowMsg(text + QStringLiteral("\r\n") + T(1641), T(1642), QString(), T(1643), 1) == 1;
                    if (!waiting)
                        return;
                }
                Wait(1000);
                verdict = Verdict::TooWarm;
            }))
            return DiagStopped;
        if (verdict == Verdict::Cool)
            return DiagComplete;
        if (verdict == Verdict::Cancel)
            return DiagStopped;
    }
}

// ---- the checks --------------------------------------------------------------

int16_t Diagnose::TriacCheck(DiagRun& run) {
    // For MaxDiagTime seconds, watches every zone that is not a monitoring zone. A zone whose
    // temperature rises tempStep_ above its lowest value seen triggers an emergency stop of its
    // master.
    ErrPtnr::Proc ep(kModule, QStringLiteral("TriacCheck"));
    const int n = run.ZoneCount;
    const int16_t duration = run.MaxDiagTime;
    if (!ep.Step(1, [&] { AddMsg(StringFunctions::Sprintf(T(1660), duration), -1, LineInfo); }))
        return DiagStopped;
    // Deadline on the monotonic clock, from the run's longest group time in seconds.
    const int64_t end = w_.clock.NowMs() + int64_t(duration) * 1000;
    for (;;) {
        if (Halted(run))
            return DiagStopped;
        bool emergencyStop = false;
        bool appended = false;  // a line of this pass that the progress line must not overwrite
        for (int z = 1; z <= n && !emergencyStop; ++z) {
            if (!ep.Step(2, [&] {
                    if (w_.zones.IsMonitoringZone(z))
                        return;
                    const size_t i = size_t(z);
                    const int16_t actual = w_.zones.Istwert(z);
                    if (actual != NoValue) {
                        // The reference follows the lowest value. Example with Celsius, where the
                        // step is 5: a reference of 40 and an actual value of 45 is a fault, while
                        // 43 is not.
                        if (run.RefTemp[i] == NoValue || actual < run.RefTemp[i]) {
                            run.RefTemp[i] = actual;
                        } else if (actual - run.RefTemp[i] >= tempStep_) {
                            AddMsg(StringFunctions::Sprintf(T(1661), Name(z), run.RefTemp[i], Unit(), actual), -1, LineFault);
                            appended = true;
                            // Only an acknowledged lowering of HIW ends the check; otherwise the
                            // pass goes on with the next zone.
                            if (EmergencyStop(run, w_.zones.MasterOf(w_.zones.Address(z)), actual))
                                emergencyStop = true;
                        }
                    } else if (run.Selected[i] && (w_.zones.AlarmDetails(z) & SensorBreakBit)) {
                        // A chosen zone without a value and with the sensor-break bit set is
                        // dropped from the later checks.
                        AddMsg(StringFunctions::Sprintf(T(1662), Name(z)), -1, LineFault);
                        appended = true;
                        run.Selected[i] = false;
                    }
                }))
                return DiagStopped;
        }
        if (emergencyStop)
            return DiagEmergencyStop;
        bool done = false;
        if (!ep.Step(3, [&] {
                // The status line replaces the previous one unless this pass appended a fault
                // line.
                AddMsg(StringFunctions::Sprintf(T(1663), duration), appended ? -1 : 0, LineInfo);
                const int64_t now = w_.clock.NowMs();
                // Example: a duration of 60 seconds with 45 seconds left gives (60 - 45) * 100 /
                // 60 = 25 percent.
                if (duration > 0)
                    Progress(float(duration - WholeSeconds(now, end)) * (100.0f / float(duration)));
                done = now >= end;
            }))
            return DiagStopped;
        if (done)
            break;
        w_.pump.WaitPhase();
    }
    if (!ep.Step(4, [&] {
            AddMsg(T(1664), 0, LinePassed);
            Progress(0);
        }))
        return DiagStopped;
    return DiagComplete;
}

// Heats each chosen zone in turn at its group's DiagPower for up to its group's DiagTime seconds.
// A zone passes when it rises tempStep_ above its start value. The run is cancelled when a later
// zone warms with an alarm while this zone heats, or when the heated zone cannot be switched off.
int16_t Diagnose::WiringCheck(DiagRun& run) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("WiringCheck"));
    const int n = run.ZoneCount;
    const QString unit = Unit();
    for (int z = 1; z <= n; ++z) {
        const size_t i = size_t(z);
        Progress(0);
        if (!run.Selected[i])
            continue;
        GroupDiag group;
        if (!ep.Step(1, [&] { group = w_.zones.Group(w_.zones.GroupOf(z)); }))
            return DiagStopped;
        const int16_t power = group.DiagPower;
        const int16_t time = group.DiagTime;

        int16_t start = NoValue;
        // Waits without a time limit for a readable start value; only a halt ends this wait.
        for (;;) {
            if (Halted(run))
                return DiagStopped;
            start = w_.zones.Istwert(z);
            if (start != NoValue)
                break;
            w_.pump.WaitPhase();
        }
        if (!ep.Step(2, [&] {
                // The results of these writes are not checked.
                w_.bus.SetZoneValue(z, CodeOutput, power);
                if (w_.zones.DeviceType(w_.zones.Address(z)) != 3)
                    w_.bus.SetZoneValue(z, CodeCurrentMonitoring, 1);
                AddMsg(StringFunctions::Sprintf(T(1667), Name(z), QStringLiteral("[") + group.name + QStringLiteral("]"), power),
                       -1, LineInfo);
                AddMsg(StringFunctions::Sprintf(T(1668), Name(z), run.RefTemp[i] + tempStep_, unit, start, unit), -1, LineInfo);
            }))
            return DiagStopped;

        enum class Exit { Timeout, Reached, Reversed, SensorBreak, WiringFault };
        Exit exit = Exit::Timeout;
        int16_t actual = start;
        const int64_t startTime = w_.clock.NowMs();
        const int64_t end = startTime + int64_t(time) * 1000;
        while (w_.clock.NowMs() < end) {
            if (Halted(run)) {
                ZoneOutputOff(z);
                return DiagStopped;
            }
            if (!ep.Step(3, [&] {
                    actual = w_.zones.Istwert(z);
                    if (actual == NoValue) {
                        if (w_.zones.AlarmDetails(z) & SensorBreakBit) {
                            AddMsg(StringFunctions::Sprintf(T(1671), Name(z)), -1, LineFault);
                            run.Selected[i] = false;
                            exit = Exit::SensorBreak;
                            return;
                        }
                    } else {
                        // A rise of tempStep_ over the start value passes; a fall of the same size
                        // ends this zone with a fault line, but the run goes on.
                        if (actual - start >= tempStep_) {
                            exit = Exit::Reached;
                            return;
                        }
                        if (start - actual >= tempStep_) {
                            AddMsg(StringFunctions::Sprintf(T(1669), Name(z)), -1, LineFault);
                            exit = Exit::Reversed;
                            return;
                        }
                        // Only zones numbered after z are watched. Their reference follows their
                        // lowest value. A rise of tempStep_ together with an alarm other than
                        // sensor break means heating z warmed another zone.
                        for (int z2 = z + 1; z2 <= n; ++z2) {
                            if (w_.zones.IsMonitoringZone(z2))
                                continue;
                            const int16_t act2 = w_.zones.Istwert(z2);
                            if (act2 == NoValue)
                                continue;
                            int16_t& ref = run.RefTemp[size_t(z2)];
                            if (ref == NoValue || ref >= act2) {
                                ref = act2;
                                continue;
                            }
                            const int16_t alarm = w_.zones.AlarmDetails(z2);
                            if (act2 - ref >= tempStep_ && alarm != 0 && !(alarm & SensorBreakBit)) {
                                AddMsg(StringFunctions::Sprintf(T(1670), Name(z2), ref, unit, act2, unit), 0, LineFault);
                                exit = Exit::WiringFault;
                                return;
                            }
                        }
                    }
                    // The status line, with the heating current to one decimal, replaces the
                    // previous one on every pass.
                    AddMsg(StringFunctions::Sprintf(T(1672), Name(z), run.RefTemp[i] + tempStep_, unit, actual, unit,
                                                    QString::number(double(w_.zones.Heizstrom(z)), 'f', 1)),
                           0, LineInfo);
                    const int64_t now = w_.clock.NowMs();
                    if (time > 0)
                        Progress(float(time - WholeSeconds(now, end)) * (100.0f / float(time)));
                }))
                return DiagStopped;
            // Every exit except a timeout ends the loop at once. Reversed and SensorBreak have
            // already logged their lines, and step 4 adds nothing for them.
            if (exit != Exit::Timeout)
                break;
            w_.pump.WaitPhase();
        }
        // A wiring fault cancels the whole run at once; ResetZonesVal is not called on this path.
        if (exit == Exit::WiringFault) {
            ZoneOutputOff(z);
            return DiagCancelled;
        }
        if (!ep.Step(4, [&] {
                // The verdict follows why the loop ended: a zone that got
                // there in its last pass passed, however late the clock is now.
                if (exit == Exit::Reached) {
                    // Seconds since heating began, for example 12400 ms gives 12.
                    const int64_t seconds = WholeSeconds(startTime, w_.clock.NowMs());
                    AddMsg(StringFunctions::Sprintf(T(1674), Name(z), QString::number(double(w_.zones.Heizstrom(z)), 'f', 1),
                                                    start, unit, actual, unit, qlonglong(seconds)),
                           0, LinePassed);
                } else if (exit == Exit::Timeout) {
                    AddMsg(StringFunctions::Sprintf(T(1673), time), 0, LineFault);
                }
            }))
            return DiagStopped;
        // The heated zone must be off before the next one heats.
        const bool off = ZoneOutputOff(z);
        // Clears the outputs and current monitoring of zones 1 to z that are still active; its
        // result is not used.
        ResetZonesVal(run, int16_t(z));
        if (!off)
            return DiagCancelled;
    }
    return DiagComplete;
}

// ---- the run ----------------------------------------------------------------------

DiagRun Diagnose::NewRun(const std::vector<bool>& chosen) {
    // A step of 9 for unit 2 (degrees F) and 5 otherwise, so both are the same temperature
    // difference.
    tempStep_ = w_.zones.TemperatureUnit() == 2 ? 9 : 5;
    DiagRun run;
    run.Dimension(w_.zones.ZoneCount());
    // A choice shorter than the zone count leaves the remaining zones unchosen; entries beyond the
    // count are ignored.
    for (int z = 1; z <= run.ZoneCount && size_t(z) < chosen.size(); ++z)
        run.Selected[size_t(z)] = chosen[size_t(z)];
    return run;
}

void Diagnose::DoDiagnose(const std::vector<bool>& chosen) {
    // The pump lets input through during a run, so a second start request arriving meanwhile
    // returns here.
    if (running_)
        return;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(running_);

    ErrPtnr::Proc ep(kModule, QStringLiteral("DoDiagnose"));
    DiagRun run;
    if (!ep.Step(1, [&] {
            run = NewRun(chosen);
            run.MaxDiagTime = GetCooldownTime(run);
        }))
        return;
    // Nothing to test: only a message, with no lock, no save and no restore.
    if (run.MaxDiagTime == 0) {
        ep.Step(2, [&] { w_.prompts.ShowMsg(T(1675), QString(), QStringLiteral("OK"), QString(), 3); });
        return;
    }
    // Unlocked on every way out, also when a step was left after an error.
    struct Lock {
        DiagHost& host;
        explicit Lock(DiagHost& h) : host(h) { host.LockDiagControl(true); }
        ~Lock() { host.LockDiagControl(false); }
    } lock(w_.host);
    if (!ep.Step(3, [&] {
            w_.log.ErrLog(0, T(1676), 0, T(1677));
            // stop_ is cleared only here, so a stop left over from an earlier run cannot end this
            // one.
            stop_ = false;
            w_.lines.Clear();
            AddMsg(T(1678), -1, LineInfo);
        }))
        return;

    int16_t outcome = SaveKVZconfig(run);
    if (outcome == DiagComplete) {
        // Computed again because the save phase may have dropped zones. With none left, the checks
        // are skipped, but the restore still runs.
        run.MaxDiagTime = GetCooldownTime(run);
        if (run.MaxDiagTime != 0) {
            AddMsg(T(1679), -1, LinePassed);
            int16_t startTemp = 0;
            // Group 1's start temperature is used for every zone.
            ep.Step(4, [&] { startTemp = w_.zones.Group(1).DiagStartTemp; });
            outcome = CheckStartTemperatur(run, startTemp);
            if (outcome == DiagComplete)
                outcome = TriacCheck(run);
            if (outcome == DiagComplete)
                outcome = WiringCheck(run);
        } else {
            AddMsg(T(1680), -1, LineInfo);
        }
    }
    ep.Step(5, [&] {
        Progress(0);
        struct Ending {
            int line, source, message;
        };
        // Indexed by outcome. A complete run adds no aborted line; every outcome writes its pair
        // of texts to the event log.
        static const Ending endings[] = {{0, 1690, 1691}, {1681, 1682, 1683}, {1684, 1685, 1686}, {1687, 1688, 1689}};
        if (outcome >= 0 && outcome <= 3) {
            const Ending& e = endings[outcome];
            if (e.line)
                AddMsg(T(e.line), -1, LineAborted);
            w_.log.ErrLog(0, T(e.source), 0, T(e.message));
        }
    });
    // The restore runs whatever the outcome, including a save that stopped partway, since it only
    // covers the ZonesPrepared zones.
    ep.Step(6, [&] { RestoreKVZconfig(run, outcome); });
    ep.Step(7, [&] { AddMsg(T(1692), 0, LineInfo); });
}

}  // namespace kvzDiagnose
