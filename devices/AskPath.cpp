/*
 * Sends a raw request through the bus library and turns the answer frame into typed items.
 * DirectAsk encodes the request as CP1252, passes it to KVZ485_AskCmd in a 1025-byte buffer and
 * decodes the answer. AskKVZ parses that text with ParseAnswerFrame, and Old_Ask folds the
 * resulting list back into one string with FoldAnswer. Each stage runs as an ErrPtnr::Proc step;
 * when a step returns false, the function returns what it has built so far. The CalcMinProtLength
 * functions give the field width that a value range needs in decimal or two's-complement hex.
 */
#include "devices/AskPath.h"

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <vector>

#include "devices/BusLibrary.h"
#include "frame/ProgramState.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"

namespace {

constexpr QChar kAck(6);
constexpr QChar kNak(21);

// Writes the digit's value on success; for example, 'c' gives 12.
bool isHexDigit(QChar c, int& digit) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') { digit = u - '0'; return true; }
    if (u >= 'A' && u <= 'F') { digit = u - 'A' + 10; return true; }
    if (u >= 'a' && u <= 'f') { digit = u - 'a' + 10; return true; }
    return false;
}

// The leading decimal number (optional minus, digits) of text; stops at the
// first other character. Saturates far outside 16 bits.
int64_t leadingDecimal(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == QLatin1Char('-')) { negative = true; ++i; }
    int64_t v = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        // Stops taking digits once the value passes a billion, so a long digit run cannot overflow
        // int64.
        if (v > 1'000'000'000) break;
    }
    return negative ? -v : v;
}

