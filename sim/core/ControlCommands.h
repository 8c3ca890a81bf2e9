#pragma once
// The control channel's commands: one plain text line in, one reply out
// ("OK ..." or "ERR ..."). Keywords in any letter case; addresses are bus
// addresses, channels count from 1 in their controller; temperatures of SET
// TEMP in degrees C, every other value in the controller's own unit.
//
//   PING                                  -> OK
//   QUIT                                  -> OK; then the simulator ends as on SIGTERM
//   DEVICE <a>                            -> OK address=.. type=.. zones=.. outputs=.. status=0x.... ...
//   ZONE <a> <ch>                         -> OK temp=.. actual=.. setpoint=.. mode=.. output=.. manual=..
//                                             p21=.. current=.. alarm=0x.... status=0x.... tune=.. faults=..
//   FAULT <a> <ch> SENSORBREAK|REVERSED|TRIAC [0|1]
//   FAULT <a> <ch> WEAK <percent>         heater delivers that share of its power (100 = sound)
//   FAULT <a> <ch> CROSSED <a2> <ch2>     heater wiring of the two zones swapped (CROSSED 0 0 undoes)
//   FAULT <a> <ch> ALARM <bits>           extra alarm bits (e.g. 0x0080 fuse)
//   SILENT <a> [0|1]                      the controller stops answering
//   REFUSE <a> <code> [<ch>] [READ|WRITE] the controller answers NAK to that command (its
//                                         questions only, its settings only, or both)
//   IGNORE <a> <code> [<ch>] [READ|WRITE] the controller does not answer that command
//   ALLOW <a> <code>                      drops REFUSE / IGNORE rules of that code
//   DEVSTATUS <a> <bits>                  extra device status bits (0x10 ADC, 0x20 CAN, 0x40 watchdog, 0x200)
//   OUTPUTS <a> 0|1                       the cabinet's outputs (contactor)
//   SET <a> <ch> TEMP <degC>|MODE <m>|OUTPUT <%>|P<nn> <value>
//   CLEAR [<a> [<ch>]]                    removes every fault (of the station, a controller, a zone)
//   SPEED <factor>                        simulated time runs factor times real time (0.1..100)
#include <string>

#include "Responder.h"
#include "Station.h"

namespace kvzsim {

// quit, when given, is set for QUIT: the server ends after sending the reply.
std::string ExecuteControl(Station& station, const std::string& line, const Responder::Counters* counters = nullptr,
                           bool* quit = nullptr);

// The faults of a zone as a short text ("none", "sensorbreak,weak=40", ...).
std::string FaultText(const Zone& z);

}  // namespace kvzsim
