#pragma once

// A scripted world for the diagnosis: controllers with cabinets, zones with a
// small thermal model and the faults the checks look for, a bus that keeps
// every write and can refuse or lose any of them, scripted answers to the
// operator's questions and a clock that moves only when the run waits for
// the next device phase. A whole run over hundreds of zones takes
// milliseconds.

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <map>
#include <set>
#include <vector>

#include "alarms/diagnosis/DiagTypes.h"
#include "alarms/diagnosis/RunList.h"
#include "frame/LNG_Main.h"

namespace kvztest {

using namespace kvzDiagnose;

class ScriptedWorld final : public DiagBus,
                            public DiagZones,
                            public DiagPrompts,
                            public DiagClock,
                            public DiagPump,
                            public DiagEventLog,
                            public DiagProgress,
                            public DiagHost {
public:
    static constexpr double Ambient = 22.0;
    static constexpr int PhaseMs = 500;
    static constexpr double FullPowerKPerS = 2.0;

    struct Zone {
        uint8_t address = 1;
        double temp = Ambient;
        double undrivenMin = 1e9;
        int16_t setpoint = 220;
        int mode = 2;
        int manualOutput = 0;
        int16_t p21 = 1;
        bool monitoring = false;
        uint8_t group = 1;
        QString name;
        // Faults.
        bool triac = false;       // heats without output
        bool reversed = false;    // the sensor falls as the zone heats
        bool sensorBreak = false;
        int crossed = 0;          // heater wired to this zone's channel instead
        double weak = 1.0;        // share of the heater's power
        bool p21Unreadable = false;
        bool outputUnreadable = false;
        bool noValue = false;     // no value, no alarm
        int16_t extraAlarm = 0;
    };
    struct Master {
        bool outputsOn = true;
        int hiw = 450;
        int apm = 0;
        bool apmSilent = false;
        bool hiwSilent = false;    // reads and writes of ?HIW get no answer
        bool hiwReadSilent = false;  // only the read gets no answer
        bool hiwRefused = false;   // writes of ?HIW get NAK
        bool hiwWriteBackRefused = false;  // only the write that restores the old value gets NAK
        bool hiwWriteBackLost = false;     // ... or no answer at all
        int hiwWrites = 0;
    };
    struct Write {
        int zone;
        int16_t code;
        int16_t value;
        bool operator==(const Write&) const = default;
    };
    struct Log {
        int16_t typ;
        QString quelle, meldung;
    };

    // A station of controllers (address, master, zones, device type).
    struct Controller {
        uint8_t address, master;
        int zones;
        int32_t type;
    };
    explicit ScriptedWorld(std::vector<Controller> controllers = {{1, 1, 6, 3}}) : controllers_(std::move(controllers)) {
        int z = 0;
        for (const Controller& c : controllers_) {
            for (int ch = 1; ch <= c.zones; ++ch) {
                Zone zone;
                zone.address = c.address;
                zone.name = QStringLiteral("Zone %1").arg(++z, 3, 10, QLatin1Char('0'));
                zones.push_back(zone);
            }
            if (c.master == c.address)
                masters[c.address] = Master{};
        }
        zoneCount = int16_t(zones.size());
        for (int g = 0; g < 9; ++g)
            groups[size_t(g)] = {QStringLiteral("Gruppe %1").arg(g), 10, 60, 100};
    }

    // ---- the station ---------------------------------------------------------------
    std::vector<Zone> zones;  // zone z at index z - 1
    std::map<uint8_t, Master> masters;
    std::array<GroupDiag, 9> groups{};
    int16_t zoneCount = 0;
    int32_t unit = 1;
    Zone& Z(int z) { return zones[size_t(z - 1)]; }

    // ---- what happened -----------------------------------------------------------
    std::vector<Write> writes;
    std::vector<QString> asks;      // OldAsk requests
    std::vector<QString> globals;   // "G01?ENA=1"
    std::vector<QString> questions; // texts shown
    std::vector<Log> events;
    std::vector<bool> locks;
    std::vector<QString> order;     // globals and zone writes in order ("ENA", "Z3:2001=2")
    bool outputsOn = true;
    float progress = 0;
    int64_t now = 0;
    int phases = 0;
    int polls = 0;

    // ---- scripting -----------------------------------------------------------------
    // Writes that fail: (zone, code) -> how many more times (-1 always).
    std::map<std::pair<int, int>, int> failZone;
    // Global writes that fail: (address, command) -> times (-1 always).
    std::map<std::pair<int, QString>, int> failGlobal;
    // Answer to a question (its text and buttons); the default answers
    // Repeat/Ignore with Ignore (3) and everything else with 1.
    std::function<int16_t(const QString& text, const QString& b1, const QString& b3)> answer;
    // Called after every device phase and every poll.
    std::function<void()> onPhase;
    std::function<void()> onPoll;
    // The clock moves this much at every poll (time spent between looks).
    int msPerPoll = 0;

    int Written(int zone, int16_t code) const {
        int n = 0;
        for (const Write& w : writes)
            n += w.zone == zone && w.code == code ? 1 : 0;
        return n;
    }
    int LastWritten(int zone, int16_t code) const {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->zone == zone && it->code == code)
                return it->value;
        return NoValue;
    }

