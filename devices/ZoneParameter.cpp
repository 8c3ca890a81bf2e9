/*
 * One controller parameter (paramnr) across all zones. The class keeps a recipe value and a
 * supported flag for each zone. Actual values are read from and written to Zones(). Values are
 * sent to the controllers, and recipe values are loaded from and saved to ini files; older ini
 * layouts are read and then rewritten under the current key. Most methods run their work in
 * ErrPtnr::Proc steps, and a step that returns false ends the method with the result gathered so
 * far.
 */
#include "devices/ZoneParameter.h"

#include <algorithm>

#include "devices/Model.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"

using ModelNumbers::NoValue;

namespace {

const QString kModule = QStringLiteral("clsKVZ_ZoneParameter");

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGrey = 0xE0E0E0;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kYellow = 0x00FFFF;

bool isZone(int32_t zone) { return zone >= 1 && zone <= KvzModel::MaxZones; }

void checkZone(int32_t zone) {
    if (!isZone(zone))
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Zones(%1): subscript out of range").arg(zone));
}

// For example, value 235 with divisor 10 formats 23.5.
QString divided(int16_t value, float divisor) {
    if (divisor == 0.0f) ErrPtnr::Raise(ErrPtnr::ErrDivisionByZero, QStringLiteral("Division by zero"));
    return ModelNumbers::Format0_0(float(value) / divisor);
}

// The next field of a ";"-ended list; false when no ";" follows.
bool nextField(const QString& list, qsizetype& pos, QString& field) {
    // For "12;34;" the calls give "12" (pos 3), then "34" (pos 6), then false. Text after the last
    // ";" is never returned.
    const qsizetype end = list.indexOf(QLatin1Char(';'), pos);
    if (end < 0) return false;
    field = list.mid(pos, end - pos);
    pos = end + 1;
    return true;
}

}  // namespace

bool clsKVZ_ZoneParameter::IsRecipeValue(double value) const {
    if (value == NoValue) return false;
    // min and Max may come in either order: min 50 and Max 0 accept 0 to 50. NoValue is never a
    // recipe value.
    const double lo = std::min(min, Max), hi = std::max(min, Max);
    return value >= lo && value <= hi;
}

int16_t clsKVZ_ZoneParameter::RecipeValueOf(const QString& text) const {
    const double v = ModelNumbers::ValRounded(text);
    return IsRecipeValue(v) ? static_cast<int16_t>(v) : NoValue;
}

int16_t& clsKVZ_ZoneParameter::recipe(int32_t zone) {
    // Index 0 is allowed. A read-only parameter keeps only that one element, so any zone from 1 up
    // raises here.
    if (zone < 0 || zone >= static_cast<int32_t>(recipe_.size()))
        ErrPtnr::Raise(ErrPtnr::ErrSubscript,
                       QStringLiteral("Recipe value of zone %1 of P%2: subscript out of range").arg(zone).arg(paramnr));
    return recipe_[size_t(zone)];
}

bool clsKVZ_ZoneParameter::Receive4Device(int16_t address) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Receive4Device"));
    bool result = false;
    bool inBounds = false;
    if (!ep.Step(1, [&] { inBounds = DevicesTable().InBounds(address); }) || !inBounds) return result;
    int32_t n = 0;
    if (!ep.Step(2, [&] {
            // Zones are numbered across the controllers: with 4 and 6 zones before this address, n
            // is 10 and this controller's zones start at 11.
            for (int i = DevicesTable().LBound(); i < address; ++i) n += Devices(i).anz_kk;
        }))
        return result;
    if (n + 1 > anzZones_) return true;  // no zone of this controller has the parameter
    AnswerList items;
    if (!ep.Step(3, [&] { items = Devices(address).AskZoneParam(QStringLiteral("KAL"), paramnr); })) return result;
    ep.Step(4, [&] {
        const int count = Devices(address).anz_kk;
        // The answers are used only when there is one per zone and each is a number; otherwise
        // every zone of the controller gets NoValue.
        bool usable = items.size() == count;
        for (const clsKVZ_Answer& a : items) usable = usable && a.Typ == clsKVZ_Answer::Number;
        // What was read is kept in the zones as it is; the controller holds it already.
        for (int k = 1; k <= count; ++k) {
            const int32_t zone = n + k;
            // Only parameters up to 35 are stored in the zones; higher ones are dropped.
            if (isZone(zone) && paramnr <= 35)
                Zones(zone).StoreParameter(paramnr, usable ? items[k - 1].Wert : NoValue);
        }
        result = usable;
    });
    return result;
}

