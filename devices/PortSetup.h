#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;
class QWidget;

// Setting up the bus library's ports from kvz.ini, the lists of the PC's
// serial ports for the port settings, and the controller simulator.
// The result of the last opening of the master port (the main window's
// load and the port settings write it).
extern bool PortOpened;

namespace Comport {

// 0 master port, 1 slave port; any other value does nothing and fails.
bool InitComPort(int32_t which);

// A port list as the settings dialog shows it: texts with their COM numbers
// as item values, and the selected entry (-1 none).
struct PortList {
    struct Entry {
        QString text;
        int32_t value = 0;
    };
    QList<Entry> entries;
    int selected = -1;
};

// Fills the list with the usable ports of the master (0) or slave (1)
// port, the configured one also when it is busy; "Offline" when none.
void SearchPorts(int32_t which, int16_t current, PortList& list);
void SearchPorts(int32_t which, int16_t current, QComboBox* combo);

// Appends "<name> (COMn)" for every present serial port that has a COM
// number: the port map's entries whose device exists, and the system's
// serial ports /dev/ttyS<n-1> that no map entry takes. In COM order.
void GetFriendlyNamedCOMPorts(QStringList& list);

// One text property of a serial device ("product", "manufacturer", ...):
// the attribute of the nearest device in its system-device path that has
// it; empty when none has.
QString GetSetupRegSetting(const QString& ttyName, const QString& property);

// Starts the simulator (or finds one that runs already: it becomes the
// station's simulator), or ends the station's simulator: the one it started
// by SIGTERM, one it found running by QUIT on its control socket.
void StartSimulationModul(bool start);
// The simulator runs without a window of its own: nothing is embedded.
void AttachSimulationWnd(QWidget* frame);
void DettachSimulationWnd();
void ResetSimulationWnd();

// -1: no simulator known; 0 one that the station found running; otherwise
// the process id of the simulator the station started.
int64_t SimulationWnd();
// True while the station has a simulator to end: the process it started, as
// long as that runs, or one it found running.
bool OwnsSimulator();

// The simulator's runtime folder ($XDG_RUNTIME_DIR/KVZ_SIM/, ending in "/").
QString SimulatorFolder();
// True when a simulator answers PING on its control socket.
bool SimulatorAnswers(int timeoutMs = 500);

// The port map file the bus library reads, and its COM entries.
QString PortMapFile();
QList<QPair<int, QString>> PortMapEntries();

// Tests: the folder standing for /sys (empty restores it).
void SetSysRoot(const QString& root);

}  // namespace Comport
