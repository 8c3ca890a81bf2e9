#include "parameters/ControllerCommands.h"

#include <functional>

#include "devices/AskPath.h"
#include "devices/Model.h"
#include "devices/kvzAZDriver.h"
#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "parameters/Masters.h"

namespace ControllerCommands {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One device function to every master after the operator's yes: refused with
// a short message when no description file defines it; the masters that did
// not acknowledge are listed under the heading of failed transmissions.
struct FunctionRun {
    QString procedure;
    QString command;
    int notDefinedText;
    int questionText;
    char level;                           // the level the yes needs
    std::function<void(int master)> before;  // sent to each master first
};

QList<int> run(const FunctionRun& f, bool& confirmed, QList<int>& masters) {
    ErrPtnr::Proc ep(QStringLiteral("main_form"), f.procedure);
    QList<int> failed;
    confirmed = false;
    bool defined = false;
    if (!ep.Step(1, [&] { defined = kvzAZDriver::IsFunctionDefined(f.command); })) return failed;
    if (!defined) {
        ep.Step(2, [&] {
            modHinweis::ShowMsg(LNG_Main::GetText(f.notDefinedText), QString(), QStringLiteral("OK"), QString(), 4);
        });
        return failed;
    }
    int16_t answer = 0;
    if (!ep.Step(3, [&] {
            answer = modHinweis::ShowMsgEx(1, LNG_Main::GetText(f.questionText), TextYes + QLatin1Char(f.level), TextNo);
        }))
        return failed;
    if (answer != 1) return failed;
    confirmed = true;
    if (!ep.Step(4, [&] { masters = Masters::Addresses(); })) return failed;
    for (int a : masters) {
        if (!ep.Step(5, [&] {
                if (f.before) f.before(a);
                // A master whose type lacks the function is not sent it, so it
                // is no master that failed to do it.
                const auto& function = DeviceFunctions().Item(f.command);
                if (!function->IsSupported(Devices(a).AZ)) return;
                if (!function->Send2Device(int16_t(a))) failed.append(a);
            }))
            return failed;
    }
    if (!failed.isEmpty()) {
        ep.Step(6, [&] {
            QString lines;
            for (int a : failed) lines += Masters::CabinetName(int(masters.indexOf(a)) + 1) + kCrLf;
            modHinweis::ShowMsg(Functions::GetHintText(2) + kCrLf + kCrLf + lines, QString(), QStringLiteral("OK"),
                                QString(), 3);
        });
    }
    return failed;
}

}  // namespace

QList<int> cmdReset_Click() {
    bool confirmed = false;
    QList<int> masters;
    return run({QStringLiteral("cmdReset_Click"), QStringLiteral("XRES"), 1335, 1233, '1',
                [](int a) { Functions::Old_Ask(StringFunctions::Sprintf(QStringLiteral("G[00]?ENA=0001"), a)); }},
               confirmed, masters);
}

QList<int> cmdFactorySettings_Click() {
    bool confirmed = false;
    QList<int> masters;
    const QList<int> failed =
        run({QStringLiteral("cmdFactorySettings_Click"), QStringLiteral("XSTD"), 1325, 1244, '2', {}}, confirmed, masters);
    if (!confirmed) return failed;
    // Whatever came back: the parameters are read again on the next visit.
    KvzModel::Get().GlobParamsReceived = false;
    KvzModel::Get().ZoneParamsReceived = false;
    if (failed.isEmpty()) modHinweis::ShowMsgEx(4, LNG_Main::GetText(1346), LNG_Main::GetText(1347));
    return failed;
}

}  // namespace ControllerCommands
