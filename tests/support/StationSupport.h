#pragma once

#include "TestSupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/BusLibrary.h"
#include "frame/Paths.h"


// Shared set-up of the start, tool and bus-client tests: an offscreen
// widget application, a temporary program directory that links the real bus
// library, the simulator and the DRIVER files of the build, a temporary work
// directory, a private runtime folder for the simulator, a bus that records
// every call it forwards, and the error dialog and message box answered
// without windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/PortSetup.h"
#include "devices/kvzDatabase.h"
#include "frame/ToolPaths.h"
#include "devices/PortSetup.h"
#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/SplashWindow.h"
#include "frame/modHinweis.h"
#include "frame/MainFormApi.h"

namespace kvztest {

// The folder of the build's programs (where the test itself runs).
inline QString BuildBin() { return QCoreApplication::applicationDirPath(); }

// Threads of this process that carry the process's own name: the bus
// library's threads do, Qt names its own.
inline int UnnamedThreads() {
    const QByteArray self = ReadAll(QStringLiteral("/proc/self/comm")).trimmed();
    int n = 0;
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (ReadAll(QStringLiteral("/proc/self/task/%1/comm").arg(tid)).trimmed() == self)
            ++n;
    return n - 1;  // the main thread
}

// Forwards every call to the inner bus (the stand-in when none) and keeps a
// line per call of the set-up exports.
class RecordingBus final : public BusLibrary {
public:
    explicit RecordingBus(BusLibrary* inner = nullptr) : inner_(inner) {}
    void SetInner(BusLibrary* inner) { inner_ = inner; }

    std::vector<QString> calls;
    // Scripted results of KVZ485_SetMasterPortEx (front first); forwarded when empty.
    std::deque<int32_t> masterResults;
    std::function<int32_t(int32_t, int16_t)> portAvailable;

