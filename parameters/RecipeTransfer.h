#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Whether the loaded recipe still matches the controllers, and the transfer
// of the values that differ. The comparison and the transfer plan are pure
// functions of the model's read and recipe values; the transfer executes the
// plan over the bus.
namespace RecipeTransfer {

// main_form.IsRecipeDiffer: a recipe is named, the station is online and
// some recipe value (global parameter, zone parameter of a zone that has it,
// zone mode below recipe version 3) differs from what the controllers hold.
// Values without a recipe value (NoValue) do not count.
bool IsRecipeDiffer(const QString& recipeName);

// One write of a transfer.
struct Step {
    enum Kind { ZoneParameter, ZoneMode, Global };
    Kind kind = ZoneParameter;
    int zone = 0;        // ZoneParameter, ZoneMode
    int param = 0;       // ZoneParameter: position in ZoneParameters (from 1)
    int global = 0;      // Global: position in GlobParameters (from 1)
    int master = 0;      // Global: bus address of the master
    int16_t value = 0;   // the recipe value or mode
    QString request;     // Global: the bus text, "G01?HIW=0120"
    bool operator==(const Step&) const = default;
};

// The writes that bring the controllers to the recipe: for every taken zone
// in ascending order its differing zone parameters and, below recipe version
// 3, its differing mode; then every differing global parameter to every
// master that supports it, in ascending bus address.
std::vector<Step> Plan(const std::function<bool(int zone)>& taken);

// "?HIW=0120", "?HIW=-0005".
QString GlobalCommandTail(const QString& cmd, int16_t value);

struct Result {
    int total = 0;
    int failures = 0;
};

// main_form.sendChangedParam: the level check, the zone question, the
// plan, its execution with the counts in the please-wait window; failures
// are reported once at the end. Refuses to start while a transfer runs.
Result sendChangedParam();

// True while a transfer runs (cmdSend stays disabled).
bool Running();

// What the transfer needs of the page when it ends.
struct Hooks {
    std::function<void()> compareRecipes;
    std::function<void()> fillTables;
    std::function<void(bool running)> runningChanged;
};
void SetHooks(Hooks hooks);

}  // namespace RecipeTransfer
