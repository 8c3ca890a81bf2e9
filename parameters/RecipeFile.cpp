/*
 * Loads and saves recipe files, INI files with ZONE_n sections and a GLOBAL section, for the zone
 * and global parameters. CurrentLayout describes the present zones, parameters and globals. Read
 * uses it with a Source callback to fill a Content through Reader, falling back to the older
 * PARAM, ZONE and Znnn list formats and collecting write-backs that copy such old values under the
 * new keys. apply then puts the Content into the parameter model. Saving runs the other way:
 * CurrentSnapshot takes the model's values, Entries turns them into keys, and doSaveRecipe
 * replaces the file's content with them in one batch.
 */
#include "parameters/RecipeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzDatabase.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/OddnessLog.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "parameters/Ports.h"
#include "platform/Dateisystem.h"

using ModelNumbers::NoValue;

namespace Recipe {

namespace {

const QString kModule = QStringLiteral("main_form");
const QString kGlobal = QStringLiteral("GLOBAL");
const QString kVersion = QStringLiteral("Version");
const QString kMode = QStringLiteral("MODE");
const QString kCrLf = QStringLiteral("\r\n");

// A note names at most this many unusable values; the rest are counted.
constexpr int kNoteExamples = 5;

// Section name of the older per-zone format: zone 7 gives "Z007".
QString oldZoneSection(int zone) { return QStringLiteral("Z%1").arg(zone, 3, 10, QLatin1Char('0')); }

// The leading number of a text (blanks skipped), to the nearest whole number
// with a half to the even one; nullopt when the text starts with no number.
std::optional<double> leadingNumber(const QString& text) {
    bool found = false;
    // Example: 12.5 gives 12 and 13.5 gives 14.
    const double v = ModelNumbers::Val(text, &found);
    if (!found) return std::nullopt;
    return ModelNumbers::RoundHalfEven(v);
}

// The int16_t range, checked before any cast.
bool fits16(double v) { return v >= -32768.0 && v <= 32767.0; }

// The items of an old list, each ended by ";" (text after the last ";" is
// no item).
QStringList listItems(const QString& list) {
    // Example: "5;7;9;" gives 5, 7 and 9, while "5;7;9" gives only 5 and 7.
    QStringList items = list.split(QLatin1Char(';'));
    items.removeLast();
    return items;
}

class Reader {
public:
    Reader(const Source& source, const Layout& layout, Content& content)
        : source_(source), layout_(layout), c_(content) {}

    void Run() {
        // The arrays are sized to the highest zone number plus one so they are indexed by zone
        // number directly, leaving index 0 unused. Everything starts as NoValue, which is what
        // stays for anything the file does not give.
        int top = layout_.zoneCount;
        for (const ZoneSlot& s : layout_.zones) top = std::max(top, s.zone);
        const size_t size = size_t(std::max(top, 0)) + 1;
        c_.values.assign(size_t(layout_.params.size()), std::vector<int16_t>(size, NoValue));
        c_.modes.assign(size, NoValue);
        c_.modeRead.assign(size, false);
        c_.globals.assign(size_t(layout_.globals.size()), NoValue);

        // Zones are read first, then the globals; a global is read only when it is writable and
        // present.
        for (const ZoneSlot& slot : layout_.zones) readZone(slot.zone);
        for (qsizetype g = 0; g < layout_.globals.size(); ++g) {
            const GlobSlot& gs = layout_.globals[g];
            if (!gs.writable) continue;
            const QString t = source_(kGlobal, gs.cmd);
            if (!t.isEmpty()) c_.globals[size_t(g)] = value(t, gs.min, gs.max, false, kGlobal, gs.cmd);
        }
        // Example: 8 unusable values give 5 itemised notes and "... 3 more".
        if (unusable_ > kNoteExamples)
            c_.notes << QStringLiteral("... %1 more").arg(unusable_ - kNoteExamples);
    }

private:
    void note(const QString& section, const QString& key, const QString& text) {
        // Every unusable value is counted, but only the first five are written out as [section]
        // key=text.
        if (++unusable_ <= kNoteExamples) c_.notes << QStringLiteral("[%1] %2=%3").arg(section, key, text);
    }

