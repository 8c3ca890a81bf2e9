/*
 * Splits the main timer's work into two alternating phases. The device phase reads each
 * controller's status into the device table and sets the lock and watchdog icons. It queues hint
 * 500 once after a zone count change and refreshes every zone inside one database batch. It
 * collects zones whose stored group parameter differs from the station's group and, while online,
 * sends corrections. It then updates the boost and standby items, OutputsOn and the alarm views.
 * The display phase sets the alarm item's text and colour and refreshes values. All output goes
 * through the StatusSink, and a failing step ends its phase.
 */
#include "mainwindow/MainCycle.h"

#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ProgramFlags.h"
#include "devices/kvzAlarms.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/OddnessLog.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/StatusSink.h"

#include <algorithm>

namespace {

const QString kModule = QStringLiteral("main_form");
const QString kProc = QStringLiteral("mainTimer_Timer");
// What the bus cache and zone parameters give when they hold no value; reads below are compared
// with it before they are used.
constexpr int16_t kNoValue = -10024;
// Key under which hint 500 is queued, so another zone count change while it waits adds no second
// entry.
const QString kChnKey = QStringLiteral("CHN_Flag");

// The zone parameter that keeps a controller's zone group; 0 when it keeps
// none. A number outside the record's parameters counts as none.
int16_t groupParameter(int address) {
    // An address outside the table has no record and so no group parameter.
    DeviceTable& table = DevicesTable();
    if (!table.InBounds(address))
        return 0;
    const int16_t p = table(address).Grp_ParamNr;
    // Only 1..35 name a parameter; for example, 0 or 40 give 0, and that controller's zones are
    // not checked.
    return p >= 1 && p <= 35 ? p : 0;
}

// ZoneCount clamped to 0..MaxZones, so zone loops stay inside the model; a negative count gives no
// zones.
int zoneLimit() { return std::clamp<int>(ZoneCount, 0, KvzModel::MaxZones); }

}  // namespace

MainCycle::MainCycle(StatusSink& sink) : sink_(sink), clock_([] { return QTime::currentTime(); }) {}

// phaseFlag_ starts false, so the first tick runs the device phase and sets the flag, and later
// ticks alternate. The timer mark toggles after either phase, even one that ended early.
void MainCycle::Tick() {
    if (phaseFlag_) {
        phaseFlag_ = false;
        DisplayPhase();
    } else {
        phaseFlag_ = true;
        DevicePhase();
    }
    ErrPtnr::Proc ep(kModule, kProc);
    ep.Step(40, [&] { sink_.ToggleTimerMark(); });
}

