/*
 * Switches the bus between online and offline and builds the offline model of 18 controllers with
 * 15 zones each. The public entry points take BusMode::Guard and do nothing when it is not
 * entered. Inner::SetOnlineBetrieb runs without the guard, so LearnKVZ, which already holds it,
 * can call it. ConfirmCHN sends each master's channel total. ResumeScan restores bus scanning.
 * CheckBiggerIniZone checks view files against the zone count.
 */
#include "devices/OnlineMode.h"

#include "devices/BusLibrary.h"
#include "devices/BusMode.h"
#include "devices/Identify.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAZDriver.h"
#include "frame/StationHooks.h"
#include "frame/ToolPaths.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/StringFunctions.h"
#include "frame/MainFormApi.h"
#include "frame/MessageDispatcher.h"
#include "devices/TemperatureUnit.h"
#include "platform/Dateisystem.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kModule = QStringLiteral("Functions");

QString three(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

}  // namespace

namespace Functions {

void SetOnlineBetrieb(bool online) {
    BusMode::Guard guard;
    if (guard.Entered())
        Inner::SetOnlineBetrieb(online);
}

void Inner::SetOnlineBetrieb(bool online) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SetOnlineBetrieb"));
    // IsOnline holds 255 for online and 0 for offline.
    if (!ep.Step(1, [&] { IsOnline = online ? 255 : 0; }))
        return;
    if (!ep.Step(2, [&] { Messages().Post(MsgOnlineMode, online ? -1 : 0, 0); }))
        return;
    // Going online hands over to identification, and the offline model is not built.
    if (online) {
        ep.Step(3, [] { Inner::IdentifyKVZ(); });
        return;
    }
    // Offline: file logging and the cyclic scan stop and the communication status is reset before
    // the model is rebuilt.
    if (!ep.Step(4, [] { Bus().KVZ485_FileLogging(0); }))
        return;
    if (!ep.Step(5, [] { Bus().KVZ485_EnableCyclicScan(0); }))
        return;
    if (!ep.Step(6, [] { Bus().KVZ485_SetOnlineEx(1, 27, 0); }))
        return;
    if (!ep.Step(7, [] { Bus().KVZ485_ResComStatus(); }))
        return;
    if (!ep.Step(8, [] { TemperatureUnitText = QStringLiteral("°C"); }))
        return;
    // Without a tool the names are not looked up: nothing may land in kvz.ini.
    const bool toolKnown = !ToolSettingsIni.isEmpty();
    int16_t nameMode = 0;
    if (!ep.Step(9, [&] {
            // Stored names are read only for name mode 1, and the default is "1".
            if (toolKnown)
                nameMode = AnswerNumber(IniFile::GetIni(QStringLiteral("ALLGROUPS"), QStringLiteral("USERZONENAMES"),
                                                        QStringLiteral("1"), ToolSettingsIni, true));
        }))
        return;
    if (!ep.Step(10, [] { DevicesTable().ReDim(1, 18); }))
        return;
    // Names written back for 270 zones: one file write.
    std::optional<IniFile::WriteBatch> batch;
    if (toolKnown)
        batch.emplace(ToolSettingsIni);
    for (int d = 1; d <= 18; ++d) {
        if (!ep.Step(11, [&] {
                clsKVZ_Device& dev = Devices(d);
                dev.anz_kk = 15;
                dev.AZ = 0;
                dev.Grp_ParamNr = 0;
                dev.MC_Support = 0;
                dev.Rezeptversion = 0;
                dev.Typ = 0;
                // Controllers 1 to 6 get master 1, 7 to 12 master 2, and 13 to 18 master 3.
                dev.Master = static_cast<uint8_t>((d - 1) / 6 + 1);
            }))
            return;
        for (int c = 1; c <= 15; ++c) {
            // Controller 2, channel 1 is zone 16; controller 18, channel 15 is zone 270.
            const int z = 15 * (d - 1) + c;
            if (!ep.Step(12, [&] {
                    clsKVZ_Zone& zone = Zones(z);
                    // Init sets its own default name, so the name is assigned after it.
                    zone.Init(static_cast<int16_t>(z), static_cast<int16_t>(d), static_cast<int16_t>(c));
                    const QString section = QStringLiteral("ZONE_") + three(z);
                    QString name = LNG_Main::GetText(1134) + three(z);
                    if (toolKnown && nameMode == 1)
                        name = IniFile::GetIni(section, QStringLiteral("NAME"), name, ToolSettingsIni, true);
                    zone.ZoneName = name;
                    // An invalid GROUP gives 0, and SetGRUPPE also turns values above 8 into 0.
                    const uint8_t group = toolKnown ? ModelNumbers::ParseGroupNumber(IniFile::GetIni(
                                                          section, QStringLiteral("GROUP"), QStringLiteral("0"), ToolSettingsIni))
                                                    : 0;
                    zone.SetGRUPPE(group);
                    // IsOnline was set to 0 above, so this sends nothing to the bus.
                    zone.SetIsMonitoringZone(0);
                    zone.IsMarked = false;
                }))
                return;
        }
        // Queued input is let through once per controller.
        ModelHooks::display().LetInputThrough();
    }
    // The batch ends here, before the zone count is announced.
    batch.reset();
    if (!ep.Step(13, [] {
            ZoneCount = 270;
            Messages().Send(MsgZoneCount, 270, kvzAZDriver::GetKVZ_DeviceCount());
        }))
        return;
    ep.Step(14, [] {
        if (MainFormApi* form = main_form())
            form->RefreshValues();
    });
}

