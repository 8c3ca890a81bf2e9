/*
 * Implements the bus controller entry, the controller table and the device functions. A controller
 * keeps its request prefix in step with its address and hex state, because each of those setters
 * rebuilds it. AskZoneParam builds a parameter request in decimal or hex form, with a field width
 * taken from the parameter's limits in ZoneParameters. askLimits writes limits asked from the
 * controller back into those parameters. DeviceTable holds lazily created entries between
 * changeable bounds, and clsKVZ_Function keeps the type numbers offering a command in a keyed
 * collection and sends the command only to those types.
 */
#include "devices/KvzDevice.h"

#include "devices/AskPath.h"
#include "devices/Model.h"
#include "frame/CollectionHelper.h"
#include "frame/ErrPtnr.h"
#include "frame/StringFunctions.h"

namespace {

const QString kDevice = QStringLiteral("clsKVZ_Device");
const QString kFunction = QStringLiteral("clsKVZ_Function");

// Only an answer made wholly of numbers carries limits; a refusal does not.
bool allNumbers(const AnswerList& items) {
    for (const clsKVZ_Answer& a : items)
        if (a.Typ != clsKVZ_Answer::Number) return false;
    return true;
}

}  // namespace

// ---- clsKVZ_Device -----------------------------------------------------------

clsKVZ_Device::clsKVZ_Device() {
    // Builds the decimal prefix for address 0, "G00", so RequestPrefix holds a value before
    // SetDeviceNo is called.
    ErrPtnr::Proc ep(kDevice, QStringLiteral("Class_Initialize"));
    ep.Step(1, [&] { rebuildPrefix(); });
}

void clsKVZ_Device::rebuildPrefix() {
    // Every setter of the address or the hex state calls this, so the prefix always matches them.
    // Address 10 gives "g0A" in hex state 1 and "G10" otherwise; states 0 and 2 both take the
    // decimal form.
    if (hexMode_ == 1)
        prefix_ = QStringLiteral("g") + QStringLiteral("%1").arg(int(deviceNo_), 2, 16, QLatin1Char('0')).toUpper();
    else
        prefix_ = QStringLiteral("G%1").arg(int(deviceNo_), 2, 10, QLatin1Char('0'));
}

void clsKVZ_Device::SetDeviceNo(uint8_t address) {
    deviceNo_ = address;
    rebuildPrefix();
}

void clsKVZ_Device::SetSupportsHexMode(int32_t state) {
    hexMode_ = state;
    rebuildPrefix();
}

void clsKVZ_Device::SetTemperaturEinheit(int16_t unit) {
    // An unchanged unit returns early. Unit 1 shows °C, unit 2 shows °F, and any other value gives
    // an empty text.
    if (unit == unit_) return;
    unit_ = unit;
    if (unit == 1)
        unitText_ = QStringLiteral("°C");
    else if (unit == 2)
        unitText_ = QStringLiteral("°F");
    else
        unitText_.clear();
}

void clsKVZ_Device::SetDeviceStatus(int32_t value) {
    ErrPtnr::Proc ep(kDevice, QStringLiteral("DeviceStatus [LET]"));
    ep.Step(1, [&] {
        // For example, 65535 becomes -1 and 40000 becomes -25536, while -40000 stays below
        // INT16_MIN and raises an overflow.
        int32_t v = value % 65536;  // the sign of the value stays
        if (v > 32767) v -= 65536;
        if (v < INT16_MIN) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
        status_ = static_cast<int16_t>(v);
    });
}

int16_t clsKVZ_Device::AlarmDetails_Percolated() {
    ErrPtnr::Proc ep(kDevice, QStringLiteral("AlarmDetails_Percolated"));
    int16_t bits = 0;
    // The result is 0 when the step fails.
    ep.Step(1, [&] { bits = status_; });
    return bits;
}

