#pragma once

#include <QString>

#include <cstdint>

// The temperature unit of the zone display: "°C", "°F" or "°?".
extern QString TemperatureUnitText;

namespace ZoneAppearance {

// 1 degrees C, 2 degrees F; 0 before the first identification.
int32_t TemperatureUnit();
// Stores a changed unit and sets TemperatureUnitText from it.
void SetTemperatureUnit(int32_t unit);

}  // namespace ZoneAppearance
