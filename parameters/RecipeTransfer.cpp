/*
 * Sends the recipe values that differ from the controllers' to the controllers. Plan turns the
 * differences into an ordered list of steps: for each zone taken, its dirty zone parameters and
 * then its mode, followed by one request per dirty global parameter and supporting master.
 * sendChangedParam checks the access level, asks whether every zone or only the chosen ones are
 * sent, runs the plan with a progress bar and a failure count, then calls the compareRecipes and
 * fillTables hooks and reports any failures. g_running, held by RunningGuard, blocks a second
 * transfer and is announced through the runningChanged hook that SetHooks installs. IsRecipeDiffer
 * answers whether a transfer would find anything to send.
 */
#include "parameters/RecipeTransfer.h"

#include "devices/AskPath.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "mainwindow/OverviewApi.h"
#include "parameters/Ports.h"

using ModelNumbers::NoValue;

namespace RecipeTransfer {

namespace {

const QString kModule = QStringLiteral("main_form");
const QString kCrLf = QStringLiteral("\r\n");

bool g_running = false;
Hooks g_hooks;

// Sets the running flag for one scope, so every early return of sendChangedParam clears it again.
class RunningGuard {
public:
    RunningGuard() {
        g_running = true;
        if (g_hooks.runningChanged) g_hooks.runningChanged(true);
    }
    ~RunningGuard() {
        g_running = false;
        // An exception from the hook is swallowed, because a destructor that throws during
        // unwinding ends the program.
        try {
            if (g_hooks.runningChanged) g_hooks.runningChanged(false);
        } catch (...) {
        }
    }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

// The recipe version of the master of each bus address (the zone modes are
// kept in recipes below version 3).
class Versions {
public:
    Versions() {
        const DeviceTable& t = DevicesTable();
        lower_ = t.LBound();
        for (int a = t.LBound(); a <= t.UBound(); ++a) {
            const int master = Devices(a).Master;
            // An address whose master is outside the table uses its own recipe version.
            byAddress_.push_back(t.InBounds(master) ? Devices(master).Rezeptversion : Devices(a).Rezeptversion);
        }
    }
    bool KeepsModes(int address) const {
        const int i = address - lower_;
        // Addresses outside the table never keep modes.
        return i >= 0 && size_t(i) < byAddress_.size() && byAddress_[size_t(i)] < 3;
    }

private:
    int lower_ = 0;
    std::vector<int16_t> byAddress_;
};

bool modeDiffers(clsKVZ_Zone& zone, const Versions& versions) {
    // A zone without a recipe mode has nothing to compare.
    return versions.KeepsModes(zone.GerAdr) && zone.rzpMode != NoValue && zone.rzpMode != zone.Betriebsart();
}

}  // namespace

bool Running() { return g_running; }
void SetHooks(Hooks hooks) { g_hooks = std::move(hooks); }

QString GlobalCommandTail(const QString& cmd, int16_t value) {
    return StringFunctions::Sprintf(QStringLiteral("[*]=[0000]"), cmd, int(value));
}

// Returns false with no recipe name or when offline. IsSupported is asked only after the cheaper
// comparisons have found a difference.
bool IsRecipeDiffer(const QString& recipeName) {
    if (recipeName.isEmpty() || !IsOnline) return false;
    for (const auto& g : GlobParameters())
        if (g->IsDirty()) return true;
    for (const auto& p : ZoneParameters()) {
        // Parameter numbers above 35 have no slot in the zone record and are never compared.
        if (!p->writable || p->paramnr > 35) continue;
        const int top = std::min<int>(p->AnzZones(), KvzModel::MaxZones);
        for (int z = 1; z <= top; ++z) {
            const int16_t recipe = p->RzpVal(z);
            if (recipe == NoValue || Zones(z).Record().P[p->paramnr] == recipe) continue;
            if (p->IsSupported(z)) return true;
        }
    }
    const Versions versions;
    for (int z = 1; z <= ZoneCount; ++z)
        if (modeDiffers(Zones(z), versions)) return true;
    return false;
}

// Zone parameter steps carry the parameter's 1-based position in ZoneParameters, not its paramnr.
// For example, with zones 1 and 3 taken, one parameter dirty in both, and one dirty global
// supported by two masters, the plan has four steps: two zone steps, then two global ones.
std::vector<Step> Plan(const std::function<bool(int zone)>& taken) {
    std::vector<Step> plan;
    const Versions versions;
    const ZoneParameterList& params = ZoneParameters();
    for (int z = 1; z <= ZoneCount; ++z) {
        if (!taken(z)) continue;
        for (int i = 1; i <= params.Count(); ++i) {
            const auto& p = params.Item(i);
            if (p->IsDirty(z)) plan.push_back({Step::ZoneParameter, z, i, 0, 0, p->RzpVal(z), {}});
        }
        clsKVZ_Zone& zone = Zones(z);
        if (modeDiffers(zone, versions)) plan.push_back({Step::ZoneMode, z, 0, 0, 0, zone.rzpMode, {}});
    }
    const GlobParameterList& globals = GlobParameters();
    const DeviceTable& table = DevicesTable();
    for (int g = 1; g <= globals.Count(); ++g) {
        const auto& p = globals.Item(g);
        if (!p->IsDirty()) continue;
        const QString tail = GlobalCommandTail(p->Cmd, p->RzpVal);
        for (int m = table.LBound(); m <= table.UBound(); ++m) {
            if (!kvzAZDriver::IsMaster(m) || !p->IsSupported(m)) continue;
            plan.push_back({Step::Global, 0, 0, g, m, p->RzpVal,
                            StringFunctions::Sprintf(QStringLiteral("G[00]"), m) + tail});
        }
    }
    return plan;
}

Result sendChangedParam() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("sendChangedParam"));
    Result result;
    // A second call during a transfer returns an empty result at once.
    if (g_running) return result;  // one transfer at a time
    RunningGuard guard;
    bool allowed = false;
    if (!ep.Step(1, [&] { allowed = ParamPorts::ports().checkLevel(3); }) || !allowed) return result;
    bool all = true;
    if (!ep.Step(2, [&] {
            // The operator is asked only when fewer zones are chosen than exist; answer 1 sends
            // every zone, and any other answer only the chosen ones.
            if (Overview().ZoneSelection(ChoiceZonePage).Count < ZoneCount)
                all = modHinweis::ShowMsg(LNG_Main::GetText(1324), LNG_Main::GetText(1242), QString(),
                                          LNG_Main::GetText(1243), 2) == 1;
        }))
        return result;
    std::vector<Step> plan;
    if (!ep.Step(3, [&] {
            plan = Plan([all](int z) { return all || Overview().ZoneSelection(ChoiceZonePage).IsSelected(z); });
            // The total counts every master whose value differs from the
            // recipe, also one without the parameter that is then not
            // written: the progress can end below 100 percent.
            int total = 0;
            for (const Step& s : plan)
                if (s.kind != Step::Global) ++total;
            for (const auto& g : GlobParameters()) total += g->CountChanged();
            result.total = total;
        }))
        return result;
    // With nothing to send, the display is never touched.
    if (result.total == 0) return result;

