/*
 * Keeps the per-device zone cache. Slots are created, emptied and reused in place. Answers from
 * the bus are written into the matching slot's fields, chosen by the request's class and
 * three-letter code. Lock-free readers turn those fields back into the exported value records.
 * StoreAnswer passes zone and parameter answers on to their helpers, and SetProtocolVersion
 * together with the first SUM, QLT, ALM, APV and CHV answers sets the per-device support states
 * that ReadVal consults. Create, Delete and SetScanFlag must go through the table so that its
 * entry and scan counters stay equal to the flags they count.
 */
#include "DeviceTable.h"

#include <cstring>

namespace kvz485 {

// A fresh record starts with status 0x4000, no alarm or tuning bits, and NoValue in every measured
// value and parameter until an answer overwrites them.
void ZoneRecord::Renew()
{
    status = static_cast<int16_t>(0x4000);
    alarm = 0;
    tuning = 0;
    actual = NoValue;
    output = NoValue;
    current = NoValue;
    quality = NoValue;
    for (auto& p : param) p = NoValue;
}

DeviceTable::DeviceTable()
{
    // The index is fixed once at construction and Address() adds one, so slot i always serves bus
    // address i+1 and Create never has to set it.
    for (int i = 0; i < DeviceSlots; ++i) slots_[i].addressIndex = static_cast<uint8_t>(i);
}

DeviceEntry* DeviceTable::Find(int address)
{
    // Addresses outside 1..31 give nullptr instead of indexing past the array, and an allocated
    // but empty slot also gives nullptr.
    if (address < 1 || address > DeviceSlots) return nullptr;
    DeviceEntry& e = slots_[address - 1];
    return e.IsOccupied() ? &e : nullptr;
}

const DeviceEntry* DeviceTable::Find(int address) const
{
    // The non-const Find only reads, so reusing it through the cast writes nothing.
    return const_cast<DeviceTable*>(this)->Find(address);
}

DeviceEntry& DeviceTable::Create(int address)
{
    // The caller must pass 1..31; unlike Find and Delete there is no range check here.
    DeviceEntry& e = slots_[address - 1];
    // Re-creating an occupied slot goes through Delete first, so entries_ and scanned_ drop before
    // being raised again; otherwise the slot would be counted twice.
    if (e.IsOccupied()) Delete(address);
    e.scanFlag = 0;
    e.zoneCount = 0;
    e.protocolVersion = 0;
    // The version is zeroed first so SetProtocolVersion cannot take its early return when the old
    // entry already had 350; 350 is below 380, so every support state starts NotSupported.
    SetProtocolVersion(e, 350);
    // ReadZoneValues and ReadVal return NoValue while CommErrorBit is set; an STA answer replaces
    // the whole word, while ENA keeps this bit.
    e.status = CommErrorBit;
    e.scanStep = 0;
    e.master = 0;
    e.goodCount = 0;
    e.badCount = 0;
    e.lastFailed = false;
    e.everAnswered = false;
    for (auto& c : e.changed) c = false;
    // Occupancy is published last with release, so a reader whose acquire in IsOccupied sees true
    // also sees the reset fields.
    e.occupied.store(true, std::memory_order_release);
    entries_.fetch_add(1);
    return e;
}

void DeviceTable::Delete(int address)
{
    if (address < 1 || address > DeviceSlots) return;
    DeviceEntry& e = slots_[address - 1];
    if (!e.IsOccupied()) return;
    // Going through SetScanFlag makes scanned_ drop; the zone storage stays allocated, so a reader
    // still holding the entry reads valid memory.
    SetScanFlag(e, false);
    e.occupied.store(false, std::memory_order_release);
    entries_.fetch_sub(1);
}

void DeviceTable::DeleteAll()
{
    // The loop stops once no entries are left, skipping the empty slots at the end.
    for (int a = 1; a <= DeviceSlots && EntryCount() > 0; ++a) Delete(a);
}

void DeviceTable::SetScanFlag(DeviceEntry& e, bool on)
{
    // Only a real change moves scanned_, so repeated calls with the same value keep it equal to
    // the number of flagged entries.
    bool was = e.scanFlag.load() != 0;
    if (was == on) return;
    e.scanFlag = on ? 1 : 0;
    if (on) scanned_.fetch_add(1);
    else scanned_.fetch_sub(1);
}

void SetZoneCount(DeviceEntry& e, int32_t count)
{
    // An unchanged count returns early and keeps the cached values; otherwise the count is
    // clamped, so 200 becomes 128 and -5 becomes 0.
    if (count == e.zoneCount.load()) return;
    int32_t limited = count <= 0 ? 0 : (count > MaxZones ? MaxZones : count);
    // Readers may look at the records meanwhile; the storage itself stays.
    e.zoneCount = 0;
    // Only the first limited records are renewed; records above the new count keep old values but
    // lie outside the range readers accept.
    for (int z = 0; z < limited; ++z) e.zones[z].Renew();
    e.zoneCount = limited;
}

void SetProtocolVersion(DeviceEntry& e, int16_t version)
{
    // The early return keeps support states already decided by answers when the same version is
    // reported again.
    if (version == e.protocolVersion.load()) return;
    e.protocolVersion = version;
    // From 380 up, HEX, QLT, STA, SUM and APV count as supported while ALM and CHV wait for their
    // first answer; below 380 all are NotSupported.
    bool modern = version >= 380;
    int32_t s = modern ? Supported : NotSupported;
    e.hexState = s;
    e.qltState = s;
    e.staState = s;
    e.sumState = s;
    e.almState = modern ? SupportUnknown : NotSupported;
    e.apvState = s;
    e.chvState = modern ? SupportUnknown : NotSupported;
}

namespace {

// Only the first three characters are compared, so the code need not be terminated after them.
bool CodeIs(const BusRequest& r, const char* code) { return std::strncmp(r.code, code, 3) == 0; }

void FirstAnswer(Relaxed<int32_t>& state, bool nak)
{
    // Only an undecided state changes: a NAK makes it NotSupported, any other answer Supported,
    // and later answers leave it as it is.
    if (state.load() == SupportUnknown) state = nak ? NotSupported : Supported;
}

int HexOrDec(char c, bool hex)
{
    // Any character that is not a digit of the chosen base gives -1, which makes StoreZoneValue
    // drop the answer.
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void StoreZoneValue(DeviceEntry& e, const BusRequest& r, ZoneRecord& z, int16_t v)
{
    const char* c = r.code;
    if (CodeIs(r, "SUM")) z.status = v;
    else if (CodeIs(r, "MOD")) z.status = static_cast<int16_t>((z.status.load() & ~0x3) | (v & 0x3));
    else if (CodeIs(r, "PSS")) {
        // PSS moves value bits 5-6 into status bits 0-1 and overwrites only the alarm bits under
        // 0x361E; PS2 does the same for 0x01E1. Example: v = 0x0040 sets status low bits to 2.
        z.status = static_cast<int16_t>((z.status.load() & ~0x3) | ((v >> 5) & 0x3));
        z.alarm = static_cast<int16_t>((z.alarm.load() & ~0x361E) | (v & 0x361E));
    } else if (CodeIs(r, "PS2")) z.alarm = static_cast<int16_t>((z.alarm.load() & ~0x01E1) | (v & 0x01E1));
    else if (CodeIs(r, "ALM")) z.alarm = v;
    else if (CodeIs(r, "APV")) z.tuning = v;
    else if (CodeIs(r, "PII")) z.actual = v;
    else if (CodeIs(r, "PYY")) z.output = v;
    else if (CodeIs(r, "PIX")) z.current = v;
    else if (CodeIs(r, "QLT")) z.quality = v;
    else if (c[0] == 'P') {
        // Any other P code names a parameter: with 'g' as the request's first character both
        // digits are hex, otherwise decimal, so "P1A" gives 26 under 'g' and is dropped otherwise;
        // numbers from 36 up are ignored.
        bool hex = r.request[0] == 'g';
        int hi = HexOrDec(c[1], hex), lo = HexOrDec(c[2], hex);
        if (hi < 0 || lo < 0) return;
        int n = hi * (hex ? 16 : 10) + lo;
        if (n < ParameterCount) z.param[n] = v;
    }
    (void)e;
}

void StoreZoneClass(DeviceEntry& e, const BusRequest& r, const AnswerItems& items)
{
    bool nak = items.front().kind == AnswerKind::Nak;
    // SUM is decided only while still unknown, and a NAK to it also marks STA NotSupported.
    if (CodeIs(r, "SUM") && e.sumState.load() == SupportUnknown) {
        FirstAnswer(e.sumState, nak);
        if (nak) e.staState = NotSupported;
    }
    if (CodeIs(r, "QLT")) FirstAnswer(e.qltState, nak);
    if (CodeIs(r, "ALM")) FirstAnswer(e.almState, nak);
    if (CodeIs(r, "APV")) FirstAnswer(e.apvState, nak);

    // The index is a 1-based zone; 0 or negative starts at zone 1, and items then fill consecutive
    // zones until items or zones run out.
    int first = r.index > 0 ? r.index - 1 : 0;
    int zones = e.zoneCount.load();
    if (first >= zones) return;
    // PAL consumes 36 items per zone, P00 to P35 in order; a NAK item skips its value but still
    // uses its position. Example: index 2 with 72 items fills zones 2 and 3.
    bool all = CodeIs(r, "PAL");
    std::size_t next = 0;
    for (int zi = first; zi < zones && next < items.size(); ++zi) {
        ZoneRecord& z = e.zones[zi];
        if (all) {
            for (int p = 0; p < ParameterCount && next < items.size(); ++p, ++next)
                if (items[next].kind != AnswerKind::Nak) z.param[p] = items[next].value;
        } else {
            // Every other code takes exactly one item per zone.
            const AnswerItem& it = items[next++];
            if (it.kind != AnswerKind::Nak) StoreZoneValue(e, r, z, it.value);
        }
    }
}

void StoreParameterClass(DeviceEntry& e, const BusRequest& r, const AnswerItems& items)
{
    int from, to;
    // A negative index covers all 36 parameters, 0..35 one parameter, and anything higher is
    // ignored.
    if (r.index < 0) {
        from = 0;
        to = ParameterCount - 1;
    } else if (r.index < ParameterCount) {
        from = to = r.index;
    } else {
        return;
    }
    std::size_t next = 0;
    // KAL items run parameter by parameter, one per zone: for a single parameter 5 and 4 zones,
    // items 0..3 go to P05 of zones 1..4. Each covered parameter's changed flag is cleared, even
    // if items ran out.
    if (CodeIs(r, "KAL")) {
        int zones = e.zoneCount.load();
        for (int p = from; p <= to; ++p) {
            for (int zi = 0; zi < zones && next < items.size(); ++zi, ++next)
                if (items[next].kind != AnswerKind::Nak) e.zones[zi].param[p] = items[next].value;
            e.changed[p] = false;
        }
    } else if (CodeIs(r, "CHV")) {
        // Any CHV answer reaching here decides support as Supported, a NAK included.
        if (e.chvState.load() == SupportUnknown) e.chvState = Supported;
        for (int p = from; p <= to && next < items.size(); ++p, ++next) {
            const AnswerItem& it = items[next];
            e.changed[p] = it.kind != AnswerKind::Nak && it.value != 0;
        }
    }
}

}  // namespace

void StoreAnswer(DeviceEntry& e, const BusRequest& r, const AnswerItems& items)
{
    // An empty answer list changes nothing, not even support states.
    if (items.empty()) return;
    const AnswerItem& first = items.front();
    bool nak = first.kind == AnswerKind::Nak;
    switch (r.Class()) {
    case ClassQuery:
        if (CodeIs(r, "PRV")) {
            // Only a Value item sets the version; other kinds are ignored.
            if (first.kind == AnswerKind::Value) SetProtocolVersion(e, first.value);
        } else if (CodeIs(r, "ENA")) {
            // Only status bit 0 follows the answer (set for a value above 0); CommErrorBit and the
            // other bits stay.
            if (!nak) e.status = static_cast<uint16_t>((e.status.load() & ~1u) | (first.value > 0 ? 1u : 0u));
        } else if (CodeIs(r, "KAN")) {
            if (!nak) SetZoneCount(e, first.value);
        }
        break;
    case ClassStatus:
        if (CodeIs(r, "STA") && !nak) e.status = static_cast<uint16_t>(first.value);
        break;
    case ClassZone: StoreZoneClass(e, r, items); break;
    case ClassParameter: StoreParameterClass(e, r, items); break;
    default: break;
    }
}

ZoneValueRecord ReadZoneValues(const DeviceTable& table, int device, int zone)
{
    ZoneValueRecord rec;
    // Every field starts as NoValue so each early return yields a neutral record.
    rec.ZoneStatus = rec.Alarm = rec.Tuning = rec.Actual = NoValue;
    rec.OutputLevel = rec.HeaterCurrent = rec.Quality = NoValue;
    for (int p = 0; p < ParameterCount; ++p) rec.P[p] = NoValue;
    const DeviceEntry* e = table.Find(device);
    if (!e) return rec;
    // An existing but unscanned device reports ZoneStatus and Alarm as 0 rather than NoValue.
    if (!e->scanFlag.load()) {
        rec.ZoneStatus = 0;
        rec.Alarm = 0;
        return rec;
    }
    if (e->status.load() & CommErrorBit) return rec;
    if (zone < 1 || zone > e->zoneCount.load()) return rec;
    const ZoneRecord& z = e->zones[zone - 1];
    rec.ZoneStatus = z.status;
    rec.Alarm = z.alarm;
    rec.Tuning = z.tuning;
    int16_t actual = z.actual;
    // Actual values of 1000 and above are reported as NoValue.
    rec.Actual = actual < 1000 ? actual : NoValue;
    rec.OutputLevel = z.output;
    rec.HeaterCurrent = z.current;
    rec.Quality = z.quality;
    for (int p = 0; p < ParameterCount; ++p) rec.P[p] = z.param[p];
    return rec;
}

int32_t ReadVal(const DeviceTable& table, int device, int zone, int kind)
{
    const DeviceEntry* e = table.Find(device);
    // Unlike ReadZoneValues, an unscanned device gives NoValue here.
    if (!e || !e->scanFlag.load() || (e->status.load() & CommErrorBit)) return NoValue;
    if (zone < 1 || zone > e->zoneCount.load()) return NoValue;
    const ZoneRecord& z = e->zones[zone - 1];
    switch (kind) {
    case 1: return z.param[0];
    case 2: {
        int16_t a = z.actual;
        return a < 1000 ? a : NoValue;
    }
    case 3: {
        // Kind 3 remaps bits: e.g. alarm 0x0003 with status 0x0002 gives 0x00010000 | 0x0002 |
        // 0x0040 = 0x00010042; alarm 0x0100 and status bit 0x0004 both land on 0x01000000.
        uint32_t alarm = static_cast<uint16_t>(z.alarm.load());
        uint32_t status = static_cast<uint16_t>(z.status.load());
        uint32_t v = 0;
        if (alarm & 0x0001) v |= 0x00010000;
        v |= alarm & (0x0002 | 0x0004 | 0x0008 | 0x0010);
        if (alarm & 0x0020) v |= 0x00200000;
        if (alarm & 0x0080) v |= 0x00800000;
        if (alarm & 0x0100) v |= 0x01000000;
        if (status & 0x0004) v |= 0x01000000;
        v |= alarm & (0x0200 | 0x0400 | 0x1000 | 0x2000);
        if (alarm & 0x4000) v |= 0x04000000;
        v |= (status & 0x3) << 5;
        return static_cast<int32_t>(v);
    }
    case 4: return z.output;
    case 5: return z.current;
    case 6: return e->status.load() & 1;
    case 7: return e->qltState.load() == Supported ? static_cast<int32_t>(z.quality) : NoValue;
    default: return NoValue;
    }
}

int32_t ReadValEx(const DeviceTable& table, int device, int zone, int parameter)
{
    const DeviceEntry* e = table.Find(device);
    // ReadValEx checks neither scan flag nor CommErrorBit, so it returns cached values of any
    // existing entry.
    if (!e || zone < 1 || zone > e->zoneCount.load()) return NoValue;
    const ZoneRecord& z = e->zones[zone - 1];
    if (parameter >= 0 && parameter < ParameterCount) return z.param[parameter];
    // Parameter 3000 gives the output level; every other number outside 0..35 gives NoValue.
    if (parameter == 3000) return z.output;
    return NoValue;
}

}  // namespace kvz485
