#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

// The text formatter and a few string procedures. Positions count from 1.
//
// Placeholders of Sprintf: "[*]" the next value as plain text; "[n:*]" value
// n (1..9) as plain text; "[n:pattern]" value n formatted; "[pattern]" the
// next value formatted ("0000", "YYYYMMDD", "YYYYMMDD-HHMM", ...). Every
// placeholder moves the running value index on by one. "\n", "\r", "\t" in the
// pattern become control characters; values are inserted as they are.
namespace StringFunctions {

QString SprintfV(const QString& pattern, const QVariantList& values);

namespace detail {
inline QVariant toValue(const char* s) { return QString::fromUtf8(s); }
template <typename T>
QVariant toValue(const T& v) {
    if constexpr (std::is_same_v<std::decay_t<T>, QVariant>)
        return v;
    else if constexpr (std::is_convertible_v<const T&, QString>)
        return QVariant(QString(v));
    else
        return QVariant::fromValue(v);
}
}  // namespace detail

template <typename... Args>
QString Sprintf(const QString& pattern, const Args&... values) {
    return SprintfV(pattern, QVariantList{detail::toValue(values)...});
}

// Expands "\n" (CR LF), "\r" and "\t" in place and returns the result; any
// other backslash stays as it is. Never pass paths through it.
QString TreatBackSlash(QString& text);

// Replaces at most count occurrences of find (all when count is negative),
// searching from position start; compare 0 is exact, any other value ignores
// case while the untouched parts keep theirs.
QString StringReplace(const QString& text, const QString& find, const QString& replacement,
                      int start = 1, int count = -1, int compare = 0);

// The worker of StringReplace: searches in searchIn, builds from original.
void ReplaceBin(QString& result, const QString& original, const QString& searchIn,
                const QString& find, const QString& replacement, int start, int count);

// Position of the last occurrence of find lying wholly within the first start
// characters (the whole text when start < 1); 0 when none.
int InStrRev(const QString& text, const QString& find, int start = -1, int compare = 0);

// Splits at every separator, keeping empty pieces; returns the number of parts.
int StringSplit(const QString& text, QStringList& parts, const QString& separator);

}  // namespace StringFunctions
