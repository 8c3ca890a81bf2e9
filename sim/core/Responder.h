#pragma once
// The controllers' side of the bus protocol: one request frame in, the answer
// frame of the addressed controller out, or nothing when that controller would
// stay silent (not simulated, silenced, wrong checksum, a hexadecimal frame to
// a controller that only speaks decimal). No sockets, no clock: the caller
// holds the station's lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "Station.h"

namespace kvzsim {

// One value field of `width` characters: decimal with a leading '-' for a
// negative value, or hexadecimal in two's complement over the width. Values
// beyond the field are limited to what it can hold.
std::string FormatField(int value, int width, bool hex);

class Responder {
public:
    explicit Responder(Station& station) : station_(station) {}

    // `frame` is the request as it came from the bus, with checksum and ETX;
    // bytes behind the first ETX are ignored. An empty result means silence.
    std::string Answer(std::string_view frame);

    struct Counters {
        uint64_t requests = 0;
        uint64_t answered = 0;  // values, text or ACK
        uint64_t refused = 0;   // NAK
        uint64_t silent = 0;
    };
    const Counters& Count() const { return count_; }

private:
    Station& station_;
    Counters count_;
};

}  // namespace kvzsim
