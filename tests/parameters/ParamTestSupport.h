/*
 * Tests call Controllers first, because it numbers the zones that AddZoneParameter, Param and the
 * overview choice refer to. Param and Setpoint write both the zone's stored value and the bus
 * cache, so a later read over the bus agrees with the model. ParamBus records every SetValEx and
 * applies successful writes to its cache, and ZoneWrites maps those device/channel writes back to
 * zone numbers. SetUp installs the fakes and the scripted ports into the global hooks. TearDown
 * uninstalls them and resets the model, so no state carries into the next test.
 */
#pragma once

// What the parameter page's tests share: a fresh controller model on a
// scripted bus that keeps a cache and records every write, the other pages
// and the main window as small fakes that record what the page asks of
// them, and the keypad, access gate and chooser answered by script.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "devices/kvzAlarms.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/AlarmsApi.h"
#include "mainwindow/MainState.h"
#include "mainwindow/MainWindowApi.h"
#include "mainwindow/OverviewApi.h"
#include "parameters/Ports.h"
#include "support/ScriptedBus.h"
#include "support/TestSupport.h"

using ModelNumbers::NoValue;

// Lets gtest print QString values in quotes in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace paramtest {

// An answer frame as the library hands it back: body, checksum, ETX.
inline QByteArray Frame(const QByteArray& body) {
    // The checksum is the byte sum modulo 256, written as two uppercase hex digits. For example,
    // body "AB" gives 0x41+0x42=0x83, so the frame is "AB83" followed by ETX.
    unsigned sum = 0;
    for (char c : body) sum += static_cast<unsigned char>(c);
    return body + QByteArray::number(sum & 0xFF, 16).toUpper().rightJustified(2, '0') + '\x03';
}
// The acknowledge and the refusal of controller address.
inline QByteArray Ack(int address) { return "G" + QByteArray::number(address).rightJustified(2, '0') + "\x06"; }
// For example, Ack(3) gives "G03" followed by ACK, and Nak(5) gives "G05" followed by NAK.
inline QByteArray Nak(int address) { return "G" + QByteArray::number(address).rightJustified(2, '0') + "\x15"; }

// The library as far as the commands use it: a cache of zone records, every
// write recorded, a result per write chosen by the test, and the text
// requests answered by a function of the request.
class ParamBus final : public ScriptedBus {
public:
    struct Write {
        int device, channel, code, value;
        bool operator==(const Write&) const = default;
    };
    // Keyed by (device, channel). A record missing from the cache is created on first use with
    // Actual and P[0] set to NoValue and every other field zero.
    std::map<std::pair<int, int>, ZoneValueRecord> cache;
    std::vector<Write> writes;
    // The result of a write (0 success); by default every write succeeds.
    std::function<int32_t(const Write&)> result;

    ZoneValueRecord& Record(int device, int channel) {
        auto it = cache.find({device, channel});
        if (it == cache.end()) {
            ZoneValueRecord r{};
            r.Actual = NoValue;
            r.P[0] = NoValue;
            it = cache.emplace(std::make_pair(device, channel), r).first;
        }
        return it->second;
    }
    // Hands out a copy of the cached record, creating it if needed.
    void KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t d, uint8_t z) override { *record = Record(d, z); }
    int32_t KVZ485_GetValEx(uint8_t d, uint8_t z, int16_t p) override {
        // Codes outside 0–35 read NoValue without touching the cache.
        return p >= 0 && p <= 35 ? Record(d, z).P[p] : NoValue;
    }
    int32_t KVZ485_SetValEx(uint8_t d, uint8_t z, int16_t code, int32_t value) override {
        const Write w{d, z, code, value};
        writes.push_back(w);
        // Values below -10023 fail with 5 before the test's result function is consulted. They are
        // still recorded in writes.
        if (value < -10023) return 5;
        const int32_t r = result ? result(w) : 0;
        // Only successful writes to codes 0–35 reach the cache, so a later read returns the new
        // value and a failed write leaves the old one.
        if (r == 0 && code >= 0 && code <= 35) Record(d, z).P[code] = int16_t(value);
        return r;
    }
    // Text requests in order.
    QStringList Requests() const {
        QStringList out;
        for (const QByteArray& r : requests) out << QString::fromLatin1(r);
        return out;
    }
};

