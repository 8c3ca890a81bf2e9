#pragma once
// The parameters the simulated controllers keep: the 36 zone parameters, the
// cabinet-wide (global) ones and the information queries. The DRIVER files
// shipped beside the program describe exactly this table (a test holds them
// to it), so the station's limits and the simulator's checks agree.
#include <array>
#include <cstdint>

namespace kvzsim {

constexpr int ZoneParamCount = 36;

struct ZoneParamDef {
    const char* nameDe;  // "---" marks an unused number
    const char* nameEn;
    const char* nameIt;
    int16_t min;
    int16_t max;
    int decimals;
    int16_t factory;
    bool temperature;  // value in the controller's temperature unit
};

// Index = parameter number (P00 .. P35).
extern const std::array<ZoneParamDef, ZoneParamCount> ZoneParams;

// Numbers the model itself acts on.
enum ZoneParam : int {
    P_Setpoint = 0,
    P_Xp = 1,          // proportional band, tenths of a kelvin
    P_Tn = 2,          // integral time, s
    P_Tv = 3,          // derivative time, s
    P_OutputLimit = 4, // %
    P_Group = 5,
    P_DeviationHigh = 6,
    P_DeviationLow = 7,
    P_LowLimit = 8,
    P_Monitoring = 9,
    P_LeadingZone = 10,
    P_Offset = 11,
    P_CurrentMonitoring = 21,
    P_CurrentTolerance = 22,
    P_Program1 = 25,  // P25..P28: setpoints of the setpoint programs 1..4
};

constexpr int GroupParamNumber = P_Group;

struct GlobalParamDef {
    const char* nameDe;
    const char* nameEn;
    const char* nameIt;
    int16_t min;
    int16_t max;
    const char* command;  // e.g. "?HIW"
    int16_t factory;
};

enum GlobalParam : int { G_HiLimit = 0, G_AutoPower = 1, G_KeyLock = 2, GlobalParamCount = 3 };
extern const std::array<GlobalParamDef, GlobalParamCount> GlobalParams;

struct InfoParamDef {
    const char* nameDe;
    const char* nameEn;
    const char* nameIt;
    const char* command;
};
extern const std::array<InfoParamDef, 3> InfoParams;

struct FunctionDef {
    const char* nameDe;
    const char* nameEn;
    const char* nameIt;
    const char* command;
};
extern const std::array<FunctionDef, 2> DeviceFunctions;

inline bool ParamUnused(int n) { return ZoneParams[n].min == ZoneParams[n].max; }

}  // namespace kvzsim
