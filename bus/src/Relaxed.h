#pragma once
// Values of the cache and the device table are read by the program's thread,
// the log thread and the gateway without a lock while the scan thread stores
// into them under the bus lock. Each field is therefore a relaxed atomic: a
// reader may see fields of two successive answers, but never a torn field.
#include <atomic>

namespace kvz485 {

template <class T>
class Relaxed {
public:
    constexpr Relaxed() noexcept : v_{} {}
    constexpr Relaxed(T v) noexcept : v_(v) {}
    Relaxed(const Relaxed& o) noexcept : v_(o.load()) {}
    Relaxed& operator=(const Relaxed& o) noexcept { store(o.load()); return *this; }
    Relaxed& operator=(T v) noexcept { store(v); return *this; }
    operator T() const noexcept { return load(); }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> v_;
};

static_assert(sizeof(Relaxed<short>) == sizeof(short));

}  // namespace kvz485