void LearnKVZ(QWidget* owner) {
    BusMode::Guard guard;
    if (!guard.Entered())
        return;
    ErrPtnr::Proc ep(kModule, QStringLiteral("LearnKVZ"));
    if (!ep.Step(1, [] { Stop_Tool(false); }))
        return;
    if (!ep.Step(2, [&] {
            // The splash window is shown only in a widget application, not in a plain
            // QCoreApplication.
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
                Q_UNUSED(owner);
                frmSplash::Get().show();
            }
        }))
        return;
    if (!ep.Step(3, [] { SetActiveToolDirectorys(); }))
        return;
    if (!ep.Step(4, [] { Inner::SetOnlineBetrieb(true); }))
        return;
    if (!ep.Step(5, [] {
            // The flags are cleared after identification and before the tool is loaded.
            KvzModel::Get().GlobParamsReceived = false;
            KvzModel::Get().ZoneParamsReceived = false;
        }))
        return;
    if (!ep.Step(6, [] { LoadActiveTool(); }))
        return;
    MainFormApi* form = main_form();
    if (!ep.Step(7, [&] { if (form && form->Form()) form->Form()->show(); }))
        return;
    if (!ep.Step(8, [&] { if (form && form->mainTimer()) form->mainTimer()->start(); }))
        return;
    if (!ep.Step(9, [] { frmSplash::Unload(); }))
        return;
    ep.Step(10, [] {
        Messages().Send(MsgGroupUse, 0, 0);
        Messages().Send(MsgZoneNames, 0, 0);
        Messages().Send(MsgGroupNames, 0, 0);
        Messages().Send(MsgGroupColors, 0, 8);
    });
}

void ConfirmCHN() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("ConfirmCHN"));
    int highest = 0;
    std::vector<int32_t> totals;
    DeviceTable& table = DevicesTable();
    if (!ep.Step(1, [&] {
            for (int i = table.LBound(); i <= table.UBound(); ++i)
                highest = std::max<int>(highest, table(i).Master);
        }))
        return;
    if (!ep.Step(2, [&] {
            totals.assign(size_t(highest) + 1, 0);
            for (int i = table.LBound(); i <= table.UBound(); ++i) {
                const clsKVZ_Device& d = table(i);
                // In the offline model each master totals 6 × 15 = 90 channels.
                totals[d.Master] += d.anz_kk;
            }
        }))
        return;
    for (int m = 1; m <= highest; ++m) {
        // A master with no channels gets no request. Master 0 is never sent, because the loop
        // starts at 1.
        if (totals[size_t(m)] <= 0)
            continue;
        // A refused or missing answer does not stop the others.
        if (!ep.Step(3, [&] {
                QByteArray request = StringFunctions::Sprintf(QStringLiteral("G[00]&CHN=[0000]"), m, totals[size_t(m)]).toLatin1();
                // At most 1024 bytes are copied into the zero-filled 1025-byte buffer, so the
                // request always ends with a zero byte.
                char buffer[1025] = {};
                std::copy_n(request.constData(), std::min<qsizetype>(request.size(), 1024), buffer);
                Bus().KVZ485_AskCmd(buffer);
            }))
            return;
    }
}

void ResumeScan() {
    const DeviceTable& table = DevicesTable();
    for (int a = 1; a <= 27; ++a)
        Bus().KVZ485_SetOnline(uint8_t(a), uint8_t(a >= table.LBound() && a <= table.UBound() ? 1 : 0));
    Bus().KVZ485_EnableCyclicScan(1);
}

void CheckBiggerIniZone(int32_t zoneCount) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("CheckBiggerIniZone"));
    QStringList views;
    if (!ep.Step(1, [&] {
            // With no PicsDir there are no views, so nothing is checked.
            if (!PicsDir.isEmpty())
                views = Dateisystem::AllFiles(PicsDir + QStringLiteral("*.INI"), nullptr, true);
        }))
        return;
    for (const QString& view : views) {
        for (int i = 1; i <= KvzModel::MaxZones; ++i) {
            int32_t zone = 0;
            if (!ep.Step(2, [&] {
                    const double v = ModelNumbers::RoundHalfEven(ModelNumbers::Val(IniFile::GetIni(
                        QStringLiteral("VALUE_") + three(i), QStringLiteral("ZONE"), QString(), view, true)));
                    // The value is clamped to the int32 range before the cast.
                    zone = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
                }))
                return;
            // A missing ZONE key reads as 0 and ends that view's list.
            if (zone == 0)
                break;
            if (zone > zoneCount) {
                // The first zone above zoneCount queues hint 333 and ends the whole check.
                ep.Step(3, [] { QueueHint(333); });
                return;
            }
        }
    }
}

}  // namespace Functions
