#pragma once

#include <QList>
#include <QString>

// The master controllers ("cabinets"): the entries of Devices that are their
// own master, in ascending bus address. Global parameters, device functions
// and information queries go to them; the operator knows them as text 1322
// followed by their running number.
namespace Masters {

// Bus addresses of the masters, ascending; empty while offline.
QList<int> Addresses();

// "Schrank 2" for the second master.
QString CabinetName(int number);

}  // namespace Masters
