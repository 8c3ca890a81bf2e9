/*
 * Reads and writes the bus's text frames. AnalyseRequest splits a request into address, command
 * class, index, code and read flag, and ConvertOldParameterRead reorders a parameter read for
 * older protocols. An answer first passes CheckAnswer, which checks its form and checksum and cuts
 * the text behind ACK, NAK or ETX. ParseAnswerItems turns what is left into ACK, NAK or value
 * items, and CopyWrittenValues gives ACK items the values the request wrote. A leading 'g' makes
 * fields hex and any other first character makes them decimal; a checksum is the low byte of the
 * character sum, written as two hex digits before ETX.
 */
#include "BusFrame.h"

#include <cstring>

namespace kvz485 {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Either case counts; the -1 for any other character is read as 0 by ParseField and rejected by
// ParseWrittenField.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Width digit behind '%': 1..9; 0, a missing or a foreign character give 4.
int WidthDigit(char c) { return (c >= '1' && c <= '9') ? c - '0' : 4; }

// AnalyseRequest keeps the class in the upper four bits of flags.
CommandClass ClassOf(char c)
{
    switch (c) {
    case '?': return ClassQuery;
    case '&': return ClassStatus;
    case 'X': return ClassExtended;
    case 'K': return ClassZone;
    case 'P': return ClassParameter;
    case '*': return ClassStar;
    default: return ClassNone;
    }
}

// A written value as the frame's kind reads it, when it is one and fits the
// 16-bit cache: decimal digits with an optional leading '-', or hex digits.
bool ParseWrittenField(const char* text, int width, FieldMode mode, int16_t& out)
{
    if (width <= 0) return false;
    if (mode == FieldMode::Decimal) {
        int i = 0;
        bool negative = false;
        if (text[0] == '-') { negative = true; i = 1; }
        if (i >= width) return false;
        long long v = 0;
        for (; i < width; ++i) {
            if (!IsDigit(text[i])) return false;
            v = v * 10 + (text[i] - '0');
            // The bound keeps v small before the range check: "-40000" passes it but is rejected
            // as below INT16_MIN.
            if (v > 100000) return false;
        }
        if (negative) v = -v;
        if (v < INT16_MIN || v > INT16_MAX) return false;
        out = static_cast<int16_t>(v);
        return true;
    }
    for (int i = 0; i < width; ++i)
        if (HexValue(text[i]) < 0) return false;
    int32_t v = ParseField(text, width, FieldMode::SignedHex);
    // Widths up to 4 always fit after the signed reading ("FFFF" is -1); "0FFFF" reads as 65535
    // and is rejected.
    if (width > 4 && (v < INT16_MIN || v > INT16_MAX)) return false;
    out = static_cast<int16_t>(v);
    return true;
}

}  // namespace

uint8_t FrameSum(const char* text, std::size_t count)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += static_cast<unsigned char>(text[i]);
    return static_cast<uint8_t>(sum);
}

// Needs room for two digits, ETX and NUL, else returns -1 and leaves the frame unchanged; "G01"
// sums to 71 + 48 + 49 = 168 and becomes "G01A8" followed by ETX.
int AppendChecksum(char* frame, std::size_t capacity)
{
    std::size_t len = strnlen(frame, capacity);
    if (len + 4 > capacity) return -1;
    uint8_t sum = FrameSum(frame, len);
    frame[len] = HexDigits[sum >> 4];
    frame[len + 1] = HexDigits[sum & 0x0F];
    frame[len + 2] = ETX;
    frame[len + 3] = '\0';
    return sum;
}

