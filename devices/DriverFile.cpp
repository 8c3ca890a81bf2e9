/*
 * Loads a driver description file into the shared parameter tables for every device of one AZ
 * number. LoadDriverFile finds that AZ's devices and zone numbers through GetSupportedZones, reads
 * per-device controller settings from the file's KVZCtrl INI section and feeds in a few standard
 * lines. It then scans the file with FieldScanner for the tag fields @P, @Z, @I, @E and @X and
 * passes each tag with its data line to ParseAZDriver. ParseAZDriver splits the data at commas and
 * either marks an existing entry of ZoneParameters, GlobParameters, InfoParameters or
 * DeviceFunctions as supported by the new devices or zones, or builds a new entry and adds it; @X
 * removes entries from DeviceFeatures. Each stage runs as an ErrPtnr step, and a failing step ends
 * the call.
 */
#include <QFile>
#include <algorithm>
#include <QStringList>
#include <cmath>
#include <memory>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/CollectionHelper.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/SharedProcedures.h"
#include "platform/Dateisystem.h"
#include "platform/PathMatch.h"

namespace kvzAZDriver {

namespace {

const QString kModule = QStringLiteral("kvzAZDriver");
// The INI section that holds the controller settings, read from the driver file itself.
const QString kSettings = QStringLiteral("KVZCtrl");

// Only spaces are trimmed; tabs stay.
QString blankTrimmed(const QString& text) { return Functions::Trim(text, QStringLiteral(" ")); }

// The part of a split data line; a missing one is a line with too few fields.
const QString& part(const QStringList& parts, int index) {
    // The message counts fields from 1, so a missing index 3 reports "field 4".
    if (index >= parts.size())
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("Subscript out of range: field %1 of \"%2\"")
                                                  .arg(index + 1)
                                                  .arg(parts.join(QLatin1Char(','))));
    return parts[index];
}

// The command field of a tag line; without one nothing can be asked or sent.
QString commandField(const QStringList& parts, int index) {
    const QString command = blankTrimmed(part(parts, index));
    // A line like "Name,0,10, " raises here, because its command is blank after trimming.
    if (command.isEmpty())
        ErrPtnr::Raise(ErrPtnr::ErrSubscript, QStringLiteral("No command in \"%1\"").arg(parts.join(QLatin1Char(','))));
    return command;
}

// The text lines of a file in the system code page, CR LF (or CR, or LF)
// ended; a last line end adds no empty line.
QStringList readLines(const QString& path) {
    // A file that cannot be opened raises with the path as given, not the case-resolved one.
    QFile file(PathMatch::ResolveCase(path));
    if (!file.open(QIODevice::ReadOnly))
        ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Path/File access error: %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("Device I/O error: %1").arg(path));
    QString text = Cp1252::decode(bytes);
    // CR LF is replaced first so that it does not become two line ends: "a\r\nb\r\n" becomes
    // "a\nb\n", which splits to "a", "b", "", and the trailing empty entry is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Only one trailing empty line is dropped: "a\n\n" still gives "a" and "".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Reads the file field by field as the description files were written:
// a field ends at a comma or the end of its line, blanks before it are
// skipped, a field in double quotes runs to the closing quote.
class FieldScanner {
public:
    // line_ and col_ mark the read position; NextField and DataLine move it forward, and AtEnd
    // holds once line_ passes the last line.
    explicit FieldScanner(QStringList lines) : lines_(std::move(lines)) {}

    bool AtEnd() const { return line_ >= lines_.size(); }

    // The next field; endedByComma tells whether its line goes on.
    QString NextField(bool& endedByComma) {
        // Precondition: the scanner is not AtEnd, as the loop in LoadDriverFile checks.
        const QString& text = lines_[line_];
        qsizetype i = col_;
        while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
        QString field;
        qsizetype after = i;
        // An unclosed quote takes the rest of the line. Text between the closing quote and the
        // next comma is dropped: for `"a,b" x, c` the field is "a,b" and " x" is lost.
        if (i < text.size() && text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            field = close < 0 ? text.mid(i + 1) : text.mid(i + 1, close - i - 1);
            after = close < 0 ? text.size() : close + 1;
        } else {
            const qsizetype comma = text.indexOf(QLatin1Char(','), i);
            field = (comma < 0 ? text.mid(i) : text.mid(i, comma - i)).trimmed();
            // For an unquoted field, after is the comma itself, so the search below finds that
            // same comma.
            after = comma < 0 ? text.size() : comma;
        }
        const qsizetype comma = text.indexOf(QLatin1Char(','), after);
        if (comma >= 0) {
            col_ = comma + 1;
            endedByComma = true;
        } else {
            // No comma is left, so the next call starts at the following line.
            ++line_;
            col_ = 0;
            endedByComma = false;
        }
        return field;
    }

