#pragma once

#include <QString>

#include <cstdint>

// Finding the controllers on the bus and building Devices and Zones from
// their answers.
namespace Functions {

// Searches bus addresses 1 to 30, asks every controller of the run for its
// zones, protocol, model, master, type number and unit, checks the zone
// assignment stored in the active tool, hands the result to the bus library,
// starts the scan and loads the description files. Offline it only stops
// the scan and renews the parameter collections.
void IdentifyKVZ();

// kvz.ini [SERIAL] MAXGER as the device limit of one run (1 to 30).
int16_t DeviceLimit();

// The numeric value of an answer of the ask path: its leading number,
// rounded half to even, held within 16 bits.
int16_t AnswerNumber(const QString& answer);

// A "?KAN=" answer as a zone count: 0 to 128.
uint8_t ZoneCountOfAnswer(const QString& answer);

}  // namespace Functions
