/*
 * Implements the zone-page commands as ZoneCommand jobs. Each command checks the operator level
 * and, where it needs one, takes a keypad entry. The multi-zone commands hold the page with a
 * PageHold and fill a Job with lambdas for the value, the first-pass test, the progress text and
 * the bus write. These lambdas capture locals by reference, which holds because ZoneCommand::Run
 * finishes before the command returns. Setpoint writes also update the mirrored parameter of the
 * master's active setpoint program.
 */
#include "parameters/ZoneCommands.h"

#include <QWidget>

#include <map>

#include "devices/AskPath.h"
#include "devices/Model.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"
#include "parameters/Ports.h"
#include "parameters/ZoneCommandEngine.h"

using ModelNumbers::NoValue;
using ZoneCommand::Value;
using ZoneCommand::Verdict;

namespace {

const QString kModule = QStringLiteral("main_form");

// The kinds of value entry: what is written and the keypad's limits.
struct EntryKind {
    // kind is the number sendparam receives, code the SetKVZValue code written, min and max bound
    // the keypad and a relative result, and prompt and progress are text ids.
    int16_t kind;
    int16_t code;
    int16_t min;
    int16_t max;
    int prompt;
    int progress;
};
constexpr EntryKind kEntryKinds[] = {
    {1, 0, 0, 700, 1297, 1298},     // setpoint
    {2, 3000, 0, 100, 1299, 1300},  // output level in percent
    {4, 10, 1, 999, 1342, 1343},    // alternative leading zone (P10)
};

// A relative entry: the zone's present value plus the offset. A zone
// without a present value is passed over, a result outside the range is
// refused rather than sent or clamped.
Value relative(int16_t current, int16_t offset, int16_t min, int16_t max) {
    if (current == NoValue) return Value::Skip();
    // The sum is taken in int so it cannot wrap. A present value of 680 plus 50 gives 730, which
    // is refused against a max of 700; 200 minus 50 gives 150 and is written.
    const int sum = int(current) + int(offset);
    if (sum < min || sum > max) return Value::Refused();
    return Value::Of(int16_t(sum));
}

// The master's answer to "?PRO=": its active setpoint program. Asked once
// per call and master; whether it was asked is kept apart from what it said,
// so a master that answered 0 is not asked again for each of its zones.
struct ProgramAnswer {
    bool asked = false;
    int program = 0;  // 1..11 names a mirror parameter P(program + 24); else none
};

// Parses the answer, rounds half to even and keeps only 1..11. "3" gives 3 and the mirror P27.
// "0.5" rounds to 0 and "12" is out of range, so both mean none. An unparsable answer also gives
// 0.
int programOf(const QString& answer) {
    bool found = false;
    const double v = ModelNumbers::Val(answer, &found);
    if (!found) return 0;
    const double r = ModelNumbers::RoundHalfEven(v);
    // A program that has no setpoint parameter P25..P35 means no mirror.
    if (r < 1 || r > 11) return 0;
    return int(r);
}

}  // namespace

// Both read the zone page's selection at each call, so a job without a first pass sees changes
// made while it runs.
bool ChosenOnZonePage(int zone) { return Overview().ZoneSelection(ChoiceZonePage).IsSelected(zone); }
int ChosenCountOnZonePage() { return Overview().ZoneSelection(ChoiceZonePage).Count; }

// ---- PageHold ----------------------------------------------------------------

PageHold::PageHold(const std::function<void()>& focusLeftMenu, bool focus, bool panel, bool timer)
    : panel_(panel), timer_(timer && Host().FaceplateTimerEnabled()) {
    if (focus && focusLeftMenu) focusLeftMenu();
    if (panel_)
        if (QWidget* w = Overview().FaceplatePage()) w->setEnabled(false);
    // timer_ is true only when the host's faceplate timer is enabled, so Release never switches on
    // a timer that was off.
    if (timer_) Host().Enable_tmrZoneFaceplateRefresh(false);
}

PageHold::~PageHold() {
    try {
        // A destructor must not throw, so a failure while giving the page back is swallowed.
        Release();
    } catch (...) {
    }
}

