/*
 * Turns the simulator's INI text into a StationConfig, checks it, and builds the built-in default
 * station. ParseStationConfig reads the text line by line and tracks the current section. Device
 * keys go through DeviceKey, which falls back to ZoneKey, so a device section can also set
 * defaults for all its zones. Keys in a zone section are only test-parsed and kept as text. After
 * the last line they are replayed over their device's final zoneDefaults, and
 * ValidateStationConfig checks the assembled result before it is returned.
 */
#include "SimConfig.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kvzsim {

// Returns a copy: the channel's own override if one was configured, otherwise the device-wide
// zoneDefaults, which every channel without an entry shares.
ZoneConfig ControllerConfig::Zone(int channel) const
{
    auto it = zones.find(channel);
    return it != zones.end() ? it->second : zoneDefaults;
}

StationConfig DefaultStation()
{
    StationConfig s;
    // Three cabinets of six controllers; each cabinet runs its tool at its own temperature.
    const int setpoints[3] = {220, 235, 250};
    // Worked example for address 8: master = (7/6)*6+1 = 7, setpoint = setpoints[1] = 235, heater
    // = 400+50*(7%4) = 550 W. Addresses 1, 7 and 13 are their own masters.
    for (int a = 1; a <= 18; ++a) {
        ControllerConfig c;
        c.address = a;
        c.master = ((a - 1) / 6) * 6 + 1;
        c.zoneCount = 15;
        c.zoneDefaults.mode = 2;
        c.zoneDefaults.setpoint = setpoints[(a - 1) / 6];
        c.zoneDefaults.heaterPowerW = 400.0 + 50.0 * ((a - 1) % 4);
        s.controllers.push_back(c);
    }
    return s;
}