class FakeOverview final : public OverviewApi {
public:
    ZoneChoice choice;
    QString text = QStringLiteral("Zonen");
    int faceplateRefreshes = 0;
    std::unique_ptr<QWidget> faceplate;

    void Choose(std::initializer_list<int> zones) {
        // Selected is indexed by zone number from 1 to MaxZones, and index 0 stays false.
        choice.Selected.assign(size_t(KvzModel::MaxZones) + 1, false);
        choice.Count = 0;
        for (int z : zones) {
            choice.Selected[size_t(z)] = true;
            ++choice.Count;
        }
    }
    void ChooseAll(int count) {
        choice.Selected.assign(size_t(KvzModel::MaxZones) + 1, false);
        for (int z = 1; z <= count; ++z) choice.Selected[size_t(z)] = true;
        choice.Count = int16_t(count);
    }
    const ZoneChoice& ZoneSelection(int page) override {
        static ZoneChoice none;
        // Only the zone page gets the test's choice. Any other page gets a static empty choice.
        return page == ChoiceZonePage ? choice : none;
    }
    QString SelectionText(int) override { return text; }
    QWidget* FaceplatePage() override {
        // Created on first request and owned by the fake, so it outlives any page that hosts it.
        if (!faceplate) faceplate = std::make_unique<QWidget>();
        return faceplate.get();
    }
    void tmrZoneFaceplateRefresh_Timer() override { ++faceplateRefreshes; }
};

class FakeHost final : public MainWindowApi {
public:
    QString caption;
    int16_t tab = TabParameters;
    bool faceplateTimer = true;
    QStringList timerLog;  // "on" / "off" in order
    int16_t MainTab() const override { return tab; }
    void SetMainTab(int16_t t) override { tab = t; }
    QString Caption() const override { return caption; }
    void SetCaption(const QString& text) override { caption = text; }
    void Enable_tmrZoneFaceplateRefresh(bool on) override {
        faceplateTimer = on;
        timerLog << (on ? QStringLiteral("on") : QStringLiteral("off"));
    }
    bool FaceplateTimerEnabled() const override { return faceplateTimer; }
};

class FakeAlarms final : public AlarmsApi {
public:
    std::vector<bool> setOU;
    // Records each request, so a test can check both the order and the direction of switches.
    void SetOU(bool on) override { setOU.push_back(on); }
};

// Records what the model shows instead of showing it.
class QuietDisplay final : public ModelHooks::Display {
public:
    bool splash = false;
    QString splashAction;
    QStringList statusTexts;
    QStringList waitTexts;
    std::vector<float> bars;
    int letThrough = 0;
    // Run on every LetInputThrough. Tests use it to act at the moment the model yields to input,
    // for example a timer comparison or a second touch.
    std::function<void()> onLetThrough;

    bool SplashVisible() override { return splash; }
    QString SplashAction() override { return splashAction; }
    void SetSplashAction(const QString& t) override { splashAction = t; }
    void SetWaitText(const QString& t) override { waitTexts << t; }
    void SetWaitProgress(int16_t, uint8_t) override {}
    void SetStatusText(const QString& t) override { statusTexts << t; }
    void SetProgressBar(float p) override { bars.push_back(p); }
    void LetInputThrough() override {
        ++letThrough;
        if (onLetThrough) onLetThrough();
    }
    // The non-empty status texts.
    QStringList Progress() const {
        QStringList out;
        for (const QString& s : statusTexts)
            if (!s.isEmpty()) out << s;
        return out;
    }
};

