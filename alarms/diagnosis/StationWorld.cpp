/*
 * Connects the diagnosis interfaces to the station's shared state: zone queries forward to
 * Zones(zone), device lookups to DevicesTable(), bus commands to the bus library, prompts to
 * modHinweis, log entries to kvzDatabase and progress to Functions. NowMs reads a steady clock.
 * Poll and WaitPhase keep the Qt event loop running during a diagnosis, and both return at once
 * when there is no QCoreApplication.
 */
#include "alarms/diagnosis/StationWorld.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

#include "devices/AskPath.h"
#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/TemperatureUnit.h"
#include "devices/kvzDatabase.h"
#include "frame/Cp1252.h"
#include "frame/MainFormApi.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/modHinweis.h"

namespace kvzDiagnose {

int16_t StationWorld::SetZoneValue(int zone, int16_t code, int16_t value) { return Zones(zone).SetKVZValue(code, value); }

int16_t StationWorld::SetGlobVal(uint8_t address, const QString& command, int32_t value) {
    // The bus library takes a byte string, so the command is converted to Windows-1252 first.
    const QByteArray cmd = Cp1252::encode(command);
    return int16_t(Bus().KVZ485_SetGlobVal(address, cmd.constData(), value));
}

QString StationWorld::OldAsk(const QString& request) { return Functions::Old_Ask(request); }

int16_t StationWorld::ZoneCount() const { return ::ZoneCount; }
QString StationWorld::ZoneName(int zone) const { return Zones(zone).ZoneName; }
int16_t StationWorld::Istwert(int zone) const { return Zones(zone).Istwert(); }
int16_t StationWorld::Sollwert(int zone) const { return Zones(zone).Sollwert(); }
int16_t StationWorld::Stellgrad(int zone) const { return Zones(zone).Stellgrad(); }
float StationWorld::Heizstrom(int zone) const { return Zones(zone).Heizstrom(); }
int16_t StationWorld::AlarmDetails(int zone) const { return Zones(zone).AlarmDetails(); }
int16_t StationWorld::Betriebsart(int zone) const { return Zones(zone).Betriebsart(); }
bool StationWorld::IsMonitoringZone(int zone) const { return Zones(zone).IsMonitoringZone(); }
int16_t StationWorld::Parameter(int zone, int16_t number) const { return Zones(zone).Parameter(number); }
uint8_t StationWorld::GroupOf(int zone) const { return Zones(zone).GRUPPE(); }
uint8_t StationWorld::Address(int zone) const { return Zones(zone).GerAdr; }

std::vector<uint8_t> StationWorld::Masters() const {
    std::vector<uint8_t> masters;
    DeviceTable& table = DevicesTable();
    // Address 0 is the empty table's placeholder, never a controller.
    for (int a = std::max(1, table.LBound()); a <= table.UBound(); ++a)
        if (table(a).Master == a)
            masters.push_back(uint8_t(a));
    return masters;
}

int32_t StationWorld::DeviceType(uint8_t address) const {
    DeviceTable& table = DevicesTable();
    // An address outside the table gives type 0; MasterOf below does the same with master 0.
    return table.InBounds(address) ? table(address).Typ : 0;
}

uint8_t StationWorld::MasterOf(uint8_t address) const {
    DeviceTable& table = DevicesTable();
    return table.InBounds(address) ? table(address).Master : 0;
}

GroupDiag StationWorld::Group(int group) const {
    const clsGroupInfo& g = GroupInfos(group);
    return {g.name, g.DiagTime, g.DiagPower, g.DiagStartTemp};
}

int32_t StationWorld::TemperatureUnit() const { return ZoneAppearance::TemperatureUnit(); }
QString StationWorld::TemperatureUnitText() const { return ::TemperatureUnitText; }

int16_t StationWorld::ShowMsg(const QString& text, const QString& button1, const QString& button2,
                              const QString& button3, int32_t kind) {
    return modHinweis::ShowMsg(text, button1, button2, button3, kind);
}

int64_t StationWorld::NowMs() const {
    using namespace std::chrono;
    // A steady clock is not moved by changes to the wall clock, so only differences between two
    // readings have meaning.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void StationWorld::Poll() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Blocks in a local event loop that quits either at the guard's timeout or at the main timer's
// next tick, so other events keep being handled while it waits.
void StationWorld::WaitPhase() {
    if (!QCoreApplication::instance())
        return;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer* cycle = main_form() ? main_form()->mainTimer() : nullptr;
    if (cycle && cycle->isActive()) {
        // The cycle's next tick; the guard only for a timer stopped meanwhile.
        QObject::connect(cycle, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // With an interval of 200 ms, the guard fires after 250 ms if no tick arrives.
        guard.start(cycle->interval() + PhaseMs);
    } else {
        guard.start(PhaseMs);
    }
    loop.exec();
}

void StationWorld::ErrLog(int16_t typ, const QString& quelle, int16_t adr, const QString& meldung) {
    kvzDatabase::ErrLog(typ, quelle, adr, meldung);
}

void StationWorld::SetProgressBar(float percent) { Functions::SetProgressBar(percent); }

}  // namespace kvzDiagnose
