#pragma once
// A manual-reset event that a waiting thread sees at once. It is backed by an
// eventfd so that a thread can also wait for it together with a port (poll).
#include <atomic>
#include <chrono>

namespace kvz485 {

class StopSignal {
public:
    StopSignal() : StopSignal(true) {}
    // false: as when the eventfd cannot be had; waits then look at the flag.
    explicit StopSignal(bool withEventFd);
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Both return true when the signal is (or becomes) set before the time is up.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;
    bool WaitFor(std::chrono::nanoseconds duration) const;

    // Readable (POLLIN) while the signal is set; for poll() beside a port.
    int Fd() const { return fd_; }

private:
    int fd_ = -1;
    // Also kept as a flag, so a signal without its eventfd still ends a
    // timed wait at its end.
    std::atomic<bool> set_{false};
};

}  // namespace kvz485