int16_t clsKVZ_ZoneParameter::SendRzpVal(int16_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SendRzpVal"));
    int16_t result = 0;
    int16_t value = 0;
    if (!ep.Step(1, [&] {
            checkZone(zone);
            value = recipe(zone);
            result = Zones(zone).SetKVZValue(paramnr, value);
        }))
        return result;
    // Result 0 means the value was accepted and becomes the actual value. Otherwise the actual
    // value becomes NoValue, and its cell turns red.
    ep.Step(2, [&] { SetAktVal(zone, result == 0 ? value : NoValue); });
    return result;
}

int16_t clsKVZ_ZoneParameter::TrySendVal(int16_t zone, int16_t value) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("TrySendVal"));
    int16_t result = 0;
    ep.Step(1, [&] {
        checkZone(zone);
        // An unsupported zone returns 0 without sending anything.
        if (IsSupported(zone)) result = Zones(zone).SetKVZValue(paramnr, value);
    });
    return result;
}

bool clsKVZ_ZoneParameter::IsDirty(int32_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("IsDirty"));
    bool result = false;
    if (!writable) return result;
    ep.Step(1, [&] {
        // Zone 0 asks about all zones and stops at the first that differs. A NoValue recipe is
        // never dirty.
        if (zone == 0) {
            for (int32_t i = 1; i <= anzZones_ && !result; ++i)
                result = recipe(i) != NoValue && AktVal(i) != recipe(i);
        } else {
            result = IsSupported(zone) && recipe(zone) != NoValue && AktVal(zone) != recipe(zone);
        }
    });
    return result;
}

void clsKVZ_ZoneParameter::LoadRecipevalue(const QString& section, const QString& file, int32_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("LoadRecipevalue"));
    const QString key = QStringLiteral("P%1").arg(int(paramnr), 2, 10, QLatin1Char('0'));
    // The file is remembered even for a read-only parameter; GetCellcolor checks it.
    if (!ep.Step(1, [&] { recipeFile_ = file; })) return;
    if (!writable) return;
    QString text;
    // The key pads the number to two digits: parameter 5 reads "P05".
    if (!ep.Step(2, [&] { text = IniFile::GetIni(section, key, QString(), file, false); })) return;
    if (!text.isEmpty()) {
        ep.Step(3, [&] { recipe(zone) = RecipeValueOf(text); });
        return;
    }
    int16_t value = NoValue;
    bool found = false;
    if (!ep.Step(4, [&] { found = readOldForms(section, file, zone, value); })) return;
    // A value found in an older layout is written under the current key, so the next load reads it
    // directly. Save skips NoValue.
    if (found) ep.Step(5, [&] { Save(section, file, value); });
}

bool clsKVZ_ZoneParameter::readOldForms(const QString&, const QString& file, int32_t zone, int16_t& value) {
    const QString key = QStringLiteral("P%1").arg(int(paramnr), 2, 10, QLatin1Char('0'));
    auto take = [&](const QString& field) {
        value = RecipeValueOf(field);
        recipe(zone) = value;
    };
    // One list per parameter, one value per zone.
    QString list = IniFile::GetIni(QStringLiteral("PARAM"), key, QString(), file, false);
    if (!list.isEmpty()) {
        qsizetype pos = 0;
        QString field;
        for (int32_t i = 1; i <= anzZones_; ++i) {
            // A list shorter than the zone number leaves the recipe value unchanged.
            if (!nextField(list, pos, field)) return false;
            if (i == zone) {
                take(field);
                return true;
            }
        }
        return false;
    }
    // One list per zone, its parameters 1 to 28.
    list = IniFile::GetIni(QStringLiteral("Z%1").arg(zone, 3, 10, QLatin1Char('0')), QStringLiteral("PARAM"),
                           QString(), file, false);
    if (list.isEmpty()) return false;
    qsizetype pos = 0;
    QString field;
    // Only 28 parameters are read in this layout, so a paramnr above 28 is never found here.
    for (int c = 1; c <= 28; ++c) {
        if (!nextField(list, pos, field)) {
            // Running out of fields clears the recipe value, unlike the per-parameter list above.
            recipe(zone) = NoValue;
            return false;
        }
        if (c == paramnr) {
            take(field);
            return true;
        }
    }
    return false;
}