AnswerList clsKVZ_Device::AskZoneParam(const QString& command, int16_t paramNr) {
    ErrPtnr::Proc ep(kDevice, QStringLiteral("AskZoneParam"));
    enum Form { Undecided, Decimal, Hex };
    AnswerList answer;
    Form form = Undecided;
    int width = 0;
    QString request;
    if (!ep.Step(1, [&] {
            // Parameter numbers above 99 always use the hex form.
            if (paramNr > 99) form = Hex;
        }))
        return answer;
    if (!ep.Step(2, [&] {
            const QString key = QString::number(paramNr);
            // Width comes from the parameter's limits. Min and Max both 0 give width 4, and a
            // hex-forced parameter takes the signed-hex width. Otherwise the decimal width is
            // used, unless the controller answers hex and the hex width is shorter. An unknown
            // parameter leaves width 0 and the form undecided.
            if (!CollectionHelper::CollectionKeyExists(ZoneParameters(), key)) return;
            const auto& p = ZoneParameters().Item(key);
            if (p->min == 0 && p->Max == 0) {
                width = 4;
            } else if (form == Hex) {
                width = Functions::CalcMinProtLength_signedhex(p->min, p->Max);
            } else {
                form = Decimal;
                width = Functions::CalcMinProtLength_dezimal(p->min, p->Max);
                const int hexWidth = Functions::CalcMinProtLength_signedhex(p->min, p->Max);
                if (hexMode_ == 1 && hexWidth < width) {
                    form = Hex;
                    width = hexWidth;
                }
            }
        }))
        return answer;
    if (!ep.Step(3, [&] {
            // Only an unknown parameter is still undecided here, and the controller's hex state
            // picks its form.
            if (form == Undecided) form = hexMode_ == 1 ? Hex : Decimal;
        }))
        return answer;
    if (!ep.Step(4, [&] {
            // In decimal form, controller 7, parameter 12 and width 3 give "G07P12" + command +
            // "%3=". In hex form, parameter 150 gives "g07P96" + command. Width 4 is the only
            // width that adds no "%" suffix.
            if (form == Decimal)
                request = QStringLiteral("G%1P%2").arg(int(deviceNo_), 2, 10, QLatin1Char('0'))
                              .arg(int(paramNr), 2, 10, QLatin1Char('0'));
            else
                request = QStringLiteral("g") +
                          QStringLiteral("%1").arg(int(deviceNo_), 2, 16, QLatin1Char('0')).toUpper() +
                          QStringLiteral("P") +
                          QStringLiteral("%1").arg(int(paramNr), 2, 16, QLatin1Char('0')).toUpper();
            request += command;
            if (width != 4) request += QLatin1Char('%') + QString::number(width);
            request += QLatin1Char('=');
        }))
        return answer;
    // A failing step at any point returns the empty list.
    ep.Step(5, [&] { answer = Functions::AskKVZ(request); });
    return answer;
}

bool clsKVZ_Device::askLimits(int16_t paramNr, bool upper) {
    ErrPtnr::Proc ep(kDevice, upper ? QStringLiteral("AskMax_ParameterLimits")
                                    : QStringLiteral("AskMin_ParameterLimits"));
    const QString which = upper ? QStringLiteral("MAX") : QStringLiteral("MIN");
    bool result = false;
    bool typ3 = false;
    // Limits are asked only when the table's first controller is of model 3; otherwise the result
    // is false and nothing changes.
    if (!ep.Step(1, [&] { typ3 = Devices(DevicesTable().LBound()).Typ == 3; }) || !typ3) return result;
    AnswerList items;
    if (paramNr < 0) {
        if (!ep.Step(2, [&] {
                // Asks all parameters at once, and the answer list is indexed by parameter number.
                // Parameters whose number lies past the end of the list keep their limits.
                items = Functions::AskKVZ(StringFunctions::Sprintf(QStringLiteral("G[00]PAL") + which + '=',
                                                                   int(deviceNo_)));
            }))
            return result;
        // An empty list, or one holding any non-number element, leaves every limit unchanged.
        if (items.isEmpty() || !allNumbers(items)) return result;
        if (!ep.Step(3, [&] {
                for (const auto& p : ZoneParameters()) {
                    if (p->paramnr >= items.size()) continue;
                    (upper ? p->Max : p->min) = items[p->paramnr].Wert;
                }
                result = true;
            }))
            return result;
    } else {
        if (!ep.Step(4, [&] {
                // For one parameter, the first answer element becomes its limit. An unknown
                // parameter still returns true.
                items = Functions::AskKVZ(StringFunctions::Sprintf(
                    QStringLiteral("G[00]P[00]") + which + '=', int(deviceNo_), int(paramNr)));
            }))
            return result;
        if (items.isEmpty() || !allNumbers(items)) return result;
        ep.Step(5, [&] {
            const QString key = QString::number(paramNr);
            if (CollectionHelper::CollectionKeyExists(ZoneParameters(), key)) {
                const auto& p = ZoneParameters().Item(key);
                (upper ? p->Max : p->min) = items[0].Wert;
            }
            result = true;
        });
    }
    return result;
}