    // Advances the physics by ms.
    void Advance(int ms) {
        for (int t = 0; t < ms; t += 100)
            Step(0.1);
        now += ms;
    }

    // ---- DiagBus -------------------------------------------------------------------
    int16_t SetZoneValue(int zone, int16_t code, int16_t value) override {
        order.push_back(QStringLiteral("Z%1:%2=%3").arg(zone).arg(code).arg(value));
        if (value < -10023)
            return 5;
        auto f = failZone.find({zone, code});
        if (f != failZone.end() && f->second != 0) {
            if (f->second > 0)
                --f->second;
            return 2;
        }
        writes.push_back({zone, code, value});
        Zone& z = Z(zone);
        switch (code) {
        case CodeSetpoint: z.setpoint = value; break;
        case CodeCurrentMonitoring: z.p21 = value; break;
        case CodeMode: z.mode = value; break;
        case CodeOutput: z.manualOutput = value; break;
        default: break;
        }
        return 0;
    }
    int16_t SetGlobVal(uint8_t address, const QString& command, int32_t value) override {
        globals.push_back(QStringLiteral("G%1%2=%3").arg(address, 2, 10, QLatin1Char('0')).arg(command).arg(value));
        order.push_back(command.mid(1) + QStringLiteral("=%1").arg(value));
        auto f = failGlobal.find({address, command});
        if (f != failGlobal.end() && f->second != 0) {
            if (f->second > 0)
                --f->second;
            return 2;
        }
        Master& m = masters.at(address);
        if (command == QStringLiteral("?ENA"))
            m.outputsOn = value == 1;
        else if (command == QStringLiteral("?APM"))
            m.apm = value;
        return 0;
    }
    QString OldAsk(const QString& request) override {
        asks.push_back(request);
        const uint8_t address = uint8_t(request.mid(1, 2).toInt());
        const QString code = request.mid(3, 4);
        const QString value = request.mid(8);
        auto it = masters.find(address);
        if (it == masters.end())
            return QStringLiteral("?");
        Master& m = it->second;
        auto four = [](int v) { return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0')); };
        if (code == QStringLiteral("?APM"))
            return m.apmSilent ? QStringLiteral("?") : four(m.apm);
        if (code == QStringLiteral("?HIW")) {
            if (m.hiwSilent)
                return QStringLiteral("?");
            if (value.isEmpty())
                return m.hiwReadSilent ? QStringLiteral("?") : four(m.hiw);
            ++m.hiwWrites;
            if (m.hiwRefused || (m.hiwWriteBackRefused && m.hiwWrites > 1))
                return QString(QChar(21));
            if (m.hiwWriteBackLost && m.hiwWrites > 1)
                return QStringLiteral("?");
            m.hiw = value.toInt();
            Step(0);  // the contactor reacts at once
            return QString(QChar(6));
        }
        return QStringLiteral("?");
    }

    // ---- DiagZones -------------------------------------------------------------------
    int16_t ZoneCount() const override { return zoneCount; }
    QString ZoneName(int zone) const override { return zones[size_t(zone - 1)].name; }
    int16_t Istwert(int zone) const override {
        const Zone& z = zones[size_t(zone - 1)];
        if (z.sensorBreak || z.noValue)
            return NoValue;
        return int16_t(std::lround(Measured(z)));
    }
    int16_t Sollwert(int zone) const override { return zones[size_t(zone - 1)].setpoint; }
    int16_t Stellgrad(int zone) const override {
        const Zone& z = zones[size_t(zone - 1)];
        if (z.outputUnreadable)
            return NoValue;
        return int16_t(z.mode == 1 ? z.manualOutput : 0);
    }
    float Heizstrom(int zone) const override { return float(2.2 * DriveOf(zone) * zones[size_t(zone - 1)].weak); }
    int16_t AlarmDetails(int zone) const override {
        const Zone& z = zones[size_t(zone - 1)];
        int16_t a = z.extraAlarm;
        if (z.sensorBreak)
            a |= 0x0808;
        // The controller sees its own output idle while the zone warms.
        if (!z.sensorBreak && Commanded(z) < 0.005 && Measured(z) - z.undrivenMin >= 3.0)
            a |= 0x0100;
        return a;
    }
    int16_t Betriebsart(int zone) const override { return int16_t(zones[size_t(zone - 1)].mode); }
    bool IsMonitoringZone(int zone) const override { return zones[size_t(zone - 1)].monitoring; }
    int16_t Parameter(int zone, int16_t number) const override {
        const Zone& z = zones[size_t(zone - 1)];
        if (number == CodeCurrentMonitoring)
            return z.p21Unreadable ? NoValue : z.p21;
        return number == 0 ? z.setpoint : 0;
    }
    uint8_t GroupOf(int zone) const override { return zones[size_t(zone - 1)].group; }
    uint8_t Address(int zone) const override { return zones[size_t(zone - 1)].address; }
    std::vector<uint8_t> Masters() const override {
        std::vector<uint8_t> list;
        for (const auto& [a, m] : masters)
            list.push_back(a);
        return list;
    }
    int32_t DeviceType(uint8_t address) const override {
        for (const Controller& c : controllers_)
            if (c.address == address)
                return c.type;
        return 0;
    }
    uint8_t MasterOf(uint8_t address) const override {
        for (const Controller& c : controllers_)
            if (c.address == address)
                return c.master;
        return 0;
    }
    GroupDiag Group(int group) const override { return groups[size_t(group)]; }
    int32_t TemperatureUnit() const override { return unit; }
    QString TemperatureUnitText() const override { return unit == 2 ? QStringLiteral("°F") : QStringLiteral("°C"); }

    // ---- DiagPrompts ------------------------------------------------------------------
    int16_t ShowMsg(const QString& text, const QString& b1, const QString&, const QString& b3, int32_t) override {
        questions.push_back(text);
        if (answer)
            return answer(text, b1, b3);
        return b1 == LNG_Main::GetText(1732) ? 3 : 1;
    }

    // ---- clock and pump --------------------------------------------------------------------
    int64_t NowMs() const override { return now; }
    void Poll() override {
        ++polls;
        if (msPerPoll)
            Advance(msPerPoll);
        if (onPoll)
            onPoll();
    }
    void WaitPhase() override {
        ++phases;
        Advance(PhaseMs);
        if (onPhase)
            onPhase();
    }

    // ---- log, progress, host -------------------------------------------------------------
    void ErrLog(int16_t typ, const QString& quelle, int16_t, const QString& meldung) override {
        events.push_back({typ, quelle, meldung});
    }
    void SetProgressBar(float percent) override { progress = percent; }
    bool OutputsOn() const override { return outputsOn; }
    void SetOutputsOn(bool on) override { outputsOn = on; }
    void ShowOutputsState() override {}
    void LockDiagControl(bool lock) override { locks.push_back(lock); }

private:
    double Measured(const Zone& z) const { return z.reversed ? 2.0 * Ambient - z.temp : z.temp; }
    const Master& MasterOfZone(const Zone& z) const { return masters.at(MasterOf(z.address)); }
    // The share of full power the zone's own output stage conducts.
    double Drive(const Zone& z) const {
        if (!MasterOfZone(z).outputsOn)
            return 0.0;
        if (z.triac)
            return 1.0;
        return z.mode == 1 ? z.manualOutput / 100.0 : 0.0;
    }
    double DriveOf(int zone) const { return Drive(zones[size_t(zone - 1)]); }
    // The output the controller itself drives.
    static double Commanded(const Zone& z) { return z.mode == 1 ? z.manualOutput / 100.0 : 0.0; }

    void Step(double dt) {
        std::vector<double> heat(zones.size(), 0.0);
        for (size_t i = 0; i < zones.size(); ++i) {
            const Zone& z = zones[i];
            const size_t heater = z.crossed ? size_t(z.crossed - 1) : i;
            heat[heater] += Drive(z) * FullPowerKPerS * zones[heater].weak;
        }
        for (size_t i = 0; i < zones.size(); ++i) {
            Zone& z = zones[i];
            z.temp += (heat[i] - 0.004 * (z.temp - Ambient)) * dt;
            if (Commanded(z) < 0.005)
                z.undrivenMin = std::min(z.undrivenMin, Measured(z));
            else
                z.undrivenMin = 1e9;
            Master& m = masters.at(MasterOf(z.address));
            if (!z.sensorBreak && Measured(z) >= m.hiw)
                m.outputsOn = false;
        }
    }

    std::vector<Controller> controllers_;
};

// Lines of the run list without their times.
inline std::vector<std::pair<QString, int>> Messages(const RunList& list) {
    std::vector<std::pair<QString, int>> out;
    for (const RunList::Line& l : list.Lines())
        out.emplace_back(l.text.mid(l.text.indexOf(QLatin1Char('\t')) + 1), l.state);
    return out;
}

// A line's text matches the text of the id, its placeholders standing for
// anything.
inline bool Matches(const QString& line, int textId) {
    QString pattern = QRegularExpression::escape(LNG_Main::GetText(textId).replace(QStringLiteral("\\t"), QStringLiteral("\t")));
    static const QRegularExpression placeholder(QStringLiteral("\\\\\\[(\\d\\\\:)?\\\\\\*\\\\\\]"));
    pattern.replace(placeholder, QStringLiteral(".*"));
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(line).hasMatch();
}

// True when the list holds a line of the text (in that state, when given).
inline bool HasLine(const RunList& list, int textId, int state = -1) {
    for (const auto& [text, s] : Messages(list))
        if (Matches(text, textId) && (state < 0 || s == state))
            return true;
    return false;
}

inline int CountLines(const RunList& list, int textId) {
    int n = 0;
    for (const auto& [text, s] : Messages(list))
        n += Matches(text, textId) ? 1 : 0;
    return n;
}

}  // namespace kvztest

inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }
