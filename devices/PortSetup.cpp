/*
 * Sets up the serial ports of the bus library from the SERIAL and SERIAL_2 INI sections, lists the
 * COM ports a user can choose, and starts, finds or ends the bus simulator program. COM numbers
 * come first from a port map file, then from the ttyS UARTs under sysfs, and each is checked with
 * the library before it is offered. The simulator is reached through a datagram socket in a
 * per-user runtime folder. g_simWnd records which case holds: -1 means no simulator, 0 means one
 * found already running, and any other value is the process id of a child started here.
 * InitComPort starts or stops the simulator according to the configured port type before it sets
 * the master port.
 */
#include "devices/PortSetup.h"

#include "devices/BusLibrary.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/SplashWindow.h"
#include "frame/OddnessLog.h"
#include "platform/PathMatch.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QElapsedTimer>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// -1 for no simulator, 0 for a found one this process did not start, otherwise the process id of
// g_sim.
int64_t g_simWnd = -1;
QProcess* g_sim = nullptr;
// Empty means the real /sys; SetSysRoot can point the sysfs lookups at another tree.
QString g_sysRoot;

const QString kModule = QStringLiteral("Comport");

QString sysRoot() { return g_sysRoot.isEmpty() ? QStringLiteral("/sys") : g_sysRoot; }

int16_t iniNumber16(const QString& section, const QString& key, const QString& def) {
    return ModelNumbers::ValInt16(IniFile::GetIni(section, key, def, QString(), true));
}

// The COM number as the byte the library takes: a number that does not fit
// is an overflow, not some other port.
uint8_t iniPort(const QString& section, const QString& def) {
    const int16_t n = iniNumber16(section, QStringLiteral("COMPORT"), def);
    if (n < 0 || n > 255)
        ErrPtnr::Raise(ErrPtnr::ErrOverflow, QStringLiteral("Overflow: %1 COMPORT=%2").arg(section).arg(n));
    return static_cast<uint8_t>(n);
}

uint32_t iniNumber32(const QString& section, const QString& key, const QString& def) {
    return static_cast<uint32_t>(ModelNumbers::ValInt32(IniFile::GetIni(section, key, def, QString(), true)));
}

// At most 256 bytes, trimmed. An attribute that cannot be opened reads as empty, which callers
// treat as absent.
QString readAttribute(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(256)).trimmed();
}

// A real UART answers with a port type other than 0 (unknown).
bool isRealUart(const QString& ttyName) {
    const QString type = readAttribute(sysRoot() + QStringLiteral("/class/tty/") + ttyName + QStringLiteral("/type"));
    return !type.isEmpty() && type != QStringLiteral("0");
}

// Resolves links so the sysfs lookup sees the real tty name, then prefers its product attribute.
// The device path is always appended, so "/dev/ttyUSB0" with product P becomes "P /dev/ttyUSB0".
QString friendlyName(const QString& devicePath) {
    const QString real = QFileInfo(devicePath).canonicalFilePath();
    const QString tty = QFileInfo(real.isEmpty() ? devicePath : real).fileName();
    QString name = Comport::GetSetupRegSetting(tty, QStringLiteral("product"));
    if (name.isEmpty()) {
        if (tty.startsWith(QStringLiteral("ttyS")))
            name = QStringLiteral("Serial port");
        else if (devicePath.startsWith(QStringLiteral("/dev/pts/")) || real.startsWith(QStringLiteral("/dev/pts/")))
            name = QStringLiteral("Pseudo-terminal");
        else
            name = QStringLiteral("Serial device");
    }
    return name + QStringLiteral(" ") + devicePath;
}

std::string controlPath() { return QFile::encodeName(Comport::SimulatorFolder() + QStringLiteral("CONTROL")).toStdString(); }

}  // namespace

bool PortOpened = false;