    bool Has(const QString& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    int IndexOf(const QString& call) const {
        const auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : int(it - calls.begin());
    }

    int32_t ComPortAvailableEx(int32_t which, int16_t port) override {
        return portAvailable ? portAvailable(which, port) : in().ComPortAvailableEx(which, port);
    }
    int32_t KVZ485_SetMasterPortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout, int16_t attempts) override {
        calls.push_back(QStringLiteral("SetMasterPortEx(%1,%2,%3,%4,%5)").arg(port).arg(type).arg(baud).arg(timeout).arg(attempts));
        if (!masterResults.empty()) {
            const int32_t r = masterResults.front();
            masterResults.pop_front();
            return r;
        }
        return in().KVZ485_SetMasterPortEx(port, type, baud, timeout, attempts);
    }
    int32_t KVZ485_SetMasterPort(uint8_t p, int16_t d, uint32_t b, int16_t t, int16_t a) override {
        return in().KVZ485_SetMasterPort(p, d, b, t, a);
    }
    int32_t KVZ485_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout, int16_t attempts,
                                  int16_t master) override {
        calls.push_back(QStringLiteral("SetSlavePortEx(%1,%2,%3,%4,%5,%6)").arg(port).arg(type).arg(baud).arg(timeout).arg(attempts).arg(master));
        return in().KVZ485_SetSlavePortEx(port, type, baud, timeout, attempts, master);
    }
    int32_t KVZ485_SetSlavePort(uint8_t p, int16_t d, uint32_t b, int16_t t, int16_t a, int16_t m) override {
        return in().KVZ485_SetSlavePort(p, d, b, t, a, m);
    }
    int32_t KVZ485_AskCmd(char* text) override {
        const QString request = QString::fromLatin1(text);
        const int32_t r = in().KVZ485_AskCmd(text);
        requests.push_back(request);
        return r;
    }
    int32_t KVZ485_Ask(char* text, int16_t* code) override { return in().KVZ485_Ask(text, code); }
    void KVZ485_SetOnline(uint8_t device, uint8_t on) override {
        calls.push_back(QStringLiteral("SetOnline(%1,%2)").arg(device).arg(on));
        in().KVZ485_SetOnline(device, on);
    }
    void KVZ485_SetOnlineEx(uint8_t first, uint8_t last, uint8_t on) override {
        calls.push_back(QStringLiteral("SetOnlineEx(%1,%2,%3)").arg(first).arg(last).arg(on));
        in().KVZ485_SetOnlineEx(first, last, on);
    }
    uint16_t KVZ485_GetDeviceStatus(uint8_t d) override { return in().KVZ485_GetDeviceStatus(d); }
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t d, uint8_t z) override { in().KVZ485_GetZoneValues(r, d, z); }
    int32_t KVZ485_GetVal(uint8_t d, uint8_t z, uint8_t k) override { return in().KVZ485_GetVal(d, z, k); }
    int32_t KVZ485_GetValEx(uint8_t d, uint8_t z, int16_t p) override { return in().KVZ485_GetValEx(d, z, p); }
    void KVZ485_SetVal(int32_t a, int32_t b, int32_t c, int32_t d) override { in().KVZ485_SetVal(a, b, c, d); }
    int32_t KVZ485_SetGlobVal(uint8_t d, const char* c, int32_t v) override { return in().KVZ485_SetGlobVal(d, c, v); }
    int32_t KVZ485_SetValEx(uint8_t d, uint8_t z, int16_t c, int32_t v) override { return in().KVZ485_SetValEx(d, z, c, v); }
    void KVZ485_GetComStatus(uint8_t d, int32_t* g, int32_t* b) override { in().KVZ485_GetComStatus(d, g, b); }
    void KVZ485_ResComStatus() override {
        calls.push_back(QStringLiteral("ResComStatus"));
        in().KVZ485_ResComStatus();
    }
    void KVZ485_SetLogFileDir(const char* folder) override {
        calls.push_back(QStringLiteral("SetLogFileDir(%1)").arg(QString::fromLocal8Bit(folder)));
        in().KVZ485_SetLogFileDir(folder);
    }
    void KVZ485_Equalize_Clocktime(int32_t seconds) override {
        calls.push_back(QStringLiteral("Equalize_Clocktime"));
        clock = seconds;
        in().KVZ485_Equalize_Clocktime(seconds);
    }
    void KVZ485_FileLogging(int32_t on) override {
        calls.push_back(QStringLiteral("FileLogging(%1)").arg(on));
        if (onFileLogging)
            onFileLogging(on);
        in().KVZ485_FileLogging(on);
    }
    void KVZ485_EnableCyclicScan(int32_t on) override {
        calls.push_back(QStringLiteral("EnableCyclicScan(%1)").arg(on));
        in().KVZ485_EnableCyclicScan(on);
    }
    uint8_t KVZ485_Get_ProtLen() override { return in().KVZ485_Get_ProtLen(); }
    uint8_t KVZ485_Set_ProtLen(uint8_t l) override { return in().KVZ485_Set_ProtLen(l); }
    int32_t KVZ485_GetSupportstate_HEX(uint8_t d) override { return in().KVZ485_GetSupportstate_HEX(d); }
    void KVZ485_SetSupportstate_HEX(uint8_t d, int32_t s) override {
        calls.push_back(QStringLiteral("SetSupportstate_HEX(%1,%2)").arg(d).arg(s));
        in().KVZ485_SetSupportstate_HEX(d, s);
    }
    int32_t KVZ485_Get_AnzKan(uint8_t d) override { return in().KVZ485_Get_AnzKan(d); }
    int32_t KVZ485_Set_AnzKan(uint8_t d, uint8_t c) override {
        calls.push_back(QStringLiteral("Set_AnzKan(%1,%2)").arg(d).arg(c));
        if (!inner_)
            return c > 128 ? 128 : c;
        return in().KVZ485_Set_AnzKan(d, c);
    }
    uint8_t KVZ485_Get_Master(uint8_t d) override { return in().KVZ485_Get_Master(d); }
    void KVZ485_Set_Master(uint8_t d, uint8_t m) override {
        calls.push_back(QStringLiteral("Set_Master(%1,%2)").arg(d).arg(m));
        in().KVZ485_Set_Master(d, m);
    }

    std::vector<QString> requests;
    int32_t clock = -1;
    std::function<void(int32_t)> onFileLogging;

private:
    BusLibrary& in() { return inner_ ? *inner_ : *standIn_; }
    BusLibrary* standIn_ = [] {
        BusLibrary* installed = &Bus();
        SetBus(nullptr);
        BusLibrary* standIn = &Bus();
        SetBus(installed == standIn ? nullptr : installed);
        return standIn;
    }();
    BusLibrary* inner_;
};

// A program directory of links into the build, a work directory, and the
// simulator's private runtime folder.
class StationDirs {
public:
    StationDirs() {
        App();
        program = programDir_.path();
        work = workDir_.path();
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        for (const char* name : {"libKVZ485.so", "VORirezov.uve", "DRIVER"})
            QFile::link(BuildBin() + QLatin1Char('/') + QLatin1String(name), program + QLatin1Char('/') + QLatin1String(name));
    }
    QString RuntimeFolder() const { return runtime_.path(); }

