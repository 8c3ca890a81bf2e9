#pragma once

// A scripted library cache and a recording status bar for the main timer's
// phases, and a small station built into the controller model.

#include <QFile>

#include <map>
#include <vector>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAlarms.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "mainwindow/StatusSink.h"
#include "support/ScriptedBus.h"

namespace kvztest {

constexpr int16_t kNoValue = -10024;

// The library's cache as the scan thread left it: per controller a status
// word, per zone a value record, the outputs bit; writes are recorded.
class CacheBus final : public ScriptedBus {
public:
    std::map<int, uint16_t> status;
    std::map<std::pair<int, int>, ZoneValueRecord> records;
    int32_t outputs = 1;
    QStringList writes;  // "SetValEx(address,channel,code,value)"

    ZoneValueRecord& Record(int address, int channel) {
        ZoneValueRecord& r = records[{address, channel}];
        return r;
    }
    uint16_t KVZ485_GetDeviceStatus(uint8_t d) override {
        const auto it = status.find(d);
        return it == status.end() ? 0 : it->second;
    }
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t d, uint8_t z) override { *r = records[{d, z}]; }
    int32_t KVZ485_GetVal(uint8_t, uint8_t, uint8_t kind) override { return kind == 6 ? outputs : kNoValue; }
    int32_t KVZ485_SetValEx(uint8_t d, uint8_t z, int16_t code, int32_t value) override {
        writes << QStringLiteral("SetValEx(%1,%2,%3,%4)").arg(d).arg(z).arg(code).arg(value);
        return 0;
    }
    QStringList Requests() const {
        QStringList out;
        for (const QByteArray& r : requests)
            out << QString::fromLatin1(r);
        return out;
    }
};

class RecordingSink final : public StatusSink {
public:
    QString texts[9];
    int32_t colours[9] = {};
    bool lock = false, watchdog = false, mark = false;
    int16_t tab = 0;
    int hintStarts = 0, refreshes = 0, outputsShown = 0;

    QString ItemText(int i) const override { return texts[i]; }
    void SetItemText(int i, const QString& t) override { texts[i] = t; }
    int32_t ItemColour(int i) const override { return colours[i]; }
    void SetItemColour(int i, int32_t c) override { colours[i] = c; }
    void ShowLockIcon(bool s) override { lock = s; }
    void ShowWatchdogIcon(bool s) override { watchdog = s; }
    bool WatchdogIconShown() const override { return watchdog; }
    void ToggleTimerMark() override { mark = !mark; }
    int16_t MainTab() const override { return tab; }
    void StartHintTimer() override { ++hintStarts; }
    void RefreshValues() override { ++refreshes; }
    void SetSB_OUTPUTS_State() override {
        ++outputsShown;
        OutputsDisplay::Show(*this);
    }
};

// One controller of the station: its channels and its group parameter.
struct Controller {
    int channels = 15;
    int16_t groupParameter = 0;
};

// Builds the controllers from address 1 on, their zones in address order,
// every group 1..8 in use; zones in control mode with setpoint 220.
inline void BuildStation(CacheBus& bus, const std::vector<Controller>& controllers) {
    KvzModel::Reset();
    SetBus(&bus);
    IsOnline = 255;
    if (controllers.empty())
        DevicesTable().Reset();
    else
        DevicesTable().ReDim(1, int(controllers.size()));
    for (int g = 0; g <= 8; ++g)
        GroupInfos(g).UseGroup = true;
    int zone = 0;
    for (int a = 1; a <= int(controllers.size()); ++a) {
        clsKVZ_Device& d = Devices(a);
        d.SetDeviceNo(uint8_t(a));
        d.anz_kk = int16_t(controllers[size_t(a - 1)].channels);
        d.Grp_ParamNr = controllers[size_t(a - 1)].groupParameter;
        d.Master = uint8_t(a);
        for (int c = 1; c <= d.anz_kk; ++c) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
            ZoneValueRecord& r = bus.Record(a, c);
            r.ZoneStatus = 0x0002;
            r.P[0] = 220;
            r.Actual = 218;
        }
    }
    ZoneCount = int16_t(zone);
}

}  // namespace kvztest
