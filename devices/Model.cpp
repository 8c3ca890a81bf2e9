/*
 * Owns the program-wide controller model as a single instance that is created on first use. Zone
 * and Group range-check the number and create the slot on demand. The free functions always
 * forward to whichever model Get returns at that moment.
 */
#include "devices/Model.h"

#include "frame/ErrPtnr.h"
#include "frame/ProgramState.h"

namespace {

std::unique_ptr<KvzModel> g_model;

}  // namespace

// The lookups call Zones() and GroupInfos() at call time, so after Reset they reach the new model.
KvzModel::KvzModel() {
    // Windows of the frame ask names through these; they stay bound to the
    // model that is current when they ask.
    ProgramState::SetZoneNameLookup([](int zone) {
        // A number out of range gives an empty name instead of raising a subscript error.
        return zone >= 1 && zone <= MaxZones ? Zones(zone).ZoneName : QString();
    });
    ProgramState::SetGroupNameLookup([](int group) {
        return group >= 0 && group <= 8 ? GroupInfos(group).name : QString();
    });
}

KvzModel& KvzModel::Get() {
    if (!g_model) g_model.reset(new KvzModel());
    return *g_model;
}

// References returned earlier by Zone or Group point into the destroyed model after this call.
void KvzModel::Reset() { g_model.reset(new KvzModel()); }

clsKVZ_Zone& KvzModel::Zone(int zone) {
    if (zone < 1 || zone > MaxZones)
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Zones(%1): subscript out of range").arg(zone));
    // The zone number is used directly as the index, so slot 0 stays unused.
    auto& slot = zones_[size_t(zone)];
    if (!slot) slot = std::make_unique<clsKVZ_Zone>();
    return *slot;
}

clsGroupInfo& KvzModel::Group(int group) {
    if (group < 0 || group > 8)
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("GroupInfos(%1): subscript out of range").arg(group));
    auto& slot = groups_[size_t(group)];
    if (!slot) slot = std::make_unique<clsGroupInfo>();
    return *slot;
}

clsKVZ_Zone& Zones(int zone) { return KvzModel::Get().Zone(zone); }
clsKVZ_Device& Devices(int address) { return KvzModel::Get().Devices(address); }
DeviceTable& DevicesTable() { return KvzModel::Get().Devices; }
clsGroupInfo& GroupInfos(int group) { return KvzModel::Get().Group(group); }
ZoneParameterList& ZoneParameters() { return KvzModel::Get().ZoneParameters; }
GlobParameterList& GlobParameters() { return KvzModel::Get().GlobParameters; }
InfoParameterList& InfoParameters() { return KvzModel::Get().InfoParameters; }
FunctionList& DeviceFunctions() { return KvzModel::Get().DeviceFunctions; }
FeatureList& DeviceFeatures() { return KvzModel::Get().DeviceFeatures; }