void MainCycle::DevicePhase() {
    ErrPtnr::Proc ep(kModule, kProc);
    bool locked = false, watchdog = false, zoneCountChanged = false, standby = false, boost = false;
    DeviceTable& table = DevicesTable();

    // Each controller's status word is ORed over all addresses: bit 0x80 sets the lock icon, 0x40
    // the watchdog icon and 0x200 marks a zone count change.
    for (int a = table.LBound(); a <= table.UBound(); ++a) {
        if (!ep.Step(1, [&] {
                const uint16_t status = Bus().KVZ485_GetDeviceStatus(static_cast<uint8_t>(a));
                table(a).SetDeviceStatus(status);
                locked |= (status & 0x80) != 0;
                watchdog |= (status & 0x40) != 0;
                zoneCountChanged |= (status & 0x200) != 0;
            }))
            return;
    }
    if (!ep.Step(2, [&] {
            sink_.ShowLockIcon(locked);
            sink_.ShowWatchdogIcon(watchdog);
        }))
        return;
    if (zoneCountChanged && !ep.Step(3, [&] {
            // HasKey keeps one pending hint 500; the hint timer is started only when the hint is
            // newly queued.
            if (!HintQueue().HasKey(kChnKey)) {
                HintQueue().Add(500, kChnKey);
                sink_.StartHintTimer();
            }
        }))
        return;

    std::vector<int> disagreeing;
    {
        // Every setpoint and alarm change of the phase in one transaction.
        kvzDatabase::LogBatch batch;
        const int zones = zoneLimit();
        for (int z = 1; z <= zones; ++z) {
            if (!ep.Step(4, [&] {
                    clsKVZ_Zone& zone = Zones(z);
                    zone.Refresh_DDE();
                    // Only zones whose controller keeps its group in a parameter are checked.
                    if (const int16_t p = groupParameter(zone.GerAdr); p != 0) {
                        // A value the cache does not hold says nothing about the group.
                        const int16_t stored = zone.Parameter(p);
                        if (stored != kNoValue && stored != zone.GRUPPE())
                            disagreeing.push_back(z);
                    }
                    standby |= zone.IsStandbyEnable();
                    boost |= zone.IsBoostEnable();
                }))
                return;
        }
    }
    // Called even with an empty list, so controllers that agree again are removed from refusals_
    // and noted_.
    if (IsOnline && !ep.Step(5, [&] { correctGroups(disagreeing); }))
        return;
    // Each item's text and colour is written only when it differs from what the sink already
    // shows.
    if (!ep.Step(6, [&] {
            const QString b = boost ? QStringLiteral("B") : QString();
            const int32_t bc = boost ? StatusColours::Boost : StatusColours::ButtonFace;
            if (sink_.ItemText(ItemBoost) != b)
                sink_.SetItemText(ItemBoost, b);
            if (sink_.ItemColour(ItemBoost) != bc)
                sink_.SetItemColour(ItemBoost, bc);
            const QString s = standby ? QStringLiteral("S") : QString();
            const int32_t sc = standby ? StatusColours::Standby : StatusColours::ButtonFace;
            if (sink_.ItemText(ItemStandby) != s)
                sink_.SetItemText(ItemStandby, s);
            if (sink_.ItemColour(ItemStandby) != sc)
                sink_.SetItemColour(ItemStandby, sc);
        }))
        return;
    if (!ep.Step(7, [&] {
            // A missing value (offline, a communication error) says nothing
            // about the outputs: the last known state stands.
            const int32_t v = Bus().KVZ485_GetVal(static_cast<uint8_t>(table.LBound()), 1, 6);
            if (v != kNoValue)
                OutputsOn = v != 0;
        }))
        return;
    if (!ep.Step(8, [&] {
            // The alarm list is requeried only while its tab is shown; otherwise NewLogData stays
            // set, and the first device phase with the tab shown does the requery.
            if (sink_.MainTab() == TabAlarms && NewLogData) {
                Alarms().RefreshData(false);
                NewLogData = false;
            }
        }))
        return;
    ep.Step(9, [&] {
        // Rounded to the nearest second: 12:00:00.600 gives 43201. The top ten then refreshes at
        // most once per second, although the device phase runs twice a second.
        const int32_t second = (clock_().msecsSinceStartOfDay() + 500) / 1000;
        if (second != lastSecond_) {
            lastSecond_ = second;
            if (sink_.MainTab() == TabAlarms)
                Alarms().RefreshTopTen();
        }
    });
}