void PageHold::Release() {
    // released_ makes Release idempotent: an early Release followed by the destructor restores the
    // page only once.
    if (released_) return;
    released_ = true;
    if (timer_) Host().Enable_tmrZoneFaceplateRefresh(true);
    if (panel_)
        if (QWidget* w = Overview().FaceplatePage()) w->setEnabled(true);
}

// ---- commands ----------------------------------------------------------------

QString ZoneCommands::ZoneNamesCaption() { return Overview().SelectionText(ChoiceZonePage); }

// kinds not found in kEntryKinds return without effect. The keypad's how is 0 for cancel and 1 for
// an absolute value; any other value means the entry is an offset.
void ZoneCommands::sendparam(int16_t kind) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("sendparam"));
    const EntryKind* k = nullptr;
    for (const EntryKind& e : kEntryKinds)
        if (e.kind == kind) k = &e;
    if (!k) return;

    // The page is held before the keypad opens, so focus, panel and timer stay held while the
    // operator types.
    PageHold hold(hooks_.focusLeftMenu, true, true, true);
    int16_t entry = 0;
    int16_t how = 0;
    if (!ep.Step(1, [&] {
            how = ParamPorts::ports().keypad(k->min, k->max, entry, LNG_Main::GetText(k->prompt) + ZoneNamesCaption(),
                                             true, 1.0f);
        }))
        return;
    if (how == 0) return;
    bool allowed = false;
    // The level is checked only after an entry was made.
    if (!ep.Step(2, [&] { allowed = ParamPorts::ports().checkLevel(1); }) || !allowed) return;

    bool compare = false;
    // operator[] creates an entry with asked false the first time a master is met.
    std::map<int, ProgramAnswer> programs;  // by master address, for this call only
    // The controller types that keep setpoint programs (all but type 3).
    auto keepsPrograms = [](int zone) { return Devices(Zones(zone).GerAdr).Typ != 3; };

    ZoneCommand::Job job;
    job.taken = ChosenOnZonePage;
    // Computed once per zone during the first pass, before any write. With offset 10 and a present
    // setpoint of 200 the zone gets 210, and a repeat writes 210 again rather than 220.
    job.value = [&](int z) -> Value {
        if (how == 1) return Value::Of(entry);
        clsKVZ_Zone& zone = Zones(z);
        const int16_t current = kind == 1 ? zone.Parameter(0) : kind == 4 ? zone.Parameter(10) : zone.Stellgrad();
        return relative(current, entry, k->min, k->max);
    };
    // A zone listed here goes into the skipped message under text 1241. For setpoints that is a
    // zone of a write-protected group; for output levels, a monitoring zone. For the leading zone
    // it is a monitoring zone, a zone whose entered value equals its own number, or both lines at
    // once.
    job.test = [&](int z, int16_t v) -> Verdict {
        clsKVZ_Zone& zone = Zones(z);
        QList<int> lines;
        if (kind == 1) {
            if (GroupInfos(zone.GRUPPE()).Protect_W) lines << 1239;
        } else if (kind == 2) {
            if (zone.IsMonitoringZone()) lines << 1240;
        } else {
            if (zone.IsMonitoringZone()) lines << 1344;
            if (v == z) lines << 1345;
        }
        return lines.isEmpty() ? Verdict::Go() : Verdict::Listed(lines);
    };
    job.progress = [&](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(k->progress), z); };
    job.write = [&](int z, int16_t v) -> int16_t {
        // The master's program is asked before the first setpoint write to any of its zones, so
        // the mirror can be set on success; type 3 controllers are not asked.
        if (kind == 1 && keepsPrograms(z)) {
            const int master = Devices(Zones(z).GerAdr).Master;
            ProgramAnswer& a = programs[master];
            if (!a.asked) {
                a.asked = true;
                a.program = programOf(Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00]?PRO="), master)));
            }
        }
        return Zones(z).SetKVZValue(k->code, v);
    };
    job.onSuccess = [&](int z, int16_t v) {
        if (kind != 1 || !keepsPrograms(z)) return;
        // Example: the master answered 3, so key "27", if present, takes the zone's written
        // setpoint, and compare triggers one recipe comparison after the run.
        const int program = programs[Devices(Zones(z).GerAdr).Master].program;
        if (program == 0) return;
        // The active program's setpoint follows the written setpoint.
        const QString key = QString::number(program + 24);
        if (!ZoneParameters().HasKey(key)) return;
        ZoneParameters().Item(key)->SetAktVal(z, v);
        compare = true;
    };
    job.failureLine = 1301;
    job.failureHeading = Functions::GetHintText(2);
    job.skippedHeading = 1241;
    if (!ep.Step(3, [&] { ZoneCommand::Run(job); })) return;
    // Skipped when Run's step failed, because the early return comes first.
    if (compare && hooks_.compareRecipes) ep.Step(4, [&] { hooks_.compareRecipes(); });
}