    // A value of the file: a number within 16 bits and the limits; NoValue
    // itself means "none". Below zero is "none" only in the old lists.
    int16_t value(const QString& text, int16_t min, int16_t max, bool oldList, const QString& section,
                  const QString& key) {
        // The checks run in order: no number, or one beyond 16 bits, is noted; the exact NoValue
        // is none with no note; a negative old-list item is none with no note; then the limits
        // apply in either order, so min 10 and max 0 still accept 5. A text of 10.6 against max 10
        // rounds to 11 and is noted.
        const std::optional<double> v = leadingNumber(text);
        if (!v || !fits16(*v)) {
            note(section, key, text);
            return NoValue;
        }
        if (*v == NoValue) return NoValue;
        if (oldList && *v < 0) return NoValue;
        if (*v < std::min(min, max) || *v > std::max(min, max)) {
            note(section, key, text);
            return NoValue;
        }
        return int16_t(*v);
    }

    // A mode is rounded first, then it must be 0..3.
    int16_t mode(const QString& text, const QString& section) {
        // Example: 3.4 rounds to 3 and is kept; 3.5 rounds to 4 and is refused.
        const std::optional<double> v = leadingNumber(text);
        if (!v || *v < 0 || *v >= 4) {
            note(section, kMode, text);
            return NoValue;
        }
        return int16_t(*v);
    }

    const QStringList* list(const QString& section, const QString& key) {
        // Section and key are joined with a control character so different pairs cannot make the
        // same text. An absent or empty list is cached as nullopt too, so each list is fetched
        // from the source once per Read however many zones ask for it.
        const QString id = section + QChar(0x1F) + key;
        auto it = lists_.find(id);
        if (it == lists_.end()) {
            const QString text = source_(section, key);
            it = lists_.insert(id, text.isEmpty() ? std::optional<QStringList>() : listItems(text));
        }
        return it->has_value() ? &**it : nullptr;
    }

    int16_t version(const QString& section) {
        // A missing Version reads as 0 and is queued to be written back as "0".
        const QString t = source_(section, kVersion);
        if (t.isEmpty()) {
            c_.writeBacks.append({section, kVersion, QStringLiteral("0")});
            return 0;
        }
        bool ok = false;
        // Unlike values, the whole text must be a number in C locale, so "2x" is refused rather
        // than read as 2; the number is then rounded half to even.
        const double v = QLocale::c().toDouble(t.trimmed(), &ok);
        const double r = ok ? ModelNumbers::RoundHalfEven(v) : 0;
        if (!ok || !fits16(r)) {
            note(section, kVersion, t);
            return NoValue;
        }
        return int16_t(r);
    }

    void readZone(int zone) {
        const QString section = ZoneSection(zone);
        const int16_t ver = version(section);
        for (qsizetype i = 0; i < layout_.params.size(); ++i) {
            const ParamSlot& p = layout_.params[i];
            // Parameters that are not writable, or that have fewer zones than this one, keep
            // NoValue.
            if (!p.writable || zone > p.anzZones) continue;
            const QString key = ParamKey(p.nr);
            int16_t& out = c_.values[size_t(i)][size_t(zone)];
            const QString t = source_(section, key);
            // The new key in the zone section wins over every old list, even when its value turns
            // out unusable.
            if (!t.isEmpty()) {
                out = value(t, p.min, p.max, false, section, key);
                continue;
            }
            // One list per parameter, item k for zone k.
            if (const QStringList* items = list(QStringLiteral("PARAM"), key)) {
                if (zone <= items->size()) out = oldValue(items->at(zone - 1), p, section, key);
                continue;
            }
            // One list per zone, item k for parameter k (1..28).
            if (const QStringList* items = list(oldZoneSection(zone), QStringLiteral("PARAM"))) {
                // The old per-zone list holds parameters 1 to 28 at most.
                if (p.nr >= 1 && p.nr <= 28 && p.nr <= items->size())
                    out = oldValue(items->at(p.nr - 1), p, section, key);
            }
        }
        // Modes are read only for versions below 3; modeRead marks those zones so apply sets
        // rzpMode only for them.
        if (ver < 3) {
            c_.modeRead[size_t(zone)] = true;
            c_.modes[size_t(zone)] = readMode(zone, section);
        }
    }

    int16_t oldValue(const QString& item, const ParamSlot& p, const QString& section, const QString& key) {
        // A usable old value is queued under the new key in the zone section, so the file holds
        // the new format after the load.
        const int16_t x = value(item, p.min, p.max, true, section, key);
        if (x != NoValue) c_.writeBacks.append({section, key, QString::number(x)});
        return x;
    }

