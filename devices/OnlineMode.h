#pragma once

#include <cstdint>

class QWidget;

// Online and offline operation of the station.
namespace Functions {

// Online: identifies the controllers. Offline: stops the scan and the day
// log and builds the demonstration set of 18 controllers with 15 zones each.
void SetOnlineBetrieb(bool online);

// Relearns the bus: stops the tool, sets its folders up again, goes online
// with a fresh identification, reloads the tool and shows the main window.
void LearnKVZ(QWidget* owner);

// Tells every master the total zones of itself and its slaves ("&CHN=").
void ConfirmCHN();

// Queues hint 333 when a process view of the tool shows a zone above the
// zone count.
void CheckBiggerIniZone(int32_t zoneCount);

// After a tool stop that keeps the identified controllers (another tool, a
// refused shut-down): addresses 1 to 27 online in the bus library as far as
// the controller table holds them, and the cyclic scan on again.
void ResumeScan();

}  // namespace Functions
