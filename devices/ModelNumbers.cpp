/*
 * Parses numbers the way the model's text inputs need. scan reads a leading number, optionally
 * skipping inner blanks, and accepts e or d as the exponent mark. Val builds on scan with lenient
 * rules. strictNumber requires that only blanks follow the number. The integer helpers round half
 * to even and raise overflow outside the target range. ParseGroupNumber uses Qt's whole-text
 * conversion instead.
 */
#include "devices/ModelNumbers.h"

#include <QLocale>
#include <cfenv>
#include <cmath>

#include "frame/ErrPtnr.h"

namespace ModelNumbers {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Reads a number from the start of text; end is the position after it.
// allowInnerBlanks: blanks between the characters of the number are skipped.
double scan(const QString& text, bool& found, qsizetype& end, bool allowInnerBlanks) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    skip();
    QString digits;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        digits += text[i];
        ++i;
        if (allowInnerBlanks) skip();
    }
    bool any = false, point = false;
    while (i < n) {
        const QChar c = text[i];
        if (isDigit(c)) {
            digits += c;
            any = true;
        } else if (c == QLatin1Char('.') && !point) {
            digits += c;
            point = true;
        } else if (allowInnerBlanks && isBlank(c)) {
            // skipped
        } else {
            break;
        }
        ++i;
    }
    if (any && i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E') ||
                         text[i] == QLatin1Char('d') || text[i] == QLatin1Char('D'))) {
        qsizetype j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) exp += text[j++];
        bool expDigits = false;
        while (j < n && isDigit(text[j])) {
            exp += text[j++];
            expDigits = true;
        }
        if (expDigits) {
            digits += exp;
            i = j;
        }
    }
    found = any;
    end = i;
    // Text of only a sign or a point gives 0 with found false.
    if (!any) return 0.0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

}  // namespace

double Val(const QString& text, bool* found) {
    bool f = false;
    qsizetype end = 0;
    const double v = scan(text, f, end, true);
    if (found) *found = f;
    return v;
}

// The rounding mode is switched to nearest only when needed and then restored. Under that mode
// nearbyint rounds ties to even: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) {
    const int old = std::fegetround();
    if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    if (old != FE_TONEAREST) std::fesetround(old);
    return r;
}

double ValRounded(const QString& text) { return RoundHalfEven(Val(text)); }

bool ValToInt16(const QString& text, int16_t& out) {
    bool found = false;
    const double r = RoundHalfEven(Val(text, &found));
    // Example: "12.5" gives 12, while "40000" or text with no number gives false.
    if (!found || !(r >= INT16_MIN && r <= INT16_MAX)) return false;
    out = static_cast<int16_t>(r);
    return true;
}

namespace {

// Inner blanks are not allowed here. " -7 " gives -7, but "1 2" and "- 7" raise type mismatch.
double strictNumber(const QString& text) {
    bool found = false;
    qsizetype end = 0;
    const double v = scan(text, found, end, false);
    qsizetype i = end;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (!found || i != text.size())
        ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch, QStringLiteral("Type mismatch: \"%1\"").arg(text));
    return RoundHalfEven(v);
}

[[noreturn]] void overflow(const QString& text) {
    ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow: \"%1\"").arg(text));
}

}  // namespace

int16_t CIntStrict(const QString& text) {
    const double r = strictNumber(text);
    // "32767.5" rounds to 32768 and overflows, while "32766.5" gives 32766.
    if (!(r >= INT16_MIN && r <= INT16_MAX)) overflow(text);
    return static_cast<int16_t>(r);
}

int32_t CLngStrict(const QString& text) {
    const double r = strictNumber(text);
    if (!(r >= INT32_MIN && r <= INT32_MAX)) overflow(text);
    return static_cast<int32_t>(r);
}

// Text without a number gives 0 here, not an error.
int16_t ValInt16(const QString& text) {
    const double r = RoundHalfEven(Val(text));
    if (!(r >= INT16_MIN && r <= INT16_MAX)) overflow(text);
    return static_cast<int16_t>(r);
}

int32_t ValInt32(const QString& text) {
    const double r = RoundHalfEven(Val(text));
    if (!(r >= INT32_MIN && r <= INT32_MAX)) overflow(text);
    return static_cast<int32_t>(r);
}

QString Format0_0(float value) {
    // 12.34 appears as "12.3" or "12,3", depending on the regional settings.
    return QLocale::system().toString(static_cast<double>(value), 'f', 1);
}

uint8_t ParseGroupNumber(const QString& text) {
    bool ok = false;
    // A byte as the settings always converted it: rounded, a tie to even.
    const double v = RoundHalfEven(text.trimmed().toDouble(&ok));
    if (!ok || !(v >= 0 && v <= 255))
        return 0;
    return static_cast<uint8_t>(v);
}

}  // namespace ModelNumbers
