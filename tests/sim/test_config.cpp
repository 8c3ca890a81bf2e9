// Configuration files, the default station, the command line, and the DRIVER
// files held against the simulator's own parameter table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Options.h"
#include "SimConfig.h"
#include "SimParams.h"
#include "Station.h"

using namespace kvzsim;

namespace {

// Besides passing validation, the default station must have 18 controllers with 270 zones between
// them. Three of them are masters, all use protocol 380 or later, and all are in Celsius. The
// cabinet that holds controller 8 counts 90 zones.
TEST(Config, DefaultStationIs270ZonesInThreeCabinets)
{
    StationConfig s = DefaultStation();
    std::string error;
    ASSERT_TRUE(ValidateStationConfig(s, error)) << error;
    ASSERT_EQ(s.controllers.size(), 18u);
    int zones = 0, masters = 0;
    for (auto& c : s.controllers) {
        zones += c.zoneCount;
        masters += c.IsMaster();
        EXPECT_GE(c.protocol, 380);
        EXPECT_EQ(c.unit, TempUnit::Celsius);
    }
    EXPECT_EQ(zones, 270);
    EXPECT_EQ(masters, 3);
    Station st(s);
    EXPECT_EQ(st.cabinets.size(), 3u);
    EXPECT_EQ(st.CabinetZoneCount(*st.Find(8)), 90);
}

TEST(Config, ShippedSampleWithOlderControllers)
{
    std::string error;
    auto s = LoadStationConfig(SIM_SOURCE_DIR "/old-controllers.ini", error);
    ASSERT_TRUE(s) << error;
    bool older = false;
    // One controller below protocol 380 is enough, because the flag is ORed over all of them.
    for (auto& c : s->controllers) older |= c.protocol < 380;
    EXPECT_TRUE(older);
}

TEST(Config, ZoneSectionsAndFaults)
{
    std::string error;
    // Text after ';' is dropped from a value, so Setpoint reads 180. DEVICE_03 names master 2,
    // which is defined earlier in the same text.
    auto s = ParseStationConfig(
        "[STATION]\nAmbient=25\n"
        "[DEVICE_02]\nType=KVZ R\nZones=4\nSetpoint=180 ; comment\nMode=2\n"
        "[DEVICE_02_ZONE_03]\nHeaterPower=800\nSensorBreak=1\nCrossed=2:4\nAlarmBits=0x0080\n"
        "[DEVICE_03]\nMaster=2\nZones=8\nUnit=F\nRefuse=MOD,P00\nIgnore=TUN\n",
        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->controllers.size(), 2u);
    const ControllerConfig& c2 = s->controllers[0];
    EXPECT_EQ(c2.type, "KVZ R");
    ZoneConfig z = c2.Zone(3);
    EXPECT_EQ(z.heaterPowerW, 800.0);
    // Zone 3 sets no setpoint of its own, so it takes the device's Setpoint=180. Zone 1 has no
    // zone section, so it keeps the default heater power of 500 W.
    EXPECT_EQ(z.setpoint, 180);  // from the device's defaults
    EXPECT_TRUE(z.faults.sensorBreak);
    EXPECT_EQ(z.faults.crossChannel, 4);
    EXPECT_EQ(z.faults.extraAlarms, 0x80);
    EXPECT_EQ(c2.Zone(1).heaterPowerW, 500.0);
    // Refuse lists two items and Ignore one, which gives three rules.
    EXPECT_EQ(s->controllers[1].rules.size(), 3u);
    Station st(*s);
    // Crossed=2:4 stores only the partner channel, 4, on zone 3. Building the Station writes the
    // link back, so the entry at zones[3] of device 2 carries 3.
    EXPECT_EQ(st.Find(2)->zones[3].faults.crossChannel, 3);  // the pair knows each other
}

TEST(Config, ErrorsNameTheLine)
{
    struct Bad {
        const char* text;
        const char* part;
    };
    // Each text breaks one rule. The test only asks that parsing fails and that the message
    // contains the fragment, so the wording around the fragment may change.
    for (const Bad& b : std::vector<Bad>{
             {"[DEVICE_01]\nZones=200\n", "line 2"},
             {"[DEVICE_01]\nColour=red\n", "line 2"},
             {"Zones=3\n", "line 1"},
             {"[DEVICE_31]\n", "line 1"},
             {"[DEVICE_02]\nMaster=1\n", "master 1"},  // no master at 1
             {"[DEVICE_01]\n[DEVICE_02]\n[DEVICE_03]\nMaster=1\n", "stands between"},
             {"[DEVICE_01]\nProtocol=380\nHex=0\n", "Hex=1"},
             {"[DEVICE_01]\nZones=2\n[DEVICE_01_ZONE_03]\nMode=1\n", "no zone 3"},
             {"[DEVICE_01]\n[DEVICE_01_ZONE_01]\nCrossed=4:1\n", "crossed"},
         }) {
        std::string error;
        EXPECT_FALSE(ParseStationConfig(b.text, error)) << b.text;
        EXPECT_NE(error.find(b.part), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(LoadStationConfig("/nonexistent/sim.ini", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(Options, CommandLine)
{
    std::string e;
    auto o = ParseOptions({"--config", "a.ini", "--serial", "/dev/pts/3", "--baud", "19200", "--headless"}, e);
    ASSERT_TRUE(o) << e;
    EXPECT_EQ(o->config, "a.ini");
    EXPECT_EQ(o->serial, "/dev/pts/3");
    EXPECT_EQ(o->baud, 19200);
    EXPECT_TRUE(o->headless);
    // Each of these lists must be refused: a flag with no value, --baud given alone, a baud of
    // 12345, an unknown flag, and --show together with --headless.
    for (auto bad : std::vector<std::vector<std::string>>{
             {"--config"}, {"--baud", "9600"}, {"--serial", "x", "--baud", "12345"}, {"--what"}, {"--show", "--headless"}})
        EXPECT_FALSE(ParseOptions(bad, e));
}

// ---- DRIVER files ----

// Windows-1252 to UTF-8 for the letters the files use.
std::string FromCp1252(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        // Bytes below 0x80 are the same in both encodings and pass through unchanged.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            EXPECT_TRUE(c == 0xE4 || c == 0xF6 || c == 0xFC || c == 0xC4 || c == 0xD6 || c == 0xDC || c == 0xDF)
                << "unexpected byte " << int(c);
            // A byte from 0x80 to 0xFF becomes two UTF-8 bytes: its top two bits go into the lead
            // byte and its low six bits into the continuation byte. For example, 0xE4 gives 0xC3
            // then 0xA4.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> parts;
    std::stringstream ss(line);
    for (std::string p; std::getline(ss, p, ',');) {
        // Only spaces are trimmed, and a field of spaces alone becomes empty. getline drops a
        // trailing empty field, so "a," splits into just {"a"}.
        std::size_t b = p.find_first_not_of(' '), e = p.find_last_not_of(' ');
        parts.push_back(b == std::string::npos ? "" : p.substr(b, e - b + 1));
    }
    return parts;
}

TEST(DriverFiles, DescribeWhatTheSimulatorImplements)
{
    const std::map<char, int> lang{{'d', 0}, {'e', 1}, {'i', 2}};
    int files = 0;
    // Two AZ numbers times three language letters make the six files counted at the end; li picks
    // the nameDe, nameEn or nameIt column.
    for (int az : {101, 40})
        for (auto [suffix, li] : lang) {
            char name[32];
            std::snprintf(name, sizeof name, "/DRIVER/AZ%03d_%c.DRV", az, suffix);
            // Binary mode keeps each CR, so the check below can demand CR LF line endings.
            std::ifstream f(std::string(SIM_SOURCE_DIR) + name, std::ios::binary);
            ASSERT_TRUE(f) << name;
            std::stringstream ss;
            ss << f.rdbuf();
            std::string raw = ss.str();
            ++files;
            // CR LF everywhere.
            for (std::size_t i = 0; i < raw.size(); ++i)
                if (raw[i] == '\n') ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << name;
            std::string text = FromCp1252(raw);
            std::vector<std::string> lines;
            std::stringstream ls(text);
            // getline splits at LF; dropping the last character removes the CR that ends each
            // line.
            for (std::string l; std::getline(ls, l);) lines.push_back(l.substr(0, l.size() - 1));

            // p is the zone parameter number; zi, ii and ei are the next entries of the global,
            // info and function tables, and each is advanced only by its own tag.
            int p = 0, zi = 0, ii = 0, ei = 0;
            std::map<std::string, std::string> ctrl;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string& l = lines[i];
                std::size_t eq = l.find('=');
                // Any line that contains '=' and does not start with '@' is kept as a key/value
                // pair for the GRP_param and KVZTyp checks at the end.
                if (l[0] != '@' && eq != std::string::npos) ctrl[l.substr(0, eq)] = l.substr(eq + 1);
                // A tag is a line of exactly '@' and one letter. Its fields sit on the next line,
                // which ++i consumes so that line is never read as a tag or a pair.
                if (l.size() != 2 || l[0] != '@') continue;
                ASSERT_LT(i + 1, lines.size()) << name;
                auto parts = Split(lines[++i]);
                const auto pick = [&](const char* de, const char* en, const char* it) {
                    return std::string(li == 0 ? de : li == 1 ? en : it);
                };
                switch (l[1]) {
                case 'P': {
                    // ++p runs before the lookup, so the first @P line is checked against
                    // ZoneParams[1]; entry 0 is never compared.
                    const ZoneParamDef& d = ZoneParams[++p];
                    if (ParamUnused(p)) {
                        EXPECT_EQ(parts[0], "---") << name << " P" << p;
                        break;
                    }
                    ASSERT_GE(parts.size(), 3u);
                    EXPECT_EQ(parts[0], pick(d.nameDe, d.nameEn, d.nameIt)) << name << " P" << p;
                    EXPECT_EQ(std::stoi(parts[1]), d.min) << name << " P" << p;
                    EXPECT_EQ(std::stoi(parts[2]), d.max) << name << " P" << p;
                    // The decimals field is optional and counts as 0 when it is absent.
                    EXPECT_EQ(parts.size() > 3 ? std::stoi(parts[3]) : 0, d.decimals) << name << " P" << p;
                    break;
                }
                case 'Z': {
                    const GlobalParamDef& g = GlobalParams.at(zi++);
                    // A global entry has exactly four fields: name, minimum, maximum and the
                    // command string.
                    ASSERT_EQ(parts.size(), 4u);
                    EXPECT_EQ(parts[0], pick(g.nameDe, g.nameEn, g.nameIt));
                    EXPECT_EQ(std::stoi(parts[1]), g.min);
                    EXPECT_EQ(std::stoi(parts[2]), g.max);
                    EXPECT_EQ(parts[3], g.command);
                    break;
                }
                case 'I': {
                    const InfoParamDef& d = InfoParams.at(ii++);
                    EXPECT_EQ(parts[0], pick(d.nameDe, d.nameEn, d.nameIt));
                    EXPECT_EQ(parts[1], d.command);
                    break;
                }
                case 'E': {
                    const FunctionDef& d = DeviceFunctions.at(ei++);
                    EXPECT_EQ(parts[0], pick(d.nameDe, d.nameEn, d.nameIt));
                    EXPECT_EQ(parts[1], d.command);
                    break;
                }
                case 'X':
                    EXPECT_EQ(parts[0], "NOBOOST");
                    break;
                default:
                    ADD_FAILURE() << "unknown tag " << l;
                }
            }
            EXPECT_EQ(p, ZoneParamCount - 1) << name;  // P01..P35; P00 is the station's own
            EXPECT_EQ(zi, GlobalParamCount);
            EXPECT_EQ(ii, 3);
            EXPECT_EQ(ei, 2);
            EXPECT_EQ(ctrl["GRP_param"], std::to_string(GroupParamNumber));
            EXPECT_EQ(ctrl["KVZTyp"], az == 101 ? "3" : "2");
        }
    EXPECT_EQ(files, 6);
}

}  // namespace