// A fresh model with the fakes installed and the operator answered by script.
class ParamFixture : public kvztest::WorkDirFixture {
protected:
    void SetUp() override {
        kvztest::WorkDirFixture::SetUp();
        kvzAlarms::DefaultAlarmLUT();
        KvzModel::Reset();
        ModelHooks::Reset();
        ModelHooks::SetDisplay(&display);
        // The clock is fixed at 100.0, so time-based waits never depend on real time.
        ModelHooks::SetClock([] { return 100.0; });
        SetBus(&bus);
        // 255 counts as online; TearDown sets 0.
        IsOnline = 255;
        OutputsOn = false;
        SetOverview(&overview);
        SetHost(&host);
        SetAlarms(&alarms);
        ParamPorts::Reset();
        ParamPorts::Ports& p = ParamPorts::ports();
        // Records every call. An empty queue answers 0, meaning cancel. Otherwise the queued kind
        // is returned, and the value is overwritten unless the kind is 0.
        p.keypad = [this](int16_t min, int16_t max, int16_t& value, const QString& prompt, bool relative,
                          float divisor) -> int16_t {
            keypadCalls.push_back({min, max, value, prompt, relative, divisor});
            if (keypad.empty()) return 0;
            const auto [how, v] = keypad.front();
            keypad.pop_front();
            if (how != 0) value = v;
            return how;
        };
        // A level passes when it is at most allowedLevel. With the default 4, every level 1–4
        // passes, and each asked level is recorded.
        p.checkLevel = [this](int level) {
            levelsAsked.push_back(level);
            return level <= allowedLevel;
        };
        p.isLocked = [this](int level) { return level > allowedLevel; };
        // An empty queue returns an empty name, which the page treats as aborted.
        p.chooseRecipe = [this](bool save) {
            chooserCalls.push_back(save);
            if (chosen.empty()) return QString();
            const QString n = chosen.front();
            chosen.pop_front();
            return n;
        };
        p.wait = [this](double s) { waits.push_back(s); };
        // On adds 1 and off subtracts 1, so balanced calls leave 0.
        p.hourglass = [this](bool on) { hourglass += on ? 1 : -1; };
        // Recipes and the tool settings live under the per-test work root, so each test starts
        // with no files.
        ParameterDir = root + QStringLiteral("tool/parameter/");
        ToolSettingsIni = root + QStringLiteral("tool/SETTINGS.INI");
        ActiveToolName = QStringLiteral("FORM1");
    }
    void TearDown() override {
        // Uninstalls in the reverse order of SetUp, then resets the model and the active tool.
        SetBus(nullptr);
        SetOverview(nullptr);
        SetHost(nullptr);
        SetAlarms(nullptr);
        ParamPorts::Reset();
        ModelHooks::Reset();
        KvzModel::Reset();
        Functions::ResetActiveTool();
        IsOnline = 0;
        kvztest::WorkDirFixture::TearDown();
    }

    // Controllers from the lower address with their zone counts, each its
    // own master unless masters says otherwise; ZoneCount follows.
    void Controllers(int lower, const std::vector<int>& zoneCounts, const std::vector<int>& masters = {},
                     int recipeVersion = 2, int type = 3) {
        // For example, Controllers(3, {2,2,2}, {3,3,5}) makes devices 3–5. Zones 1–2 sit on device
        // 3, channels 1–2; zones 3–4 on device 4; zones 5–6 on device 5; ZoneCount is 6.
        DevicesTable().ReDim(lower, lower + int(zoneCounts.size()) - 1);
        int zone = 0;
        for (size_t i = 0; i < zoneCounts.size(); ++i) {
            const int a = lower + int(i);
            clsKVZ_Device& d = Devices(a);
            d.SetDeviceNo(uint8_t(a));
            d.anz_kk = int16_t(zoneCounts[i]);
            // masters is indexed by position, not by address.
            d.Master = uint8_t(masters.empty() ? a : masters[i]);
            d.Rezeptversion = int16_t(recipeVersion);
            d.Typ = type;
            d.Protokollversion = 380;
            for (int c = 1; c <= zoneCounts[i]; ++c) {
                ++zone;
                Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
            }
        }
        ZoneCount = int16_t(zone);
    }

    std::shared_ptr<clsKVZ_ZoneParameter> AddZoneParameter(int nr, int lo, int hi, int supportedZones,
                                                           float divisor = 1, bool writable = true) {
        auto p = std::make_shared<clsKVZ_ZoneParameter>();
        p->paramname = QStringLiteral("Param %1").arg(nr);
        p->paramnr = uint8_t(nr);
        p->min = int16_t(lo);
        p->Max = int16_t(hi);
        p->writable = writable;
        p->DivFktr = divisor;
        for (int z = 1; z <= supportedZones; ++z) p->SetIsSupported(z, true);
        // A writable parameter starts with its recipe value at index 0 set to NoValue.
        if (writable) p->SetRzpVal(0, NoValue);
        ZoneParameters().Add(p, QString::number(nr));
        return p;
    }

