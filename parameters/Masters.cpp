/*
 * Lists the masters by scanning the device table's bounds in ascending address order and asking
 * the driver whether each address is a master; while offline the list is empty.
 */
#include "parameters/Masters.h"

#include "devices/Model.h"
#include "devices/kvzAZDriver.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"

namespace Masters {

QList<int> Addresses() {
    QList<int> out;
    if (!IsOnline) return out;
    const DeviceTable& table = DevicesTable();
    for (int a = table.LBound(); a <= table.UBound(); ++a)
        if (kvzAZDriver::IsMaster(a)) out.append(a);
    return out;
}

QString CabinetName(int number) { return LNG_Main::GetText(1322) + QString::number(number); }

}  // namespace Masters
