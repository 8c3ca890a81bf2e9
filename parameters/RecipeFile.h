#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Recipe files ("<name>.RZP" in the tool's recipe folder): one INI section
// per zone ("ZONE_n": Version, P<nn>, MODE below version 3) and "GLOBAL"
// (one key per writable global command). Older layouts ("PARAM" lists per
// parameter, "Znnn" lists per zone, a "ZONE" mode list) are read and their
// values copied into the zone's own section; they are never written.
//
// Reading and writing are pure functions over the controllers' layout; the
// procedures at the end bind them to the model and the settings engine:
// a load reads one settings document, a save replaces the file in one batch.
namespace Recipe {

// ---- the controllers' layout -------------------------------------------------

struct ZoneSlot {
    int zone = 0;          // running zone number over the controllers
    int16_t version = 0;   // recipe version of the controller's master
};
struct ParamSlot {
    uint8_t nr = 0;
    bool writable = false;
    int16_t min = 0;
    int16_t max = 0;
    int16_t anzZones = 0;  // zones 1..anzZones may hold a recipe value
};
struct GlobSlot {
    QString cmd;
    bool writable = false;
    int16_t min = 0;
    int16_t max = 0;
};
struct Layout {
    QList<ZoneSlot> zones;     // in file order (zone 1 first)
    QList<ParamSlot> params;   // in the order of ZoneParameters
    QList<GlobSlot> globals;   // in the order of GlobParameters
    int zoneCount = 0;         // ZoneCount: the length of the old mode list
};

// The layout of the identified controllers.
Layout CurrentLayout();

// "P05", "P12", "P100".
QString ParamKey(int nr);
QString ZoneSection(int zone);

// ---- reading ------------------------------------------------------------------

// Where the reader finds a key; the empty text for a missing key.
using Source = std::function<QString(const QString& section, const QString& key)>;

struct Entry {
    QString section;
    QString key;
    QString value;
    bool operator==(const Entry&) const = default;
};

struct Content {
    // values[p][zone] for params[p] and zones 1..zoneCount; NoValue: none.
    std::vector<std::vector<int16_t>> values;
    // Recipe mode per zone; only zones whose section's Version is below 3
    // read one (modeRead), the others keep theirs.
    std::vector<int16_t> modes;
    std::vector<bool> modeRead;
    std::vector<int16_t> globals;   // per globals[g]
    QList<Entry> writeBacks;        // what the load copies into the file
    QStringList notes;              // values that were not usable
};

Content Read(const Source& source, const Layout& layout);

// ---- writing ------------------------------------------------------------------

// What a save stores: the values last read from the controllers.
struct Snapshot {
    struct Zone {
        int zone = 0;
        int16_t version = 0;
        std::vector<int16_t> values;  // per params[p]; NoValue is not written
        int16_t mode = 0;
    };
    QList<Zone> zones;
    std::vector<int16_t> globals;     // per globals[g]; NoValue: no key
};

Snapshot CurrentSnapshot(const Layout& layout);

// The keys of the file in the order they are written.
QList<Entry> Entries(const Snapshot& snapshot, const Layout& layout);

// ---- the procedures of the main window ------------------------------------------

// Only a plain file name names a recipe: no separator, no "." or "..", no
// control or forbidden character; blanks at either end are trimmed. False
// (with name emptied) for anything else.
bool PlainName(QString& name);

// main_form.doSaveRecipe: writes the file from the controllers' values, in
// one replacement (a temporary file beside the old one, renamed into
// place), and logs the event. False when the file could not be written; the
// old file is then as it was, and the operator is told.
bool doSaveRecipe(const QString& name, const QString& path);

// main_form.doLoadRecipe: the file's values become the recipe values. A file
// that does not exist is not created: every recipe value is NoValue and the
// operator gets a hint.
void doLoadRecipe(const QString& name, const QString& path);

// Every recipe value and mode NoValue.
void ClearRecipeValues();

// main_form.ShowActionText: the splash window's action line while it is up,
// else the please-wait window (an empty text hides it).
void ShowActionText(const QString& text);

}  // namespace Recipe
