#pragma once

// A station of n zones on controllers of 15 channels whose value records a
// test writes directly, the groups with colours, and the overview module.

#include "support/TestSupport.h"

#include <map>
#include <ostream>
#include <memory>
#include <utility>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAlarms.h"
#include "frame/MessageDispatcher.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/MainState.h"
#include "overview/OverviewModule.h"

// Readable failures of texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace overviewtest {

constexpr int16_t NoValue = -10024;

// Records by (address, channel); a zone without one has every value missing.
class RecordBus final : public NeutralBus {
public:
    std::map<std::pair<int, int>, ZoneValueRecord> records;
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0; }
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t d, uint8_t z) override {
        const auto it = records.find({d, z});
        if (it == records.end())
            NeutralBus::KVZ485_GetZoneValues(r, d, z);
        else
            *r = it->second;
    }
};

// A record of a zone in a mode with setpoint and actual value.
inline ZoneValueRecord Record(int mode, int setpoint, int actual, int output = 40, int currentTenths = 25) {
    ZoneValueRecord r{};
    auto* v = reinterpret_cast<int16_t*>(&r);
    for (size_t i = 0; i < sizeof r / sizeof(int16_t); ++i)
        v[i] = NoValue;
    r.ZoneStatus = int16_t(mode);
    r.Alarm = 0;
    r.Tuning = 0;
    r.Actual = int16_t(actual);
    r.OutputLevel = int16_t(output);
    r.HeaterCurrent = int16_t(currentTenths);
    r.Quality = 90;
    r.P[0] = int16_t(setpoint);
    r.P[9] = 0;
    return r;
}

// Distinct colours of groups 0..8 (0x00BBGGRR).
inline int32_t GroupColour(int g) { return int32_t(0x101010 * (g + 1) + 0x000040 * g); }

class Station {
public:
    explicit Station(int n) {
        kvztest::App();
        // A test without a work directory of its own gets a temporary one:
        // the settings read here write their defaults back.
        if (Functions::WorkDir() == Functions::AppPath()) {
            ownWorkDir = std::make_unique<QTemporaryDir>();
            Functions::SetWorkDir(ownWorkDir->path());
        }
        LNG_Main::SetLngId(1);
        ProgramState::Reset();
        KvzModel::Reset();
        ModelHooks::Reset();
        MainState::Reset();
        kvzAlarms::DefaultAlarmLUT();
        SetBus(&bus);
        IsOnline = 255;
        Build(n);
        for (int g = 0; g <= 8; ++g) {
            clsGroupInfo& info = GroupInfos(g);
            info.name = g == 0 ? QStringLiteral("Gruppenlose Zonen") : QStringLiteral("Gruppe %1").arg(g);
            info.Farbe = GroupColour(g);
            info.Textfarbe = 0;
            info.UseGroup = true;
        }
    }
    ~Station() {
        SetBus(nullptr);
        IsOnline = 0;
        ToolSettingsIni.clear();
        if (ownWorkDir)
            Functions::SetWorkDir(QString());
    }

    // n zones on controllers 1.. with 15 channels each.
    void Build(int n) {
        const int devices = std::max(1, (n + 14) / 15);
        DevicesTable().ReDim(1, devices);
        for (int d = 1; d <= devices; ++d) {
            Devices(d).SetDeviceNo(uint8_t(d));
            Devices(d).anz_kk = 15;
            Devices(d).Typ = 3;
            Devices(d).Protokollversion = 380;
            Devices(d).SetTemperaturEinheit(1);
        }
        for (int z = 1; z <= n; ++z)
            Zones(z).Init(int16_t(z), int16_t((z - 1) / 15 + 1), int16_t((z - 1) % 15 + 1));
        ZoneCount = int16_t(n);
    }
    // The zone's record as the next device phase takes it.
    void Set(int z, const ZoneValueRecord& r) {
        bus.records[{Zones(z).GerAdr, Zones(z).GerZon}] = r;
        Zones(z).Refresh_DDE();
    }

    RecordBus bus;
    std::unique_ptr<QTemporaryDir> ownWorkDir;
};

}  // namespace overviewtest
