#pragma once
#include <string>

namespace kvz485 {

// The folder of the simulator's datagram sockets, shared by the library and
// the simulator: $XDG_RUNTIME_DIR/KVZ_SIM/, else /tmp/kvz-<uid>/KVZ_SIM/;
// ends in '/'.
std::string SimulatorFolder();

}  // namespace kvz485
