/*
 * Rebuilds the model's parameter, function and feature collections from the driver files of the
 * connected controllers, then works out which zone page controls to show. CheckDriver runs its
 * work as numbered steps through ep.Step and returns as soon as one of them yields false. Online,
 * it collects the distinct AZ values of master devices and finds each one's file with
 * DriverFileCandidates. After a failed read it lets the user pick another file or drop that AZ.
 * DriverLoaded ends true when at least one file was read, and g_checking makes a nested call
 * return without touching the collections.
 */
#include <QStringList>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/kvzAZDriver.h"
#include "frame/CollectionHelper.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"

namespace kvzAZDriver {

namespace {

const QString kModule = QStringLiteral("kvzAZDriver");
const QString kBoost = QStringLiteral("BOOST/STDBY");
const QString kTuning = QStringLiteral("TUNING");

// The reader lets queued input through; a check started from there while one
// runs would empty the collections under it.
bool g_checking = false;
// Sets g_checking for the lifetime of one CheckDriver run and clears it on every return path.
class CheckGuard {
public:
    CheckGuard() { g_checking = true; }
    ~CheckGuard() { g_checking = false; }
    CheckGuard(const CheckGuard&) = delete;
    CheckGuard& operator=(const CheckGuard&) = delete;
};

}  // namespace

// Three paths, most specific first. For az 7 and language 1: AppPath/DRIVER/AZ007_d.DRV,
// AppPath/DRIVER/AZ007.DRV, AppPath/DRIVER/AZ7.DRV. A language outside 1..3 makes the first two
// equal.
QStringList DriverFileCandidates(int16_t az, int language) {
    const QString folder = Functions::AppPath() + QStringLiteral("/DRIVER/AZ");
    const QString padded = QStringLiteral("%1").arg(int(az), 3, 10, QLatin1Char('0'));
    static const char* const suffixes[] = {"_d.DRV", "_e.DRV", "_i.DRV"};
    const QString suffix = language >= 1 && language <= 3 ? QString::fromLatin1(suffixes[language - 1])
                                                          : QStringLiteral(".DRV");
    return {folder + padded + suffix, folder + padded + QStringLiteral(".DRV"),
            folder + QString::number(az) + QStringLiteral(".DRV")};
}

bool IsFunctionDefined(const QString& command) {
    return CollectionHelper::CollectionKeyExists(DeviceFunctions(), command);
}

void CheckDriver() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckDriver"));
    if (g_checking) return;
    CheckGuard guard;
    KvzModel& model = KvzModel::Get();
    ModelHooks::Display& display = ModelHooks::display();

    if (!ep.Step(1, [&] {
            model.GlobParameters.Clear();
            model.ZoneParameters.Clear();
            model.InfoParameters.Clear();
            model.DeviceFunctions.Clear();
            model.DeviceFeatures.Clear();
            model.DeviceFeatures.Add(kBoost, kBoost);
            model.DeviceFeatures.Add(kTuning, kTuning);
        }))
        return;

    // Offline, azList stays empty, so steps 2 to 7 and 9 are skipped and DriverLoaded becomes
    // false.
    const bool online = IsOnline != 0;
    QList<int16_t> azList;
    if (online) {
        if (!ep.Step(2, [&] {
                if (display.SplashVisible()) display.SetSplashAction(LNG_Main::GetText(1601));
            }))
            return;
        if (!ep.Step(3, [&] {
                DeviceTable& table = DevicesTable();
                for (int i = table.LBound(); i <= table.UBound(); ++i) {
                    const clsKVZ_Device& d = table(i);
                    // Each AZ is taken once, and only from master devices with AZ above 0.
                    if (IsMaster(i) && d.AZ > 0 && !azList.contains(d.AZ)) azList.append(d.AZ);
                }
            }))
            return;
        if (!ep.Step(4, [&] {
                if (azList.size() > 1)
                    modHinweis::ShowMsg(LNG_Main::GetText(1602), QString(), QStringLiteral("OK"), QString(), 1);
            }))
            return;
        // k advances only when the current AZ is kept; removeAt shifts the next AZ into slot k.
        for (qsizetype k = 0; k < azList.size();) {
            const int16_t az = azList[k];
            QString path;
            if (!ep.Step(5, [&] {
                    const QStringList candidates = DriverFileCandidates(az, CurLanguage::Language());
                    // When neither of the first two exists, the third path is tried even if
                    // absent, so a failed read leads to the prompt.
                    path = candidates[2];  // handed on even when missing
                    for (int c = 0; c < 2; ++c)
                        if (Dateisystem::FileExists(candidates[c])) {
                            path = candidates[c];
                            break;
                        }
                }))
                return;
            bool keep = false;
            // Repeats until a read succeeds or no new file is chosen. Answer 3 calls SelectDriver,
            // and any other answer or an empty selection drops this AZ.
            for (;;) {
                bool read = false;
                if (!ep.Step(6, [&] { read = LoadDriverFile(path, az); })) return;
                if (read) {
                    keep = true;
                    break;
                }
                QString choice;
                if (!ep.Step(7, [&] {
                        const int16_t answer = modHinweis::ShowMsg(
                            StringFunctions::Sprintf(LNG_Main::GetText(1603), int(az)), QString(),
                            LNG_Main::GetText(1604), LNG_Main::GetText(1605), 3);
                        if (answer == 3) choice = ModelHooks::SelectDriver(az);
                    }))
                    return;
                if (choice.isEmpty()) break;
                path = choice;
            }
            if (keep)
                ++k;
            else
                azList.removeAt(k);
        }
    }

    if (!ep.Step(8, [&] { model.DriverLoaded = !azList.isEmpty(); })) return;
    if (online) {
        if (!ep.Step(9, [&] {
                // Limits are asked of the first device of the table only, with -1 passed to both
                // asks.
                clsKVZ_Device& first = Devices(DevicesTable().LBound());
                first.AskMin_ParameterLimits(-1);
                first.AskMax_ParameterLimits(-1);
            }))
            return;
    }
    if (!ep.Step(10, [&] {
            const ModelHooks::MainWindow& main = ModelHooks::mainWindow();
            if (main.InitParameterTables) main.InitParameterTables();
            if (main.LoadGlobalParameter) main.LoadGlobalParameter();
        }))
        return;
    if (!ep.Step(11, [&] {
            bool boost = CollectionHelper::CollectionKeyExists(model.DeviceFeatures, kBoost);
            DeviceTable& table = DevicesTable();
            // Boost is also shown when any device has Protokollversion 380 or more.
            for (int i = table.LBound(); i <= table.UBound() && !boost; ++i)
                if (table(i).Protokollversion >= 380) boost = true;
            model.zonePage.boostStdby = boost;
        }))
        return;
    if (!ep.Step(12, [&] { model.zonePage.tuning = CollectionHelper::CollectionKeyExists(model.DeviceFeatures, kTuning); }))
        return;
    if (!ep.Step(13, [&] { model.zonePage.restart = IsFunctionDefined(QStringLiteral("XRES")); })) return;
    // The last step's result is not checked, since the function ends either way.
    ep.Step(14, [&] {
        const ModelHooks::MainWindow& main = ModelHooks::mainWindow();
        if (main.ZonePageControls)
            main.ZonePageControls(model.zonePage.boostStdby, model.zonePage.tuning, model.zonePage.restart);
    });
}

}  // namespace kvzAZDriver