    QString program;  // no trailing "/"
    QString work;

private:
    QTemporaryDir programDir_;
    QTemporaryDir workDir_;
    QTemporaryDir runtime_;
};

// The module state of the program back to the start of a run.
inline void ResetProgramState() {
    IniFile::ClearCache();
    kvzDatabase::Reset();
    // The program state first: the new model binds the zone and group names
    // that the frame's windows ask for.
    ProgramState::Reset();
    KvzModel::Reset();
    ModelHooks::Reset();
    Functions::ResetActiveTool();
    while (HintQueue().Count() > 0)
        HintQueue().Remove(1);
    PortOpened = false;
    frmSplash::SetFadeDuration(0);
}

// Every report and message kept; messages answered from a script.
class Answers {
public:
    Answers() {
        ErrPtnr::SetAnswerProvider([this](const ErrPtnr::Report& r) {
            reports.push_back(r);
            return errorAnswer;
        });
        modHinweis::SetAnswerProvider([this](const modHinweis::MsgRequest& m) {
            messages.push_back(m);
            if (onMessage)
                if (const int16_t a = onMessage(m); a >= 0)
                    return a;
            return messageAnswer;
        });
    }
    ~Answers() {
        ErrPtnr::SetAnswerProvider({});
        modHinweis::SetAnswerProvider({});
    }
    // True when a message began with the text (up to its first placeholder).
    bool Asked(int textId) const {
        QString t = LNG_Main::GetText(textId);
        const int at = t.indexOf(QStringLiteral("[*]"));
        if (at >= 0)
            t = t.left(at);
        return std::any_of(messages.begin(), messages.end(), [&](const auto& m) { return m.text.startsWith(t); });
    }
    std::string ReportsText() const {
        std::string s;
        for (const auto& r : reports)
            s += (r.module + "." + r.procedure + " #" + QString::number(r.statement) + " " + QString::number(r.number) +
                  " " + r.description + "\n").toStdString();
        return s;
    }

    std::vector<ErrPtnr::Report> reports;
    std::vector<modHinweis::MsgRequest> messages;
    int16_t errorAnswer = ErrPtnr::Leave;
    int16_t messageAnswer = 2;
    // A per-message answer (negative: the default).
    std::function<int16_t(const modHinweis::MsgRequest&)> onMessage;
};

inline QString Ini(const QString& file, const QString& section, const QString& key) {
    return IniFile::GetIni(section, key, QStringLiteral("<none>"), file);
}

}  // namespace kvztest