    int16_t readMode(int zone, const QString& section) {
        const QString t = source_(section, kMode);
        if (!t.isEmpty()) return mode(t, section);
        int16_t m = NoValue;
        if (const QStringList* items = list(QStringLiteral("ZONE"), kMode)) {
            // The ZONE list covers only zones up to the zone count; when that list exists at all,
            // the zone's own Znnn section is not tried.
            if (zone <= layout_.zoneCount && zone <= items->size()) m = mode(items->at(zone - 1), section);
        } else {
            const QString own = source_(oldZoneSection(zone), kMode);
            if (!own.isEmpty()) m = mode(own, section);
        }
        // Only modes found in old places are written back; one read under the new key needs no
        // copy.
        if (m != NoValue) c_.writeBacks.append({section, kMode, QString::number(m)});
        return m;
    }

    const Source& source_;
    const Layout& layout_;
    Content& c_;
    QHash<QString, std::optional<QStringList>> lists_;
    int unusable_ = 0;
};

}  // namespace

// Parameter 3 gives "P03" and zone 12 gives "ZONE_12".
QString ParamKey(int nr) { return QStringLiteral("P%1").arg(nr, 2, 10, QLatin1Char('0')); }
QString ZoneSection(int zone) { return QStringLiteral("ZONE_%1").arg(zone); }

Layout CurrentLayout() {
    Layout layout;
    // Zones are numbered in device table order over the devices that have zones, up to the model
    // maximum. Each gets the recipe version of its master, or its own when the master index is
    // outside the table.
    layout.zoneCount = ZoneCount;
    DeviceTable& table = DevicesTable();
    int zone = 0;
    for (int d = table.LBound(); d <= table.UBound(); ++d) {
        clsKVZ_Device& dev = Devices(d);
        if (dev.anz_kk <= 0) continue;
        const int16_t version = table.InBounds(dev.Master) ? Devices(dev.Master).Rezeptversion : dev.Rezeptversion;
        for (int k = 0; k < dev.anz_kk && zone < KvzModel::MaxZones; ++k) layout.zones.append({++zone, version});
    }
    // params and globals keep the order of the parameter lists, so index i here is item i+1 there;
    // CurrentSnapshot and apply rely on this.
    for (const auto& p : ZoneParameters())
        layout.params.append({p->paramnr, p->writable, p->min, p->Max, p->AnzZones()});
    for (const auto& g : GlobParameters()) layout.globals.append({g->Cmd, g->writable, g->min, g->Max});
    return layout;
}

Content Read(const Source& source, const Layout& layout) {
    Content content;
    Reader(source, layout, content).Run();
    return content;
}

Snapshot CurrentSnapshot(const Layout& layout) {
    Snapshot s;
    for (const ZoneSlot& slot : layout.zones) {
        Snapshot::Zone z;
        z.zone = slot.zone;
        z.version = slot.version;
        z.values.assign(size_t(layout.params.size()), NoValue);
        for (qsizetype i = 0; i < layout.params.size(); ++i)
            if (layout.params[i].writable) z.values[size_t(i)] = ZoneParameters().Item(int(i) + 1)->AktVal(slot.zone);
        z.mode = Zones(slot.zone).Betriebsart();
        s.zones.append(std::move(z));
    }
    s.globals.assign(size_t(layout.globals.size()), NoValue);
    for (qsizetype g = 0; g < layout.globals.size(); ++g) {
        const auto& p = GlobParameters().Item(int(g) + 1);
        if (!p->writable) continue;
        // The first master, by ascending bus address, that has a value.
        for (int m = 1; m <= p->AnzMasters(); ++m) {
            if (p->IsSupported(m) && p->AktVal(m) != NoValue) {
                s.globals[size_t(g)] = p->AktVal(m);
                break;
            }
        }
    }
    return s;
}

QList<Entry> Entries(const Snapshot& snapshot, const Layout& layout) {
    QList<Entry> out;
    for (const Snapshot::Zone& z : snapshot.zones) {
        const QString section = ZoneSection(z.zone);
        // The keys follow what Reader reads: Version first, then each writable parameter that has
        // a value, MODE only for versions below 3, and the GLOBAL keys last.
        out.append({section, kVersion, QString::number(z.version)});
        for (qsizetype i = 0; i < layout.params.size() && size_t(i) < z.values.size(); ++i) {
            const int16_t v = z.values[size_t(i)];
            if (layout.params[i].writable && v != NoValue)
                out.append({section, ParamKey(layout.params[i].nr), QString::number(v)});
        }
        if (z.version < 3) out.append({section, kMode, QString::number(z.mode)});
    }
    for (qsizetype g = 0; g < layout.globals.size() && size_t(g) < snapshot.globals.size(); ++g) {
        const int16_t v = snapshot.globals[size_t(g)];
        if (layout.globals[g].writable && v != NoValue) out.append({kGlobal, layout.globals[g].cmd, QString::number(v)});
    }
    return out;
}

bool PlainName(QString& name) {
    // Only spaces are trimmed from both ends; for a refused name the caller's string is cleared
    // and false returned.
    QString n = name;
    while (n.startsWith(QLatin1Char(' '))) n.remove(0, 1);
    while (n.endsWith(QLatin1Char(' '))) n.chop(1);
    if (!Dateisystem::IsValidFileName(n)) {
        name.clear();
        return false;
    }
    name = n;
    return true;
}

void ShowActionText(const QString& text) {
    ModelHooks::Display& display = ModelHooks::display();
    // While the splash screen shows, the text goes to its action line; otherwise it becomes the
    // wait text with a line break added, and an empty text clears it.
    if (display.SplashVisible())
        display.SetSplashAction(text);
    else if (!text.isEmpty())
        display.SetWaitText(text + kCrLf);
    else
        display.SetWaitText(QString());
}

namespace {

// The hourglass comes off on every way out.
class Hourglass {
public:
    // The destructor swallows errors, so leaving a procedure never throws from here.
    Hourglass() { ParamPorts::ports().hourglass(true); }
    ~Hourglass() {
        try {
            ParamPorts::ports().hourglass(false);
        } catch (...) {
        }
    }
};

void apply(const Content& c, const Layout& layout, const QString& file) {
    const ZoneParameterList& params = ZoneParameters();
    for (int i = 1; i <= params.Count(); ++i) {
        const auto& p = params.Item(i);
        // Every zone parameter gets the file name, writable or not; only writable ones get values,
        // and zones without a slot in the Content get NoValue.
        p->SetRecipeFile(file);
        if (!p->writable) continue;
        const size_t idx = size_t(i - 1);
        for (int z = 1; z <= p->AnzZones(); ++z) {
            const bool known = idx < c.values.size() && size_t(z) < c.values[idx].size();
            p->SetRzpVal(z, known ? c.values[idx][size_t(z)] : NoValue);
        }
    }
    for (const ZoneSlot& slot : layout.zones)
        if (size_t(slot.zone) < c.modeRead.size() && c.modeRead[size_t(slot.zone)])
            Zones(slot.zone).rzpMode = c.modes[size_t(slot.zone)];
    const GlobParameterList& globals = GlobParameters();
    for (int g = 1; g <= globals.Count(); ++g) {
        const auto& p = globals.Item(g);
        // A global takes its read value only when it is writable and within the Content; otherwise
        // NoValue.
        p->RzpVal = size_t(g - 1) < c.globals.size() && p->writable ? c.globals[size_t(g - 1)] : NoValue;
    }
}

}  // namespace

void doLoadRecipe(const QString& name, const QString& path) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("doLoadRecipe"));
    Hourglass hourglass;
    if (!ep.Step(1, [&] { ShowActionText(LNG_Main::GetText(1229) + name); })) return;
    QString plain = name;
    // A refused name is not treated as an error here: no file is resolved, exists stays false and
    // the recipe loads as empty.
    const bool usable = PlainName(plain);
    QString file;
    bool exists = false;
    Layout layout;
    if (!ep.Step(2, [&] {
            layout = CurrentLayout();
            if (!usable) return;
            file = IniFile::ResolveFile(path);
            exists = QFileInfo(file).isFile();
        }))
        return;
    Content content;
    QString refusal;  // a file too large to be read: it reads as empty, and the operator hears why
    if (exists) {
        if (!ep.Step(3, [&] {
                // One parsed copy serves every key; the copies of old values
                // into the zone sections are written together at the end.
                IniFile::WriteBatch batch(file);
                content = Read([&](const QString& s, const QString& k) { return IniFile::GetIni(s, k, QString(), file); },
                               layout);
                for (const Entry& e : content.writeBacks) IniFile::SetIni(e.section, e.key, e.value, file);
                // A failed commit is only logged; the values read are still applied.
                if (!batch.Commit()) Functions::OddnessLog(QStringLiteral("Recipe %1: not updated").arg(file));
                refusal = IniFile::Refusal(file);
            }))
            return;
    } else {
        if (!ep.Step(4, [&] {
                // Without a file every value reads as NoValue; write-backs are dropped because
                // there is no file to write them to.
                content = Read([](const QString&, const QString&) { return QString(); }, layout);
                content.writeBacks.clear();
            }))
            return;
    }
    // The recorded recipe file is the resolved file when it exists, else the path as given.
    if (!ep.Step(5, [&] { apply(content, layout, exists ? file : path); })) return;
    if (!content.notes.isEmpty())
        ep.Step(6, [&] {
            Functions::OddnessLog(QStringLiteral("Recipe %1: values not usable, read as none: %2")
                                      .arg(file, content.notes.join(QStringLiteral(", "))));
        });
    if (!ep.Step(7, [&] { ShowActionText(QString()); })) return;
    // A missing file, a refused name or a refusal gives one hint. It is always logged but shown
    // only when no splash screen is up.
    if (!exists || !refusal.isEmpty()) {
        ep.Step(8, [&] {
            QString hint = (usable ? plain : name) + QStringLiteral(": ") + LNG_Main::GetText(1536);
            if (!refusal.isEmpty()) {
                hint += kCrLf + kCrLf + refusal;
                Functions::OddnessLog(QStringLiteral("Recipe ") + refusal);
            } else {
                Functions::OddnessLog(usable ? QStringLiteral("Recipe %1: no such file").arg(path)
                                             : QStringLiteral("Recipe name refused: \"%1\"").arg(name));
            }
            if (!ModelHooks::display().SplashVisible())
                modHinweis::ShowMsg(hint, QString(), QStringLiteral("OK"), QString(), refusal.isEmpty() ? 4 : 3);
        });
    }
}

