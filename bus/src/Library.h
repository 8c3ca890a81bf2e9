#pragma once
// The library-global state: it exists from load to unload. The unload order
// is fixed: stop the three threads (set the signals, join), then delete the
// entries, then close the ports; the locks go last.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "ComPort.h"
#include "DeviceTable.h"
#include "StopSignal.h"

namespace kvz485 {

constexpr std::size_t LogFolderSize = 240;  // 239 characters and NUL

struct Library {
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    ComPort master;
    ComPort slave;
    // Guards the device table and the cache; taken before a port's lock.
    std::mutex busLock;
    DeviceTable table;

    // "evMainLoop", "evSlavePort", "evLogFile".
    StopSignal evMainLoop;
    StopSignal evSlavePort;
    StopSignal evLogFile;

    std::thread scanThread;
    std::thread gatewayThread;
    std::thread logThread;
    // Guards the thread handles against concurrent start/stop calls.
    std::mutex threadLock;

    // Day log state: the log folder as the day log keeps it, and the clock offset.
    std::mutex logFolderLock;
    char logFolder[LogFolderSize] = {};
    std::atomic<int32_t> clockOffset{0};

    std::atomic<uint8_t> protLen{4};
};

// The one library object (created at load, destroyed at unload).
Library& Lib();

// Starts `body` on `handle` when no thread is there. The signal is reset here,
// before the thread starts, so a stop that follows at once is never missed;
// thread bodies therefore do not reset their own signal.
void StartThread(StopSignal& signal, std::thread& handle, std::function<void()> body);
// Sets the signal and waits until the thread has ended; then the handle is
// absent. Nothing happens when there is no thread. Must not be called while
// holding the bus lock, nor from the thread itself.
void StopThread(StopSignal& signal, std::thread& handle);

}  // namespace kvz485
