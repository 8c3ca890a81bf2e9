#pragma once
// Helpers of the simulator tests that drive it through the station's bus
// library (these link the library; the other simulator tests do not).
#include <cstdint>
#include <cstdio>
#include <string>

#include "KVZ485.h"

namespace simtest {

// What the library's cache holds for a value never read.
constexpr int16_t NoValue = -10024;

// One question on the bus: the answer frame, or "" with the result code.
inline std::string Ask(const std::string& request, int32_t* result = nullptr)
{
    char text[1025] = {};
    std::snprintf(text, sizeof text, "%s", request.c_str());
    int32_t r = KVZ485_AskCmd(text);
    if (result) *result = r;
    return text;
}

// The library's cached record of one zone.
inline ZoneValueRecord Zone(uint8_t device, uint8_t zone)
{
    ZoneValueRecord r{};
    KVZ485_GetZoneValues(&r, device, zone);
    return r;
}

}  // namespace simtest
