#pragma once

#include <QString>
#include <array>
#include <memory>

#include "devices/GlobParameter.h"
#include "devices/GroupInfos.h"
#include "devices/KvzDevice.h"
#include "devices/KvzZone.h"
#include "devices/ZoneParameter.h"
#include "frame/KeyedCollection.h"

using ZoneParameterList = KeyedCollection<std::shared_ptr<clsKVZ_ZoneParameter>>;
using GlobParameterList = KeyedCollection<std::shared_ptr<clsKVZ_GlobParameter>>;
using InfoParameterList = KeyedCollection<std::shared_ptr<clsKVZ_InfoParameter>>;
using FunctionList = KeyedCollection<std::shared_ptr<clsKVZ_Function>>;
using FeatureList = KeyedCollection<QString>;

// The program-wide controller model: zones 1 to 270, controllers by bus
// address, the zone groups and the collections the description files build.
// Built at start, on identification and on tool activation; the pages read it.
class KvzModel {
public:
    static constexpr int MaxZones = 270;

    static KvzModel& Get();
    // A fresh model (tests).
    static void Reset();

    // Zones(1..270), created on first use.
    clsKVZ_Zone& Zone(int zone);
    // GroupInfos(0..8), created on first use.
    clsGroupInfo& Group(int group);

    DeviceTable Devices;
    ZoneParameterList ZoneParameters;   // key: paramnr as decimal text, ascending
    GlobParameterList GlobParameters;   // key: command, file order
    InfoParameterList InfoParameters;   // key: command, file order
    FunctionList DeviceFunctions;       // key: command, file order
    FeatureList DeviceFeatures;         // "BOOST/STDBY", "TUNING"

    // The last check read at least one description file.
    bool DriverLoaded = false;
    // Read since the last relearn.
    bool GlobParamsReceived = false;
    bool ZoneParamsReceived = false;

    // What the zone page shows, as the last description-file check decided.
    struct ZonePage {
        bool boostStdby = true;
        bool tuning = true;
        bool restart = false;
    } zonePage;

private:
    KvzModel();
    std::array<std::unique_ptr<clsKVZ_Zone>, MaxZones + 1> zones_;
    std::array<std::unique_ptr<clsGroupInfo>, 9> groups_;
};

// The station's own names for the model's parts.
clsKVZ_Zone& Zones(int zone);
clsKVZ_Device& Devices(int address);
DeviceTable& DevicesTable();
ZoneParameterList& ZoneParameters();
GlobParameterList& GlobParameters();
InfoParameterList& InfoParameters();
FunctionList& DeviceFunctions();
FeatureList& DeviceFeatures();