// The mode picks the progress text, and other modes return at once. Here the level is checked
// before the page is held. A zone already in the mode, or a monitoring zone asked for manual, is
// passed silently, so no skipped message is set up.
void ZoneCommands::SetZoneMode(int16_t mode) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetZoneMode"));
    int progress = 0;
    switch (mode) {
    case 2: progress = 1303; break;
    case 1: progress = 1304; break;
    case 0: progress = 1305; break;
    default: return;
    }
    bool allowed = false;
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(1); }) || !allowed) return;
    PageHold hold(hooks_.focusLeftMenu, true, true, true);

    ZoneCommand::Job job;
    job.taken = ChosenOnZonePage;
    job.value = [&](int) { return Value::Of(mode); };
    job.test = [&](int z, int16_t) -> Verdict {
        clsKVZ_Zone& zone = Zones(z);
        if (zone.Betriebsart() == mode) return Verdict::Silent();
        // A monitoring zone has no output to set by hand.
        if (mode == 1 && zone.IsMonitoringZone()) return Verdict::Silent();
        return Verdict::Go();
    };
    job.progress = [&](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(progress), z); };
    job.write = [](int z, int16_t v) { return Zones(z).SetKVZValue(2001, v); };
    job.failureLine = 1306;
    job.failureHeading = Functions::GetHintText(2);
    ep.Step(2, [&] { ZoneCommand::Run(job); });
}

void ZoneCommands::SetTuning(int16_t index) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("chkTune_MouseUp"));
    bool allowed = false;
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(2); }) || !allowed) return;
    int progress = 0;
    if (index == 1)
        progress = 1285;
    else if (index == 0)
        progress = 1286;
    else
        return;
    // Kept as uint8_t so it compares directly with tune() in the test.
    const uint8_t value = uint8_t(index);
    // Only the faceplate timer is held: focus and panel stay as they are.
    PageHold hold(hooks_.focusLeftMenu, false, false, true);

    ZoneCommand::Job job;
    job.taken = ChosenOnZonePage;
    job.value = [&](int) { return Value::Of(value); };
    job.test = [&](int z, int16_t) -> Verdict {
        clsKVZ_Zone& zone = Zones(z);
        if (zone.IsMonitoringZone() || zone.tune() == value) return Verdict::Silent();
        return Verdict::Go();
    };
    job.progress = [&](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(progress), z); };
    job.write = [](int z, int16_t v) { return Zones(z).SetKVZValue(2002, v); };
    // Updates the zone's tuning state in the model so the faceplate refresh shows it.
    job.onSuccess = [](int z, int16_t v) { Zones(z).SetTune(uint8_t(v)); };
    job.failureLine = 1294;
    job.failureHeading = Functions::GetHintText(2);
    if (!ep.Step(2, [&] { ZoneCommand::Run(job); })) return;
    // Released before the refresh, so the timer runs again and the faceplate is redrawn at once;
    // after a failed step the destructor releases instead.
    hold.Release();
    ep.Step(3, [&] { Overview().tmrZoneFaceplateRefresh_Timer(); });
}

