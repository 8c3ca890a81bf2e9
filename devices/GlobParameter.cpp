/*
 * Keeps each controller-wide parameter's read values per master in a MasterValues table, next to
 * the parameter's recipe value RzpVal. The MasterValues flags tell which masters support the
 * parameter, and SetIsSupported grows the table before values can be set. AskCmd reads a master's
 * value from the device. LoadRecipevalue and Save move RzpVal to and from the GLOBAL section of an
 * ini file. IsDirty, CountChanged, IsDifferent and GetCellcolor compare the read values with
 * RzpVal or with each other, and an unset entry (NoValue) is treated apart from the others.
 */
#include "devices/GlobParameter.h"

#include <algorithm>

#include "devices/AskPath.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/StringFunctions.h"

using ModelNumbers::NoValue;

namespace {

const QString kGlob = QStringLiteral("clsKVZ_GlobParameter");
const QString kInfo = QStringLiteral("clsKVZ_InfoParameter");
const QString kSection = QStringLiteral("GLOBAL");

constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGrey = 0xE0E0E0;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kYellow = 0x00FFFF;

// Every master number outside the range a method accepts ends up here as a subscript error.
[[noreturn]] void badMaster(int32_t master) {
    ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Master %1: subscript out of range").arg(master));
}

}  // namespace

// ---- MasterValues ------------------------------------------------------------

void MasterValues::Mark(int32_t master, bool supported) {
    // The tables only grow: values_ gets one slot per master 1..master, and flags_ one more for
    // index 0; e.g. Mark(3) from empty gives 3 values and 4 flags, with new values 0.
    if (master < 0 || master > INT16_MAX) badMaster(master);
    if (master > anzMasters_) {
        anzMasters_ = static_cast<int16_t>(master);
        values_.resize(size_t(master), 0);
        flags_.resize(size_t(master) + 1, false);
    }
    flags_[size_t(master)] = supported;
}

bool MasterValues::Flag(int32_t master) const {
    if (master < 0) badMaster(master);
    // Numbers above AnzMasters read as unsupported rather than failing.
    return master <= anzMasters_ && flags_[size_t(master)];
}

int16_t& MasterValues::Value(int32_t master) {
    if (master < 1 || master > anzMasters_) badMaster(master);
    return values_[size_t(master - 1)];
}

// ---- clsKVZ_GlobParameter ------------------------------------------------------

bool clsKVZ_GlobParameter::IsRecipeValue(double value) const {
    if (value == NoValue) return false;
    // The limits may be given in either order; NoValue never counts, even when it lies within
    // them.
    const double lo = std::min(min, Max), hi = std::max(min, Max);
    return value >= lo && value <= hi;
}

int16_t clsKVZ_GlobParameter::RecipeValueOf(const QString& text) const {
    const double v = ModelNumbers::ValRounded(text);
    // The cast is within range because IsRecipeValue already held v between two int16 limits.
    return IsRecipeValue(v) ? static_cast<int16_t>(v) : NoValue;
}

bool clsKVZ_GlobParameter::IsDirty() {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("IsDirty"));
    bool result = false;
    if (!writable || RzpVal == NoValue) return result;
    ep.Step(1, [&] {
        // Stops at the first supported master whose read value differs from the recipe value.
        for (int32_t m = 1; m <= masters_.AnzMasters() && !result; ++m)
            result = masters_.Value(m) != RzpVal && masters_.Flag(m);
    });
    return result;
}

int16_t clsKVZ_GlobParameter::CountChanged() {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("CountChanged"));
    int16_t count = 0;
    if (!writable || RzpVal == NoValue) return count;
    ep.Step(1, [&] {
        // Counts every master 1..AnzMasters whose value differs, whatever its flag.
        for (int32_t m = 1; m <= masters_.AnzMasters(); ++m)
            if (masters_.Value(m) != RzpVal) ++count;
    });
    return count;
}

void clsKVZ_GlobParameter::Save(const QString& file) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("Save"));
    if (!writable) return;
    int32_t found = 0;
    if (!ep.Step(1, [&] {
            // Takes the lowest-numbered supported master that has a value; if none has one,
            // nothing is written and RzpVal stays.
            for (int32_t m = 1; m <= masters_.AnzMasters() && !found; ++m)
                if (masters_.Flag(m) && masters_.Value(m) != NoValue) found = m;
        }))
        return;
    if (!found) return;
    ep.Step(2, [&] {
        const int16_t v = masters_.Value(found);
        IniFile::SetIni(kSection, Cmd, QString::number(v), file);
        RzpVal = v;
    });
}

