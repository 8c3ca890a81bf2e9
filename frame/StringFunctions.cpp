/*
 * Implements the bracket-placeholder formatter and the positional string helpers. SprintfV first
 * expands backslash escapes and then cuts the text at each "[...]" pair. For each pair,
 * placeholderText picks a value, either by the running index or by the digit after "[", and passes
 * it to plainText or formattedText. formattedText sends dates and times to formatDateTime, and
 * numbers, including strings that parse as numbers, to formatNumber. Lookup and type failures are
 * reported through ErrPtnr::Raise inside an ErrPtnr::Proc step. StringReplace and ReplaceBin share
 * replaceWorker, which finds matches in one string and copies text from another.
 */
#include "frame/StringFunctions.h"

#include "frame/ErrPtnr.h"

#include <QLocale>
#include <QTime>

#include <cmath>

namespace {

// Group separators are dropped, so 12345.5 comes out without a thousands mark; the decimal point
// stays the system's.
QLocale userLocale() {
    QLocale l = QLocale::system();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// The character types count as integral, so formattedText hands them to the number formatter
// instead of treating them as characters.
bool isIntegral(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFractional(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Gives the unpatterned text of a value: empty for invalid or null values, True/False for bools,
// and numbers with up to 7 (float) or 15 (double) significant digits in the system locale. Dates
// use the short system format and times HH:mm:ss. Any other type convertible to QString uses that
// conversion; the rest is reported as a type mismatch.
QString plainText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Bus addresses and types are 8-bit numbers, not characters.
    if (v.typeId() == QMetaType::UChar || v.typeId() == QMetaType::SChar)
        return QString::number(v.toLongLong());
    if (isIntegral(v))
        return v.toString();
    if (isFractional(v)) {
        const double d = v.toDouble();
        // With 15 significant digits the double 0.1 gives "0.1" and not a long binary tail; a
        // comma locale gives "0,1".
        return userLocale().toString(d, 'g', v.typeId() == QMetaType::Float ? 7 : 15);
    }
    const QLocale loc = QLocale::system();
    if (v.typeId() == QMetaType::QDate)
        return loc.toString(v.toDate(), QLocale::ShortFormat);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return loc.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (v.canConvert<QString>())
        return v.toString();
    // Only types with no text conversion reach this point.
    ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch, QStringLiteral("Type mismatch"));
}

// "0000", "0.00", "#0": at least as many digits as zeros before the point,
// as many decimals as places after it, rounded half away from zero.
QString formatNumber(double value, const QString& pattern) {
    // Finds the first run of '0', '#' and '.'; text before and after the run is kept as prefix and
    // suffix, e.g. "Nr 0.00 mm" gives first 3 and last 6.
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.')) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    // A pattern with no digit characters is returned unchanged, so the value does not appear in
    // the result.
    if (first < 0)
        return pattern;
    const QString number = pattern.mid(first, last - first + 1);
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? number : number.left(point);
    // Only zeros force integer digits: "#0" gives minDigits 1 and "#" gives 0. Every character
    // after the point counts as a decimal, whether it is '0' or '#'.
    const int minDigits = static_cast<int>(intPart.count(QLatin1Char('0')));
    const int decimals = point < 0 ? 0 : static_cast<int>(number.size() - point - 1);

    const double scale = std::pow(10.0, decimals);
    // Rounds the magnitude half up and puts the sign back afterwards, which is half away from
    // zero: -2.5 with "0" becomes 3 and then "-3".
    const double rounded = std::floor(std::fabs(value) * scale + 0.5) / scale;
    // A value that rounds to zero loses its sign, so -0.004 with "0.00" gives "0.00", not "-0.00".
    const bool negative = value < 0 && rounded != 0.0;
    QString digits = QString::number(rounded, 'f', decimals);
    qsizetype intLen = digits.indexOf(QLatin1Char('.'));
    if (intLen < 0)
        intLen = digits.size();
    QString intDigits = digits.left(intLen);
    // Without a forced integer digit a zero integer part is dropped: 0.5 with "#.00" gives ".50".
    if (intDigits == QLatin1String("0") && minDigits == 0 && decimals > 0)
        intDigits.clear();
    // Pads up to the count of zeros, so 7 with "0000" gives "0007"; longer integers are never cut,
    // and 12345 stays whole.
    while (intDigits.size() < minDigits)
        intDigits.prepend(QLatin1Char('0'));
    QString out = intDigits;
    // QString::number always writes '.', so the decimals are taken after it and joined with the
    // locale's point.
    if (decimals > 0)
        out += userLocale().decimalPoint() + digits.mid(intLen + 1);
    // The sign is placed before the prefix, e.g. -5 with "Nr 00" gives "-Nr 05".
    return (negative ? QStringLiteral("-") : QString()) + pattern.left(first) + out +
           pattern.mid(last + 1);
}

// Y, M, D, H, N, S runs as in the station's file-name patterns; "M" right
// after an hour (literals between) is the minute.
QString formatDateTime(const QDateTime& dt, const QString& pattern) {
    const QLocale loc = QLocale::system();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    // An hour run sets afterHour, and year, day, minute and second runs clear it. Month runs and
    // literal text leave it unchanged, so in "HH:MM" the M run is read as minutes, while in
    // "YYYYMMDD" it is the month.
    bool afterHour = false;
    qsizetype i = 0;
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        qsizetype n = 1;
        // Measures the run of one letter, ignoring case, so "YYYY" and "yyyy" are both one field
        // of width 4.
        while (i + n < pattern.size() && pattern[i + n].toLower() == c)
            ++n;
        const int w = static_cast<int>(n);
        if (c == QLatin1Char('y')) {
            // Two letters give the two-digit year, and four or more give the full year padded to
            // four digits. One or three letters give the day of the year, e.g. 32 for 1 February.
            out += w == 2 ? pad(d.year() % 100, 2) : (w >= 4 ? pad(d.year(), 4) : QString::number(d.dayOfYear()));
            afterHour = false;
        } else if (c == QLatin1Char('m') && afterHour && w <= 2) {
            out += pad(t.minute(), w);
            afterHour = false;
        } else if (c == QLatin1Char('m')) {
            // One or two letters give the month number; three give the short month name and four
            // or more the long one, both from the system locale.
            out += w <= 2 ? pad(d.month(), w) : loc.monthName(d.month(), w == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (c == QLatin1Char('d')) {
            // Three letters give the short weekday name and four or more the long one; fewer give
            // the day of the month.
            out += w <= 2 ? pad(d.day(), w) : loc.dayName(d.dayOfWeek(), w == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
        } else if (c == QLatin1Char('h')) {
            // The width is capped at 2, so "HHH" prints like "HH"; a single H prints 9 o'clock as
            // "9".
            out += pad(t.hour(), qMin(w, 2));
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            out += pad(t.minute(), qMin(w, 2));
            afterHour = false;
        } else if (c == QLatin1Char('s')) {
            out += pad(t.second(), qMin(w, 2));
            afterHour = false;
        } else {
            // Any other run, such as '-', ':' or spaces, is copied as it stands.
            out += pattern.mid(i, n);
        }
        i += n;
    }
    return out;
}

// Chooses the formatter by type: dates and times use the date pattern, and numbers and numeric
// strings use the number pattern. Any other type ignores the pattern and gets its plain text.
QString formattedText(const QVariant& v, const QString& pattern) {
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return formatDateTime(v.toDateTime(), pattern);
    case QMetaType::QDate:
        // A bare date is formatted at midnight, so H, N and S fields print zeros.
        return formatDateTime(QDateTime(v.toDate(), QTime(0, 0)), pattern);
    case QMetaType::QTime:
        // A bare time is given the date 1899-12-30, so any date fields in its pattern show that
        // day.
        return formatDateTime(QDateTime(QDate(1899, 12, 30), v.toTime()), pattern);
    default:
        break;
    }
    if (isIntegral(v) || isFractional(v))
        return formatNumber(v.toDouble(), pattern);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Surrounding blanks are ignored, so " 7 " with "000" gives "007". A string that does not
        // parse is returned as it is, unformatted.
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? formatNumber(d, pattern) : v.toString();
    }
    return plainText(v);
}

// Every value lookup passes through here. An index outside the list is reported as subscript out
// of range, which is how a missing value surfaces for a placeholder.
const QVariant& valueAt(const QVariantList& values, qsizetype index) {
    if (index < 0 || index >= values.size())
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range"));
    return values[index];
}

// The text a placeholder yields; throws for a value that is not there.
QString placeholderText(const QString& ph, const QVariantList& values, qsizetype running) {
    // ph includes its brackets. Up to three characters, a '*' in second place takes the running
    // value, as in "[*]"; anything else, such as "[]" or "[0]", gives empty text.
    const qsizetype len = ph.size();
    if (len <= 3) {
        if (len >= 2 && ph[1] == QLatin1Char('*'))
            return plainText(valueAt(values, running));
        return QString();
    }
    // A colon in third place marks a numbered placeholder: "[2:0.00]" formats the second value
    // with "0.00". Only the single character before the colon counts, and a non-digit there
    // becomes 0, which valueAt rejects as index -1.
    if (ph[2] == QLatin1Char(':')) {
        const QChar digit = ph[1];
        const int n = (digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) ? digit.digitValue() : 0;
        const QVariant& v = valueAt(values, n - 1);
        if (ph[3] == QLatin1Char('*'))
            return plainText(v);
        return formattedText(v, ph.mid(3, len - 4));
    }
    // Otherwise everything between the brackets is the pattern for the running value, e.g.
    // "[0000]" with the value 7 gives "0007".
    return formattedText(valueAt(values, running), ph.mid(1, len - 2));
}

// Match positions found in searchIn are used to cut original, so the result is built from
// original's text. This lets a case-insensitive search keep the case of the untouched parts.
void replaceWorker(QString& result, const QString& original, const QString& searchIn, const QString& find,
                   const QString& replacement, int start, int count, Qt::CaseSensitivity cs) {
    // An empty find or a count of 0 returns the text unchanged.
    if (find.isEmpty() || count == 0) {
        result = original;
        return;
    }
    // start counts from 1, and any value below 2 searches from the beginning. Text before start is
    // still copied into the result, because copying begins at 0.
    qsizetype from = start < 2 ? 0 : start - 1;
    qsizetype copied = 0;
    int done = 0;
    QString out;
    out.reserve(original.size() + (replacement.size() > find.size() ? replacement.size() : 0));
    while (count < 0 || done < count) {
        const qsizetype at = searchIn.indexOf(find, from, cs);
        if (at < 0)
            break;
        out += QStringView(original).mid(copied, at - copied);
        out += replacement;
        // The search resumes after the match, so matches never overlap and the replacement is
        // never searched: replacing "aa" in "aaa" gives one replacement.
        copied = at + find.size();
        from = copied;
        ++done;
    }
    // With no match the original is returned as it is.
    if (done == 0) {
        result = original;
        return;
    }
    out += QStringView(original).mid(copied);
    result = out;
}

}  // namespace

namespace StringFunctions {

QString SprintfV(const QString& pattern, const QVariantList& values) {
    ErrPtnr::Proc ep(QStringLiteral("StringFunctions"), QStringLiteral("Sprintf"));
    QString text = pattern;
    // Escapes are expanded before the text is cut, so a "\n" inside brackets is already a line
    // break when the placeholder is read.
    TreatBackSlash(text);
    if (text.isEmpty())
        return QString();

    QStringList pieces;
    qsizetype pos = 0;
    // running counts every placeholder, numbered ones too, so in "[1:*] [*]" the second
    // placeholder takes the second value.
    qsizetype running = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        // A ']' with no '[' before it stays plain text, and a second '[' before the ']' becomes
        // part of the placeholder, e.g. "[a[b]" is one placeholder.
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            // An unclosed "[" is literal text.
            pieces << text.mid(pos);
            break;
        }
        if (open > pos)
            pieces << text.mid(pos, open - pos);
        const QString ph = text.mid(open, close - open + 1);
        QString piece;
        // A placeholder without its value is a caller's fault: going on
        // leaves it empty, leaving gives the empty text.
        if (!ep.Step(1, [&] { piece = placeholderText(ph, values, running); }))
            return QString();
        pieces << piece;
        ++running;
        pos = close + 1;
    }
    return pieces.join(QString());
}

