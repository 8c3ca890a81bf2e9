#pragma once

#include "alarms/diagnosis/DiagTypes.h"

class QTimer;

namespace kvzDiagnose {

// The diagnosis's world in the station: the controller model and its bus,
// the program's message box, the event log and the progress panel, the
// steady clock and the main window's event loop.
class StationWorld final : public DiagBus,
                           public DiagZones,
                           public DiagPrompts,
                           public DiagClock,
                           public DiagPump,
                           public DiagEventLog,
                           public DiagProgress {
public:
    // DiagBus
    int16_t SetZoneValue(int zone, int16_t code, int16_t value) override;
    int16_t SetGlobVal(uint8_t address, const QString& command, int32_t value) override;
    QString OldAsk(const QString& request) override;

    // DiagZones
    int16_t ZoneCount() const override;
    QString ZoneName(int zone) const override;
    int16_t Istwert(int zone) const override;
    int16_t Sollwert(int zone) const override;
    int16_t Stellgrad(int zone) const override;
    float Heizstrom(int zone) const override;
    int16_t AlarmDetails(int zone) const override;
    int16_t Betriebsart(int zone) const override;
    bool IsMonitoringZone(int zone) const override;
    int16_t Parameter(int zone, int16_t number) const override;
    uint8_t GroupOf(int zone) const override;
    uint8_t Address(int zone) const override;
    std::vector<uint8_t> Masters() const override;
    int32_t DeviceType(uint8_t address) const override;
    uint8_t MasterOf(uint8_t address) const override;
    GroupDiag Group(int group) const override;
    int32_t TemperatureUnit() const override;
    QString TemperatureUnitText() const override;

    // DiagPrompts
    int16_t ShowMsg(const QString& text, const QString& button1, const QString& button2, const QString& button3,
                    int32_t kind) override;

    // DiagClock
    int64_t NowMs() const override;

    // DiagPump: WaitPhase returns at the main timer's next tick, or after
    // PhaseMs when the cycle does not run; no busy loop.
    static constexpr int PhaseMs = 50;
    void Poll() override;
    void WaitPhase() override;

    // DiagEventLog, DiagProgress
    void ErrLog(int16_t typ, const QString& quelle, int16_t adr, const QString& meldung) override;
    void SetProgressBar(float percent) override;
};

}  // namespace kvzDiagnose
