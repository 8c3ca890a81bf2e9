/*
 * Builds and holds AlarmLUT, the ordered table that turns a device status word or a zone alarm
 * word into the alarm a zone shows. Entry 0 is always the communication error and the last entry
 * is the no-alarm end entry. The rows between them come from the work directory's table file or
 * from the 19 built-in rows. InitAlarmLUT loads a file newer than the program file and deletes any
 * other; when the load does not give exactly kTableSize entries, it sets the built-in rows and
 * writes them back to that path. In the functions using ErrPtnr::Proc, a step that fails ends the
 * function.
 */
#include "devices/kvzAlarms.h"

#include <QFile>
#include <QStringList>

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"

// Until the table is built it holds only its end entry: no alarm.
std::vector<AlarmLutEntry> AlarmLUT{{255, 0, QString(), QString(), kvzAlarms::ColourButtonFace}};

namespace {

// Set by SetProgramFile; empty means ProgramFile falls back to the program folder.
QString g_programFile;

// A built-in alarm row; textId is looked up through TableText in the data-file language.
struct BuiltInRow {
    int32_t alarmClass;
    int32_t mask;
    const char* code;
    int32_t colour;
    int textId;
};

// Rows 5 and 12 combine two bits and stand before their single bits so that
// the combination wins.
constexpr BuiltInRow kBuiltIn[] = {
    {1, 0x0010, "", kvzAlarms::ColourRed, 1583},
    {1, 0x0020, "", kvzAlarms::ColourRed, 1584},
    {1, 0x0080, "", kvzAlarms::ColourYellow, 1585},
    {2, 0x2000, "-HH-", kvzAlarms::ColourRed, 1575},
    {2, 0x0081, " F2 ", kvzAlarms::ColourRed, 1587},
    {2, 0x0001, "SSR", kvzAlarms::ColourRed, 1570},
    {2, 0x0010, "-S-", kvzAlarms::ColourRed, 1571},
    {2, 0x0004, "-HI-", kvzAlarms::ColourRed, 1586},
    {1, 0x0040, "", kvzAlarms::ColourRed, 1588},
    {2, 0x0008, "-E-", kvzAlarms::ColourRed, 1572},
    {2, 0x0080, "FUSE", kvzAlarms::ColourRed, 1581},
    {2, 0x4020, "-LC-", kvzAlarms::ColourRed, 1582},
    {2, 0x1000, "CURR", kvzAlarms::ColourYellow, 1573},
    {2, 0x0002, "-LO-", kvzAlarms::ColourYellow, 1576},
    {2, 0x0020, "-LC-", kvzAlarms::ColourYellow, 1574},
    {2, 0x0100, " dY ", kvzAlarms::ColourYellow, 1577},
    {2, 0x0800, "-E-", kvzAlarms::ColourYellow, 1589},
    {2, 0x0200, "-DEV", kvzAlarms::ColourYellow, 1578},
    {2, 0x0400, "+DEV", kvzAlarms::ColourYellow, 1579},
};
// A loaded file is kept only when it has exactly this many rows, because InitAlarmLUT compares
// LoadAlarmLUT's count with kTableSize.
constexpr int kFileRows = int(std::size(kBuiltIn));  // 19
constexpr int kTableSize = kFileRows + 2;            // entry 0, the rows, the end entry

// The table and its file hold the texts of the data-file language, not
// those of the screen: a run started with another text language must not
// write its texts into this language's file.
QString TableText(int id) { return LNG_Main::GetTextIn(id, CurLanguage::Language()); }

// Entry 0, the communication error. It is the same whether the table was
// built in or loaded, and it reads both words, so a zone that lost its
// controller shows the same alarm in every run.
void RegisterComEntry() {
    // Class 255 matches a query for either word, and mask -32768 is bit 15 alone (0x8000), so any
    // word with its top bit set hits this entry first.
    kvzAlarms::RegisterAlarm(0, 255, -32768, QStringLiteral("COM"), kvzAlarms::ColourRed, TableText(1580));
}

// The entry of the index, or a subscript failure.
AlarmLutEntry& At(int16_t index) {
    // Catches negative indexes, which RegisterAlarm's growth step leaves alone, as well as
    // anything past the end.
    if (index < 0 || size_t(index) >= AlarmLUT.size())
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("AlarmLUT(%1)").arg(index));
    return AlarmLUT[size_t(index)];
}

// The end entry has mask 0, which every word would satisfy, so MostSignificantAlarmNo never tests
// it and only returns its index.
void RegisterEndEntry(int16_t index) {
    kvzAlarms::RegisterAlarm(index, 255, 0, QString(), kvzAlarms::ColourButtonFace, QString());
}

