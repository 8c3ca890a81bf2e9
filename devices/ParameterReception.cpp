/*
 * Reads the parameters of the bus controllers into the model, globals first and then zones, while
 * showing progress in the splash or status bar and in a please-wait window. ReceiveParameter sizes
 * the whole run once, and its progress and error counters are passed by reference into both
 * receive passes, so the percentage runs on across the two. A flag held by a scope guard keeps a
 * second reception from starting while one runs, and a closer object clears the wait window when a
 * pass is left early. Every step runs through ErrPtnr, and a step that reports failure ends the
 * method at once.
 */
#include <cmath>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"

namespace kvzAZDriver {

namespace {

const QString kModule = QStringLiteral("kvzAZDriver");

// True only while a ReceptionGuard is alive; ReceptionRunning reports it and ReceiveParameter
// refuses to start while it is set.
bool g_receiving = false;

// Released on every way out of a reception, an error included.
class ReceptionGuard {
public:
    ReceptionGuard() { g_receiving = true; }
    ~ReceptionGuard() { g_receiving = false; }
    ReceptionGuard(const ReceptionGuard&) = delete;
    ReceptionGuard& operator=(const ReceptionGuard&) = delete;
};

// 100 / total x progress in single precision, rounded half to even.
int16_t percent(int16_t total, int16_t progress) {
    if (total <= 0) return 0;
    const float ratio = 100.0f / float(total);
    const float value = ratio * float(progress);
    return static_cast<int16_t>(ModelNumbers::RoundHalfEven(double(value)));
}

// The splash, while visible, takes only the text; otherwise the status bar takes the text and a
// bar filled to progress out of total, unrounded.
void showAction(ModelHooks::Display& display, const QString& text, int16_t total, int16_t progress) {
    if (display.SplashVisible()) {
        display.SetSplashAction(text);
    } else {
        display.SetStatusText(text);
        display.SetProgressBar(100.0f / float(total) * float(progress));
    }
}

void clearAction(ModelHooks::Display& display) {
    if (display.SplashVisible()) {
        display.SetSplashAction(QString());
    } else {
        display.SetStatusText(QString());
        display.SetProgressBar(0);
    }
}

// A reception left after an error does not leave its please-wait window up.
class WaitWindowCloser {
public:
    explicit WaitWindowCloser(ModelHooks::Display& display) : display_(display) {}
    // Runs unless Done() was called. Exceptions are swallowed because a destructor that throws
    // while an error is already unwinding would end the program.
    ~WaitWindowCloser() {
        if (done_) return;
        try {
            clearAction(display_);
            display_.SetWaitText(QString());
            display_.SetWaitProgress(0, 2);
        } catch (...) {
        }
    }
    void Done() { done_ = true; }

private:
    ModelHooks::Display& display_;
    bool done_ = false;
};

}  // namespace

bool ReceptionRunning() { return g_receiving; }

// A master is an entry whose Master field names its own index; slaves name another index. Index 0
// and negative indices are never masters.
bool IsMaster(int index) { return index > 0 && Devices(index).Master == index; }

// Gives 0 when the station is offline or when the counting step fails.
int32_t GetMastersCount() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetMastersCount"));
    int32_t count = 0;
    if (!IsOnline) return count;
    if (!ep.Step(1, [&] {
            // Bus addresses run from 1: the empty table's index 0 is no master.
            DeviceTable& table = DevicesTable();
            for (int i = table.LBound(); i <= table.UBound(); ++i)
                if (IsMaster(i)) ++count;
        }))
        return 0;
    return count;
}

// Counts the entries from 1, so a table that also holds index 0 does not count it. For example,
// bounds 0..5 give 5 and bounds 1..5 also give 5.
int16_t GetKVZ_DeviceCount() {
    const DeviceTable& table = DevicesTable();
    return static_cast<int16_t>(table.LBound() == 0 ? table.UBound() : table.UBound() - table.LBound() + 1);
}

// Either flag may be false to skip that pass. The model's received flag for a pass is set only
// when that pass returned without a failed step.
void ReceiveParameter(bool globals, bool zones) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ReceiveParameter"));
    if (g_receiving) return;
    ReceptionGuard guard;
    int16_t total = 0, progress = 0, errors = 0;
    if (!ep.Step(1, [&] {
            int32_t t = 0;
            if (globals) t = GlobParameters().Count();
            // Every zone parameter is read once per device, so, for example, 20 zone parameters on
            // 6 devices add 120 units of work.
            if (zones) t += ZoneParameters().Count() * GetKVZ_DeviceCount();
            // Progress is counted in int16_t, so a run larger than INT16_MAX is refused rather
            // than wrapped.
            if (t > INT16_MAX) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
            total = static_cast<int16_t>(t);
        }))
        return;
    // Nothing is selected or there are no parameters, so no wait window is opened.
    if (total == 0) return;
    if (globals) {
        if (!ep.Step(2, [&] { ReceiveGlobalParameter(total, progress, errors); })) return;
        if (!ep.Step(3, [&] { KvzModel::Get().GlobParamsReceived = true; })) return;
    }
    if (zones) {
        // A parameter of -1 makes ReceiveZonenParameter read every zone parameter.
        if (!ep.Step(4, [&] { ReceiveZonenParameter(-1, total, progress, errors); })) return;
        ep.Step(5, [&] { KvzModel::Get().ZoneParamsReceived = true; });
    }
}