// Groups disagreeing zones by controller, drops controllers that no longer disagree, then walks
// the table in bus order. offset counts the channels before each controller, so its zones are
// offset+1..offset+channels. Example: with controllers of 4 and 6 channels, the second one's zones
// are 5..10.
void MainCycle::correctGroups(const std::vector<int>& disagreeing) {
    ErrPtnr::Proc ep(kModule, kProc);
    DeviceTable& table = DevicesTable();
    std::map<int, std::vector<int>> byController;
    for (int z : disagreeing)
        byController[Zones(z).GerAdr].push_back(z);
    // A controller that agrees again may be noted anew later.
    for (auto it = refusals_.begin(); it != refusals_.end();) {
        if (!byController.contains(it->first)) {
            noted_.erase(it->first);
            it = refusals_.erase(it);
        } else {
            ++it;
        }
    }
    if (byController.empty())
        return;

    const int zones = zoneLimit();
    int offset = 0;
    for (int a = table.LBound(); a <= table.UBound(); ++a) {
        clsKVZ_Device& dev = table(a);
        const int channels = std::max<int>(dev.anz_kk, 0);
        const auto it = byController.find(a);
        // A controller with a communication error gets no correction; its count neither rises nor
        // resets while it keeps disagreeing.
        if (it != byController.end() && !dev.IsCOMError()) {
            const int16_t p = groupParameter(a);
            const std::vector<int>& mine = it->second;
            bool sent = false;
            if (!ep.Step(10, [&] {
                    // A single disagreeing zone is corrected with one parameter write; several go
                    // as one bus command.
                    if (mine.size() == 1) {
                        clsKVZ_Zone& zone = Zones(mine.front());
                        zone.SetKVZValue(p, zone.GRUPPE());
                        sent = true;
                    } else if (offset + channels <= zones) {
                        // One command with every channel's group, the agreeing
                        // ones included; a controller whose channels reach past
                        // the zone count gets none.
                        QString cmd = StringFunctions::Sprintf(QStringLiteral("G[00]KALP[00]%1="), a, p);
                        for (int k = 1; k <= channels; ++k)
                            cmd += QString::number(Zones(offset + k).GRUPPE());
                        Functions::AskKVZ(cmd);
                        sent = true;
                    }
                }))
                return;
            // refusals_ counts device phases in a row that sent a correction. When it reaches
            // RefusalsBeforeNote (3), one log line is written. noted_ stops a repeat until the
            // controller agrees again and both entries are erased.
            if (sent && ++refusals_[a] >= RefusalsBeforeNote && !noted_[a]) {
                noted_[a] = true;
                if (!ep.Step(11, [&] {
                        Functions::OddnessLog(
                            StringFunctions::Sprintf(QStringLiteral("G[00]: zone groups not taken over in parameter [*] after [*] corrections"),
                                                     a, p, RefusalsBeforeNote));
                    }))
                    return;
            }
        }
        // offset advances for every controller, corrected or not, so the controllers after it keep
        // their zone numbering.
        offset += channels;
    }
}

// While a diagnosis runs, the alarm item shows the diagnosis text and colour instead of any alarm.
void MainCycle::DisplayPhase() {
    ErrPtnr::Proc ep(kModule, kProc);
    if (DiagnoseRunning) {
        if (!ep.Step(20, [&] {
                if (sink_.ItemText(ItemAlarm) != LNG_Main::GetText(1427))
                    sink_.SetItemText(ItemAlarm, LNG_Main::GetText(1428));
                if (sink_.ItemColour(ItemAlarm) != StatusColours::Diagnosis)
                    sink_.SetItemColour(ItemAlarm, StatusColours::Diagnosis);
            }))
            return;
    } else {
        int i = -1;
        if (!ep.Step(21, [&] {
                // i starts at the last LUT index, which is used when offline. Online, the alarm
                // bits of all controllers and of all zones are ORed separately, and the smaller of
                // the two alarm numbers picks the entry. An empty LUT gives -1 and skips step 22.
                i = static_cast<int>(AlarmLUT.size()) - 1;
                if (!IsOnline || i < 0)
                    return;
                int32_t controllerBits = 0, zoneBits = 0;
                DeviceTable& table = DevicesTable();
                for (int a = table.LBound(); a <= table.UBound(); ++a)
                    controllerBits |= static_cast<uint16_t>(table(a).AlarmDetails_Percolated());
                const int zones = zoneLimit();
                for (int z = 1; z <= zones; ++z)
                    zoneBits |= static_cast<uint16_t>(Zones(z).AlarmDetails_Percolated());
                i = std::min(kvzAlarms::MostSignificantAlarmNo(static_cast<int16_t>(controllerBits), 1),
                             kvzAlarms::MostSignificantAlarmNo(static_cast<int16_t>(zoneBits), 2));
            }))
            return;
        // An index outside the LUT leaves the alarm item as it was.
        if (i >= 0 && i < static_cast<int>(AlarmLUT.size()) && !ep.Step(22, [&] {
                const AlarmLutEntry& e = AlarmLUT[size_t(i)];
                if (sink_.ItemText(ItemAlarm) != e.Text)
                    sink_.SetItemText(ItemAlarm, e.Text);
                if (sink_.ItemColour(ItemAlarm) != e.Colour)
                    sink_.SetItemColour(ItemAlarm, e.Colour);
            }))
            return;
    }
    // Values and the outputs display are refreshed on every display phase, whichever alarm branch
    // ran.
    if (!ep.Step(23, [&] { sink_.RefreshValues(); }))
        return;
    ep.Step(24, [&] { sink_.SetSB_OUTPUTS_State(); });
}