    // The data line of a tag: the rest of the tag's own line after its comma,
    // else the whole next line. At the end of the file it is empty.
    QString DataLine(bool endedByComma) {
        // For "@P,Temp,0,100", NextField returns "@P" with col_ at 3, and this returns
        // "Temp,0,100"; a tag alone on its line takes the whole next line.
        QString data;
        if (endedByComma) {
            data = lines_[line_].mid(col_);
            ++line_;
        } else if (line_ < lines_.size()) {
            data = lines_[line_];
            ++line_;
        }
        col_ = 0;
        return data;
    }

private:
    QStringList lines_;
    qsizetype line_ = 0;
    qsizetype col_ = 0;
};

// The level is kept to 0..4: "7" becomes 4 and "-1" becomes 0.
uint8_t clampedLevel(const QString& text) {
    const int32_t level = ModelNumbers::CLngStrict(text);
    return static_cast<uint8_t>(std::clamp(level, 0, 4));
}

}  // namespace

// cmd.ini in the work directory holds a Level key for each command section.
QString CmdIniFile() { return Functions::WorkDir() + QStringLiteral("/cmd.ini"); }

// Zones are numbered one after another across the whole device table, starting at 1. With anz_kk
// values 4, 2 and 3 and only the second device on az, the zones are 5 and 6.
void GetSupportedZones(QList<int32_t>& devices, QList<int32_t>& zones, int16_t az) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetSupportedZones"));
    int32_t counter = 1;
    DeviceTable& table = DevicesTable();
    for (int i = table.LBound(); i <= table.UBound(); ++i) {
        // A failing step returns at once, leaving both lists partly filled.
        if (!ep.Step(1, [&] {
                clsKVZ_Device& d = table(i);
                if (d.AZ == az) {
                    devices.append(i);
                    for (int32_t k = 0; k < d.anz_kk; ++k) zones.append(counter + k);
                }
                counter += d.anz_kk;
            }))
            return;
    }
}