// Splits one line into its comma-separated fields; a quoted field is taken
// without its quotes and may hold commas.
QStringList SplitFields(const QString& line) {
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        while (i < n && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
        QString field;
        if (i < n && line[i] == QLatin1Char('"')) {
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype end = close < 0 ? n : close;
            field = line.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            // Anything between the closing quote and the next comma is dropped.
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            i = comma < 0 ? n : comma;
        } else {
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? n : comma;
            field = line.mid(i, end - i).trimmed();
            i = end;
        }
        fields.append(field);
        // A line ending in a comma yields a last, empty field; an empty line yields one empty
        // field.
        if (i >= n) break;
        ++i;  // the comma
    }
    return fields;
}

// Reads decimal text. A non-number raises a type mismatch and a value outside low..high raises an
// overflow, so a mask of 40960 is refused while -24576 is taken.
int64_t ReadNumber(const QString& field, int64_t low, int64_t high, const QString& what) {
    bool ok = false;
    const qlonglong v = field.toLongLong(&ok);
    if (!ok) ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch, QStringLiteral("%1: \"%2\"").arg(what, field));
    if (v < low || v > high) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("%1: %2").arg(what).arg(v));
    return v;
}

QString NumberText(int64_t v) { return QString::number(v); }

}  // namespace

