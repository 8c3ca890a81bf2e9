#include "Transaction.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "Library.h"

namespace kvz485 {

namespace {

// Sends with the port's attempts: the check of the last complete answer, or
// 2 when no attempt got one. ACK and NAK end the attempts.
int16_t SendWithAttempts(BusRequest& r)
{
    if (AppendChecksum(r.request, sizeof r.request) < 0) return BusUnusable;
    r.answer[0] = '\0';
    ComPort& port = Lib().master;
    int tries = port.attempts.load();
    int16_t result = BusNoAnswer;
    for (int attempt = 1; attempt <= tries && result > 0; ++attempt) {
        if (port.Exchange(r.request, r.answer)) result = CheckAnswer(r.answer);
    }
    return result;
}

int16_t DevicePart(DeviceEntry& e, BusRequest& r)
{
    int16_t code;
    if (ConvertOldParameterRead(r, e.protocolVersion) && !AnalyseRequest(r)) code = BusUnusable;
    else code = SendWithAttempts(r);

    if (code > 0) {
        e.badCount = e.badCount + 1;
        if (e.lastFailed) e.status = CommErrorBit;
    } else {
        e.goodCount = e.goodCount + 1;
        e.everAnswered = true;
        e.status = static_cast<uint16_t>(e.status & ~CommErrorBit);
        if (e.hexState.load() == SupportUnknown && (r.request[0] == 'g' || r.answer[0] == 'g')) e.hexState = Supported;
        AnswerItems items = ParseAnswerItems(r.answer);
        if (!items.empty()) {
            // A written value that the frame cannot carry is not cached.
            bool store = r.IsRead() || CopyWrittenValues(r.request, items);
            if (store) StoreAnswer(e, r, items);
        }
    }
    e.lastFailed = code > 0;
    return code;
}

}  // namespace

int32_t RunTransaction(BusRequest& r)
{
    if (!AnalyseRequest(r)) {
        r.result = BusUnusable;
        return r.result;
    }
    Library& lib = Lib();
    std::lock_guard<std::mutex> g(lib.busLock);
    int address = r.addressIndex + 1;
    DeviceEntry* e = lib.table.Find(address);
    if (!e) e = &lib.table.Create(address);
    int16_t code = DevicePart(*e, r);
    int32_t result = code <= 0 ? (code == AnswerNak ? int32_t{BusRefused} : int32_t{BusOk}) : int32_t{code};
    // A controller that has never answered does not stay in the table. Only
    // "never": the counts alone would also drop it after KVZ485_ResComStatus.
    if (code == BusNoAnswer && !e->everAnswered) lib.table.Delete(address);
    r.result = result;
    return result;
}

int32_t AskCmd(char* text)
{
    if (!text) return BusUnusable;
    BusRequest r;
    std::size_t len = strnlen(text, MaxRequestChars + 1);
    if (len > MaxRequestChars) {
        // Would not fit the request store with checksum and ETX.
        text[0] = '\0';
        return BusUnusable;
    }
    std::memcpy(r.request, text, len);
    r.request[len] = '\0';
    int32_t result = RunTransaction(r);
    if (result == BusOk) std::memcpy(text, r.answer, std::strlen(r.answer) + 1);
    else text[0] = '\0';
    return result;
}

int32_t SetGlobVal(uint8_t device, const char* command, int32_t value)
{
    if (device == 0 || value < -10023) return BusRefused;
    // Three digits would be read back as another address.
    if (device > 99 || !command) return BusUnusable;
    BusRequest r;
    int n = std::snprintf(r.request, sizeof r.request, "G%02d%s=%04d", device, command, static_cast<int>(value));
    if (n < 0 || static_cast<std::size_t>(n) > MaxRequestChars) return BusUnusable;
    return RunTransaction(r);
}

namespace {
bool ZoneCommand(int16_t code, bool hex, char* out, std::size_t size)
{
    if (code == 0) std::snprintf(out, size, "P00");
    else if (code >= 1 && code <= 99) std::snprintf(out, size, hex ? "P%02X" : "P%02d", code);
    else if (code == 2001) std::snprintf(out, size, "MOD");
    else if (code == 2002) std::snprintf(out, size, "TUN");
    else if (code == 2003) std::snprintf(out, size, "TAC");
    else if (code == 3000) std::snprintf(out, size, "PYY");
    else return false;
    return true;
}
}  // namespace

int32_t SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value)
{
    if (device == 0 || device > 31 || value < -10023) return BusUnusable;
    // Beyond 16 bits neither the hex field nor the cache can hold the value.
    if (value > INT16_MAX) return BusUnusable;
    const DeviceEntry* e = Lib().table.Find(device);
    bool hex = e && e->hexState.load() == Supported;
    char command[8];
    if (!ZoneCommand(code, hex, command, sizeof command)) return BusUnusable;
    BusRequest r;
    if (hex) {
        if (zone == 0) return BusUnusable;
        std::snprintf(r.request, sizeof r.request, "g%02XK%02X%s=%04X", device, zone, command,
                      static_cast<unsigned>(value < 0 ? value + 65536 : value));
    } else {
        if (zone == 0 || zone >= 100) return BusUnusable;
        std::snprintf(r.request, sizeof r.request, "G%02dK%02d%s=%04d", device, zone, command, static_cast<int>(value));
    }
    return RunTransaction(r);
}

}  // namespace kvz485
