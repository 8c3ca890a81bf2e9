/*
 * Runs the boost and standby switches of the zone page through ZoneCommand jobs. Each switch first
 * disables the buttons the operator must not press meanwhile. It then fills a Job with per-zone
 * callbacks (which zones are taken, the value, an optional test, the write), hands it to
 * ZoneCommand::Run and finally sets the look back; every change of look_ is followed by changed()
 * so the page can redraw. Boost keeps each raised zone's old setpoint in savedBoost_ and its
 * target in boostTarget_, standby keeps the replaced setpoints in savedStandby_, and switching off
 * writes those back. tmrCountdown_Timer counts the boost time down and switches boost off at zero.
 */
#include "parameters/BoostStandby.h"

#include <algorithm>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "parameters/Ports.h"
#include "parameters/ZoneCommandEngine.h"
#include "parameters/ZoneCommands.h"

using ModelNumbers::NoValue;
using ZoneCommand::Value;
using ZoneCommand::Verdict;

namespace {

const QString kModule = QStringLiteral("main_form");

// The lists are indexed by zone number with slot 0 unused; a negative zone or one past the end
// (the zone count grew since the list was sized) reads as NoValue, that is, nothing saved.
int16_t entryOf(const std::vector<int16_t>& list, int zone) {
    return zone >= 0 && size_t(zone) < list.size() ? list[size_t(zone)] : NoValue;
}

}  // namespace

void BoostStandby::changed() {
    // onChange is optional; without it the look still changes but the page is not told.
    if (onChange) onChange();
}

void BoostStandby::cmdBoost_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdBoost_Click"));
    bool allowed = false;
    // A failed step or a refused level ends the click without switching; boostOn picks the
    // direction, so the same button switches on and off.
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(1); }) || !allowed) return;
    ep.Step(2, [&] { DoBoost(!look_.boostOn); });
}

