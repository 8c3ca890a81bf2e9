#pragma once
// Carries requests to the responder and answers back, and keeps the model
// running in real time. Two ways in: the station's simulator sockets
// (datagrams to "SEND", answers to "RECEIVE") or a serial device that the
// station reaches as a COM port. The control channel "CONTROL" is served in
// both cases. One thread runs Run(); Stop() may be called from any thread and
// from a signal handler.
#include <atomic>
#include <mutex>
#include <string>

#include "Responder.h"
#include "SimulatorFolder.h"
#include "Station.h"

namespace kvzsim {

// The folder the bus library looks in for the simulator's sockets.
using kvz485::SimulatorFolder;
// Creates the folder (and /tmp/kvz-<uid>) with mode 0700 when missing and
// checks that it is a private folder of this user.
bool EnsureSimulatorFolder(const std::string& folder, std::string& error);

struct ServerOptions {
    std::string serialDevice;  // empty: the simulator sockets
    int baud = 9600;
};

class SimServer {
public:
    SimServer(Station& station, std::mutex& lock);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    bool Open(const ServerOptions& options, std::string& error);
    void Run();
    void Stop();  // async-signal-safe

    Responder::Counters Counters() const;
    // Runs a control command under the station's lock (the window uses it
    // too); QUIT stops the server as Stop() does.
    std::string Control(const std::string& line);

private:
    void HandleDatagram();
    void HandleSerial();
    void HandleControl();
    void Answer(const char* frame, std::size_t size);
    void SendAnswer(const std::string& answer);

    Station& station_;
    std::mutex& lock_;
    Responder responder_;
    std::string folder_;
    int sendFd_ = -1;     // bound "SEND": requests arrive here
    int serialFd_ = -1;
    int controlFd_ = -1;  // bound "CONTROL"
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::string receivePath_;
    std::string serialFrame_;
    bool boundSend_ = false, boundControl_ = false;
    std::atomic<bool> stop_{false};
};

// termios speed constant for a baud rate; 0 when not supported.
unsigned BaudConstant(int baud);

}  // namespace kvzsim