void ParseAZDriver(const QList<int32_t>& devices, const QList<int32_t>& zones, const QString& tag,
                   const QString& dataLine) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ParseAZDriver"));
    QStringList parts;
    // Empty parts are kept so every field stays at its position: "Name,,10" has three parts.
    if (!ep.Step(1, [&] { parts = dataLine.split(QLatin1Char(','), Qt::KeepEmptyParts); })) return;

    if (tag == QLatin1String("@P")) {
        int32_t number = 0;
        QString name, minText, maxText, decimals = QStringLiteral("0");
        if (!ep.Step(2, [&] {
                // @P data is number, name, min, max and optional decimals; the number must be in
                // 0..255.
                number = ModelNumbers::ValInt32(part(parts, 0));
                if (number < 0 || number > 255) ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow"));
                name = blankTrimmed(part(parts, 1));
            }))
            return;
        // "---" only takes its number; it needs no limits.
        if (name.isEmpty() || name == QLatin1String("---")) return;
        if (!ep.Step(3, [&] {
                minText = blankTrimmed(part(parts, 2));
                maxText = blankTrimmed(part(parts, 3));
                // Decimals are optional; the default "0" gives DivFktr 1, and "2" gives 100.
                if (parts.size() > 4) decimals = blankTrimmed(parts[4]);
            }))
            return;
        const QString key = QString::number(number);
        // A number already present only gains these zones; the name and limits of its first
        // definition stay.
        if (CollectionHelper::CollectionKeyExists(ZoneParameters(), key)) {
            ep.Step(4, [&] {
                const auto& p = ZoneParameters().Item(key);
                for (int32_t z : zones) p->SetIsSupported(z, true);
            });
            return;
        }
        auto p = std::make_shared<clsKVZ_ZoneParameter>();
        if (!ep.Step(5, [&] {
                p->paramname = name;
                p->paramnr = static_cast<uint8_t>(number);
                p->min = ModelNumbers::CIntStrict(minText);
                p->Max = ModelNumbers::CIntStrict(maxText);
                // Equal limits such as 0,0 make the parameter read-only.
                p->writable = p->Max != p->min;
                p->DivFktr = static_cast<float>(std::pow(10.0, ModelNumbers::CIntStrict(decimals)));
            }))
            return;
        if (!ep.Step(6, [&] {
                for (int32_t z : zones) p->SetIsSupported(z, true);
            }))
            return;
        // The entry is added only after all its fields are set, so a failed step leaves no
        // half-made entry in the table.
        ep.Step(7, [&] { CollectionHelper::CollectionAddZoneParameter(ZoneParameters(), p, key); });
        return;
    }

    // @Z data is name, min, max and command, keyed by command; support is recorded for each
    // device's Master.
    if (tag == QLatin1String("@Z")) {
        QString name, minText, maxText, command;
        if (!ep.Step(8, [&] {
                name = blankTrimmed(part(parts, 0));
                minText = blankTrimmed(part(parts, 1));
                maxText = blankTrimmed(part(parts, 2));
                command = commandField(parts, 3);
            }))
            return;
        if (CollectionHelper::CollectionKeyExists(GlobParameters(), command)) {
            ep.Step(9, [&] {
                const auto& p = GlobParameters().Item(command);
                for (int32_t d : devices) p->SetIsSupported(Devices(d).Master, true);
            });
            return;
        }
        auto p = std::make_shared<clsKVZ_GlobParameter>();
        if (!ep.Step(10, [&] {
                p->paramname = name;
                p->min = ModelNumbers::CIntStrict(minText);
                p->Max = ModelNumbers::CIntStrict(maxText);
                p->Cmd = command;
                // Until cmd.ini says otherwise, changing it needs the highest level.
                p->NeedLvl = 4;
            }))
            return;
        // The Level key of the command's cmd.ini section is read with default "0", so a command
        // without a key ends up at level 0 after clamping.
        if (!ep.Step(11, [&] {
                p->NeedLvl = clampedLevel(
                    IniFile::GetIni(command, QStringLiteral("Level"), QStringLiteral("0"), CmdIniFile(), true));
            }))
            return;
        if (!ep.Step(12, [&] {
                p->writable = p->Max != p->min;
                for (int32_t d : devices) p->SetIsSupported(Devices(d).Master, true);
            }))
            return;
        ep.Step(13, [&] { GlobParameters().Add(p, command); });
        return;
    }

    if (tag == QLatin1String("@I")) {
        QString name, command;
        if (!ep.Step(14, [&] {
                name = blankTrimmed(part(parts, 0));
                command = commandField(parts, 1);
            }))
            return;
        if (CollectionHelper::CollectionKeyExists(InfoParameters(), command)) {
            ep.Step(15, [&] {
                const auto& p = InfoParameters().Item(command);
                for (int32_t d : devices) p->SetIsSupported(Devices(d).Master, true);
            });
            return;
        }
        auto p = std::make_shared<clsKVZ_InfoParameter>();
        if (!ep.Step(16, [&] {
                p->paramname = name;
                p->Cmd = command;
                for (int32_t d : devices) p->SetIsSupported(Devices(d).Master, true);
            }))
            return;
        ep.Step(17, [&] { InfoParameters().Add(p, command); });
        return;
    }

    // LoadDriverFile puts the AZ number in front, so the fields are az, name and command, and
    // support is recorded per AZ.
    if (tag == QLatin1String("@E")) {
        int16_t az = 0;
        QString name, command;
        if (!ep.Step(18, [&] {
                az = ModelNumbers::ValInt16(part(parts, 0));
                name = blankTrimmed(part(parts, 1));
                command = commandField(parts, 2);
            }))
            return;
        if (CollectionHelper::CollectionKeyExists(DeviceFunctions(), command)) {
            ep.Step(19, [&] { DeviceFunctions().Item(command)->SetIsSupported(az, true); });
            return;
        }
        auto f = std::make_shared<clsKVZ_Function>();
        if (!ep.Step(20, [&] {
                f->name = name;
                f->Cmd = command;
                f->SetIsSupported(az, true);
            }))
            return;
        ep.Step(21, [&] { DeviceFunctions().Add(f, command); });
        return;
    }

    // NOBOOST removes the BOOST/STDBY feature and NOTUNE removes TUNING; other words, or features
    // that are not present, change nothing.
    if (tag == QLatin1String("@X")) {
        ep.Step(22, [&] {
            const QString word = blankTrimmed(part(parts, 0));
            QString feature;
            if (word == QLatin1String("NOBOOST"))
                feature = QStringLiteral("BOOST/STDBY");
            else if (word == QLatin1String("NOTUNE"))
                feature = QStringLiteral("TUNING");
            if (!feature.isEmpty() && CollectionHelper::CollectionKeyExists(DeviceFeatures(), feature))
                DeviceFeatures().Remove(feature);
        });
    }
}

