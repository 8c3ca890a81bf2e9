/*
 * Defines the parameter tables declared in the header: zone parameters indexed by number,
 * cabinet-wide values with their query commands, information queries and device functions. Each
 * entry carries German, English and Italian names. Zone and global entries also carry a range and
 * a factory value, and zone entries add decimals and whether the value is a temperature. The
 * station fills new zones and cabinets from the factory values and checks every write against the
 * ranges. Unused zone numbers all share one placeholder whose range is 0..0.
 */
#include "SimParams.h"

namespace kvzsim {

namespace {
// Placeholder for every unused zone number: min and max are both 0, so ParamUnused reports it, a
// write of anything but 0 fails the range check, and a factory reset leaves the slot at 0.
constexpr ZoneParamDef Unused{"---", "---", "---", 0, 0, 0, 0, false};
}

// clang-format off
const std::array<ZoneParamDef, ZoneParamCount> ZoneParams = {{
    {"Sollwert", "Setpoint", "Setpoint", 0, 999, 0, 0, true},                                   // P00
    {"Xp Proportionalbereich", "Xp proportional band", "Xp banda proporzionale", 1, 999, 1, 80, false},
    {"Tn Nachstellzeit", "Tn integral time", "Tn tempo integrale", 0, 999, 0, 60, false},
    {"Tv Vorhaltezeit", "Tv derivative time", "Tv tempo derivativo", 0, 999, 0, 5, false},
    {"Stellgradbegrenzung", "Output limit", "Limite uscita", 0, 100, 0, 100, false},
    {"Gruppe", "Group", "Gruppo", 0, 8, 0, 0, false},                                          // P05
    {"Abweichung +", "Deviation +", "Deviazione +", 0, 99, 0, 15, true},
    {"Abweichung -", "Deviation -", "Deviazione -", 0, 99, 0, 15, true},
    {"Untere Temperaturgrenze", "Low temperature limit", "Limite inferiore", 0, 999, 0, 0, true},
    {"Beobachterzone", "Monitoring zone", "Zona di osservazione", 0, 1, 0, 0, false},
    {"Alternative Führungszone", "Alternative leading zone", "Zona guida alternativa", 0, 999, 0, 0, false},
    {"Istwertkorrektur", "Actual value offset", "Correzione valore reale", -99, 99, 0, 0, true},
    Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused, Unused,                       // P12..P20
    {"Stromüberwachung", "Current monitoring", "Controllo corrente", 0, 1, 0, 0, false},         // P21
    {"Stromtoleranz", "Current tolerance", "Tolleranza corrente", 0, 99, 0, 30, false},          // P22
    Unused, Unused,                                                                               // P23, P24
    {"Programm 1 Sollwert", "Program 1 setpoint", "Programma 1 setpoint", 0, 999, 0, 0, true},   // P25
    {"Programm 2 Sollwert", "Program 2 setpoint", "Programma 2 setpoint", 0, 999, 0, 0, true},
    {"Programm 3 Sollwert", "Program 3 setpoint", "Programma 3 setpoint", 0, 999, 0, 0, true},
    {"Programm 4 Sollwert", "Program 4 setpoint", "Programma 4 setpoint", 0, 999, 0, 0, true},   // P28
    Unused, Unused, Unused, Unused, Unused, Unused, Unused,                                       // P29..P35
}};

// Indexed by the GlobalParam enum (G_HiLimit, G_AutoPower, G_KeyLock), so this order must match
// it; a master's cabinet starts from these factory values before the configured HI value and auto
// power mode replace two of them.
const std::array<GlobalParamDef, GlobalParamCount> GlobalParams = {{
    {"HI-Wert", "HI value", "Valore HI", 0, 999, "?HIW", 450},
    {"AutoPowerMode", "AutoPowerMode", "AutoPowerMode", 0, 1, "?APM", 0},
    {"Tastensperre", "Key lock", "Blocco tasti", 0, 1, "?LCK", 0},
}};

// Information entries hold only names and a query command; they have no range and no stored value.
const std::array<InfoParamDef, 3> InfoParams = {{
    {"Protokollversion", "Protocol version", "Versione protocollo", "?PRV"},
    {"Version", "Version", "Versione", "?VER"},
    {"DIP-Schalter", "DIP switches", "Interruttori DIP", "?DS1"},
}};

// Device functions hold only names and the command string that triggers them; like the information
// entries they carry no value.
const std::array<FunctionDef, 2> DeviceFunctions = {{
    {"Neustart", "Restart", "Riavvio", "XRES"},
    {"Standardparameter", "Default parameters", "Parametri standard", "XSTD"},
}};
// clang-format on

}  // namespace kvzsim