void clsKVZ_ZoneParameter::Save(const QString& section, const QString& file, int16_t value) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("Save"));
    if (!writable || value == NoValue) return;
    ep.Step(1, [&] {
        IniFile::SetIni(section, QStringLiteral("P%1").arg(int(paramnr), 2, 10, QLatin1Char('0')),
                        QString::number(value), file);
    });
}

int32_t clsKVZ_ZoneParameter::GetCellcolor(int16_t zone) {
    const int16_t read = AktVal(zone);
    // The checks go in this order: unread is red, read-only grey, no recipe loaded white, matching
    // white, and differing yellow.
    if (read == NoValue) return kRed;
    if (!writable) return kGrey;
    if (recipeFile_.isEmpty()) return kWhite;
    if (read == recipe(zone)) return kWhite;
    return kYellow;
}

bool clsKVZ_ZoneParameter::IsSupported(int32_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("IsSupported [GET]"));
    bool result = false;
    ep.Step(1, [&] {
        if (zone < 0)
            ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Zone %1: subscript out of range").arg(zone));
        // Zones above the known count are not supported; a negative zone raises.
        if (zone <= anzZones_) result = supported_[size_t(zone)];
    });
    return result;
}

void clsKVZ_ZoneParameter::SetIsSupported(int32_t zone, bool supported) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("IsSupported [LET]"));
    ep.Step(1, [&] {
        if (zone < 0 || zone > INT16_MAX)
            ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Zone %1: subscript out of range").arg(zone));
        // The arrays only grow. New zones start unsupported with recipe value 0, and a read-only
        // parameter keeps one recipe element.
        if (zone > anzZones_) {
            anzZones_ = static_cast<int16_t>(zone);
            if (writable)
                recipe_.resize(size_t(zone) + 1, 0);
            else
                recipe_.assign(1, 0);
            supported_.resize(size_t(zone) + 1, false);
        }
        supported_[size_t(zone)] = supported;
    });
}

int16_t clsKVZ_ZoneParameter::RzpVal(int32_t zone) { return writable ? recipe(zone) : NoValue; }

QString clsKVZ_ZoneParameter::RzpValStr(int32_t zone) {
    // A read-only parameter shows "N/A" instead of a number.
    if (!writable) return QStringLiteral("N/A");
    const int16_t v = recipe(zone);
    return DivFktr == 1.0f ? QString::number(v) : divided(v, DivFktr);
}

void clsKVZ_ZoneParameter::SetRzpVal(int32_t zone, int16_t value) {
    if (!writable) return;
    // Zone 0 sets the value in every known zone.
    if (zone == 0) {
        for (int32_t i = 1; i <= anzZones_; ++i) recipe(i) = value;
    } else {
        recipe(zone) = value;
    }
}

int16_t clsKVZ_ZoneParameter::AktVal(int32_t zone) {
    // Outside the zone range, or for parameters above 35, the result is 0, not NoValue.
    return isZone(zone) && paramnr <= 35 ? Zones(zone).Parameter(paramnr) : int16_t(0);
}

QString clsKVZ_ZoneParameter::AktValStr(int32_t zone) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("AktValStr [GET]"));
    QString result;
    ep.Step(1, [&] {
        const int16_t v = AktVal(zone);
        result = DivFktr != 1.0f ? divided(v, DivFktr) : QString::number(v);
    });
    return result;
}

void clsKVZ_ZoneParameter::SetAktVal(int32_t zone, int16_t value) {
    // Writes out of range are ignored without an error.
    if (isZone(zone) && paramnr <= 35) Zones(zone).SetParameter(paramnr, value);
}
