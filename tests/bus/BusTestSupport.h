#pragma once
// Real transports for the bus tests: a pseudo-terminal pair with a small fake
// controller on the master side, a port map that points COM n at the slave,
// and the simulator's datagram sockets with a fake simulator.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bustest {

// Frame text + two checksum digits + ETX.
std::string WithChecksum(const std::string& frame);
// A received frame without its checksum digits and ETX (unchanged when it has no ETX).
std::string StripChecksum(const std::string& frame);

// Polls `cond` until it holds or `timeout` has passed.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A private temporary folder, removed with its content at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }  // no trailing '/'
private:
    std::string path_;
};

// The answer of a fake controller: bytes to write, or nothing (silence).
using Script = std::function<std::optional<std::string>(const std::string& request)>;

class PtyController {
public:
    explicit PtyController(Script script);
    ~PtyController();
    const std::string& SlavePath() const { return slavePath_; }
    // Every frame received (with checksum and ETX), in order.
    std::vector<std::string> Requests();
    std::size_t RequestCount();
    void ClearRequests();
    void SetScript(Script script);

private:
    void Run();
    int master_ = -1;
    int slave_ = -1;  // kept open so the master never sees a hang-up
    std::string slavePath_;
    std::mutex m_;
    Script script_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// Points COM numbers at device paths through a port map file named by
// KVZ485_PORTMAP for the life of the object.
class PortMap {
public:
    PortMap();
    ~PortMap();
    void Set(const std::string& key, const std::string& device);
private:
    void Write();
    TempDir dir_;
    std::vector<std::pair<std::string, std::string>> entries_;
};

// Binds "SEND" in the simulator folder and answers the library's RECEIVE socket.
class FakeSimulator {
public:
    explicit FakeSimulator(Script script);
    ~FakeSimulator();
    std::vector<std::string> Requests();
private:
    void Run();
    int fd_ = -1;
    std::string folder_;
    std::mutex m_;
    Script script_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A controller that answers every read with `zones` values (width from the
// request's "%n", else 4) of `value`, and every write with ACK.
std::optional<std::string> GenericAnswer(const std::string& request, int zones, int value);

}  // namespace bustest