bool clsKVZ_Device::AskMin_ParameterLimits(int16_t paramNr) { return askLimits(paramNr, false); }
bool clsKVZ_Device::AskMax_ParameterLimits(int16_t paramNr) { return askLimits(paramNr, true); }

// ---- DeviceTable -----------------------------------------------------------

DeviceTable::DeviceTable() { Reset(); }

clsKVZ_Device& DeviceTable::operator()(int address) {
    // Entries are created on first read, so any address inside the bounds yields a usable entry.
    if (!InBounds(address))
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Devices(%1): subscript out of range").arg(address));
    auto& slot = slots_[size_t(address - lower_)];
    if (!slot) slot = std::make_unique<clsKVZ_Device>();
    return *slot;
}

void DeviceTable::Reset() { ReDim(0, 0); }

void DeviceTable::ReDim(int lower, int upper) {
    // Every entry is dropped before sizing, so all entries are new. ReDim(3, 30) gives 28 empty
    // slots, and an upper bound below the lower one raises a subscript failure.
    if (upper < lower)
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Devices(%1 To %2)").arg(lower).arg(upper));
    slots_.clear();
    slots_.resize(size_t(upper - lower + 1));
    lower_ = lower;
}

void DeviceTable::ReDimPreserve(int upper) {
    // The lower bound stays. Entries above the new upper bound are destroyed, and new slots stay
    // empty until read.
    if (upper < lower_)
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Devices(%1 To %2)").arg(lower_).arg(upper));
    slots_.resize(size_t(upper - lower_ + 1));
}

// ---- clsKVZ_Function ---------------------------------------------------------

bool clsKVZ_Function::IsSupported(int16_t az) {
    ErrPtnr::Proc ep(kFunction, QStringLiteral("IsSupported [GET]"));
    bool result = false;
    // The type number's text is the collection key.
    ep.Step(1, [&] { result = CollectionHelper::CollectionKeyExists(types_, QString::number(az)); });
    return result;
}

void clsKVZ_Function::SetIsSupported(int16_t az, bool supported) {
    ErrPtnr::Proc ep(kFunction, QStringLiteral("IsSupported [LET]"));
    // Adds or removes only on a change, so setting the same state twice neither duplicates the key
    // nor fails.
    ep.Step(1, [&] {
        const QString key = QString::number(az);
        const bool held = CollectionHelper::CollectionKeyExists(types_, key);
        if (supported && !held)
            types_.Add(az, key);
        else if (!supported && held)
            types_.Remove(key);
    });
}

bool clsKVZ_Function::Send2Device(int16_t address) {
    ErrPtnr::Proc ep(kFunction, QStringLiteral("Send2Device"));
    bool result = false;
    bool offered = false;
    // The command is sent only when the controller's type number offers it; otherwise the result
    // is false and no request goes out.
    if (!ep.Step(1, [&] { offered = IsSupported(Devices(address).AZ); }) || !offered) return result;
    QString answer;
    if (!ep.Step(2, [&] {
            answer = Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00][*]="), int(address), Cmd));
        }))
        return result;
    // Character code 6 is ASCII ACK, and an empty answer counts as not acknowledged.
    ep.Step(3, [&] { result = !answer.isEmpty() && answer.back() == QChar(6); });
    return result;
}
