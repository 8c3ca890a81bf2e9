/*
 * Answers one bus request frame the way the addressed simulated controller would, or returns an
 * empty string for silence. Answer checks the frame's ETX, checksum, head and address, and parses
 * class, index, code, optional field width and values into a Request. It then applies the
 * controller's REFUSE/IGNORE rules and hands the request to Dispatch, which maps each code to a
 * Reply and changes the station for writes. Answer turns the Reply into the answer frame. Each
 * call adds one to requests and exactly one of silent, refused or answered.
 */
#include "Responder.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "BusFrame.h"

namespace kvzsim {

namespace {

// Answers longer than this are replaced by a NAK.
constexpr std::size_t MaxAnswer = 1024;

bool IsHexDigit(char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; }
bool IsDecDigit(char ch) { return ch >= '0' && ch <= '9'; }

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Two characters of an address or index in the frame's number form.
bool ReadIndex(std::string_view s, bool hex, int& value)
{
    // Exactly two characters; e.g. "1F" is 31 in a hex frame and "07" is 7 in a decimal one, while
    // "1F" fails in decimal.
    if (s.size() != 2) return false;
    if (hex) {
        if (!IsHexDigit(s[0]) || !IsHexDigit(s[1])) return false;
        value = HexValue(s[0]) * 16 + HexValue(s[1]);
    } else {
        if (!IsDecDigit(s[0]) || !IsDecDigit(s[1])) return false;
        value = (s[0] - '0') * 10 + (s[1] - '0');
    }
    return true;
}

// What a command yields before it becomes a frame.
struct Reply {
    // A default Reply is a refusal.
    enum Kind { Silent, Ack, Nak, Values, Text } kind = Nak;
    std::vector<int> values;
    std::string text;

    static Reply Silence() { return {Silent, {}, {}}; }
    static Reply Acked() { return {Ack, {}, {}}; }
    static Reply Refused() { return {Nak, {}, {}}; }
    static Reply Of(std::vector<int> v) { return {Values, std::move(v), {}}; }
    static Reply Of(int v) { return {Values, {v}, {}}; }
    static Reply OfText(std::string t) { return {Text, {}, std::move(t)}; }
};

struct Request {
    bool hex = false;
    char cls = 0;      // '?', '&', 'X', 'K', 'P', '*'
    bool all = false;  // index "AL"
    int index = 0;
    std::string code;  // three characters
    // Field width in characters; a request's "%n" changes it both for the values read from the
    // request and for those sent back.
    int width = 4;     // of the values in the request and the answer
    // Set when the request carried a nonzero width, so that the answer repeats it.
    bool showWidth = false;
    // A request with nothing after '=' is a read; any values make it a write.
    bool read = true;
    std::vector<int> values;
};

class Dispatch {
public:
    Dispatch(Station& s, Controller& c, Request& r) : s_(s), c_(c), r_(r) {}

    Reply Run()
    {
        // Any class without a case here, '*' included, gets a NAK.
        switch (r_.cls) {
        case '?': return Query();
        case '&': return Status();
        case 'X': return Extended();
        case 'K': return ZoneClass();
        case 'P': return ParamClass();
        default: return Reply::Refused();
        }
    }

private:
    Cabinet& Cab() { return s_.CabinetOf(c_); }

    // A status or alarm word: in hexadecimal frames its 16 bits as they are
    // (bit 15 is the sign of the two's complement field), not a clamped number.
    int Word(unsigned bits) const
    {
        // E.g. bits 0x8001: in a hex frame -32767, which FormatField writes back as "8001"; in a
        // decimal frame 32769, which a four-digit field clamps.
        return r_.hex ? static_cast<int16_t>(bits & 0xFFFF) : static_cast<int>(bits & 0xFFFF);
    }