bool BoostStandby::DoBoost(bool on) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DoBoost"));
    bool result = false;
    if (on) {
        int counted = 0;
        if (!ep.Step(1, [&] {
                // Standby and boost are locked out while the targets are worked out and written.
                look_.standbyVisible = false;
                look_.standbyEnabled = false;
                look_.boostEnabled = false;
                changed();
            }))
            return result;
        if (!ep.Step(2, [&] {
                const int n = ZoneCount;
                // Both lists are rebuilt with ZoneCount+1 slots of NoValue, so every zone skipped
                // below stays at nothing to restore.
                savedBoost_.assign(size_t(n) + 1, NoValue);
                boostTarget_.assign(size_t(n) + 1, NoValue);
                for (int z = 1; z <= n; ++z) {
                    clsKVZ_Zone& zone = Zones(z);
                    if (!ChosenOnZonePage(z) || zone.IsMonitoringZone()) continue;
                    // A zone without a setpoint has nothing to raise and nothing to restore.
                    const int16_t sp = zone.Sollwert();
                    if (sp == NoValue) continue;
                    // The target is the setpoint plus the group's boost value, capped at
                    // kSetpointMax: 200 with BoostVal 50 gives 250, and 680 gives 700. With a zero
                    // or negative boost the stored target is the setpoint itself and the zone is
                    // not counted.
                    const int target = std::min(int(sp) + int(GroupInfos(zone.GRUPPE()).BoostVal), int(kSetpointMax));
                    savedBoost_[size_t(z)] = sp;
                    boostTarget_[size_t(z)] = int16_t(std::max(target, int(sp)));
                    if (sp < target) ++counted;
                }
            }))
            return result;
        // When no zone would rise (all at the cap, or none chosen), the buttons are given back and
        // false is returned without writing any zone.
        if (counted == 0) {
            ep.Step(3, [&] {
                modHinweis::ShowMsg(LNG_Main::GetText(1235), QString(), QStringLiteral("OK"), QString(), 4);
                look_.standbyVisible = true;
                look_.standbyEnabled = true;
                look_.boostEnabled = true;
                changed();
            });
            return result;
        }
        if (!ep.Step(4, [&] {
                look_.boostOn = true;
                look_.zoneChoiceEnabled = false;
                // The label takes the form '<seconds> s', using group 1's BoostTime for all zones;
                // tmrCountdown_Timer parses exactly this form.
                look_.countdown = QString::number(GroupInfos(1).BoostTime) + QStringLiteral(" s");
                look_.countdownVisible = true;
                look_.countdownRunning = true;
                changed();
            }))
            return result;
        ZoneCommand::Job job;
        job.firstPass = false;
        job.hourglass = false;
        // Checked again at run time, so a zone whose setpoint reached its target meanwhile is left
        // alone.
        job.taken = [this](int z) {
            const int16_t target = entryOf(boostTarget_, z);
            return target != NoValue && Zones(z).Sollwert() < target;
        };
        job.value = [this](int z) { return Value::Of(entryOf(boostTarget_, z)); };
        job.progress = [](int z) { return LNG_Main::GetText(1236) + QString::number(z); };
        job.write = [](int z, int16_t v) { return Zones(z).SetKVZValue(0, v); };
        // The total is the number of zones counted above, whatever zone is asked.
        job.total = [counted](int) { return counted; };
        job.failureLine = 1295;
        job.failureHeading = Functions::GetHintText(2);
        ZoneCommand::Outcome outcome;
        ep.Step(5, [&] { outcome = ZoneCommand::Run(job); });
        result = outcome.Ok();
        ep.Step(6, [&] {
            // Boost is enabled again only after the run, and tmrCountdown_Timer waits for exactly
            // this before it ends the boost.
            look_.boostEnabled = true;
            changed();
        });
        return result;
    }

    if (!ep.Step(7, [&] {
            look_.standbyVisible = true;
            // Resized, not reassigned: saved setpoints stay, and a grown zone count gets NoValue
            // slots so the test below can index every zone it is given.
            const size_t size = size_t(std::max<int>(ZoneCount, 0)) + 1;
            savedBoost_.resize(size, NoValue);
            look_.boostEnabled = false;
            look_.countdownRunning = false;
            look_.countdownVisible = false;
            look_.countdown.clear();
            look_.boostOn = false;
            changed();
        }))
        return result;
    // The display gets to process input before the restore run starts.
    if (!ep.Step(8, [&] { ModelHooks::display().LetInputThrough(); })) return result;
    ZoneCommand::Job job;
    job.hourglass = false;
    job.letInputThrough = false;
    job.taken = [this](int z) { return entryOf(savedBoost_, z) != NoValue; };
    job.value = [this](int z) { return Value::Of(entryOf(savedBoost_, z)); };
    job.test = [this](int z, int16_t saved) -> Verdict {
        // Set back by hand meanwhile: nothing to restore.
        if (Zones(z).Sollwert() == saved) {
            savedBoost_[size_t(z)] = NoValue;
            return Verdict::Silent();
        }
        return Verdict::Go();
    };
    job.progress = [](int z) { return LNG_Main::GetText(1234) + QString::number(z); };
    job.write = [](int z, int16_t v) { return Zones(z).SetKVZValue(0, v); };
    job.failureLine = 1296;
    job.failureHeading = LNG_Main::GetText(1237);
    ZoneCommand::Outcome outcome;
    ep.Step(9, [&] { outcome = ZoneCommand::Run(job); });
    result = outcome.Ok();
    ep.Step(10, [&] {
        look_.zoneChoiceEnabled = true;
        look_.boostEnabled = true;
        look_.standbyEnabled = true;
        changed();
    });
    return result;
}