namespace Comport {

// ---- port set-up ------------------------------------------------------------

bool InitComPort(int32_t which) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("InitComPort"));
    bool ok = false;
    const QString serial = QStringLiteral("SERIAL");
    const QString serial2 = QStringLiteral("SERIAL_2");
    if (which == 0) {
        int16_t type = 0;
        uint8_t port = 0;
        uint32_t baud = 0;
        int16_t timeout = 0;
        int16_t retry = 0;
        int32_t result = 0;
        if (!ep.Step(1, [&] {
                if (frmSplash::IsLoaded() && frmSplash::Get().isVisible())
                    frmSplash::Get().SetAction(LNG_Main::GetText(321));
            }))
            return ok;
        if (!ep.Step(2, [&] { type = iniNumber16(serial, QStringLiteral("COMTYPE"), QStringLiteral("0")); }))
            return ok;
        if (!ep.Step(3, [&] {
                // Port type 3 runs over the simulator, so port and baud are zero. Every other type
                // stops a simulator this station owns before opening a real port.
                if (type == 3) {
                    StartSimulationModul(true);
                    port = 0;
                    baud = 0;
                } else {
                    StartSimulationModul(false);
                    port = iniPort(serial, QStringLiteral("1"));
                    baud = iniNumber32(serial, QStringLiteral("BAUDRATE"), QStringLiteral("9600"));
                }
            }))
            return ok;
        if (!ep.Step(4, [&] {
                timeout = iniNumber16(serial, QStringLiteral("TIMEOUT"), QStringLiteral("200"));
                retry = iniNumber16(serial, QStringLiteral("RETRY"), QStringLiteral("2"));
            }))
            return ok;
        if (!ep.Step(5, [&] { result = Bus().KVZ485_SetMasterPortEx(port, type, baud, timeout, retry); }))
            return ok;
        // One immediate retry with the same settings; only that second result is logged, and it
        // decides the return value.
        if (result != 1) {
            if (!ep.Step(6, [&] {
                    result = Bus().KVZ485_SetMasterPortEx(port, type, baud, timeout, retry);
                    Functions::OddnessLog(QStringLiteral("KVZ485_SetMasterPortEx(%1,%2,%3,%4,%5) = %6")
                                          .arg(port)
                                          .arg(type)
                                          .arg(baud)
                                          .arg(timeout)
                                          .arg(retry)
                                          .arg(result));
                }))
                return ok;
        }
        ok = result == 1;
    } else if (which == 1) {
        uint8_t port = 0;
        uint32_t baud = 0;
        int16_t timeout = 0, retry = 0, master = 0;
        if (!ep.Step(7, [&] {
                port = iniPort(serial2, QStringLiteral("7"));
                baud = iniNumber32(serial2, QStringLiteral("BAUDRATE"), QStringLiteral("19200"));
                timeout = iniNumber16(serial2, QStringLiteral("TIMEOUT"), QStringLiteral("200"));
                retry = iniNumber16(serial2, QStringLiteral("RETRY"), QStringLiteral("2"));
                master = iniNumber16(serial2, QStringLiteral("MASTERADR"), QStringLiteral("1"));
            }))
            return ok;
        ep.Step(8, [&] { ok = Bus().KVZ485_SetSlavePortEx(port, 0, baud, timeout, retry, master) == 1; });
    }
    return ok;
}

// ---- port lists ---------------------------------------------------------------

QString PortMapFile() {
    // The KVZ485_PORTMAP environment variable, when set and not empty, replaces the default path.
    const QString env = qEnvironmentVariable("KVZ485_PORTMAP");
    return env.isEmpty() ? QStringLiteral("/etc/kvz485/ports.ini") : env;
}