    // The short status word of older controllers: mode in bits 5 and 6 and the
    // main alarm bits. Four decimal digits end at 9999, so when the word does
    // not fit the field, the least significant alarms (deviations, then
    // current) are left out rather than sending a number whose bits mean
    // something else.
    int ShortStatus(const Zone& z) const
    {
        // The width loop gives the field's decimal limit, e.g. 10000 for four digits; each listed
        // bit is dropped only while the word is still at or above that limit, in the listed order.
        unsigned w = ((z.mode & 3u) << 5) | (z.alarm & 0x361Eu);
        unsigned top = 1;
        for (int i = 0; i < r_.width; ++i) top *= 10;
        if (!r_.hex)
            for (unsigned drop : {0x0400u, 0x0200u, 0x1000u})
                if (w >= top) w &= ~drop;
        return Word(w);
    }

    Reply Query()
    {
        const std::string& k = r_.code;
        if (r_.read) {
            if (k == "KAN") return Reply::Of(static_cast<int>(c_.zones.size()));
            if (k == "PRV") return Reply::Of(c_.protocol);
            if (k == "TYP") return Reply::OfText(c_.type);
            // 1 for a master controller, 2 otherwise.
            if (k == "DTP") return Reply::Of(c_.IsMaster() ? 1 : 2);
            if (k == "AZ#") return Reply::Of(c_.az);
            if (k == "UNT") return Reply::Of(c_.unit == TempUnit::Fahrenheit ? 1 : 0);
            if (k == "VER") return Reply::Of(c_.version);
            if (k == "DS1") return Reply::Of(c_.address & 0x1F);
            if (k == "CHN") return Reply::Of(s_.CabinetZoneCount(c_));
            if (k == "ENA") return Reply::Of(Cab().outputsOn ? 1 : 0);
            if (k == "PRO") return Reply::Of(Cab().program);
            // Global parameters are matched by their command string without its first character.
            for (int i = 0; i < GlobalParamCount; ++i)
                if (k == GlobalParams[i].command + 1) return Reply::Of(Cab().g[i]);
            return Reply::Refused();
        }
        // Writes take exactly one value.
        if (r_.values.size() != 1) return Reply::Refused();
        int v = r_.values[0];
        // Only 0 or 1; the comma operator switches the outputs and then yields the ACK.
        if (k == "ENA") return v == 0 || v == 1 ? (s_.SetOutputs(c_, v == 1), Reply::Acked()) : Reply::Refused();
        if (k == "PRO") {
            if (v < 0 || v > 4) return Reply::Refused();
            Cab().program = v;
            return Reply::Acked();
        }
        for (int i = 0; i < GlobalParamCount; ++i)
            if (k == GlobalParams[i].command + 1) return s_.SetGlobal(c_, i, v) ? Reply::Acked() : Reply::Refused();
        return Reply::Refused();
    }

    Reply Status()
    {
        if (r_.code == "STA") {
            // The device status word is read-only and not offered by older controllers.
            if (!r_.read || c_.Old()) return Reply::Refused();
            return Reply::Of(Word(s_.DeviceStatus(c_)));
        }
        if (r_.code == "CHN") {
            // Until a CHN write sets a count (confirmedZones is negative), the cabinet's own zone
            // count is reported.
            if (r_.read) return Reply::Of(c_.confirmedZones >= 0 ? c_.confirmedZones : s_.CabinetZoneCount(c_));
            // A write takes one value in 0..270.
            if (r_.values.size() != 1 || r_.values[0] < 0 || r_.values[0] > 270) return Reply::Refused();
            c_.confirmedZones = r_.values[0];
            return Reply::Acked();
        }
        return Reply::Refused();
    }

    Reply Extended()
    {
        // RES and STD run only on a frame without values, which is a read frame.
        if (!r_.values.empty()) return Reply::Refused();
        if (r_.code == "RES") return s_.Restart(c_), Reply::Acked();
        if (r_.code == "STD") return s_.FactorySettings(c_), Reply::Acked();
        return Reply::Refused();
    }

