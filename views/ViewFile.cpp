/*
 * Builds the BILDnnn file names under PicsDir and reads, writes and compares a view's description
 * INI: the INFO name and SHOWTITLE, the numbered VALUE_nnn sections and the numbered TOUCH_nnn
 * sections. Numbers are parsed without the locale, and a bad or oversized number raises an ErrPtnr
 * error. Read walks the numbered sections from 1 until the first one that is missing. Write clears
 * the file and renumbers the entries from 1 in one batch. Differs uses the same formatting as
 * Write, so a file just written from a description compares equal to it.
 */
#include "views/ViewFile.h"

#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/ToolPaths.h"
#include "platform/Dateisystem.h"

#include <QLocale>
#include <QRegularExpression>

#include <cfloat>
#include <cmath>

namespace ViewFile {

namespace {

const QString kInfo = QStringLiteral("INFO");
// Zone numbers from 1 to 270 are accepted; others are skipped.
constexpr int kMaxZone = 270;

// Overflow means the text has the form of a number but its value is not a finite double.
enum class Parsed { NotNumber, Number, Overflow };

// Digits with an optional sign, one decimal separator ("." or ",") and an
// exponent; the whole text but surrounding blanks. Anything else is no
// number, without the locale's help (no "inf", no "nan", no groups).
Parsed parseLoose(const QString& text, double& out) {
    const QString t = text.trimmed();
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    // Examples: "1,5e3" and ".5" are numbers, while "1e", "1.2.3" and texts longer than 64
    // characters are not.
    if (t.isEmpty() || t.size() > 64 || !number.match(t).hasMatch())
        return Parsed::NotNumber;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = QLocale::c().toDouble(c, &ok);
    // The form is a number: what does not convert is beyond double.
    return ok && std::isfinite(out) ? Parsed::Number : Parsed::Overflow;
}

QString get(const QString& ini, const QString& section, const char* key, const char* def) {
    // The last argument is true exactly when the default text is non-empty.
    return IniFile::GetIni(section, QLatin1String(key), QLatin1String(def), ini, def[0] != 0);
}

// What the Windows profile list of section names holds: every name once.
int countIn(const QStringList& names, const QString& what) {
    int n = 0;
    for (const QString& name : names)
        n += int(name.count(what));
    return n;
}

}  // namespace

bool IsViewNumber(const QString& text) {
    // isDigit also accepts non-ASCII digits, and the checks below 128 reject them.
    return text.size() == 3 && text[0].isDigit() && text[1].isDigit() && text[2].isDigit() &&
           text[0].unicode() < 128 && text[1].unicode() < 128 && text[2].unicode() < 128;
}

// The number is padded to three digits, so 7 gives "007". Longer numbers are not cut, so 1234
// stays "1234".
QString NumberText(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

QString SectionName(const char* prefix, int n) { return QLatin1String(prefix) + NumberText(n); }

QString BitmapPath(const QString& number) { return PicsDir + QStringLiteral("BILD") + number + QStringLiteral(".BMP"); }

QString DescriptionPath(const QString& number) {
    return PicsDir + QStringLiteral("BILD") + number + QStringLiteral(".INI");
}

// Eleven characters is the length of "BILDnnn.BMP". A longer tag gives the three characters before
// its last four, so ".../BILD012.BMP" gives "012".
QString NumberOfTag(const QString& tag) { return tag.size() < 11 ? QString() : tag.mid(tag.size() - 7, 3); }

QString DescriptionOfTag(const QString& tag) {
    return tag.size() < 11 ? QString() : tag.left(tag.size() - 4) + QStringLiteral(".INI");
}

bool IsViewDescriptionName(const QString& fileName, Qt::CaseSensitivity cs) {
    if (fileName.size() < 11)
        return false;
    const QString tail = fileName.right(11);
    // The case rule applies to "BILD" and ".INI". The three digits must be ASCII in any case.
    return tail.startsWith(QStringLiteral("BILD"), cs) && tail.endsWith(QStringLiteral(".INI"), cs) &&
           IsViewNumber(tail.mid(4, 3));
}

QChar SystemDecimalPoint() {
    const QString p = QLocale::system().decimalPoint();
    return p.isEmpty() ? QLatin1Char('.') : p[0];
}

QString FormatSingle(double value, QChar decimalPoint) {
    const float f = static_cast<float>(value);
    // Zero and values that are not finite as a float are all written as "0".
    if (f == 0.0f || !std::isfinite(f))
        return QStringLiteral("0");
    // The value is rounded to a float first and written with seven significant digits and an
    // upper-case E. For example, 1234.5 with ',' becomes "1234,5".
    QString s = QString::number(static_cast<double>(f), 'g', 7);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    s.replace(QLatin1Char('.'), decimalPoint);
    return s;
}

double ParseNumber(const QString& text) {
    double v = 0;
    switch (parseLoose(text, v)) {
    case Parsed::NotNumber:
        // The error message quotes at most 40 characters of the text.
        ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch, QStringLiteral("Type mismatch: \"%1\"").arg(text.left(40)));
    case Parsed::Overflow:
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow: \"%1\"").arg(text.left(40)));
    default: return v;
    }
}