// Reads only the [PORTS] section (section name matched without regard to case), skipping blank
// lines and lines starting with ';' or '#'. Keys must be COM plus 1 to 3 digits without a leading
// zero, so "COM007" is skipped and "COM300" matches the pattern but fails the 1..255 range. When a
// number repeats, its first line wins.
QList<QPair<int, QString>> PortMapEntries() {
    QList<QPair<int, QString>> out;
    QFile f(PortMapFile());
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression comKey(QStringLiteral("^COM([1-9]\\d{0,2})$"), QRegularExpression::CaseInsensitiveOption);
    bool inPorts = false;
    while (!f.atEnd()) {
        const QString line = QString::fromLocal8Bit(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int close = line.indexOf(QLatin1Char(']'));
            inPorts = close > 0 && line.mid(1, close - 1).trimmed().compare(QStringLiteral("PORTS"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inPorts || eq < 0)
            continue;
        const auto m = comKey.match(line.left(eq).trimmed());
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        if (n < 1 || n > 255)
            continue;
        // The library looks the number up as "COM<n>" without leading
        // zeros and takes the first entry of a key.
        if (std::none_of(out.begin(), out.end(), [n](const auto& e) { return e.first == n; }))
            out.append({n, line.mid(eq + 1).trimmed()});
    }
    return out;
}

// Names containing '/' are refused so the lookup cannot leave the tty's own folder. Up to 8 levels
// are tried, from the tty's device folder upward, and the walk stops once it leaves the canonical
// /sys/devices tree. An empty result means nothing found or a failed step.
QString GetSetupRegSetting(const QString& ttyName, const QString& property) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetSetupRegSetting"));
    QString value;
    ep.Step(1, [&] {
        if (ttyName.isEmpty() || ttyName.contains(QLatin1Char('/')) || property.contains(QLatin1Char('/')))
            return;
        const QString link = sysRoot() + QStringLiteral("/class/tty/") + ttyName + QStringLiteral("/device");
        QString dir = QFileInfo(link).canonicalFilePath();
        const QString devices = QFileInfo(sysRoot() + QStringLiteral("/devices")).canonicalFilePath();
        // Up the device tree to the first device that names the property.
        for (int depth = 0; !dir.isEmpty() && depth < 8; ++depth) {
            if (!devices.isEmpty() && !dir.startsWith(devices))
                break;
            const QString v = readAttribute(dir + QLatin1Char('/') + property);
            if (!v.isEmpty()) {
                value = v;
                return;
            }
            const int slash = dir.lastIndexOf(QLatin1Char('/'));
            if (slash <= 0)
                break;
            dir = dir.left(slash);
        }
    });
    return value;
}

// The port map takes precedence: a ttyS device is only added for a number the map did not claim.
// ttySn becomes COM n+1, so ttyS0 is COM1, and it must report a real UART type. The map keeps
// numbers in order, so the list is sorted by COM number.
void GetFriendlyNamedCOMPorts(QStringList& list) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("GetFriendlyNamedCOMPorts"));
    std::map<int, QString> byNumber;
    if (!ep.Step(1, [&] {
            for (const auto& [n, device] : PortMapEntries())
                if (!device.isEmpty() && QFileInfo::exists(device))
                    byNumber[n] = friendlyName(device) + QStringLiteral(" (COM%1)").arg(n);
        }))
        return;
    if (!ep.Step(2, [&] {
            const QStringList ttys = QDir(sysRoot() + QStringLiteral("/class/tty")).entryList(
                QStringList{QStringLiteral("ttyS*")}, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
            static const QRegularExpression name(QStringLiteral("^ttyS(\\d{1,3})$"));
            for (const QString& tty : ttys) {
                const auto m = name.match(tty);
                if (!m.hasMatch())
                    continue;
                const int n = m.captured(1).toInt() + 1;
                if (n > 255 || byNumber.count(n) || !isRealUart(tty))
                    continue;
                byNumber[n] = friendlyName(QStringLiteral("/dev/") + tty) + QStringLiteral(" (COM%1)").arg(n);
            }
        }))
        return;
    ep.Step(3, [&] {
        for (const auto& [n, text] : byNumber)
            list.append(text);
    });
}