    // "Pnn" as a code: the number in the frame's number form.
    int CodeParam(const std::string& code) const
    {
        // E.g. "P1A" is parameter 26 in a hex frame and no parameter in a decimal one; a number at
        // or past ZoneParamCount gives -1.
        int n = -1;
        if (code.size() == 3 && code[0] == 'P' && ReadIndex(std::string_view(code).substr(1), r_.hex, n) &&
            n < ZoneParamCount)
            return n;
        return -1;
    }

    // The zones a zone-class request addresses, or none when the channel does not exist.
    bool Zones(std::vector<Zone*>& out)
    {
        // AL addresses every zone in channel order; otherwise index is the channel and must exist.
        if (r_.all) {
            for (Zone& z : c_.zones) out.push_back(&z);
            return true;
        }
        Zone* z = c_.ZoneAt(r_.index);
        if (!z) return false;
        out.push_back(z);
        return true;
    }

    // Applies one value per zone from the first zone on; all checked first.
    Reply WriteZones(const std::vector<Zone*>& zones, const std::function<bool(Zone&, int, bool)>& set)
    {
        // At least one value and no more than the zones addressed; fewer values set only the first
        // zones.
        if (r_.values.empty() || r_.values.size() > zones.size()) return Reply::Refused();
        // The first pass validates every value and the second applies them, so one bad value
        // leaves all zones unchanged; e.g. MOD with AL and values 1 and 5 fails at 5 before the
        // first zone is touched.
        for (std::size_t i = 0; i < r_.values.size(); ++i)
            if (!set(*zones[i], r_.values[i], false)) return Reply::Refused();
        for (std::size_t i = 0; i < r_.values.size(); ++i) set(*zones[i], r_.values[i], true);
        return Reply::Acked();
    }

    bool ParamValueOk(int n, int v) const
    {
        return v >= ZoneParams[n].min && v <= ZoneParams[n].max;
    }

    Reply ZoneClass()
    {
        std::vector<Zone*> zones;
        if (!Zones(zones)) return Reply::Refused();
        const std::string& k = r_.code;
        const bool old = c_.Old();
        int pn = CodeParam(k);
        if (r_.read) {
            std::vector<int> v;
            // Runs f on each addressed zone to fill v, then returns v as the values reply.
            auto each = [&](auto f) {
                for (Zone* z : zones) f(*z);
                return Reply::Of(std::move(v));
            };
            if (pn >= 0) return each([&](Zone& z) { v.push_back(z.p[pn]); });
            // SUM, ALM, APV and QLT exist only on newer controllers; an older one's request falls
            // through to the refusal.
            if (k == "SUM" && !old) return each([&](Zone& z) { v.push_back(Word(s_.ZoneStatus(c_, z))); });
            if (k == "ALM" && !old) return each([&](Zone& z) { v.push_back(Word(z.alarm)); });
            if (k == "APV" && !old) return each([&](Zone& z) { v.push_back(z.tuneSuggestion); });
            if (k == "QLT" && !old) return each([&](Zone& z) { v.push_back(s_.Quality(c_, z)); });
            // The short status, alarm, measured, output and current words are read from older and
            // newer controllers alike.
            if (k == "PSS")
                return each([&](Zone& z) { v.push_back(ShortStatus(z)); });
            if (k == "PS2") return each([&](Zone& z) { v.push_back(Word(z.alarm & 0x01E1)); });
            if (k == "PII") return each([&](Zone& z) { v.push_back(s_.MeasuredValue(c_, z)); });
            if (k == "PYY") return each([&](Zone& z) { v.push_back(s_.OutputLevel(z)); });
            if (k == "PIX") return each([&](Zone& z) { v.push_back(s_.HeaterCurrentTenths(z)); });
            if (k == "MOD") return each([&](Zone& z) { v.push_back(z.mode); });
            if (k == "TUN") return each([&](Zone& z) { v.push_back(z.tuneState); });
            // Every parameter of each zone, zone after zone, so AL yields zones times
            // ZoneParamCount values, and a long answer can exceed MaxAnswer.
            if (k == "PAL")
                return each([&](Zone& z) {
                    for (int n = 0; n < ZoneParamCount; ++n) v.push_back(z.p[n]);
                });
            return Reply::Refused();
        }
        // Validation uses the parameter table's limits; SetParameter still decides when the value
        // is applied.
        if (pn >= 0)
            return WriteZones(zones, [&](Zone& z, int val, bool apply) {
                return apply ? s_.SetParameter(c_, z, pn, val) : ParamValueOk(pn, val);
            });
        if (k == "MOD")
            return WriteZones(zones, [&](Zone& z, int val, bool apply) {
                return apply ? s_.SetMode(c_, z, val) : val >= 0 && val <= 2;
            });
        if (k == "PYY")
            return WriteZones(zones, [&](Zone& z, int val, bool apply) {
                return apply ? s_.SetManualOutput(c_, z, val) : val >= 0 && val <= 100;
            });
        if (k == "TUN")
            return WriteZones(zones, [&](Zone& z, int val, bool apply) {
                if (apply) return s_.SetTuning(c_, z, val);
                // Stopping tuning (0) is always accepted; starting (1) needs a mode other than 0,
                // P_Monitoring not 1 and no sensor break.
                if (val == 0) return true;
                return val == 1 && z.mode != 0 && z.p[P_Monitoring] != 1 && !z.faults.sensorBreak;
            });
        if (k == "TAC")
            return WriteZones(zones, [&](Zone& z, int, bool apply) { return apply ? s_.AcknowledgeTuning(c_, z) : true; });
        return Reply::Refused();
    }