void clsKVZ_GlobParameter::LoadRecipevalue(const QString& file) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("LoadRecipevalue"));
    // RzpVal is reset before the writable check, so a read-only parameter is always left without a
    // recipe value.
    if (!ep.Step(1, [&] { RzpVal = NoValue; })) return;
    if (!writable) return;
    ep.Step(2, [&] {
        const QString text = IniFile::GetIni(kSection, Cmd, QString(), file, false);
        if (text.isEmpty()) return;
        // Negative values are values; only one outside the limits is missing.
        RzpVal = RecipeValueOf(text);
    });
}

int32_t clsKVZ_GlobParameter::GetCellcolor(int16_t master) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("GetCellcolor"));
    int32_t colour = 0;
    ep.Step(1, [&] {
        // Checks in order: missing value, read-only, differs from recipe; e.g. writable, RzpVal 5,
        // value 7 gives yellow, and any value while RzpVal is NoValue also gives yellow.
        const int16_t v = masters_.Value(master);
        if (v == NoValue)
            colour = kRed;
        else if (!writable)
            colour = kGrey;
        else if (v != RzpVal)
            colour = kYellow;
        else
            colour = kWhite;
    });
    return colour;
}

bool clsKVZ_GlobParameter::IsDifferent() {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("IsDifferent"));
    bool result = false;
    ep.Step(1, [&] {
        bool first = true;
        int16_t seen = 0;
        // Compares every supported master with the first supported one; with fewer than two
        // supported masters the result stays false, and NoValue compares like any number.
        for (int32_t m = 1; m <= masters_.AnzMasters() && !result; ++m) {
            if (!masters_.Flag(m)) continue;
            if (first) {
                seen = masters_.Value(m);
                first = false;
            } else if (masters_.Value(m) != seen) {
                result = true;
            }
        }
    });
    return result;
}

QString clsKVZ_GlobParameter::AskCmd(int16_t master) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("AskCmd"));
    QString result;
    bool supported = false;
    if (!ep.Step(1, [&] { supported = IsSupported(master); })) return result;
    // An unsupported master is not asked at all.
    if (!supported) return QStringLiteral("N/A");
    QString answer;
    if (!ep.Step(2, [&] {
            // The request text is built from the master number and Cmd.
            answer = Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00][*]="), int(master), Cmd));
        }))
        return result;
    ep.Step(3, [&] {
        // A refusal or an answer without a number is no value: a 0 here
        // would end up in recipes and be sent to every controller.
        int16_t v = NoValue;
        if (answer == QStringLiteral("?") || !ModelNumbers::ValToInt16(answer, v)) {
            // Value(master) raises for a master outside 1..AnzMasters, so SetIsSupported must have
            // covered it.
            masters_.Value(master) = NoValue;
            result = QStringLiteral("?");
        } else {
            masters_.Value(master) = v;
            result = QString::number(v);
        }
    });
    return result;
}

bool clsKVZ_GlobParameter::IsSupported(int32_t master) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("IsSupported [GET]"));
    bool result = false;
    ep.Step(1, [&] { result = masters_.Flag(master); });
    return result;
}

void clsKVZ_GlobParameter::SetIsSupported(int32_t master, bool supported) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("IsSupported [LET]"));
    ep.Step(1, [&] { masters_.Mark(master, supported); });
}

int16_t clsKVZ_GlobParameter::AktVal(int32_t master) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("AktVal [GET]"));
    int16_t result = 0;
    ep.Step(1, [&] { result = masters_.Value(master); });
    return result;
}

void clsKVZ_GlobParameter::SetAktVal(int32_t master, int16_t value) {
    ErrPtnr::Proc ep(kGlob, QStringLiteral("AktVal [LET]"));
    ep.Step(1, [&] { masters_.Value(master) = value; });
}

// ---- clsKVZ_InfoParameter ------------------------------------------------------

bool clsKVZ_InfoParameter::IsSupported(int32_t master) {
    ErrPtnr::Proc ep(kInfo, QStringLiteral("IsSupported [GET]"));
    bool result = false;
    ep.Step(1, [&] {
        // Unlike MasterValues::Flag, a master above AnzMasters is an error here, not false.
        if (master < 0 || master > masters_.AnzMasters()) badMaster(master);
        result = masters_.Flag(master);
    });
    return result;
}

void clsKVZ_InfoParameter::SetIsSupported(int32_t master, bool supported) {
    ErrPtnr::Proc ep(kInfo, QStringLiteral("IsSupported [LET]"));
    ep.Step(1, [&] { masters_.Mark(master, supported); });
}

int16_t clsKVZ_InfoParameter::AktVal(int32_t master) {
    ErrPtnr::Proc ep(kInfo, QStringLiteral("AktVal [GET]"));
    int16_t result = 0;
    ep.Step(1, [&] { result = masters_.Value(master); });
    return result;
}

void clsKVZ_InfoParameter::SetAktVal(int32_t master, int16_t value) {
    ErrPtnr::Proc ep(kInfo, QStringLiteral("AktVal [LET]"));
    ep.Step(1, [&] { masters_.Value(master) = value; });
}
