#pragma once
// What the simulator simulates: controllers, their zones, heaters and faults.
// Read from an INI file (--config) or built in (the default station).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvzsim {

enum class TempUnit { Celsius = 0, Fahrenheit = 1 };

// A command whose code the controller refuses (NAK) or ignores (no answer).
struct CommandRule {
    enum class Access { Any, Read, Write };
    int channel = 0;   // 0: every request with this code
    std::string code;  // "MOD", "P00", "ENA", ...
    bool ignore = false;
    Access access = Access::Any;  // only questions ("...="), only settings, or both
};

struct ZoneFaults {
    bool sensorBreak = false;
    bool reversed = false;
    bool triac = false;      // heats without output
    int weakPercent = 100;   // heater delivers this share of its power
    int crossAddress = 0;    // crossed wiring with this zone (address, channel)
    int crossChannel = 0;
    uint16_t extraAlarms = 0;

    bool Any() const
    {
        return sensorBreak || reversed || triac || weakPercent != 100 || crossAddress != 0 || extraAlarms != 0;
    }
};

struct ZoneConfig {
    double heaterPowerW = 500.0;
    double capacityJK = 120.0;  // J/K
    double lossWK = 1.05;       // W/K to ambient
    std::optional<double> startTempC;
    int setpoint = 0;  // controller unit
    int mode = 0;      // 0 off, 1 manual, 2 control
    int output = 0;    // manual output level, %
    ZoneFaults faults;
};

struct ControllerConfig {
    int address = 1;
    std::string type = "KVZ III";
    int master = 1;  // address of the cabinet's master (own address: a master)
    int zoneCount = 15;
    int protocol = 380;
    bool hex = true;
    TempUnit unit = TempUnit::Celsius;
    int az = 101;
    int version = 312;
    // Cabinet settings, used on masters only.
    int hiLimit = 450;
    int autoPower = 0;
    bool outputsOn = true;
    int program = 0;  // active setpoint program (?PRO)
    bool silent = false;
    uint16_t extraStatus = 0;
    std::vector<CommandRule> rules;
    ZoneConfig zoneDefaults;
    std::map<int, ZoneConfig> zones;  // by channel, overrides of zoneDefaults

    bool IsMaster() const { return master == address; }
    ZoneConfig Zone(int channel) const;
};

struct StationConfig {
    double ambientC = 22.0;
    double tuneSeconds = 20.0;
    double restartSeconds = 1.0;
    std::vector<ControllerConfig> controllers;  // ascending address
};

// 270 zones on 18 controllers in three cabinets, protocol 380, degrees C.
StationConfig DefaultStation();

// Reads an INI configuration; on failure returns nothing and sets error
// (with the line number).
std::optional<StationConfig> LoadStationConfig(const std::string& path, std::string& error);
std::optional<StationConfig> ParseStationConfig(const std::string& text, std::string& error);

// Checks addresses, masters, zone counts and cross references.
bool ValidateStationConfig(const StationConfig& config, std::string& error);

}  // namespace kvzsim
