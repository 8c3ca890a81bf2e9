/*
 * Carries out one control-channel line against the station and returns its one-line reply.
 * ExecuteControl splits the line into words and handles station-wide commands first. It then
 * requires a controller address the station knows for device commands, and a channel that exists
 * on that controller for zone commands, so each command's checks run in that order. Faults set
 * here live in the controller and zone records; the clear helpers and the CROSSED branch keep a
 * crossed pair linked in both directions.
 */
#include "ControlCommands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace kvzsim {

namespace {

std::string Upper(std::string s)
{
    // Keywords are compared after this, so "ping" and "Ping" both match; toupper gets an unsigned
    // char so bytes above 127 stay defined.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Parses the whole string or fails: "" and "12a" are rejected, as are values out of range and
// overflow of long (errno). With base 0, strtol also takes a 0x prefix, so "0x10" gives 16.
bool Int(const std::string& s, long lo, long hi, int& out, int base = 10)
{
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, base);
    if (errno || *end || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// The same whole-string rule for decimals; infinity and NaN are rejected before the range check.
bool Real(const std::string& s, double lo, double hi, double& out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Always four hex digits of the low 16 bits, e.g. 128 gives "0x0080".
std::string Hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v & 0xFFFFu);
    return buf;
}

// A crossed zone's partner points back at it; clearing the partner's link first keeps it from
// staying crossed with a zone that no longer is.
void ClearZone(Station& s, Zone& z)
{
    if (z.faults.crossAddress) {
        if (Controller* o = s.Find(z.faults.crossAddress))
            if (Zone* p = o->ZoneAt(z.faults.crossChannel)) p->faults.crossAddress = p->faults.crossChannel = 0;
    }
    z.faults = ZoneFaults{};
}

// Resets everything the control channel can set on a controller: silence, REFUSE/IGNORE rules,
// extra status bits and each zone's faults.
void ClearController(Station& s, Controller& c)
{
    c.silent = false;
    c.rules.clear();
    c.extraStatus = 0;
    for (Zone& z : c.zones) ClearZone(s, z);
}

}  // namespace

std::string FaultText(const Zone& z)
{
    std::string t;
    // Joins the names with commas, e.g. a zone with a sensor break at 40 % power gives
    // "sensorbreak,weak=40".
    auto add = [&](const std::string& f) { t += (t.empty() ? "" : ",") + f; };
    if (z.faults.sensorBreak) add("sensorbreak");
    if (z.faults.reversed) add("reversed");
    if (z.faults.triac) add("triac");
    // 100 % is the sound heater, so only other values are listed.
    if (z.faults.weakPercent != 100) add("weak=" + std::to_string(z.faults.weakPercent));
    if (z.faults.crossAddress)
        add("crossed=" + std::to_string(z.faults.crossAddress) + ":" + std::to_string(z.faults.crossChannel));
    if (z.faults.extraAlarms) add("alarm=" + Hex4(z.faults.extraAlarms));
    return t.empty() ? "none" : t;
}

std::string ExecuteControl(Station& s, const std::string& line, const Responder::Counters* counters, bool* quit)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    // Any run of whitespace separates words; the longest command, FAULT with CROSSED, has six.
    for (std::string t; in >> t;) w.push_back(t);
    if (w.empty()) return "ERR empty command";
    if (w.size() > 8) return "ERR too many words";
    const std::string cmd = Upper(w[0]);
    // Missing words read as empty strings, which Int and Real reject, so a short line fails with
    // that command's error text.
    auto arg = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };

    if (cmd == "PING") {
        // Time is the station's clock cut to a whole number; the counters are added only when the
        // caller passes them.
        std::string r = "OK time=" + std::to_string(static_cast<long>(s.Now()));
        if (counters)
            r += " requests=" + std::to_string(counters->requests) + " answered=" + std::to_string(counters->answered) +
                 " refused=" + std::to_string(counters->refused) + " silent=" + std::to_string(counters->silent);
        return r;
    }
    if (cmd == "QUIT") {
        if (w.size() != 1) return "ERR QUIT takes no arguments";
        if (quit) *quit = true;
        return "OK";
    }
    if (cmd == "CLEAR") {
        // A bare CLEAR clears every controller; CLEAR with more words falls through to the address
        // checks and is handled below for a controller or a zone.
        if (w.size() == 1) {
            for (Controller& c : s.Controllers()) ClearController(s, c);
            return "OK";
        }
    }
    if (cmd == "SPEED") {
        double factor = 0;
        // Exactly one argument in 0.1..100; "SPEED 0" or "SPEED 200" gets the usage text.
        if (w.size() != 2 || !Real(arg(1), 0.1, 100.0, factor)) return "ERR SPEED <factor 0.1..100>";
        s.timeScale = factor;
        return "OK";
    }

    int a = 0;
    // From here on every command needs a bus address 1..30 that the station knows.
    if (!Int(arg(1), 1, 30, a)) return "ERR bad address";
    Controller* c = s.Find(a);
    if (!c) return "ERR no controller at " + std::to_string(a);

    if (cmd == "DEVICE") {
        const Cabinet& cab = s.CabinetOf(*c);
        std::ostringstream o;
        o << "OK address=" << c->address << " type=\"" << c->type << "\" master=" << c->master
          << " zones=" << c->zones.size() << " protocol=" << c->protocol << " hex=" << (c->hex ? 1 : 0)
          << " outputs=" << (cab.outputsOn ? 1 : 0) << " status=" << Hex4(s.DeviceStatus(*c))
          << " silent=" << (c->silent ? 1 : 0) << " hiw=" << cab.g[G_HiLimit] << " apm=" << cab.g[G_AutoPower]
          << " chn=" << c->confirmedZones;
        return o.str();
    }
    if (cmd == "SILENT") {
        int on = 1;
        // Without a second argument the controller is silenced; "SILENT 4 0" makes it answer
        // again.
        if (w.size() > 2 && !Int(arg(2), 0, 1, on)) return "ERR SILENT <a> [0|1]";
        c->silent = on == 1;
        return "OK";
    }
    if (cmd == "REFUSE" || cmd == "IGNORE") {
        const std::string usage = "ERR " + cmd + " <a> <code> [<ch>] [READ|WRITE]";
        std::string code = Upper(arg(2));
        int ch = 0;
        CommandRule::Access access = CommandRule::Access::Any;
        // next marks the first word not yet consumed, so the optional channel and access are
        // parsed in order.
        std::size_t next = 3;
        if (code.size() != 3) return usage;
        // A third word counts as the channel only if it is a number 1..128, otherwise it is tried
        // as READ/WRITE. E.g. "REFUSE 3 SUM 2 READ" makes a rule for channel 2, reads only, while
        // "REFUSE 3 SUM 200" ends with the usage text since 200 is neither.
        if (w.size() > next && Int(arg(next), 1, 128, ch)) ++next;
        if (w.size() > next) {
            const std::string a = Upper(arg(next++));
            if (a == "READ") access = CommandRule::Access::Read;
            else if (a == "WRITE") access = CommandRule::Access::Write;
            else return usage;
        }
        // Any word left after channel and access makes the line invalid.
        if (w.size() > next) return usage;
        // Rules accumulate; a second REFUSE for the same code adds another rule instead of
        // replacing the first.
        c->rules.push_back({ch, code, cmd == "IGNORE", access});
        return "OK";
    }
    if (cmd == "ALLOW") {
        std::string code = Upper(arg(2));
        auto& rules = c->rules;
        // Every rule of the code goes, whatever its channel, access or kind.
        rules.erase(std::remove_if(rules.begin(), rules.end(), [&](const CommandRule& r) { return r.code == code; }),
                    rules.end());
        return "OK";
    }
    if (cmd == "DEVSTATUS") {
        int bits = 0;
        // Decimal or 0x hex; the range stops at 0x7FFF, so the top bit cannot be set here.
        if (!Int(arg(2), 0, 0x7FFF, bits, 0)) return "ERR DEVSTATUS <a> <bits>";
        c->extraStatus = static_cast<uint16_t>(bits);
        return "OK";
    }
    if (cmd == "OUTPUTS") {
        int on = 0;
        if (!Int(arg(2), 0, 1, on)) return "ERR OUTPUTS <a> 0|1";
        s.SetOutputs(*c, on == 1);
        return "OK";
    }
    // CLEAR with exactly an address clears that controller; with a channel as well it continues to
    // the channel check.
    if (cmd == "CLEAR" && w.size() == 2) {
        ClearController(s, *c);
        return "OK";
    }

    int ch = 0;
    // Zone commands need a channel that exists on this controller.
    if (!Int(arg(2), 1, 128, ch)) return "ERR bad channel";
    Zone* z = c->ZoneAt(ch);
    if (!z) return "ERR no zone " + std::to_string(ch) + " at " + std::to_string(a);

    if (cmd == "CLEAR") {
        ClearZone(s, *z);
        return "OK";
    }
    if (cmd == "ZONE") {
        std::ostringstream o;
        o.setf(std::ios::fixed);
        o.precision(1);
        o << "OK temp=" << z->tempC << " actual=" << s.MeasuredValue(*c, *z) << " setpoint=" << z->p[P_Setpoint]
          << " mode=" << z->mode << " output=" << s.OutputLevel(*z) << " manual=" << z->manualOutput
          << " p21=" << z->p[P_CurrentMonitoring] << " current=" << z->currentA
          << " alarm=" << Hex4(z->alarm) << " status=" << Hex4(s.ZoneStatus(*c, *z)) << " tune=" << z->tuneState
          << " suggestion=" << z->tuneSuggestion << " faults=" << FaultText(*z);
        return o.str();
    }
    if (cmd == "FAULT") {
        std::string kind = Upper(arg(3));
        int on = 1;
        if (kind == "SENSORBREAK" || kind == "REVERSED" || kind == "TRIAC") {
            // The optional 0|1 defaults to 1; the nested conditional picks which flag receives the
            // value.
            if (w.size() > 4 && !Int(arg(4), 0, 1, on)) return "ERR FAULT <a> <ch> " + kind + " [0|1]";
            (kind == "SENSORBREAK" ? z->faults.sensorBreak : kind == "REVERSED" ? z->faults.reversed : z->faults.triac) =
                on == 1;
            return "OK";
        }
        if (kind == "WEAK") {
            int pct = 0;
            if (!Int(arg(4), 0, 100, pct)) return "ERR FAULT <a> <ch> WEAK <0..100>";
            z->faults.weakPercent = pct;
            return "OK";
        }
        if (kind == "ALARM") {
            int bits = 0;
            if (!Int(arg(4), 0, 0xFFFF, bits, 0)) return "ERR FAULT <a> <ch> ALARM <bits>";
            z->faults.extraAlarms = static_cast<uint16_t>(bits);
            return "OK";
        }
        if (kind == "CROSSED") {
            int a2 = 0, ch2 = 0;
            // Both partner numbers may be 0; a2 of 0 removes the crossing, and ch2 then does not
            // matter.
            if (!Int(arg(4), 0, 30, a2) || !Int(arg(5), 0, 128, ch2)) return "ERR FAULT <a> <ch> CROSSED <a2> <ch2>";
            Zone* other = nullptr;
            if (a2 != 0) {
                Controller* c2 = s.Find(a2);
                other = c2 ? c2->ZoneAt(ch2) : nullptr;
                // The partner must exist and must not be this zone itself.
                if (!other || other == z) return "ERR no such partner zone";
                // A partner already crossed with this same zone is accepted, so repeating the same
                // CROSSED line succeeds.
                if (other->faults.crossAddress && !(other->faults.crossAddress == a && other->faults.crossChannel == ch))
                    return "ERR partner zone is crossed with another zone";
            }
            // Any earlier partner of this zone is released before the new link is set. Trace: zone
            // 1:2 crossed with 5:6, then "FAULT 1 2 CROSSED 3 4" clears 5:6, sets 1:2 to 3:4 and
            // 3:4 to 1:2.
            if (z->faults.crossAddress)
                if (Controller* oc = s.Find(z->faults.crossAddress))
                    if (Zone* old = oc->ZoneAt(z->faults.crossChannel)) old->faults.crossAddress = old->faults.crossChannel = 0;
            z->faults.crossAddress = a2;
            // Undoing with a2 of 0 also zeroes the channel, whatever ch2 was given.
            z->faults.crossChannel = a2 ? ch2 : 0;
            if (other) {
                other->faults.crossAddress = a;
                other->faults.crossChannel = ch;
            }
            return "OK";
        }
        return "ERR unknown fault " + kind;
    }
    if (cmd == "SET") {
        std::string what = Upper(arg(3));
        if (what == "TEMP") {
            double t = 0;
            if (!Real(arg(4), -50.0, 900.0, t)) return "ERR SET <a> <ch> TEMP <degC>";
            s.SetTemperature(*z, t);
            return "OK";
        }
        int v = 0;
        // The value is parsed before the keyword is checked, so an unknown keyword with a
        // non-numeric value still gets "ERR bad value".
        if (!Int(arg(4), -32768, 32767, v)) return "ERR bad value";
        if (what == "MODE") return s.SetMode(*c, *z, v) ? "OK" : "ERR mode 0..2";
        if (what == "OUTPUT") return s.SetManualOutput(*c, *z, v) ? "OK" : "ERR output 0..100";
        int n = 0;
        // Parameter keywords are P plus exactly two decimal digits, e.g. "P05" is parameter 5;
        // "P5" or a number at or past ZoneParamCount falls through to the usage text.
        if (what.size() == 3 && what[0] == 'P' && Int(what.substr(1), 0, ZoneParamCount - 1, n))
            return s.SetParameter(*c, *z, n, v) ? "OK" : "ERR value outside the parameter's limits";
        return "ERR SET <a> <ch> TEMP|MODE|OUTPUT|Pnn <value>";
    }
    return "ERR unknown command " + cmd;
}

}  // namespace kvzsim