// The leading hexadecimal digits of text; -1 when there are more than 8.
int64_t leadingHex(QStringView text) {
    int64_t v = 0;
    int count = 0, d = 0;
    for (qsizetype i = 0; i < text.size() && isHexDigit(text[i], d); ++i) {
        // Nine or more digits give -1, which the width check after '%' rejects because it is not
        // positive.
        if (++count > 8) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

namespace Functions {

QString DirectAsk(const QString& request) {
    ErrPtnr::Proc ep("Functions", "DirectAsk");
    QString result = QStringLiteral("?");
    // When offline, "?" is returned without touching the bus.
    if (!IsOnline) return result;

    // Room for 1024 characters and the terminator, as the library expects.
    std::vector<char> buffer(1025, '\0');
    // Starts non-zero, so a request refused for its length, or a failed step 1, still ends in "?".
    int32_t busResult = 5;
    if (!ep.Step(1, [&] {
            const QByteArray bytes = Cp1252::encode(request);
            // The library cannot take more; refuse rather than have it cut.
            if (bytes.size() > MaxRequestChars) return;
            std::memcpy(buffer.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
            busResult = Bus().KVZ485_AskCmd(buffer.data());
        }))
        return result;
    if (busResult != 0) return result;
    // Forcing the last byte to NUL keeps the decode inside the buffer whatever the library wrote.
    buffer.back() = '\0';
    return Cp1252::decode(QByteArray(buffer.data()));
}

std::optional<AnswerList> ParseAnswerFrame(const QString& s) {
    AnswerList list;
    const qsizetype n = s.size();
    // Text this short yields an empty list rather than a parse failure.
    if (n < 4) return list;

    // Positions count from 1 as the protocol description does: s[p - 1].
    auto at = [&](qsizetype pos) { return s[pos - 1]; };
    auto mid = [&](qsizetype from, qsizetype count) {  // from is 1-based
        if (from > n) return QStringView();
        return QStringView(s).mid(from - 1, std::min(count, n - from + 1));
    };

    qsizetype p = 1;
    int64_t w = 0;
    QString prefix;
    while (p <= n) {
        const QChar c = at(p);
        if (c == QLatin1Char('G') || c == QLatin1Char('g')) {
            if (!list.isEmpty()) list.clear();  // a frame start begins a new answer
            prefix = (c == QLatin1Char('g')) ? QStringLiteral("&H") : QString();
            // Together with the loop's own step, p moves 3 in all, past the marker and the two
            // characters after it.
            p += 2;
        } else if (c == QLatin1Char('%')) {
            p += 1;
            const QStringView rest = mid(p, n);
            // The width is read in the frame's base, so in a 'g' frame "%A" means 10 characters.
            w = prefix.isEmpty() ? leadingDecimal(rest) : leadingHex(rest);
            if (w <= 0) return std::nullopt;
        } else if (c == QLatin1Char('=')) {
            // The data stops three characters before the end of s. With '=' at position 10 of 17,
            // the data is positions 11 to 14.
            const qsizetype dataLength = n - p - 3;
            if (dataLength < 0) return std::nullopt;
            const QStringView data = mid(p + 1, dataLength);
            if (IsMyNumeric(data.toString())) {
                // Without a '%' width, number fields are 4 characters wide.
                if (w == 0) w = 4;
                if (!prefix.isEmpty() && w > 4) return std::nullopt;  // wider than 16 bits
                // Splits the data into fields of w characters; for example, data "00120034" gives
                // 12 and 34.
                while (p < n - 3) {
                    clsKVZ_Answer item;
                    const QStringView field = mid(p + 1, w);
                    item.Text = prefix + field.toString();
                    item.Typ = clsKVZ_Answer::Number;
                    int64_t v;
                    if (prefix.isEmpty()) {
                        v = leadingDecimal(field);
                    } else {
                        v = leadingHex(field);
                        // A hex field is two's complement of its width. With w = 4, m is 0xFFFF,
                        // so "FFFE" becomes 65534 − 65536 = −2.
                        const int64_t m = (int64_t{1} << (4 * w)) - 1;
                        if (v > m / 2) v = v - m - 1;
                    }
                    // A single value outside int16, such as decimal 40000, makes the whole frame
                    // unusable.
                    if (v < INT16_MIN || v > INT16_MAX) return std::nullopt;
                    item.Wert = static_cast<int16_t>(v);
                    list.append(item);
                    p += w;
                }
            } else {
                // Data that is not numeric becomes one text item, and the scan jumps past all of
                // it.
                w = dataLength;
                clsKVZ_Answer item;
                item.Text = data.toString();
                item.Typ = clsKVZ_Answer::TextItem;
                list.append(item);
                p += w;
            }
        } else if (c == kAck) {
            clsKVZ_Answer item;
            item.Typ = clsKVZ_Answer::Ack;
            list.append(item);
        } else if (c == kNak) {
            clsKVZ_Answer item;
            item.Typ = clsKVZ_Answer::Nak;
            item.Wert = 21;
            list.append(item);
        }
        // Characters not matched above are passed over one at a time.
        p += 1;
    }
    return list;
}

AnswerList AskKVZ(const QString& request) {
    ErrPtnr::Proc ep("Functions", "AskKVZ");
    AnswerList list;
    QString frame;
    if (!ep.Step(1, [&] { frame = DirectAsk(request); })) return list;
    ep.Step(2, [&] {
        // A malformed answer is as unusable as a missing one.
        list = ParseAnswerFrame(frame).value_or(AnswerList());
    });
    return list;
}

QString FoldAnswer(const AnswerList& items) {
    if (items.isEmpty()) return QStringLiteral("?");
    QString text;
    for (const clsKVZ_Answer& item : items) {
        switch (item.Typ) {
        case clsKVZ_Answer::Number: {
            const int v = item.Wert;
            // Numbers are appended zero-padded to four digits, with the sign in front: −7 gives
            // "-0007".
            text += (v < 0 ? QStringLiteral("-") : QString()) +
                    QStringLiteral("%1").arg(std::abs(v), 4, 10, QLatin1Char('0'));
            break;
        }
        // ACK, NAK and text items replace everything folded before them, so only numbers that
        // follow such an item are added to it.
        case clsKVZ_Answer::Ack: text = QString(kAck); break;
        case clsKVZ_Answer::Nak: text = QString(kNak); break;
        case clsKVZ_Answer::TextItem: text = item.Text; break;
        default: break;
        }
    }
    return text;
}

QString Old_Ask(const QString& request) {
    ErrPtnr::Proc ep("Functions", "Old_Ask");
    QString text;
    AnswerList items;
    if (!ep.Step(1, [&] { items = AskKVZ(request); })) return text;
    ep.Step(2, [&] { text = FoldAnswer(items); });
    return text;
}

bool IsMyNumeric(const QString& text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Accepts only 0-9, A-F, a-f and '-'; an empty text counts as numeric.
        if (c > 70) {
            if (c < 97 || c > 102) return false;
        } else if (c < 48) {
            if (c != 45) return false;
        } else if (c >= 58 && c <= 64) {
            return false;
        }
    }
    return true;
}

int16_t CalcMinProtLength_dezimal(int32_t lower, int32_t upper) {
    // A negative limit gains one place for its minus sign.
    int64_t a = lower, b = upper;
    // A negative bound gains a place for its sign. For −50..200, a becomes 500, m = 501, log10 ≈
    // 2.7, and the result is 3, the width of "-50".
    if (a < 0) a *= -10;
    if (b < 0) b *= -10;
    const double m = static_cast<double>(std::max(a, b) + 1);
    if (m < 10) return 1;
    return static_cast<int16_t>(static_cast<int64_t>(std::log(m) / std::log(10.0)) + 1);
}

int16_t CalcMinProtLength_signedhex(int32_t lower, int32_t upper) {
    // The magnitude a two's-complement field must hold.
    int64_t a = lower, b = upper;
    // −n needs the same magnitude as n−1. For −32768..32767, m = 65534, log16 ≈ 3.99, and the
    // result is 4 hex digits.
    if (a < 0) a = -a - 1;
    if (b < 0) b = -b - 1;
    const double m = 2.0 * static_cast<double>(std::max(a, b));
    if (m < 16) return 1;
    return static_cast<int16_t>(static_cast<int64_t>(std::log(m) / std::log(16.0)) + 1);
}

}  // namespace Functions