// A port is listed only when the library reports it available, except the current port, which is
// always kept with text 323 appended. An empty result gets a single entry with value 0, and when
// nothing matched current the last entry is selected.
void SearchPorts(int32_t which, int16_t current, PortList& list) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("SearchPorts"));
    QStringList names;
    if (!ep.Step(1, [&] {
            GetFriendlyNamedCOMPorts(names);
            list.entries.clear();
            list.selected = -1;
        }))
        return;
    for (const QString& name : names) {
        if (!ep.Step(2, [&] {
                const int at = name.indexOf(QStringLiteral("(COM"));
                if (at < 0)
                    return;
                // The number is read from the text after "(COM" as built by
                // GetFriendlyNamedCOMPorts.
                const int16_t number = ModelNumbers::ValInt16(name.mid(at + 4));
                if (Bus().ComPortAvailableEx(which, number) != 0) {
                    list.entries.append({name, number});
                    if (number == current)
                        list.selected = list.entries.size() - 1;
                } else if (number == current) {
                    list.entries.append({name + LNG_Main::GetText(323), number});
                    list.selected = list.entries.size() - 1;
                }
            }))
            return;
    }
    ep.Step(3, [&] {
        if (list.entries.isEmpty())
            list.entries.append({LNG_Main::GetText(322), 0});
        if (list.selected < 0)
            list.selected = list.entries.size() - 1;
    });
}

// The list is built even when combo is null; it is then discarded.
void SearchPorts(int32_t which, int16_t current, QComboBox* combo) {
    PortList list;
    SearchPorts(which, current, list);
    if (!combo)
        return;
    combo->clear();
    for (const PortList::Entry& e : list.entries)
        combo->addItem(e.text, e.value);
    combo->setCurrentIndex(list.selected);
}

// ---- the simulator -------------------------------------------------------------

QString SimulatorFolder() {
    // Falls back to a folder named after the user id when there is no runtime directory, so
    // different users do not share one simulator socket.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QStringLiteral("/tmp/kvz-%1").arg(getuid());
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("KVZ_SIM/");
}

namespace {

// One command on the simulator's control socket; true when it answered "OK".
bool simulatorCommand(const char* line, int timeoutMs) {
    // A missing control socket means no simulator runs, and the call returns false without opening
    // a socket.
    const std::string target = controlPath();
    if (::access(target.c_str(), F_OK) != 0)
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un me{};
    me.sun_family = AF_UNIX;
    // A datagram reply needs a named sender address; the process id keeps concurrent stations
    // apart, and any stale file of that name is removed before bind.
    const std::string mine = QFile::encodeName(SimulatorFolder() + QStringLiteral("station-%1").arg(getpid())).toStdString();
    bool answered = false;
    // Both paths must fit sun_path with a terminating zero, or no command is sent.
    if (mine.size() < sizeof me.sun_path && target.size() < sizeof me.sun_path) {
        ::unlink(mine.c_str());
        std::strncpy(me.sun_path, mine.c_str(), sizeof me.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0) {
            sockaddr_un to{};
            to.sun_family = AF_UNIX;
            std::strncpy(to.sun_path, target.c_str(), sizeof to.sun_path - 1);
            if (::sendto(fd, line, std::strlen(line), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, timeoutMs) > 0) {
                    char buf[256];
                    const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
                    // Any reply of at least two bytes that begins with "OK" counts as success; the
                    // rest is ignored.
                    answered = got >= 2 && buf[0] == 'O' && buf[1] == 'K';
                }
            }
            ::unlink(mine.c_str());
        }
    }
    ::close(fd);
    return answered;
}

// A simulator the station found running is not its child: it is asked to end
// through its control socket and has ended when it removed that socket.
void closeFoundSimulator() {
    // No answer within one second means nothing to wait for, so the method returns.
    if (!simulatorCommand("QUIT\n", 1000))
        return;  // gone already, or never there
    const std::string control = controlPath();
    QElapsedTimer t;
    t.start();
    // Polls every 10 ms and raises an error after 5 seconds if the socket is still there.
    while (::access(control.c_str(), F_OK) == 0) {
        if (t.elapsed() > 5000)
            ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("VORirezov.uve does not end"));
        QThread::msleep(10);
    }
}

}  // namespace

