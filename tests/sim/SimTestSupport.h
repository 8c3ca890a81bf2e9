#pragma once
// Helpers of the simulator tests: frames with their checksum, a small station,
// a private runtime folder, the simulator as a child process and a client of
// its control channel.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SimConfig.h"

namespace simtest {

// body + checksum + ETX
std::string Frame(const std::string& body);
// An answer with values or text: body + checksum + ETX.
std::string Answer(const std::string& body);
std::string Ack(const std::string& head);
std::string Nak(const std::string& head);

// Controller 1: KVZ III master (380, hex, 4 zones); 2: its slave (2 zones);
// 3: an older KVZ master (350, decimal only, 3 zones); 5: a KVZ III master in
// degrees F (2 zones). Every zone off at 22 degrees C.
kvzsim::StationConfig SmallStation();

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A temporary folder (mode 0700) that becomes XDG_RUNTIME_DIR while it lives.
class RuntimeDir {
public:
    RuntimeDir();
    ~RuntimeDir();
    const std::string& Path() const { return path_; }
    std::string SimFolder() const { return path_ + "/KVZ_SIM/"; }

private:
    std::string path_;
    std::string oldXdg_;
    bool hadXdg_ = false;
};

// The simulator as a separate process.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    pid_t Pid() const { return pid_; }
    // SIGTERM and the exit status (-1 when it did not end in time).
    int Terminate();
    // The caller has collected the ended process itself.
    void Reaped() { pid_ = -1; }

private:
    pid_t pid_ = -1;
};

// Sends one command line to the simulator's CONTROL socket and returns the reply.
std::string Control(const std::string& simFolder, const std::string& line);

std::string WriteTempFile(const std::string& dir, const std::string& name, const std::string& text);

}  // namespace simtest