    Reply ParamClass()
    {
        const std::string& k = r_.code;
        // A single parameter index must lie in the table; AL covers 0..ZoneParamCount-1.
        if (!r_.all && r_.index >= ZoneParamCount) return Reply::Refused();
        int first = r_.all ? 0 : r_.index;
        int last = r_.all ? ZoneParamCount - 1 : r_.index;
        std::vector<int> v;
        // The limit table is read-only and answered for every controller, older ones included.
        if (k == "MIN" || k == "MAX") {
            if (!r_.read) return Reply::Refused();
            for (int n = first; n <= last; ++n) v.push_back(k == "MIN" ? ZoneParams[n].min : ZoneParams[n].max);
            return Reply::Of(std::move(v));
        }
        if (c_.Old()) return Reply::Refused();  // older controllers read "KALPnn" instead
        if (k == "CHV") {
            if (!r_.read) return Reply::Refused();
            // One 0/1 flag per parameter in the range, telling whether it changed since its last
            // KAL read.
            for (int n = first; n <= last; ++n) v.push_back(c_.changed[n] ? 1 : 0);
            return Reply::Of(std::move(v));
        }
        if (k == "KAL") {
            if (r_.all) return Reply::Refused();
            int n = r_.index;
            if (r_.read) {
                for (Zone& z : c_.zones) v.push_back(z.p[n]);
                // Reading KAL returns parameter n of every zone and clears its changed flag, so a
                // later CHV shows 0 for it.
                c_.changed[n] = false;
                return Reply::Of(std::move(v));
            }
            std::vector<Zone*> zones;
            for (Zone& z : c_.zones) zones.push_back(&z);
            // A KAL write spreads its values over the zones in channel order.
            return WriteZones(zones, [&](Zone& z, int val, bool apply) {
                return apply ? s_.SetParameter(c_, z, n, val) : ParamValueOk(n, val);
            });
        }
        return Reply::Refused();
    }