    ModelHooks::Display& display = ModelHooks::display();
    auto failed = [&](int textId) {
        ++result.failures;
        display.SetWaitText(StringFunctions::Sprintf(LNG_Main::GetText(textId), result.total, result.failures));
    };
    if (!ep.Step(4, [&] { display.SetWaitText(StringFunctions::Sprintf(LNG_Main::GetText(1307), result.total)); }))
        return result;
    int done = 0;
    for (const Step& s : plan) {
        if (!ep.Step(5, [&] {
                // Progress is taken before each step: with a total of 4 it shows 0, 25, 50 and 75
                // percent.
                display.SetProgressBar(100.0f / float(result.total) * float(done));
                ++done;
                switch (s.kind) {
                case Step::ZoneParameter:
                    if (ZoneParameters().Item(s.param)->SendRzpVal(int16_t(s.zone)) != 0) failed(1290);
                    break;
                case Step::ZoneMode:
                    if (Zones(s.zone).SetKVZValue(2001, s.value) != 0) failed(1336);
                    break;
                case Step::Global: {
                    const QString answer = Functions::Old_Ask(s.request);
                    const auto& p = GlobParameters().Item(s.global);
                    // A reply of the single ASCII ACK character counts as accepted and stores the
                    // sent value as the master's actual value; any other reply stores NoValue and
                    // counts a failure.
                    if (answer == QString(QChar(6))) {
                        p->SetAktVal(s.master, s.value);
                    } else {
                        p->SetAktVal(s.master, NoValue);
                        failed(1308);
                    }
                    break;
                }
                }
            }))
            break;
        // Input is let through after each zone parameter step. A failed step ends the loop, but
        // the hooks and the display reset below still run.
        if (s.kind == Step::ZoneParameter && !ep.Step(6, [&] { display.LetInputThrough(); })) break;
    }
    ep.Step(7, [&] {
        if (g_hooks.compareRecipes) g_hooks.compareRecipes();
        if (g_hooks.fillTables) g_hooks.fillTables();
    });
    ep.Step(8, [&] {
        display.SetProgressBar(0);
        display.SetWaitText(QString());
    });
    if (result.failures > 0)
        ep.Step(9, [&] {
            modHinweis::ShowMsg(Functions::GetHintText(2) + kCrLf + kCrLf +
                                    StringFunctions::Sprintf(LNG_Main::GetText(1290), result.total, result.failures),
                                QString(), QStringLiteral("OK"), QString(), 3);
        });
    return result;
}

}  // namespace RecipeTransfer