bool SimulatorAnswers(int timeoutMs) { return simulatorCommand("PING\n", timeoutMs); }

// Starting is a no-op when a simulator is already known, and stopping is a no-op when there is
// neither a found one nor a running child. A simulator that already answers PING is adopted as
// found, with g_simWnd 0, instead of being started again.
void StartSimulationModul(bool start) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("StartSimulationModul"));
    if (start) {
        if (g_simWnd != -1)
            return;
        bool found = false;
        if (!ep.Step(1, [&] { found = SimulatorAnswers(); }))
            return;
        if (found) {
            g_simWnd = 0;
            return;
        }
        QString program;
        if (!ep.Step(2, [&] {
                program = PathMatch::ResolveCase(Functions::AppPath() + QStringLiteral("/VORirezov.uve"));
                if (!QFileInfo(program).isFile())
                    ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, QStringLiteral("File not found: ") + program);
            }))
            return;
        if (!ep.Step(3, [&] {
                delete g_sim;
                g_sim = new QProcess;
                g_sim->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // Should the station die without its orderly end, the simulator goes with it.
                g_sim->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
                g_sim->start(program, QStringList{QStringLiteral("--headless")});
                if (!g_sim->waitForStarted(5000))
                    ErrPtnr::Raise(ErrPtnr::ErrFileNotFound, g_sim->errorString());
            }))
            return;
        ep.Step(4, [&] {
            // Ready once its control socket answers; a simulator that ends
            // first (another one owns the folder) is a failure.
            QElapsedTimer t;
            t.start();
            // Each ping waits up to 200 ms, plus a 20 ms pause, within a 10 s budget; a child that
            // exits meanwhile raises its exit code.
            while (t.elapsed() < 10000) {
                if (g_sim->state() == QProcess::NotRunning)
                    ErrPtnr::Raise(ErrPtnr::ErrInvalidCall,
                                   QStringLiteral("VORirezov.uve ended with status %1").arg(g_sim->exitCode()));
                if (SimulatorAnswers(200)) {
                    // From here on, g_simWnd holds the child's process id.
                    g_simWnd = g_sim->processId();
                    return;
                }
                QThread::msleep(20);
            }
            ErrPtnr::Raise(ErrPtnr::ErrInvalidCall, QStringLiteral("VORirezov.uve does not answer"));
        });
        return;
    }
    if (g_simWnd == -1 && !OwnsSimulator())
        return;
    if (!ep.Step(5, [&] { DettachSimulationWnd(); }))
        return;
    ep.Step(6, [&] {
        // A found simulator is ended through its socket, while a child is sent terminate, then
        // kill after 5 s. g_sim is cleared before the wait so other calls see no child.
        if (g_simWnd == 0)
            closeFoundSimulator();
        g_simWnd = -1;
        if (g_sim) {
            QProcess* p = g_sim;
            g_sim = nullptr;
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(2000);
                }
            }
            delete p;
        }
    });
}

void AttachSimulationWnd(QWidget* frame) {
    ErrPtnr::Proc ep(kModule, QStringLiteral("AttachSimulationWnd"));
    ep.Step(1, [&] { Q_UNUSED(frame); });
}

void DettachSimulationWnd() {
    ErrPtnr::Proc ep(kModule, QStringLiteral("DettachSimulationWnd"));
    ep.Step(1, [] {});
}

// Forgets the record without ending any process; g_sim is left as it is.
void ResetSimulationWnd() { g_simWnd = -1; }

int64_t SimulationWnd() { return g_simWnd; }

// True for an adopted simulator, or for a child that is still running.
bool OwnsSimulator() { return g_simWnd == 0 || (g_sim && g_sim->state() != QProcess::NotRunning); }

// Passing an empty string restores the real /sys.
void SetSysRoot(const QString& root) { g_sysRoot = root; }

}  // namespace Comport
