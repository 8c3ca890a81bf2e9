#pragma once
// A copy of what the window shows, taken under the station's lock, so the
// window never touches the model while the server thread runs it.
#include <string>
#include <vector>

#include "Station.h"

namespace kvzsim {

struct ZoneRow {
    int address = 0, channel = 0, number = 0;
    double tempC = 0;
    int actual = 0, setpoint = 0, mode = 0, output = 0;
    double currentA = 0;
    unsigned alarm = 0, status = 0;
    bool sensorBreak = false, reversed = false, triac = false, weak = false;
    std::string faults;
};

struct ControllerRow {
    int address = 0, master = 0, zones = 0, protocol = 0;
    std::string type;
    bool outputsOn = false, silent = false;
    unsigned status = 0;
};

struct Snapshot {
    std::vector<ControllerRow> controllers;
    std::vector<ZoneRow> zones;
};

Snapshot TakeSnapshot(const Station& station);

}  // namespace kvzsim