namespace kvzAlarms {

QString ProgramFile() {
    return g_programFile.isEmpty() ? Functions::AppPath() + QStringLiteral("/KVZ3") : g_programFile;
}

void SetProgramFile(const QString& path) { g_programFile = path; }

QString AlarmLutFile() {
    const int language = CurLanguage::Language();
    // Language 2 gives the .en file, 3 the .it file, and every other value the .de file.
    const char* name = language == 2 ? "/AlarmLUT.en" : language == 3 ? "/AlarmLUT.it" : "/AlarmLUT.de";
    // A customised table may have come in any letter case; it is the one.
    return PathMatch::ResolveCase(Functions::WorkDir() + QLatin1String(name));
}

void InitAlarmLUT() {
    ErrPtnr::Proc ep("kvzAlarms", "InitAlarmLUT");
    QString file;
    int32_t count = 0;
    // Without a path the table stays as it is.
    if (!ep.Step(1, [&] { file = AlarmLutFile(); })) return;
    if (Dateisystem::FileExists(file)) {
        QDateTime created, programWritten;
        if (!ep.Step(2, [&] {
                created = Dateisystem::ReadFileTimeStamp(file, 0);
                programWritten = Dateisystem::ReadFileTimeStamp(ProgramFile(), 2);
            }))
            return;
        // A program file that cannot be read counts as written at time 0.
        const bool newer = created.isValid() &&
                           (!programWritten.isValid() || created > programWritten);
        // A table file without a readable time is never newer, so it is deleted and rebuilt.
        if (newer) {
            if (!ep.Step(3, [&] { count = LoadAlarmLUT(file); })) return;
        } else {
            // The built-in rows of a newer program replace the file below.
            if (!ep.Step(4, [&] {
                    // A failed removal is an error only while the file is still there.
                    if (!QFile::remove(file) && QFile::exists(file))
                        ErrPtnr::Raise(ErrPtnr::ErrPathAccess, file);
                }))
                return;
        }
    }
    // Nineteen rows give 21 entries and keep the loaded table. A missing file (count 0), a file of
    // any other length, or a load ended by an error rebuilds the table from the built-in rows.
    if (count == kTableSize) return;
    if (!ep.Step(5, [&] { DefaultAlarmLUT(); })) return;
    // The built-in table goes to the same path, so a deleted or rejected file is replaced and is
    // newer than the program at the next start.
    ep.Step(6, [&] { SaveAlarmLUT(file); });
}

// Scans in table order, so the lower index wins. With class 2 and bits 0x0081: entry 0 needs bit
// 15, entries 1 to 3 are class 1, entry 4 needs 0x2000, and entry 5 (mask 0x0081) matches before
// the single-bit entries 6 and 11.
int16_t MostSignificantAlarmNo(int16_t bits, int32_t alarmClass) {
    if (AlarmLUT.empty()) return 0;
    const auto upper = static_cast<int16_t>(AlarmLUT.size() - 1);
    // No bit set means no alarm, so the end entry is returned without a scan.
    if (bits == 0) return upper;
    for (int16_t i = 0; i < upper; ++i) {
        const AlarmLutEntry& e = AlarmLUT[size_t(i)];
        if ((e.AlarmClass & alarmClass) != 0 && (bits & e.Mask) == e.Mask) return i;
    }
    return upper;
}

int16_t Min(int16_t a, int16_t b) { return a < b ? a : b; }

void RegisterAlarm(int16_t index, int32_t alarmClass, int32_t mask, const QString& code, int32_t colour,
                   const QString& text) {
    ErrPtnr::Proc ep("kvzAlarms", "RegisterAlarm");
    if (!ep.Step(1, [&] {
            // Only a non-negative index grows the table; a negative one reaches At and is reported
            // there.
            if (index >= 0 && size_t(index) >= AlarmLUT.size()) AlarmLUT.resize(size_t(index) + 1);
        }))
        return;
    // Each field is set in its own step, so a failure keeps the fields already set and skips those
    // after it.
    if (!ep.Step(2, [&] { At(index).AlarmClass = alarmClass; })) return;
    if (!ep.Step(3, [&] {
            // The mask must be given as a signed value: 0x8000 comes as -32768, while 32768 is an
            // overflow.
            if (mask < INT16_MIN || mask > INT16_MAX)
                ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Mask %1").arg(mask));
            At(index).Mask = static_cast<int16_t>(mask);
        }))
        return;
    if (!ep.Step(4, [&] { At(index).Code = code; })) return;
    if (!ep.Step(5, [&] { At(index).Colour = colour; })) return;
    ep.Step(6, [&] { At(index).Text = text; });
}

int32_t LoadAlarmLUT(const QString& path) {
    ErrPtnr::Proc ep("kvzAlarms", "LoadAlarmLUT");
    int32_t result = 0;
    QStringList lines;
    int16_t n = 0;
    // The 11 blank entries are placeholders; the resize at the end trims or extends the table to
    // the rows read.
    if (!ep.Step(1, [&] { AlarmLUT.assign(11, AlarmLutEntry{}); })) return result;
    // Entry 0 is the communication error whatever the file holds.
    if (!ep.Step(2, [&] { RegisterComEntry(); })) return result;
    // A missing file leaves n at 0, so the end entry goes to index 1 and the result is 2.
    if (Dateisystem::FileExists(path)) {
        if (!ep.Step(3, [&] {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    ErrPtnr::Raise(ErrPtnr::ErrPathAccess, path + QStringLiteral(": ") + f.errorString());
                const QString text = Cp1252::decode(f.readAll());
                lines.clear();
                // Both CR LF and LF endings work; blank lines are skipped and take no index.
                for (QString line : text.split(QLatin1Char('\n'))) {
                    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
                    if (!line.trimmed().isEmpty()) lines.append(line);
                }
            }))
            return result;
        for (const QString& line : lines) {
            if (!ep.Step(4, [&] {
                    const QStringList f = SplitFields(line);
                    // The fields are class, mask, code, text and colour, the order SaveAlarmLUT
                    // writes.
                    if (f.size() != 5)
                        ErrPtnr::Raise(ErrPtnr::ErrTypeMismatch,
                                       QStringLiteral("%1: \"%2\"").arg(path, line));
                    const auto alarmClass = int32_t(ReadNumber(f[0], INT32_MIN, INT32_MAX, QStringLiteral("AlarmClass")));
                    const auto mask = int32_t(ReadNumber(f[1], INT16_MIN, INT16_MAX, QStringLiteral("Mask")));
                    const auto colour = int32_t(ReadNumber(f[4], INT32_MIN, INT32_MAX, QStringLiteral("Colour")));
                    // Row n of the file goes to index n + 1, behind the communication entry.
                    RegisterAlarm(int16_t(n + 1), alarmClass, mask, f[2], colour, f[3]);
                    ++n;
                }))
                return result;
            // Stops so that the end entry's index n + 1 still fits in an int16.
            if (n >= INT16_MAX - 1) break;
        }
    }
    if (!ep.Step(5, [&] {
            RegisterEndEntry(int16_t(n + 1));
            AlarmLUT.resize(size_t(n) + 2);
            result = n + 2;
        }))
        return result;
    return result;
}

void SaveAlarmLUT(const QString& path) {
    ErrPtnr::Proc ep("kvzAlarms", "SaveAlarmLUT");
    QByteArray content;
    if (!ep.Step(1, [&] {
            content.clear();
            // Skips entry 0 and the end entry, which every load adds itself. The built-in row of
            // class 2, mask 0x0081, code " F2 " in red is written as 2,129," F2
            // ","<text>",4210943.
            for (size_t i = 1; i + 1 < AlarmLUT.size(); ++i) {
                const AlarmLutEntry& e = AlarmLUT[i];
                const QString line = NumberText(e.AlarmClass) + QLatin1Char(',') + NumberText(e.Mask) +
                                     QStringLiteral(",\"") + e.Code + QStringLiteral("\",\"") + e.Text +
                                     QStringLiteral("\",") + NumberText(e.Colour) + QStringLiteral("\r\n");
                // Windows-1252, the encoding LoadAlarmLUT decodes.
                content += Cp1252::encode(line);
            }
        }))
        return;
    // A new file beside the old one, renamed over it when complete.
    ep.Step(2, [&] {
        QString error;
        if (!AtomicFile::Write(path, content, &error))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, error);
    });
}

void DefaultAlarmLUT() {
    // Sized for entry 0, the 19 rows and the end entry, so no RegisterAlarm call has to grow it.
    AlarmLUT.assign(kTableSize, AlarmLutEntry{});
    RegisterComEntry();
    int16_t index = 1;
    for (const BuiltInRow& row : kBuiltIn)
        RegisterAlarm(index++, row.alarmClass, row.mask, QString::fromLatin1(row.code), row.colour,
                      TableText(row.textId));
    RegisterEndEntry(index);
}

}  // namespace kvzAlarms
