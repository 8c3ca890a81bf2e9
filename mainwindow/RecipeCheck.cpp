/*
 * Reads the active tool's standard recipe name from its settings INI and records it as the latest
 * recipe name. With a name, it loads that recipe file, asks the controllers for the parameter sets
 * not yet received when online, and queues hint 123 when the recipe differs. Without a name, it
 * sets every zone and global recipe value to kNoValue, clears both received flags and, when
 * online, asks for zone parameters. Each stage runs as a numbered ErrPtnr step, and a failed step
 * skips all that follow.
 */
#include "mainwindow/RecipeCheck.h"

#include "devices/Model.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/ParametersApi.h"
#include "platform/Dateisystem.h"

namespace {

// The marker written into every recipe value when the tool has no standard recipe.
constexpr int16_t kNoValue = -10024;

// The name becomes part of a path: one file of the recipe folder only.
bool isRecipeName(const QString& name) {
    // A name with outer blanks is refused even when the file system would take it: " A" trims to
    // "A" and fails.
    return Dateisystem::IsValidFileName(name) && name.trimmed() == name;
}

}  // namespace

namespace RecipeCheck {

void CheckActiveToolRecipe() {
    ErrPtnr::Proc ep(QStringLiteral("main_form"), QStringLiteral("CheckActiveToolRecipe"));
    QString name;
    if (!ep.Step(1, [&] {
            // Without a settings INI path the name stays empty, which selects the clearing branch
            // below rather than an error.
            if (!ToolSettingsIni.isEmpty())
                name = IniFile::GetIni(QStringLiteral("STANDARD"), QStringLiteral("REZEPT"), QString(), ToolSettingsIni, true);
            if (!name.isEmpty() && !isRecipeName(name))
                ErrPtnr::Raise(52, QStringLiteral("Bad file name or number: REZEPT=\"%1\"").arg(name));
        }))
        return;
    if (!ep.Step(2, [&] { Parameters().SetLatestRecipeName(name); }))
        return;
    KvzModel& model = KvzModel::Get();
    if (!name.isEmpty()) {
        // For name "A" the file read is ParameterDir followed by "A.RZP".
        if (!ep.Step(3, [&] { Parameters().doLoadRecipe(name, ParameterDir + name + QStringLiteral(".RZP")); }))
            return;
        if (IsOnline && !ep.Step(4, [&] {
                // Passes true only for a set whose received flag is still false, so a set already
                // received is not asked for again.
                kvzAZDriver::ReceiveParameter(!model.GlobParamsReceived, !model.ZoneParamsReceived);
            }))
            return;
        ep.Step(5, [&] {
            if (Parameters().CompareRecipes())
                HintQueue().Add(123);
        });
        return;
    }
    if (!ep.Step(6, [&] {
            // Zone 0 stands for every zone; a parameter that is not writable keeps its values.
            for (const auto& p : model.ZoneParameters)
                p->SetRzpVal(0, kNoValue);
        }))
        return;
    if (!ep.Step(7, [&] {
            for (const auto& p : model.GlobParameters)
                p->RzpVal = kNoValue;
        }))
        return;
    // Cleared so that a later check with a standard recipe asks the controllers for both sets
    // again.
    if (!ep.Step(8, [&] {
            model.GlobParamsReceived = false;
            model.ZoneParamsReceived = false;
        }))
        return;
    if (IsOnline)
        ep.Step(9, [&] {
            int16_t done = 0, failed = 0;
            kvzAZDriver::ReceiveZonenParameter(16, 1, done, failed);
        });
}

}  // namespace RecipeCheck