void BoostStandby::tmrCountdown_Timer() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("tmrCountdown_Timer"));
    // An empty or one-character label is no running countdown. The last character is cut before
    // parsing, so '118 s' reads as 118 and becomes '117 s'.
    if (!look_.countdownVisible || look_.countdown.size() < 2) return;
    double seconds = 0;
    if (!ep.Step(1, [&] { seconds = ModelNumbers::Val(look_.countdown.left(look_.countdown.size() - 1)); })) return;
    if (seconds < 1) {
        if (!look_.boostEnabled) return;  // a switch is running: the next tick ends the boost
        // The boost was allowed when it came on; its end asks for no login, so
        // a refused login cannot leave the zones raised.
        if (!ep.Step(2, [&] {
                // Clearing the label first makes the size check above ignore later ticks, so the
                // end of the boost is started once.
                look_.countdown.clear();
                changed();
            }))
            return;
        ep.Step(3, [&] { DoBoost(false); });
        return;
    }
    ep.Step(4, [&] {
        look_.countdown = QString::number(qint64(seconds) - 1) + QStringLiteral(" s");
        changed();
    });
}

void BoostStandby::cmdStandby_Click() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdStandby_Click"));
    bool allowed = false;
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(1); }) || !allowed) return;
    if (!ep.Step(2, [&] {
            // The button stays disabled while the zones are written and is enabled with the new
            // state only after the switch step.
            look_.standbyEnabled = false;
            changed();
        }))
        return;
    const bool on = !look_.standbyOn;
    if (!ep.Step(3, [&] { SetZoneStandby(on); })) return;
    ep.Step(4, [&] {
        look_.standbyOn = on;
        look_.standbyEnabled = true;
        changed();
    });
}

void BoostStandby::SetZoneStandby(bool on) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetZoneStandby"));
    bool allowed = false;
    // Checked here too, so a call that does not come from the click also needs level 1.
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(1); }) || !allowed) return;
    if (!ep.Step(2, [&] {
            // Boost is hidden while standby is on.
            look_.boostVisible = !on;
            changed();
        }))
        return;
    PageHold hold(focusLeftMenu, true, true, true);
    // Each switch-on starts from an empty list, so setpoints saved by an earlier standby are
    // dropped.
    if (on && !ep.Step(3, [&] { savedStandby_.assign(size_t(std::max<int>(ZoneCount, 0)) + 1, NoValue); }))
        return;

    ZoneCommand::Job job;
    job.failureHeading = Functions::GetHintText(2);
    job.skippedHeading = 1188;
    if (on) {
        job.taken = ChosenOnZonePage;
        job.value = [](int z) { return Value::Of(GroupInfos(Zones(z).GRUPPE()).Standbyval); };
        job.test = [](int z, int16_t standby) -> Verdict {
            clsKVZ_Zone& zone = Zones(z);
            // Monitoring zones and zones of a write-protected group get Listed verdicts with their
            // own texts, while the cases below are Silent.
            if (zone.IsMonitoringZone()) return Verdict::Listed({1185});
            if (GroupInfos(zone.GRUPPE()).Protect_W) return Verdict::Listed({1186});
            // Without a setpoint there is nothing to restore later.
            const int16_t sp = zone.Sollwert();
            if (sp == NoValue || sp == standby) return Verdict::Silent();
            return Verdict::Go();
        };
        job.progress = [](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(1291), z); };
        job.write = [this](int z, int16_t v) {
            // Saved before the write, also when it then fails.
            if (entryOf(savedStandby_, z) == NoValue) savedStandby_[size_t(z)] = Zones(z).Sollwert();
            return Zones(z).SetKVZValue(0, v);
        };
        job.failureLine = 1309;
    } else {
        job.taken = [this](int z) { return entryOf(savedStandby_, z) != NoValue; };
        job.value = [this](int z) { return Value::Of(entryOf(savedStandby_, z)); };
        job.progress = [](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(1310), z); };
        job.write = [](int z, int16_t v) { return Zones(z).SetKVZValue(0, v); };
        // An entry is cleared only after a successful write, so a zone that failed keeps its saved
        // setpoint and is taken again at the next switch-off.
        job.onSuccess = [this](int z, int16_t) { savedStandby_[size_t(z)] = NoValue; };
        job.failureLine = 1187;
    }
    if (!ep.Step(4, [&] { ZoneCommand::Run(job); })) return;
    hold.Release();
    ep.Step(5, [&] {
        // Boost can be used again only when standby is off.
        look_.boostEnabled = !on;
        changed();
    });
}
