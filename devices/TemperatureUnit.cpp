/*
 * Keeps the display text of the temperature unit in step with the model's unit; the text reads
 * "°C" until a unit is set.
 */
#include "devices/TemperatureUnit.h"

#include "devices/ModelHooks.h"

QString TemperatureUnitText = QStringLiteral("°C");

namespace ZoneAppearance {

int32_t TemperatureUnit() { return ModelHooks::TemperatureUnit(); }

void SetTemperatureUnit(int32_t unit) {
    // An unchanged unit touches neither the model nor the text.
    if (unit == ModelHooks::TemperatureUnit())
        return;
    ModelHooks::SetTemperatureUnit(unit);
    TemperatureUnitText = unit == 1 ? QStringLiteral("°C") : unit == 2 ? QStringLiteral("°F") : QStringLiteral("°?");
}

}  // namespace ZoneAppearance