// Returns false when the file is missing or any step fails, true after the whole file has been
// scanned.
bool LoadDriverFile(const QString& path, int16_t az) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("LoadDriverFile"));
    ModelHooks::Display& display = ModelHooks::display();
    bool exists = false;
    if (!ep.Step(1, [&] { exists = Dateisystem::FileExists(path); }) || !exists) return false;
    if (!ep.Step(2, [&] {
            if (display.SplashVisible()) display.SetSplashAction(LNG_Main::GetText(1606));
        }))
        return false;
    QList<int32_t> devices, zones;
    if (!ep.Step(3, [&] { GetSupportedZones(devices, zones, az); })) return false;

    // The controller settings of the file's own INI section.
    for (int32_t address : devices) {
        auto value = [&](const QString& key) {
            return IniFile::GetIni(kSettings, key, QString(), path, true);
        };
        // Every value comes from the driver file's own KVZCtrl section, with an empty default.
        if (!ep.Step(4, [&] { Devices(address).MC_Support = ModelNumbers::ValInt16(value(QStringLiteral("MC_param"))); }))
            return false;
        if (!ep.Step(5, [&] {
                clsKVZ_Device& d = Devices(address);
                // Typ is taken from the file only while it is still 0, so a type set earlier is
                // kept.
                if (d.Typ == 0) d.Typ = ModelNumbers::ValInt32(value(QStringLiteral("KVZTyp")));
            }))
            return false;
        if (!ep.Step(6, [&] {
                const int16_t nr = ModelNumbers::ValInt16(value(QStringLiteral("GRP_param")));
                // A GRP_param outside 0..35 is stored as 0; for example, 40 becomes 0.
                Devices(address).Grp_ParamNr = nr >= 0 && nr <= 35 ? nr : 0;
            }))
            return false;
        if (!ep.Step(7, [&] {
                Devices(address).Rezeptversion = ModelNumbers::ValInt16(value(QStringLiteral("Rezeptversion")));
            }))
            return false;
    }

    // Lines every file has, before its own.
    if (!ep.Step(8, [&] {
            // These go in before the file's lines, so for the same command the file's later
            // definition only extends support.
            ParseAZDriver(devices, zones, QStringLiteral("@I"), LNG_Main::GetText(1616));
            ParseAZDriver(devices, zones, QStringLiteral("@I"), QStringLiteral("AZ-Nummer, ?AZ#"));
        }))
        return false;
    if (!ep.Step(9, [&] {
            // Only when the first device has Typ 3 is text 1615 added as a @P line.
            if (!devices.isEmpty() && Devices(devices.first()).Typ == 3)
                ParseAZDriver(devices, zones, QStringLiteral("@P"), LNG_Main::GetText(1615));
        }))
        return false;

    std::unique_ptr<FieldScanner> scanner;
    if (!ep.Step(10, [&] { scanner = std::make_unique<FieldScanner>(readLines(path)); })) return false;
    if (!scanner) return true;

    IniFile::WriteBatch levels(CmdIniFile());  // the levels of new commands written back: one write
    // The count goes up before the data-line check, so a @P with an empty line still uses a
    // number: the second @P after one empty @P is numbered 2.
    int counter = 0;       // "@P" tags of this file
    bool splashDot = false;  // alternates: let input through, then a dot on the splash line
    while (!scanner->AtEnd()) {
        QString tag, data;
        if (!ep.Step(11, [&] {
                tag.clear();
                data.clear();
                bool endedByComma = false;
                const QString field = scanner->NextField(endedByComma);
                // Fields that are not two-character "@" tags are skipped one by one; toUpper lets
                // "@p" count as "@P".
                if (field.size() != 2 || field[0] != QLatin1Char('@')) return;
                const QString t = field.toUpper();
                if (t != QLatin1String("@P") && t != QLatin1String("@Z") && t != QLatin1String("@E") &&
                    t != QLatin1String("@I") && t != QLatin1String("@X"))
                    return;  // the next line is scanned like any other
                if (t == QLatin1String("@P")) {
                    if (counter >= 255)
                        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow: more than 255 @P tags"));
                    ++counter;
                }
                const QString raw = scanner->DataLine(endedByComma);
                // A tag at the end of the file, or over an empty line, has an
                // empty data line: it defines nothing.
                if (raw.trimmed().isEmpty()) return;
                tag = t;
                // @P data gets its running number in front, so "Temp,0,100" becomes
                // "2,Temp,0,100".
                if (t == QLatin1String("@P"))
                    data = QString::number(counter) + QLatin1Char(',') + raw;
                else if (t == QLatin1String("@E"))
                    data = QString::number(az) + QLatin1Char(',') + raw;
                else
                    data = raw;
            }))
            return false;
        // Fields that were not tags, and tags with empty data, skip the parse and the progress
        // step.
        if (data.isEmpty()) continue;
        if (!ep.Step(12, [&] { ParseAZDriver(devices, zones, tag, data); })) return false;
        // The steps alternate: one parsed tag lets waiting input run, and the next adds " ." to
        // the splash action.
        if (!ep.Step(13, [&] {
                if (splashDot) {
                    if (display.SplashVisible()) display.SetSplashAction(display.SplashAction() + QStringLiteral(" ."));
                } else {
                    display.LetInputThrough();
                }
                splashDot = !splashDot;
            }))
            return false;
    }
    return true;
}

}  // namespace kvzAZDriver