float ParseSingle(const QString& text) {
    const double v = ParseNumber(text);
    // Text beyond the float range, such as "1e39", raises an overflow.
    if (std::fabs(v) > double(FLT_MAX))
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow: \"%1\"").arg(text.left(40)));
    return static_cast<float>(v);
}

int16_t ParseInt16(const QString& text) {
    // Rounding is half-to-even before the range test, so "2.5" gives 2, "3.5" gives 4, and
    // "32767.5" gives 32768, which overflows.
    const double v = ModelNumbers::RoundHalfEven(ParseNumber(text));
    if (v < -32768.0 || v > 32767.0)
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow: \"%1\"").arg(text.left(40)));
    return static_cast<int16_t>(v);
}

bool IsNumeric(const QString& text) {
    double v = 0;
    // A well-formed text beyond double range counts as not numeric here.
    return parseLoose(text, v) == Parsed::Number;
}

QString ReadName(const QString& ini) { return IniFile::GetIni(kInfo, QStringLiteral("ANSICHT"), QString(), ini, false); }

int16_t ReadShowTitle(const QString& ini) { return ParseInt16(get(ini, kInfo, "SHOWTITLE", "1")); }

Section ReadValue(const QString& ini, int n, ValueEntry& entry) {
    const QString section = SectionName("VALUE_", n);
    const QString zone = IniFile::GetIni(section, QStringLiteral("ZONE"), QString(), ini, false);
    // An empty or missing ZONE ends the list. A ZONE that is not a number raises a type mismatch.
    if (zone.isEmpty())
        return Section::End;
    // The range is judged on the number itself, so a huge zone is just
    // outside, never an overflow.
    const double z = ModelNumbers::RoundHalfEven(ParseNumber(zone));
    // A zone of 0, 271 or 1e300 is skipped, not raised.
    if (z < 1 || z > kMaxZone)
        return Section::Skipped;
    entry = ValueEntry{};
    entry.zone = static_cast<int16_t>(z);
    entry.what = ParseInt16(get(ini, section, "WHAT", "0"));
    entry.x = ParseSingle(get(ini, section, "X", kDefaultX));
    entry.y = ParseSingle(get(ini, section, "Y", kDefaultX));
    entry.w = ParseSingle(get(ini, section, "W", kDefaultW));
    entry.h = ParseSingle(get(ini, section, "H", kDefaultH));
    return Section::Taken;
}

Section ReadTouch(const QString& ini, int n, TouchEntry& entry) {
    const QString section = SectionName("TOUCH_", n);
    const QString target = IniFile::GetIni(section, QStringLiteral("BILD"), QString(), ini, false);
    // An empty BILD key ends the list. The target is taken without any check.
    if (target.isEmpty())
        return Section::End;
    entry = TouchEntry{};
    entry.target = target;
    entry.x = ParseSingle(get(ini, section, "X", kDefaultX));
    entry.y = ParseSingle(get(ini, section, "Y", kDefaultX));
    entry.w = ParseSingle(get(ini, section, "W", kDefaultW));
    entry.h = ParseSingle(get(ini, section, "H", kDefaultH));
    return Section::Taken;
}

Description Read(const QString& ini) {
    IniFile::WriteBatch batch(ini);
    Description d;
    d.name = ReadName(ini);
    d.showTitle = ReadShowTitle(ini);
    // A gap in the numbering ends the list. Skipped values are dropped, so the next Write
    // renumbers the remaining ones.
    for (int n = 1;; ++n) {
        ValueEntry v;
        const Section s = ReadValue(ini, n, v);
        if (s == Section::End)
            break;
        if (s == Section::Taken)
            d.values.push_back(v);
    }
    for (int n = 1;; ++n) {
        TouchEntry t;
        if (ReadTouch(ini, n, t) == Section::End)
            break;
        d.touches.push_back(t);
    }
    return d;
}

