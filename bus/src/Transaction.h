#pragma once
#include <cstdint>

#include "BusFrame.h"

namespace kvz485 {

// One request carried to its end under the bus lock (attempts, counts,
// communication-error bit, cache). Returns the BusResult, also kept in the request.
int32_t RunTransaction(BusRequest& request);

// The request exports' logic.
int32_t AskCmd(char* text);
int32_t SetGlobVal(uint8_t device, const char* command, int32_t value);
int32_t SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value);

}  // namespace kvz485