    // A global parameter supported by the masters (bus addresses) given.
    std::shared_ptr<clsKVZ_GlobParameter> AddGlobal(const QString& cmd, const std::vector<int>& supportedBy,
                                                    bool writable = true, int lo = 0, int hi = 999, int level = 3) {
        auto p = std::make_shared<clsKVZ_GlobParameter>();
        p->paramname = QStringLiteral("Global ") + cmd;
        p->Cmd = cmd;
        p->min = int16_t(lo);
        p->Max = int16_t(hi);
        p->writable = writable;
        p->NeedLvl = uint8_t(level);
        for (int m : supportedBy) {
            p->SetIsSupported(m, true);
            // Each supporting master's actual value starts as NoValue until a test or a read sets
            // it.
            p->SetAktVal(m, NoValue);
        }
        GlobParameters().Add(p, cmd);
        return p;
    }

    // A zone's read values as the device phase would have copied them.
    void Setpoint(int zone, int16_t value) {
        // Updates the zone and the bus cache alike, so the model and the controller agree.
        Zones(zone).StoreParameter(0, value);
        bus.Record(Zones(zone).GerAdr, Zones(zone).GerZon).P[0] = value;
    }
    void Param(int zone, int nr, int16_t value) {
        Zones(zone).StoreParameter(int16_t(nr), value);
        bus.Record(Zones(zone).GerAdr, Zones(zone).GerZon).P[nr] = value;
    }
    // Sets parameter 9 to 1 for the zone.
    void Monitoring(int zone) { Param(zone, 9, 1); }
    // The zone's whole record through a device phase (mode, output level).
    void Phase(int zone, int mode, int16_t output) {
        ZoneValueRecord& r = bus.Record(Zones(zone).GerAdr, Zones(zone).GerZon);
        r.ZoneStatus = int16_t(mode);
        r.OutputLevel = output;
        r.Actual = 200;
        // Pulls the edited record into the zone, as a device phase would.
        Zones(zone).Refresh_DDE();
    }

    // The zone value writes (code, value) to the zones in order.
    struct ZoneWrite {
        int zone, code, value;
        bool operator==(const ZoneWrite&) const = default;
    };
    std::vector<ZoneWrite> ZoneWrites() const {
        std::vector<ZoneWrite> out;
        // Maps each write to a zone by device and channel, keeping write order. Writes matching no
        // zone are dropped.
        for (const auto& w : bus.writes)
            for (int z = 1; z <= ZoneCount; ++z)
                if (Zones(z).GerAdr == w.device && Zones(z).GerZon == w.channel) out.push_back({z, w.code, w.value});
        return out;
    }
    int ZoneOf(const ParamBus::Write& w) const {
        for (int z = 1; z <= ZoneCount; ++z)
            if (Zones(z).GerAdr == w.device && Zones(z).GerZon == w.channel) return z;
        // Returns 0 when no zone has that device and channel.
        return 0;
    }

    ParamBus bus;
    QuietDisplay display;
    FakeOverview overview;
    FakeHost host;
    FakeAlarms alarms;

    struct KeypadCall {
        int16_t min, max, start;
        QString prompt;
        bool relative;
        float divisor;
    };
    std::deque<std::pair<int16_t, int16_t>> keypad;  // (0 cancel | 1 absolute | 2 relative, value)
    std::vector<KeypadCall> keypadCalls;
    // With the default 4, checks of levels 1–4 pass. Tests lower it to see refusals.
    int allowedLevel = 4;
    std::vector<int> levelsAsked;
    // Names the chooser returns in turn. An empty queue means aborted.
    std::deque<QString> chosen;
    std::vector<bool> chooserCalls;
    std::vector<double> waits;
    int hourglass = 0;
};

}  // namespace paramtest
