/*
 * Parses the old tool format. ParseConfig reads a TOOL.CFG as CP1252 INI text into the tool's
 * name, its main view and up to 270 zone names. ParseView reads a .CPF view's picture name, its
 * value rectangles and touch areas, and one length-prefixed target per touch area, giving nothing
 * when any field would run past the end.
 */
#include "tools/OldToolReader.h"

#include "frame/Cp1252.h"

namespace OldTool {

namespace {

// Little-endian: bytes 01 00 00 00 read as 1 and FF FF FF FF as -1. The caller ensures that four
// bytes exist at at.
int32_t readInt32(const QByteArray& data, qsizetype at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(data[at + i]);
    return int32_t(v);
}

// The rectangles behind every occurrence of the tag: 2 bytes, then four
// 32-bit numbers. False when one of them runs past the end; last is the
// position of the last tag (-1 when none).
bool rectsAfter(const QByteArray& data, const QByteArray& tag, QList<Rect>& out, qsizetype& last) {
    last = -1;
    for (qsizetype at = data.indexOf(tag); at >= 0; at = data.indexOf(tag, at + tag.size())) {
        const qsizetype fields = at + tag.size() + 2;
        // Example: a 30-byte file with "COUTVAL" at 10 has fields at 19 and needs 35 bytes, so the
        // whole view is refused.
        if (fields + 16 > data.size())
            return false;
        out << Rect{readInt32(data, fields), readInt32(data, fields + 4), readInt32(data, fields + 8),
                    readInt32(data, fields + 12)};
        last = at;
    }
    return true;
}

}  // namespace

Config ParseConfig(const QByteArray& text) {
    Config c;
    for (int n = 0; n < 270; ++n)
        c.zoneNames << QString();
    QString section;
    for (QByteArray raw : text.split('\n')) {
        const QString line = Cp1252::decode(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Section names compare lower-cased and keys case-insensitively; trimmed also drops
            // the '\r' of CRLF lines.
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section == QLatin1String("main_form")) {
            // The first occurrence counts, as the profile functions read it.
            if (key.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0 && c.name.isEmpty())
                c.name = value;
            else if (key.compare(QLatin1String("MAINVIEW"), Qt::CaseInsensitive) == 0 && c.mainView.isEmpty())
                c.mainView = value;
        } else if (section == QLatin1String("descriptions")) {
            // Example: "012T=Heater" names zone 12, "000T" and "271T" are dropped, and a repeated
            // zone keeps its first name.
            if (key.size() == 4 && key.endsWith(QLatin1Char('T'), Qt::CaseInsensitive)) {
                bool ok = false;
                const int zone = key.left(3).toInt(&ok);
                if (ok && zone >= 1 && zone <= 270 && c.zoneNames[zone - 1].isEmpty())
                    c.zoneNames[zone - 1] = value;
            }
        }
    }
    return c;
}

std::optional<View> ParseView(const QByteArray& data) {
    if (data.size() < 3 || data.size() > MaxViewFileBytes)
        return std::nullopt;
    View v;
    // Byte 2 is the picture name's length: with 8, the name is bytes 3 to 10 and the data needs at
    // least 11 bytes.
    const qsizetype n = uint8_t(data[2]);
    if (n == 0 || 3 + n > data.size())
        return std::nullopt;
    v.picture = data.mid(3, n);
    qsizetype lastValue = -1, lastTouch = -1;
    if (!rectsAfter(data, QByteArrayLiteral("COUTVAL"), v.values, lastValue))
        return std::nullopt;
    if (!rectsAfter(data, QByteArrayLiteral("CTOUCHAREA"), v.touchAreas, lastTouch))
        return std::nullopt;
    if (!v.touchAreas.isEmpty()) {
        // The targets start 20 bytes behind the end of the last tag.
        qsizetype at = lastTouch + 10 + 20;
        for (qsizetype i = 0; i < v.touchAreas.size(); ++i) {
            if (at >= data.size())
                return std::nullopt;
            const qsizetype len = uint8_t(data[at]);
            if (at + 1 + len > data.size())
                return std::nullopt;
            v.targets << data.mid(at + 1, len);
            at += 1 + len;
        }
    }
    return v;
}

}  // namespace OldTool