void ZoneCommands::AcknowledgeTuning() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdTuneAck_Click"));
    if (!ep.Step(1, [&] {
            if (hooks_.focusLeftMenu) hooks_.focusLeftMenu();
        }))
        return;
    bool allowed = false;
    if (!ep.Step(2, [&] { allowed = ParamPorts::ports().checkLevel(2); }) || !allowed) return;
    PageHold hold(hooks_.focusLeftMenu, false, false, true);

    ZoneCommand::Job job;
    job.taken = ChosenOnZonePage;
    // Without a first pass the choice is read as each zone is reached, and the value decides per
    // zone whether anything is sent.
    job.firstPass = false;
    // Only a zone waiting with a tuning error is written; every chosen zone
    // shows in the progress.
    job.value = [](int z) { return Zones(z).tune() == 2 ? Value::Of(1) : Value::Skip(); };
    job.progress = [](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(1292), z); };
    job.write = [](int z, int16_t v) { return Zones(z).SetKVZValue(2003, v); };
    job.onSuccess = [](int z, int16_t) { Zones(z).SetTune(0); };
    // The divisor is the number of chosen zones. This matches the visited count, because
    // passed-over zones advance the counter too.
    job.total = [](int) { return ChosenCountOnZonePage(); };
    job.failureLine = 1293;
    job.failureHeading = Functions::GetHintText(2);
    ep.Step(3, [&] { ZoneCommand::Run(job); });
}

void ZoneCommands::SwitchOutputs() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("cmdON_Click"));
    bool allowed = false;
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(1); }) || !allowed) return;
    // Toggles: SetOU receives the opposite of the present OutputsOn state.
    ep.Step(2, [&] { Alarms().SetOU(!OutputsOn); });
}

void ZoneCommands::ClickGridParameter(int paramNumber) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ClickGridParameter"));
    int count = 0;
    if (!ep.Step(1, [&] { count = ChosenCountOnZonePage(); })) return;
    // With nothing chosen, only the focus moves to the left menu.
    if (count == 0) {
        ep.Step(2, [&] {
            if (hooks_.focusLeftMenu) hooks_.focusLeftMenu();
        });
        return;
    }
    std::shared_ptr<clsKVZ_ZoneParameter> p;
    if (!ep.Step(3, [&] {
            const QString key = QString::number(paramNumber);
            if (ZoneParameters().HasKey(key)) p = ZoneParameters().Item(key);
        }))
        return;
    // A missing or read-only parameter ends the command silently.
    if (!p || !p->writable) return;

    int16_t entry = 0;
    int16_t how = 0;
    if (!ep.Step(4, [&] {
            how = ParamPorts::ports().keypad(p->min, p->Max, entry,
                                             p->paramname + LNG_Main::GetText(1323) + ZoneNamesCaption(), true,
                                             p->DivFktr);
        }))
        return;
    if (how == 0) return;
    bool allowed = false;
    if (!ep.Step(5, [&] { allowed = ParamPorts::ports().checkLevel(3); }) || !allowed) return;
    PageHold hold(hooks_.focusLeftMenu, false, false, true);

    // min and Max are ordered first, so relative() gets a proper range even when a parameter
    // stores them reversed.
    const int16_t lo = std::min(p->min, p->Max), hi = std::max(p->min, p->Max);
    ZoneCommand::Job job;
    job.taken = ChosenOnZonePage;
    job.firstPass = false;
    // No hourglass here, but the engine still clears the status text and the bar at the end of
    // each run.
    job.hourglass = false;
    job.value = [&](int z) -> Value {
        if (how == 1) return Value::Of(entry);
        return relative(Zones(z).Parameter(p->paramnr), entry, lo, hi);
    };
    job.progress = [&](int z) { return StringFunctions::Sprintf(LNG_Main::GetText(1289), int(p->paramnr), z); };
    job.write = [&](int z, int16_t v) { return p->TrySendVal(int16_t(z), v); };
    job.total = [](int) { return ChosenCountOnZonePage(); };
    job.failureLine = 1302;
    job.failureHeading = Functions::GetHintText(2);
    if (!ep.Step(6, [&] { ZoneCommand::Run(job); })) return;
    // The tables are refilled with the written values before the recipes are compared against
    // them.
    if (!ep.Step(7, [&] {
            if (hooks_.fillTables) hooks_.fillTables();
        }))
        return;
    ep.Step(8, [&] {
        if (hooks_.compareRecipes) hooks_.compareRecipes();
    });
}
