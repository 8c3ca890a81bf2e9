#include "StopSignal.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kvz485 {

StopSignal::StopSignal(bool withEventFd) : fd_(withEventFd ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1) {}

StopSignal::~StopSignal()
{
    if (fd_ >= 0) close(fd_);
}

void StopSignal::Set()
{
    set_ = true;
    uint64_t one = 1;
    // A full counter is still "set"; nothing to do on EAGAIN.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void StopSignal::Reset()
{
    set_ = false;
    uint64_t v;
    while (read(fd_, &v, sizeof v) < 0 && errno == EINTR) {
    }
}

bool StopSignal::IsSet() const
{
    if (set_) return true;
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool StopSignal::WaitUntil(std::chrono::steady_clock::time_point deadline) const
{
    // Without the eventfd nothing wakes the poll: look at the flag in short slices.
    constexpr auto Slice = std::chrono::milliseconds(2);
    for (;;) {
        if (set_) return true;
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return false;
        if (fd_ < 0 && left > Slice) left = Slice;
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{fd_, POLLIN, 0};
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return true;  // a failed wait ends the waiter like the signal
    }
}

bool StopSignal::WaitFor(std::chrono::nanoseconds duration) const
{
    return WaitUntil(std::chrono::steady_clock::now() + duration);
}

}  // namespace kvz485