bool doSaveRecipe(const QString& name, const QString& path) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("doSaveRecipe"));
    bool ok = false;
    ModelHooks::Display& display = ModelHooks::display();
    if (!ep.Step(1, [&] { display.SetWaitText(LNG_Main::GetText(1230) + name); })) return ok;
    QString file;
    QString why;
    Layout layout;
    Snapshot snapshot;
    {
        Hourglass hourglass;
        if (!ep.Step(2, [&] {
                layout = CurrentLayout();
                snapshot = CurrentSnapshot(layout);
                file = IniFile::ResolveFile(path);
                // The folder is created before the batch so that a save into a new folder can
                // succeed.
                QDir().mkpath(QFileInfo(file).absolutePath());
            }))
            return ok;
        if (!ep.Step(3, [&] {
                const QList<Entry> entries = Entries(snapshot, layout);
                // The file holds only what this save writes, and it is replaced
                // in one step: the old recipe stays whole until the new one is.
                IniFile::WriteBatch batch(file);
                // Every existing section is deleted first, so keys this save does not write do not
                // survive in the file.
                for (const QString& section : IniFile::GetIniSectionNames(file)) IniFile::DelIni(file, section);
                for (const Entry& e : entries) IniFile::SetIni(e.section, e.key, e.value, file);
                ok = batch.Commit();
                if (!ok) why = batch.ErrorString();
            }))
            return ok;
        // Only after a successful write do the globals' recipe values follow the snapshot and the
        // save go to the database log.
        if (ok) {
            if (!ep.Step(4, [&] {
                    const GlobParameterList& globals = GlobParameters();
                    for (int g = 1; g <= globals.Count(); ++g) {
                        const auto& p = globals.Item(g);
                        if (p->writable && size_t(g - 1) < snapshot.globals.size() &&
                            snapshot.globals[size_t(g - 1)] != NoValue)
                            p->RzpVal = snapshot.globals[size_t(g - 1)];
                    }
                }))
                return ok;
            if (!ep.Step(5, [&] {
                    kvzDatabase::ErrLog(1, QStringLiteral("USER"), 0,
                                        StringFunctions::Sprintf(LNG_Main::GetText(1287), name));
                }))
                return ok;
        }
    }
    // The wait text is cleared after the hourglass scope ends, on success and failure alike.
    if (!ep.Step(6, [&] { display.SetWaitText(QString()); })) return ok;
    // The recipe could not be written: which file, and the system's reason.
    if (!ok)
        ep.Step(7, [&] {
            modHinweis::ShowMsg(LNG_Main::GetText(385) + file + LNG_Main::GetText(386) + kCrLf + kCrLf + why,
                                QString(), QStringLiteral("OK"), QString(), 3);
        });
    return ok;
}

// Resets all recipe data to none: each zone parameter's file name and writable values, the mode of
// every zone up to the model maximum, and every global.
void ClearRecipeValues() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ClearRecipeValues"));
    ep.Step(1, [&] {
        for (const auto& p : ZoneParameters()) {
            p->SetRecipeFile(QString());
            if (p->writable)
                for (int z = 1; z <= p->AnzZones(); ++z) p->SetRzpVal(z, NoValue);
        }
        for (int z = 1; z <= KvzModel::MaxZones; ++z) Zones(z).rzpMode = NoValue;
        for (const auto& g : GlobParameters()) g->RzpVal = NoValue;
    });
}

}  // namespace Recipe