// Progress advances once per global parameter, not once per master. Each master is then asked that
// parameter, and an answer of "?" counts as an error shown in the wait text.
void ReceiveGlobalParameter(int16_t total, int16_t& progress, int16_t& errors) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ReceiveGlobalParameter"));
    ModelHooks::Display& display = ModelHooks::display();
    WaitWindowCloser closer(display);
    if (!ep.Step(1, [&] {
            display.SetWaitText(LNG_Main::GetText(1607));
            display.SetWaitProgress(0, 1);
        }))
        return;
    const GlobParameterList& list = GlobParameters();
    for (int k = 1; k <= list.Count(); ++k) {
        std::shared_ptr<clsKVZ_GlobParameter> p;
        if (!ep.Step(2, [&] {
                p = list.Item(k);
                ++progress;
                showAction(display, LNG_Main::GetText(1608) + p->paramname, total, progress);
                display.SetWaitProgress(percent(total, progress), 0);
            }))
            return;
        DeviceTable& table = DevicesTable();
        for (int i = table.LBound(); i <= table.UBound(); ++i) {
            if (!ep.Step(3, [&] {
                    if (!IsMaster(i)) return;
                    if (p->AskCmd(static_cast<int16_t>(i)) == QStringLiteral("?")) {
                        ++errors;
                        display.SetWaitText(StringFunctions::Sprintf(LNG_Main::GetText(1609), int(errors)));
                    }
                }))
                return;
        }
    }
    if (!ep.Step(4, [&] { clearAction(display); })) return;
    ep.Step(5, [&] {
        display.SetWaitText(QString());
        display.SetWaitProgress(0, 2);
    });
    // Reached only after a clean end, so the closer leaves the window as steps 4 and 5 set it.
    closer.Done();
}

// A parameter below zero reads every zone parameter for every table entry; any other value reads
// the single list item at that position for each entry. The limits are requested from the first
// table entry only, for all parameters (-1) or for the one given.
void ReceiveZonenParameter(int16_t parameter, int16_t total, int16_t& progress, int16_t& errors) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ReceiveZonenParameter"));
    ModelHooks::Display& display = ModelHooks::display();
    WaitWindowCloser closer(display);
    if (!ep.Step(1, [&] {
            display.SetWaitText(LNG_Main::GetText(1610));
            display.SetWaitProgress(0, 1);
        }))
        return;
    DeviceTable& table = DevicesTable();
    if (parameter < 0) {
        if (!ep.Step(2, [&] {
                clsKVZ_Device& first = table(table.LBound());
                first.AskMin_ParameterLimits(-1);
                first.AskMax_ParameterLimits(-1);
            }))
            return;
        const ZoneParameterList& list = ZoneParameters();
        for (int i = table.LBound(); i <= table.UBound(); ++i) {
            for (int k = 1; k <= list.Count(); ++k) {
                if (!ep.Step(3, [&] {
                        const auto& zp = list.Item(k);
                        ++progress;
                        showAction(display,
                                   StringFunctions::Sprintf(LNG_Main::GetText(1611), i, int(zp->paramnr)), total,
                                   progress);
                        display.SetWaitProgress(percent(total, progress), 0);
                        // A failed read does not stop the loop; it is only counted and shown.
                        if (!zp->Receive4Device(static_cast<int16_t>(i))) {
                            ++errors;
                            display.SetWaitText(StringFunctions::Sprintf(LNG_Main::GetText(1614), int(errors)));
                        }
                    }))
                    return;
                // Lets queued input be handled between reads so the window stays responsive during
                // the long all-zones pass.
                if (!ep.Step(4, [&] { display.LetInputThrough(); })) return;
            }
        }
    } else {
        if (!ep.Step(5, [&] {
                clsKVZ_Device& first = table(table.LBound());
                first.AskMin_ParameterLimits(parameter);
                first.AskMax_ParameterLimits(parameter);
            }))
            return;
        std::shared_ptr<clsKVZ_ZoneParameter> zp;
        // The item at that position, not necessarily the parameter of that number.
        if (!ep.Step(6, [&] { zp = ZoneParameters().Item(parameter); })) return;
        for (int i = table.LBound(); i <= table.UBound(); ++i) {
            if (!ep.Step(7, [&] {
                    ++progress;
                    showAction(display, StringFunctions::Sprintf(LNG_Main::GetText(1613), i, int(zp->paramnr)),
                               total, progress);
                    display.SetWaitProgress(percent(total, progress), 0);
                    if (!zp->Receive4Device(static_cast<int16_t>(i))) {
                        ++errors;
                        display.SetWaitText(StringFunctions::Sprintf(LNG_Main::GetText(1612), int(errors)));
                    }
                }))
                return;
        }
    }
    if (!ep.Step(8, [&] { clearAction(display); })) return;
    ep.Step(9, [&] {
        display.SetWaitText(QString());
        display.SetWaitProgress(0, 2);
    });
    // Reached only after the closing steps succeeded, so the closer does nothing on this path.
    closer.Done();
}

}  // namespace kvzAZDriver