bool Write(const QString& ini, const Description& d) {
    IniFile::WriteBatch batch(ini);
    // The old sections go first, so the file holds exactly what is written.
    for (QStringList names = IniFile::GetIniSectionNames(ini); !names.isEmpty();
         names = IniFile::GetIniSectionNames(ini)) {
        for (const QString& name : names)
            IniFile::DelIni(ini, name);
    }
    IniFile::SetIni(kInfo, QStringLiteral("ANSICHT"), d.name, ini);
    IniFile::SetIni(kInfo, QStringLiteral("SHOWTITLE"), QString::number(d.showTitle), ini);
    // Values and touch areas are written as sections numbered from 1 in list order.
    for (size_t i = 0; i < d.values.size(); ++i) {
        const ValueEntry& v = d.values[i];
        const QString s = SectionName("VALUE_", int(i + 1));
        IniFile::SetIni(s, QStringLiteral("ZONE"), QString::number(v.zone), ini);
        IniFile::SetIni(s, QStringLiteral("X"), FormatSingle(v.x), ini);
        IniFile::SetIni(s, QStringLiteral("Y"), FormatSingle(v.y), ini);
        IniFile::SetIni(s, QStringLiteral("W"), FormatSingle(v.w), ini);
        IniFile::SetIni(s, QStringLiteral("H"), FormatSingle(v.h), ini);
        IniFile::SetIni(s, QStringLiteral("WHAT"), QString::number(v.what), ini);
    }
    for (size_t i = 0; i < d.touches.size(); ++i) {
        const TouchEntry& t = d.touches[i];
        const QString s = SectionName("TOUCH_", int(i + 1));
        IniFile::SetIni(s, QStringLiteral("BILD"), t.target, ini);
        IniFile::SetIni(s, QStringLiteral("X"), FormatSingle(t.x), ini);
        IniFile::SetIni(s, QStringLiteral("Y"), FormatSingle(t.y), ini);
        IniFile::SetIni(s, QStringLiteral("W"), FormatSingle(t.w), ini);
        IniFile::SetIni(s, QStringLiteral("H"), FormatSingle(t.h), ini);
    }
    // The result is whether the batch commit succeeded.
    return batch.Commit();
}

bool Differs(const QString& ini, const Description& d) {
    // An empty path or a missing file counts as unchanged.
    if (ini.isEmpty() || !Dateisystem::FileExists(ini))
        return false;
    double stored = 0;
    // A SHOWTITLE that is not a number, or that rounds to another value, counts as changed.
    if (parseLoose(get(ini, kInfo, "SHOWTITLE", "1"), stored) != Parsed::Number ||
        ModelNumbers::RoundHalfEven(stored) != d.showTitle)
        return true;
    const QStringList names = IniFile::GetIniSectionNames(ini);
    // A different number of sections, including value sections that Read skipped, counts as
    // changed.
    if (countIn(names, QStringLiteral("VALUE_")) != int(d.values.size()) ||
        countIn(names, QStringLiteral("TOUCH_")) != int(d.touches.size()))
        return true;
    auto same = [&](const QString& section, const char* key, const QString& now) {
        // Each key is compared as text against the same formatting Write would produce.
        return IniFile::GetIni(section, QLatin1String(key), QString(), ini, false) == now;
    };
    for (size_t i = 0; i < d.values.size(); ++i) {
        const ValueEntry& v = d.values[i];
        const QString s = SectionName("VALUE_", int(i + 1));
        if (!same(s, "ZONE", QString::number(v.zone)) || !same(s, "WHAT", QString::number(v.what)) ||
            !same(s, "X", FormatSingle(v.x)) || !same(s, "Y", FormatSingle(v.y)) || !same(s, "W", FormatSingle(v.w)) ||
            !same(s, "H", FormatSingle(v.h)))
            return true;
    }
    for (size_t i = 0; i < d.touches.size(); ++i) {
        const TouchEntry& t = d.touches[i];
        const QString s = SectionName("TOUCH_", int(i + 1));
        if (!same(s, "BILD", t.target) || !same(s, "X", FormatSingle(t.x)) || !same(s, "Y", FormatSingle(t.y)) ||
            !same(s, "W", FormatSingle(t.w)) || !same(s, "H", FormatSingle(t.h)))
            return true;
    }
    return false;
}

}  // namespace ViewFile