    Station& s_;
    Controller& c_;
    Request& r_;
};

bool RuleMatches(const CommandRule& rule, const Request& r)
{
    // A rule needs the same code and, when restricted, the matching read or write direction.
    if (rule.code != r.code) return false;
    if (rule.access == CommandRule::Access::Read && !r.read) return false;
    if (rule.access == CommandRule::Access::Write && r.read) return false;
    // Channel 0 covers every request with the code; a channel number only matches zone-class
    // requests for that channel or for AL.
    if (rule.channel == 0) return true;
    return r.cls == 'K' && (r.all || r.index == rule.channel);
}

std::string Head(bool hex, int address)
{
    char buf[8];
    // E.g. address 12 gives "G12" in decimal and "g0C" in hex.
    std::snprintf(buf, sizeof buf, hex ? "g%02X" : "G%02d", address);
    return buf;
}

void AppendSum(std::string& s)
{
    char buf[4];
    // The sum covers everything already in the answer, head included, and is followed by ETX.
    std::snprintf(buf, sizeof buf, "%02X", kvz485::FrameSum(s.data(), s.size()));
    s += buf;
    s += kvz485::ETX;
}

}  // namespace

std::string FormatField(int value, int width, bool hex)
{
    // Width is held to 1..7 characters.
    if (width < 1) width = 1;
    if (width > 7) width = 7;
    char buf[16];
    if (hex) {
        // Hex: clamped to the field's signed range, then written as its two's complement. Width 4:
        // range 65536, so -1 gives "FFFF" and 40000 becomes 32767, "7FFF".
        long range = 1L << (4 * width);
        long v = std::clamp<long>(value, -range / 2, range / 2 - 1);
        std::snprintf(buf, sizeof buf, "%0*lX", width, static_cast<unsigned long>(v & (range - 1)));
        return buf;
    }
    long top = 1;
    for (int i = 0; i < width; ++i) top *= 10;
    // Decimal: a minus sign takes one character, so width 4 allows -999..9999 and -5 gives "-005".
    long v = std::clamp<long>(value, -(top / 10 - 1), top - 1);
    if (v < 0) std::snprintf(buf, sizeof buf, "-%0*ld", width - 1, -v);
    else std::snprintf(buf, sizeof buf, "%0*ld", width, v);
    return buf;
}

std::string Responder::Answer(std::string_view frame)
{
    ++count_.requests;
    auto silence = [&]() {
        ++count_.silent;
        return std::string();
    };
    // Anything after the first ETX is ignored.
    std::size_t etx = frame.find(kvz485::ETX);
    if (etx == std::string_view::npos) return silence();
    std::string_view f = frame.substr(0, etx);
    // The last two characters before ETX are the checksum; the upper limit bounds the body that is
    // copied into the BusRequest below.
    if (f.size() < 8 || f.size() - 2 > kvz485::MaxRequestChars) return silence();
    std::string_view body = f.substr(0, f.size() - 2);
    int hi = HexValue(f[f.size() - 2]), lo = HexValue(f[f.size() - 1]);
    if (hi < 0 || lo < 0 || kvz485::FrameSum(body.data(), body.size()) != hi * 16 + lo) return silence();
    if (body[0] != 'G' && body[0] != 'g') return silence();

    Request r;
    r.hex = body[0] == 'g';
    int address = 0;
    // The head's number form follows its letter: G decimal, g hex.
    if (!ReadIndex(body.substr(1, 2), r.hex, address)) return silence();
    kvz485::BusRequest br;
    std::memcpy(br.request, body.data(), body.size());
    br.request[body.size()] = '\0';
    // The bus library must parse the same frame and find the same address; its index counts from
    // 0.
    if (!kvz485::AnalyseRequest(br) || br.addressIndex + 1 != address) return silence();

    Controller* c = station_.Find(address);
    // Unknown or non-responding controllers, and hex frames to controllers without hex support,
    // stay silent.
    if (!c || !station_.Responding(*c) || (r.hex && !c->hex)) return silence();

    std::string head = Head(r.hex, address);
    auto refuse = [&]() {
        ++count_.refused;
        return head + kvz485::NAK;
    };

    // Parsing continues after the three-character head.
    std::size_t pos = 3;
    // Another controller's answer on a shared line is no request.
    if (body[pos] == '=' || body[pos] == '%') return silence();
    // An optional '#' before the class is skipped.
    if (body[pos] == '#') ++pos;
    r.cls = pos < body.size() ? body[pos++] : 0;
    // Classes K, P and * carry a two-character index or AL before the code.
    if (r.cls == 'K' || r.cls == 'P' || r.cls == '*') {
        if (pos + 2 > body.size()) return refuse();
        std::string_view idx = body.substr(pos, 2);
        if (idx == "AL") r.all = true;
        else if (!ReadIndex(idx, r.hex, r.index)) return refuse();
        pos += 2;
    } else if (r.cls != '?' && r.cls != '&' && r.cls != 'X') {
        return refuse();
    }
    if (pos + 3 > body.size()) return refuse();
    r.code = std::string(body.substr(pos, 3));
    pos += 3;
    // An optional "%w" with w a hex digit 0..7; w of 0 keeps width 4 without echoing it.
    if (pos < body.size() && body[pos] == '%') {
        if (pos + 1 >= body.size()) return refuse();
        int w = HexValue(body[pos + 1]);
        if (w < 0 || w > 7) return refuse();
        r.width = w == 0 ? 4 : w;
        r.showWidth = w != 0;
        pos += 2;
    }
    // '=' must follow; a frame without it is refused, not ignored.
    if (pos >= body.size() || body[pos] != '=') return refuse();
    std::string_view values = body.substr(pos + 1);
    r.read = values.empty();
    if (!r.read) {
        // Values must fill whole fields: with width 4, "0100-005" gives 100 and -5, while five
        // characters are refused.
        if (values.size() % r.width != 0) return refuse();
        for (std::size_t i = 0; i < values.size(); i += r.width) {
            std::string_view field = values.substr(i, r.width);
            for (std::size_t j = 0; j < field.size(); ++j) {
                char ch = field[j];
                // In decimal a '-' is allowed only first and only in a field of two or more
                // characters; hex fields are digits only, and ParseField reads them as signed.
                bool ok = r.hex ? IsHexDigit(ch) : (IsDecDigit(ch) || (ch == '-' && j == 0 && field.size() > 1));
                if (!ok) return refuse();
            }
            r.values.push_back(kvz485::ParseField(field.data(), r.width,
                                                  r.hex ? kvz485::FieldMode::SignedHex : kvz485::FieldMode::Decimal));
        }
    }

    // The first matching rule decides before anything is dispatched, so a refused or ignored
    // command never changes the station.
    for (const CommandRule& rule : c->rules)
        if (RuleMatches(rule, r)) {
            if (rule.ignore) return silence();
            return refuse();
        }

    Reply reply = Dispatch(station_, *c, r).Run();
    std::string out = head;
    switch (reply.kind) {
    case Reply::Silent: return silence();
    case Reply::Nak: return refuse();
    case Reply::Ack:
        out += kvz485::ACK;
        break;
    case Reply::Text:
        out += '=';
        out += reply.text;
        AppendSum(out);
        break;
    case Reply::Values:
        // Echoes the requested width, e.g. "%2", before the values.
        if (r.showWidth) {
            out += '%';
            out += static_cast<char>('0' + r.width);
        }
        out += '=';
        // Each value fills exactly r.width characters through FormatField, clamped when it does
        // not fit.
        for (int v : reply.values) out += FormatField(v, r.width, r.hex);
        AppendSum(out);
        break;
    }
    // An over-long answer is counted as refused, not answered.
    if (out.size() > MaxAnswer) return refuse();
    ++count_.answered;
    return out;
}

}  // namespace kvzsim