// After each replacement the search resumes one past the replaced position. A backslash followed
// by another backslash is skipped, but the second backslash is still examined, so a backslash pair
// followed by n becomes a backslash and CR LF.
QString TreatBackSlash(QString& text) {
    qsizetype p = text.indexOf(QLatin1Char('\\'));
    while (p >= 0) {
        if (p + 1 < text.size()) {
            const QChar c = text[p + 1];
            if (c == QLatin1Char('n'))
                text.replace(p, 2, QStringLiteral("\r\n"));
            else if (c == QLatin1Char('r'))
                text.replace(p, 2, QStringLiteral("\r"));
            else if (c == QLatin1Char('t'))
                text.replace(p, 2, QStringLiteral("\t"));
        }
        p = text.indexOf(QLatin1Char('\\'), p + 1);
    }
    return text;
}

QString StringReplace(const QString& text, const QString& find, const QString& replacement, int start,
                      int count, int compare) {
    QString result;
    // compare 0 is exact; any other value, including a negative one, ignores case.
    replaceWorker(result, text, text, find, replacement, start, count,
                  compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return result;
}

void ReplaceBin(QString& result, const QString& original, const QString& searchIn, const QString& find,
                const QString& replacement, int start, int count) {
    replaceWorker(result, original, searchIn, find, replacement, start, count, Qt::CaseSensitive);
}

int InStrRev(const QString& text, const QString& find, int start, int compare) {
    // limit is how many leading characters may hold the match; a start beyond the end is clipped
    // to the text's length.
    const qsizetype limit = start < 1 ? text.size() : qMin<qsizetype>(start, text.size());
    // An empty find returns start when it lies within the text, the length when start < 1, and 0
    // when start is past the end.
    if (find.isEmpty())
        return start < 1 ? static_cast<int>(text.size()) : (text.size() >= start ? start : 0);
    // from is the last index at which a match can begin and still end by limit. For "abcabc", find
    // "bc" and start 4, from is 2; the match at index 1 is found and returned as 2.
    const qsizetype from = limit - find.size();
    if (from < 0)
        return 0;
    const qsizetype at = text.lastIndexOf(find, from, compare == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // A miss gives -1 from lastIndexOf, which becomes 0.
    return static_cast<int>(at + 1);
}

int StringSplit(const QString& text, QStringList& parts, const QString& separator) {
    // An empty text or separator yields one part holding the text, so the count is never 0.
    if (text.isEmpty() || separator.isEmpty()) {
        parts = QStringList{text};
        return 1;
    }
    // Empty pieces are kept, so ",a," gives three parts: "", "a" and "".
    parts = text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    return static_cast<int>(parts.size());
}

}  // namespace StringFunctions