// The controller simulator as a real process of its own, in a private
// runtime folder that this test process shares through XDG_RUNTIME_DIR.
class SimulatorProcess {
public:
    SimulatorProcess() {
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    ~SimulatorProcess() {
        if (control_ >= 0) {
            ::close(control_);
            ::unlink(controlPath_.c_str());
        }
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) process_.kill();
            process_.waitForFinished(1000);
        }
    }

    static QString Program() { return Functions::AppPath() + "/VORirezov.uve"; }
    QString Folder() const { return runtime_.path() + "/KVZ_SIM/"; }

    // Starts it headless and waits for its sockets.
    bool Start(const QStringList& extraArgs = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(Program(), QStringList{"--headless"} + extraArgs);
        if (!process_.waitForStarted(5000)) return false;
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(Folder() + "SEND") && QFile::exists(Folder() + "CONTROL")) return true;
            QThread::msleep(50);
        }
        return false;
    }

    // Waits for the simulator to end by itself: its exit code, -1 when it
    // still runs after ms or did not end normally.
    int WaitForEnd(int ms) {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }

    // One line on the control channel; the reply, or empty after 2 s.
    std::string Control(const std::string& line) {
        if (control_ < 0) {
            control_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_un me{};
            me.sun_family = AF_UNIX;
            controlPath_ = (Folder() + "test-control").toStdString();
            ::unlink(controlPath_.c_str());
            std::strncpy(me.sun_path, controlPath_.c_str(), sizeof me.sun_path - 1);
            if (::bind(control_, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return {};
        }
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        const std::string target = (Folder() + "CONTROL").toStdString();
        std::strncpy(to.sun_path, target.c_str(), sizeof to.sun_path - 1);
        if (::sendto(control_, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
            return {};
        pollfd p{control_, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return {};
        char buf[4096];
        const ssize_t got = ::recv(control_, buf, sizeof buf, 0);
        return got > 0 ? std::string(buf, size_t(got)) : std::string();
    }

    // The value after "key=" in a control reply.
    static std::string Field(const std::string& reply, const std::string& key) {
        const auto at = reply.find(" " + key + "=");
        if (at == std::string::npos) return {};
        const auto from = at + key.size() + 2;
        return reply.substr(from, reply.find(' ', from) - from);
    }

private:
    QTemporaryDir runtime_;
    QProcess process_;
    int control_ = -1;
    std::string controlPath_;
};

// The simulator with the real bus library beside the program talking to it
// over the simulator's sockets, as a test suite over the real bus shares them.
struct SimulatorWithBus {
    SimulatorProcess sim;
    DlBusLibrary bus;

    ::testing::AssertionResult Start(const QStringList& simArgs = {}) {
        if (!QFile::exists(SimulatorProcess::Program())) return ::testing::AssertionFailure() << "simulator not built";
        if (!sim.Start(simArgs)) return ::testing::AssertionFailure() << "simulator did not start";
        if (!bus.Load(DlBusLibrary::DefaultPath()))
            return ::testing::AssertionFailure() << bus.ErrorText().toStdString();
        const int32_t port = bus.KVZ485_SetMasterPortEx(0, 3, 9600, 200, 2);
        if (port != 1) return ::testing::AssertionFailure() << "master port: " << port;
        return ::testing::AssertionSuccess();
    }
};

// The simulator serving a station of the test's own (the text of its
// configuration file), with the library attached; the scan is stopped and
// the controllers set offline when it goes.
struct ConfiguredSimulator : SimulatorWithBus {
    QTemporaryDir configDir;

    ::testing::AssertionResult Start(const char* config) {
        const QString path = configDir.filePath(QStringLiteral("station.ini"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(config) < 0)
            return ::testing::AssertionFailure() << "configuration not written";
        f.close();
        return SimulatorWithBus::Start({QStringLiteral("--config"), path});
    }
    ~ConfiguredSimulator() {
        if (bus.IsLoaded()) {
            bus.KVZ485_EnableCyclicScan(0);
            bus.KVZ485_SetOnlineEx(1, 27, 0);
        }
        if (&Bus() == &bus)
            SetBus(nullptr);
    }
};

// One controller as an identification would have found it.
struct FoundController {
    int address, master, zones;
    int32_t type = 3;  // 3 "KVZ III"; other types keep current monitoring P21
};

// Puts what an identification would have found into the model and tells the
// library: controllers in Devices, their zones in Zones ("Zone nnn", in
// address order), zone counts, masters and hexadecimal frames; the library
// learns each protocol version from a question. The scan is then on.
inline ::testing::AssertionResult AttachControllers(BusLibrary& bus, const std::vector<FoundController>& list) {
    int lowest = 31, highest = 0;
    for (const FoundController& c : list) {
        lowest = std::min(lowest, c.address);
        highest = std::max(highest, c.address);
    }
    DevicesTable().ReDim(lowest, highest);
    int zone = 0;
    for (const FoundController& c : list) {
        clsKVZ_Device& d = Devices(c.address);
        d.SetDeviceNo(uint8_t(c.address));
        d.anz_kk = int16_t(c.zones);
        d.Master = uint8_t(c.master);
        d.AZ = 101;
        d.Typ = c.type;
        d.Protokollversion = 380;
        d.SetSupportsHexMode(1);
        d.SetTemperaturEinheit(1);
        bus.KVZ485_Set_AnzKan(uint8_t(c.address), uint8_t(c.zones));
        bus.KVZ485_Set_Master(uint8_t(c.address), uint8_t(c.master));
        bus.KVZ485_SetSupportstate_HEX(uint8_t(c.address), 1);
        bus.KVZ485_SetOnline(uint8_t(c.address), 1);
        std::vector<char> ask(1025, '\0');
        const QByteArray q = QStringLiteral("G%1?PRV=").arg(c.address, 2, 10, QLatin1Char('0')).toLatin1();
        std::memcpy(ask.data(), q.constData(), size_t(q.size()));
        if (bus.KVZ485_AskCmd(ask.data()) != 0)
            return ::testing::AssertionFailure() << "controller " << c.address << " does not answer";
        for (int ch = 1; ch <= c.zones; ++ch) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(c.address), int16_t(ch));
            Zones(zone).ZoneName = QStringLiteral("Zone %1").arg(zone, 3, 10, QLatin1Char('0'));
        }
    }
    bus.KVZ485_EnableCyclicScan(1);
    return ::testing::AssertionSuccess();
}