// A leading '-' counts inside width, so "-12" at width 3 gives -12; non-hex characters in hex
// fields count as 0.
int32_t ParseField(const char* text, int width, FieldMode mode)
{
    if (width <= 0) return 0;
    if (mode == FieldMode::Decimal) {
        // Unsigned arithmetic wraps instead of overflowing on foreign characters.
        uint32_t value = 0;
        int i = 0;
        bool negative = false;
        if (text[0] == '-') { negative = true; i = 1; }
        for (; i < width; ++i)
            value = value * 10u + static_cast<uint32_t>(static_cast<int>(static_cast<unsigned char>(text[i])) - 48);
        if (negative) value = 0u - value;
        return static_cast<int32_t>(value);
    }
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        int d = HexValue(text[i]);
        value = value * 16u + static_cast<uint64_t>(d < 0 ? 0 : d);
    }
    // Values above half of 16^width are negative: width 2 "FF" gives 255 - 256 = -1. From width 16
    // on, the shift would reach 64 bits, which is undefined in C++.
    if (mode == FieldMode::SignedHex && width < 16) {
        uint64_t full = uint64_t{1} << (4 * width);  // 16^n
        uint64_t half = (full - 1) / 2;
        if (value > half) return static_cast<int32_t>(static_cast<int64_t>(value) - static_cast<int64_t>(full));
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// "G05K12ABC=" gives address index 4, class Zone, index 12, code ABC and the read flag; the length
// must lie between 5 and RequestTextSize - 1.
bool AnalyseRequest(BusRequest& r)
{
    std::size_t len = strnlen(r.request, sizeof r.request);
    if (len >= sizeof r.request || len < 5) return false;
    // Work on a zero-padded copy so the fixed positions never read past the text.
    char t[RequestTextSize + 8] = {};
    std::memcpy(t, r.request, len);

    FieldMode mode = t[0] == 'g' ? FieldMode::Hex : FieldMode::Decimal;
    int32_t address = ParseField(t + 1, 2, mode);
    if (address < 1 || address > 30) return false;
    r.addressIndex = static_cast<uint8_t>(address - 1);
    r.index = 0;
    r.flags = 0;
    std::memset(r.code, 0, sizeof r.code);

    std::size_t pos = 3;
    if (t[pos] == '#') {
        r.flags |= FlagHashPrefix;
        ++pos;
    }
    char c = t[pos];
    CommandClass cls = ClassOf(c);
    std::size_t codePos = 0;
    switch (cls) {
    case ClassQuery:
    case ClassStatus:
    case ClassExtended:
        codePos = pos + 1;
        break;
    case ClassZone:
    case ClassParameter:
    case ClassStar:
        // An index of AL gives 0 for K commands and -1 for P and * commands.
        if (t[pos + 1] == 'A' && t[pos + 2] == 'L')
            r.index = cls == ClassZone ? 0 : -1;
        else
            r.index = static_cast<uint8_t>(ParseField(t + pos + 1, 2, mode));
        codePos = pos + 3;
        break;
    case ClassNone:
        break;
    }
    if (codePos) {
        for (int i = 0; i < 3 && t[codePos + i]; ++i) r.code[i] = t[codePos + i];
    }
    r.flags |= static_cast<uint8_t>(cls << 4);
    if (t[len - 1] == '=') r.flags |= FlagRead;
    return true;
}

// The sum covers the three header characters, an optional %n marker and the text from '=' up to
// the checksum digits: "G01=1248" with ETX sums 168 + 160 = 328, whose low byte is 0x48, so the
// result is BusOk.
int16_t CheckAnswer(char* a)
{
    if (a[0] != 'G' && a[0] != 'g') return BusUnusable;
    std::size_t len = std::strlen(a);
    if (len < 4) return BusRefused;
    unsigned sum = FrameSum(a, 3);
    std::size_t pos = 3;
    if (a[3] == '%') {
        // With a '%', at least six characters are needed, so that the width digit and the
        // character after it exist.
        if (len - 3 < 3) return BusRefused;
        sum += static_cast<unsigned char>('%') + static_cast<unsigned char>(a[4]);
        pos = 5;
    }
    char c = a[pos];
    if (c == ACK) {
        a[pos + 1] = '\0';
        return AnswerAck;
    }
    if (c == NAK) {
        a[pos + 1] = '\0';
        return AnswerNak;
    }
    if (c != '=') return BusRefused;
    const char* etx = std::strchr(a + pos, ETX);
    if (!etx) return BusUnusable;
    std::size_t etxPos = static_cast<std::size_t>(etx - a);
    a[etxPos + 1] = '\0';
    // Fewer than two characters between '=' and ETX: no checksum to check.
    if (etxPos < pos + 3) return BusRefused;
    for (std::size_t i = pos; i < etxPos - 2; ++i) sum += static_cast<unsigned char>(a[i]);
    int32_t given = ParseField(a + etxPos - 2, 2, FieldMode::Hex);
    return (static_cast<uint8_t>(given) == static_cast<uint8_t>(sum)) ? BusOk : BusChecksumError;
}

// Any ACK or NAK yields one item each and no values. Otherwise values follow the last '=', in the
// width set by the last '%', minus the checksum and ETX: "G01=00120034" with both gives (11 - 3) /
// 4 = 2 values, 12 and 34; a remainder shorter than the width is dropped.
AnswerItems ParseAnswerItems(const char* a)
{
    AnswerItems items;
    const char* percent = nullptr;
    const char* equals = nullptr;
    for (const char* p = a; *p; ++p) {
        if (*p == ACK) items.push_back({AnswerKind::Ack, 0});
        else if (*p == NAK) items.push_back({AnswerKind::Nak, 0});
        else if (*p == '%') percent = p;
        else if (*p == '=') equals = p;
    }
    if (!items.empty() || !equals) return items;
    int width = percent ? WidthDigit(percent[1]) : 4;
    std::size_t behind = std::strlen(equals + 1);
    if (behind < 3) return items;
    std::size_t count = (behind - 3) / static_cast<std::size_t>(width);
    FieldMode mode = a[0] == 'g' ? FieldMode::SignedHex : FieldMode::Decimal;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        items.push_back({AnswerKind::Value,
                         static_cast<int16_t>(ParseField(equals + 1 + i * width, width, mode))});
    return items;
}

// Only a '%' before the first '=' sets the width. With no '=', fewer than three characters behind
// it, or no ACK item, the items stay as they are and true returns; false means a written field did
// not parse or an ACK got no value.
bool CopyWrittenValues(const char* request, AnswerItems& items)
{
    int width = 4;
    const char* equals = nullptr;
    for (const char* p = request; *p; ++p) {
        if (*p == '%' && !equals) width = WidthDigit(p[1]);
        if (*p == '=') {
            equals = p;
            break;
        }
    }
    if (!equals) return true;
    std::size_t behind = std::strlen(equals + 1);
    if (behind < 3) return true;
    std::size_t chars = behind - 3;
    const char* values = equals + 1;
    FieldMode mode = request[0] == 'g' ? FieldMode::SignedHex : FieldMode::Decimal;
    bool anyAck = false;
    for (const AnswerItem& it : items) anyAck |= it.kind == AnswerKind::Ack;
    if (!anyAck) return true;

    // A single value written wider than its field (e.g. -10023 in a decimal
    // frame) is cached as sent, not as its first `width` characters.
    if (chars % static_cast<std::size_t>(width) != 0) {
        // The field is read whole only for exactly one item and at most 7 characters.
        if (items.size() != 1 || chars > 7) return false;
        int16_t v = 0;
        if (!ParseWrittenField(values, static_cast<int>(chars), mode, v)) return false;
        items[0].value = v;
        return true;
    }
    std::size_t count = chars / static_cast<std::size_t>(width);
    // Surplus written values are ignored; items that are not ACK keep their own values.
    if (count > items.size()) count = items.size();
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i].kind != AnswerKind::Ack) continue;
        int16_t v = 0;
        if (!ParseWrittenField(values + i * width, width, mode, v)) {
            ok = false;
            continue;
        }
        items[i].value = v;
    }
    // An ACK item without a written value would put 0 into the cache.
    for (std::size_t i = count; i < items.size(); ++i)
        if (items[i].kind == AnswerKind::Ack) ok = false;
    return ok;
}

// Below 380, "G01P05KAL=" becomes "G01KALP05="; the parsed fields still describe the old order, so
// AnalyseRequest must run again.
bool ConvertOldParameterRead(BusRequest& r, int16_t protocolVersion)
{
    if (protocolVersion >= 380) return false;
    std::size_t len = strnlen(r.request, sizeof r.request);
    if (len < 9 || r.request[3] != 'P') return false;
    if (std::memcmp(r.request + 6, "KAL", 3) != 0) return false;
    char group[3];
    std::memcpy(group, r.request + 3, 3);
    std::memcpy(r.request + 3, r.request + 6, 3);
    std::memcpy(r.request + 6, group, 3);
    return true;
}

}  // namespace kvz485