namespace {

std::string Trim(const std::string& s)
{
    // A string of only whitespace yields an empty result.
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// out changes only on success. The check rejects overflow (errno), trailing text (*end) and values
// outside [lo, hi]. With base 0, strtol also accepts a 0x prefix, and a leading 0 is read as
// octal.
bool ToInt(const std::string& text, long lo, long hi, int& out, int base = 10)
{
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(t.c_str(), &end, base);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Trailing text, NaN and infinity are rejected, and an overflowing value fails the range bounds.
// out changes only on success.
bool ToDouble(const std::string& text, double lo, double hi, double& out)
{
    std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ToBool(const std::string& text, bool& out)
{
    // Matching ignores case. Any other word fails and leaves out unchanged.
    std::string t = Upper(Trim(text));
    if (t == "1" || t == "YES" || t == "TRUE" || t == "ON") return out = true, true;
    if (t == "0" || t == "NO" || t == "FALSE" || t == "OFF") return out = false, true;
    return false;
}

// "3:5" or "3.5": address and channel.
bool ToZoneRef(const std::string& text, int& address, int& channel)
{
    // The first ':' or '.' splits the text, so "3.5" gives address 3, channel 5. Only the ranges
    // are checked here; whether that zone exists is checked in ValidateStationConfig.
    std::string t = Trim(text);
    std::size_t sep = t.find_first_of(":.");
    if (sep == std::string::npos) return false;
    return ToInt(t.substr(0, sep), 1, 30, address) && ToInt(t.substr(sep + 1), 1, 128, channel);
}

// key must already be uppercase. An unknown key returns false, and the caller reports it as an
// error.
bool ZoneKey(ZoneConfig& z, const std::string& key, const std::string& value)
{
    if (key == "HEATERPOWER") return ToDouble(value, 0.0, 100000.0, z.heaterPowerW);
    if (key == "CAPACITY") return ToDouble(value, 1.0, 1.0e7, z.capacityJK);
    if (key == "LOSS") return ToDouble(value, 0.001, 1.0e5, z.lossWK);
    if (key == "STARTTEMP") {
        // Parsed into a local first because startTempC is an optional, which stays empty unless
        // the key is given.
        double t = 0;
        if (!ToDouble(value, -50.0, 900.0, t)) return false;
        z.startTempC = t;
        return true;
    }
    if (key == "SETPOINT") return ToInt(value, 0, 999, z.setpoint);
    if (key == "MODE") return ToInt(value, 0, 2, z.mode);
    if (key == "OUTPUT") return ToInt(value, 0, 100, z.output);
    if (key == "SENSORBREAK") return ToBool(value, z.faults.sensorBreak);
    if (key == "REVERSED") return ToBool(value, z.faults.reversed);
    if (key == "TRIAC") return ToBool(value, z.faults.triac);
    if (key == "WEAK") return ToInt(value, 0, 100, z.faults.weakPercent);
    if (key == "CROSSED") return ToZoneRef(value, z.faults.crossAddress, z.faults.crossChannel);
    if (key == "ALARMBITS") {
        int bits = 0;
        if (!ToInt(value, 0, 0xFFFF, bits, 0)) return false;  // 0x.. allowed
        z.faults.extraAlarms = static_cast<uint16_t>(bits);
        return true;
    }
    return false;
}

// Each comma-separated item is trimmed, uppercased and must be exactly three characters. It is
// appended with channel 0 (every request) and the default Any access. An empty value adds nothing
// and succeeds, while an empty item such as "A,,B" fails. Repeating the key appends to the list
// rather than replacing it.
bool RuleList(ControllerConfig& c, const std::string& value, bool ignore)
{
    std::stringstream ss(value);
    std::string item;
    while (std::getline(ss, item, ',')) {
        std::string code = Upper(Trim(item));
        if (code.size() != 3) return false;
        c.rules.push_back({0, code, ignore});
    }
    return true;
}

// Any key not handled here is tried as a zone key on zoneDefaults, so zone settings in a device
// section apply to all its zones.
bool DeviceKey(ControllerConfig& c, const std::string& key, const std::string& value)
{
    if (key == "TYPE") {
        c.type = Trim(value);
        return !c.type.empty() && c.type.size() <= 32;
    }
    if (key == "MASTER") return ToInt(value, 1, 30, c.master);
    if (key == "ZONES") return ToInt(value, 0, 128, c.zoneCount);
    if (key == "PROTOCOL") return ToInt(value, 1, 9999, c.protocol);
    if (key == "HEX") return ToBool(value, c.hex);
    if (key == "UNIT") {
        std::string u = Upper(Trim(value));
        if (u == "C") return c.unit = TempUnit::Celsius, true;
        if (u == "F") return c.unit = TempUnit::Fahrenheit, true;
        return false;
    }
    if (key == "AZ") return ToInt(value, 1, 9999, c.az);
    if (key == "VERSION") return ToInt(value, 0, 9999, c.version);
    if (key == "HILIMIT") return ToInt(value, 0, 999, c.hiLimit);
    if (key == "AUTOPOWER") return ToInt(value, 0, 1, c.autoPower);
    if (key == "OUTPUTSON") return ToBool(value, c.outputsOn);
    if (key == "PROGRAM") return ToInt(value, 0, 4, c.program);
    if (key == "SILENT") return ToBool(value, c.silent);
    if (key == "STATUSBITS") {
        int bits = 0;
        if (!ToInt(value, 0, 0x7FFF, bits, 0)) return false;
        c.extraStatus = static_cast<uint16_t>(bits);
        return true;
    }
    if (key == "REFUSE") return RuleList(c, value, false);
    if (key == "IGNORE") return RuleList(c, value, true);
    return ZoneKey(c.zoneDefaults, key, value);
}

}  // namespace

std::optional<StationConfig> ParseStationConfig(const std::string& text, std::string& error)
{
    StationConfig s;
    s.controllers.clear();
    // Keyed by address, so the controllers come out in ascending order whatever the section order.
    // Reopening a [DEVICE_n] section continues the same device.
    std::map<int, ControllerConfig> devices;
    // Zone sections may come before their device's own keys are complete, so
    // they are kept apart and merged over the final defaults at the end.
    std::map<std::pair<int, int>, std::vector<std::pair<std::string, std::string>>> zoneKeys;

    enum { None, Station, Device, ZoneSec } kind = None;
    int address = 0, channel = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // The message carries the number of the current line, counting blank and comment lines too.
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            if (t.back() != ']') return fail("bad section header");
            // Uppercased so section names match regardless of case.
            std::string name = Upper(Trim(t.substr(1, t.size() - 2)));
            if (name == "STATION") {
                kind = Station;
            } else if (name.rfind("DEVICE_", 0) == 0) {
                std::string rest = name.substr(7);
                std::size_t z = rest.find("_ZONE_");
                if (z == std::string::npos) {
                    if (!ToInt(rest, 1, 30, address)) return fail("bad device address in [" + name + "]");
                    kind = Device;
                    // The default master is replaced by the device's own address, so a new device
                    // is a master unless a MASTER key says otherwise.
                    if (!devices.count(address)) {
                        devices[address].address = address;
                        devices[address].master = address;
                    }
                } else {
                    if (!ToInt(rest.substr(0, z), 1, 30, address) || !ToInt(rest.substr(z + 6), 1, 128, channel))
                        return fail("bad zone section [" + name + "]");
                    kind = ZoneSec;
                    // Creates an entry even for a section without keys. That zone still gets an
                    // override (a copy of the defaults) and still needs its device.
                    zoneKeys[{address, channel}];
                }
            } else {
                return fail("unknown section [" + name + "]");
            }
            continue;
        }
        std::size_t eq = t.find('=');
        if (eq == std::string::npos) return fail("expected key=value");
        std::string key = Upper(Trim(t.substr(0, eq)));
        std::string value = Trim(t.substr(eq + 1));
        std::size_t comment = value.find(';');
        // Text after ';' is a trailing comment, so a value can never contain ';'.
        if (comment != std::string::npos) value = Trim(value.substr(0, comment));
        bool ok = false;
        switch (kind) {
        case None:
            return fail("key outside a section");
        case Station:
            // Unknown station keys leave ok false and end parsing with an error.
            if (key == "AMBIENT") ok = ToDouble(value, -50.0, 100.0, s.ambientC);
            else if (key == "TUNETIME") ok = ToDouble(value, 1.0, 3600.0, s.tuneSeconds);
            else if (key == "RESTARTTIME") ok = ToDouble(value, 0.0, 60.0, s.restartSeconds);
            break;
        case Device:
            ok = DeviceKey(devices[address], key, value);
            break;
        case ZoneSec: {
            // Parsed into a throwaway zone only so a bad key fails with this line's number. The
            // real values are applied after all device keys are known.
            ZoneConfig probe;
            ok = ZoneKey(probe, key, value);
            if (ok) zoneKeys[{address, channel}].push_back({key, value});
            break;
        }
        }
        if (!ok) return fail("bad or unknown key " + key + "=" + value);
    }
    // The map is ordered by (address, channel). The keys are replayed in file order, so a later
    // duplicate wins. These calls cannot fail because each key already passed the probe.
    for (auto& [ref, keys] : zoneKeys) {
        auto it = devices.find(ref.first);
        if (it == devices.end()) {
            error = "zone section for device " + std::to_string(ref.first) + " without [DEVICE_" +
                    std::to_string(ref.first) + "]";
            return std::nullopt;
        }
        ZoneConfig z = it->second.zoneDefaults;
        for (auto& [k, v] : keys) ZoneKey(z, k, v);
        it->second.zones[ref.second] = z;
    }
    // Devices are copied in ascending address order, which the validator requires.
    for (auto& [a, c] : devices) s.controllers.push_back(c);
    if (!ValidateStationConfig(s, error)) return std::nullopt;
    return s;
}

std::optional<StationConfig> LoadStationConfig(const std::string& path, std::string& error)
{
    // Binary mode leaves the bytes unchanged; Trim strips any '\r' at line ends.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    auto s = ParseStationConfig(ss.str(), error);
    if (!s) error = path + ": " + error;
    return s;
}

// The checks run in order, and the first failure sets error and returns false.
bool ValidateStationConfig(const StationConfig& s, std::string& error)
{
    if (s.controllers.empty() || s.controllers.size() > 30) {
        error = "between 1 and 30 controllers are needed";
        return false;
    }
    auto find = [&](int a) -> const ControllerConfig* {
        for (auto& c : s.controllers)
            if (c.address == a) return &c;
        return nullptr;
    };
    int last = 0;
    for (auto& c : s.controllers) {
        // Addresses must be strictly ascending, so duplicates and addresses below 1 are rejected
        // because last starts at 0.
        if (c.address <= last) {
            error = "controllers must be in ascending address order";
            return false;
        }
        last = c.address;
        // From 3.80 on the station speaks to a controller in hexadecimal frames only.
        if (c.protocol >= 380 && !c.hex) {
            error = "controller " + std::to_string(c.address) + ": protocol 380 and above needs Hex=1";
            return false;
        }
        const ControllerConfig* m = find(c.master);
        // The master must exist, must be its own master, and must not sit above the controller's
        // address. A master passes by finding itself.
        if (!m || !m->IsMaster() || c.master > c.address) {
            error = "controller " + std::to_string(c.address) + ": master " + std::to_string(c.master) +
                    " must be a master at a lower or equal address";
            return false;
        }
        // The station assigns a slave to the last master found before it.
        for (auto& o : s.controllers)
            if (o.address > c.master && o.address < c.address && o.IsMaster()) {
                error = "controller " + std::to_string(c.address) + ": master " + std::to_string(o.address) +
                        " stands between it and its master " + std::to_string(c.master);
                return false;
            }
        // Overrides above zoneCount fail, so ZONES=0 rules out any zone section for that device.
        for (auto& [ch, z] : c.zones) {
            if (ch > c.zoneCount) {
                error = "controller " + std::to_string(c.address) + " has no zone " + std::to_string(ch);
                return false;
            }
            // A crossAddress of 0 means no crossed wiring. Otherwise the other controller must
            // exist and have a zone at crossChannel.
            if (z.faults.crossAddress) {
                const ControllerConfig* o = find(z.faults.crossAddress);
                if (!o || z.faults.crossChannel > o->zoneCount) {
                    error = "controller " + std::to_string(c.address) + " zone " + std::to_string(ch) +
                            ": crossed zone does not exist";
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace kvzsim
