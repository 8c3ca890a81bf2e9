/*
 * Owns the one Library object and the start and stop of its threads. A namespace-scope initializer
 * calls Lib() during load, so the object exists before any export runs, and its destructor runs at
 * unload. StartThread, StopThread and the destructor all hold threadLock while they touch a thread
 * handle. The destructor sets all three stop signals and joins the threads before it shuts down
 * the gateway and day log, deletes the table and closes the ports.
 */
#include "Library.h"

#include <cstdio>
#include <system_error>

#include "DayLog.h"
#include "Gateway.h"

namespace kvz485 {

Library::Library() = default;

Library::~Library()
{
    // Threads first: nothing they touch may go before they have ended.
    evSlavePort.Set();
    evLogFile.Set();
    evMainLoop.Set();
    {
        std::lock_guard<std::mutex> g(threadLock);
        for (std::thread* t : {&gatewayThread, &logThread, &scanThread}) {
            if (t->joinable()) {
                // A thread cannot join itself because join would throw, so a thread that is
                // running the unload is detached instead.
                if (t->get_id() == std::this_thread::get_id())
                    t->detach();
                else
                    t->join();
            }
        }
    }
    Gateway_Shutdown();
    DayLog_Shutdown();
    {
        std::lock_guard<std::mutex> g(busLock);
        table.DeleteAll();
    }
    slave.Close();
    master.Close();
}

Library& Lib()
{
    static Library lib;
    return lib;
}

namespace {
// The library object exists from load on, not from its first use.
[[maybe_unused]] const bool g_created = (Lib(), true);
}  // namespace

void StartThread(StopSignal& signal, std::thread& handle, std::function<void()> body)
{
    std::lock_guard<std::mutex> g(Lib().threadLock);
    if (handle.joinable()) return;
    signal.Reset();
    try {
        handle = std::thread(std::move(body));
    } catch (const std::system_error& e) {
        ReportError("Error: CreateThread", e.code().value());
    }
}

void StopThread(StopSignal& signal, std::thread& handle)
{
    std::lock_guard<std::mutex> g(Lib().threadLock);
    if (!handle.joinable()) return;
    signal.Set();
    try {
        handle.join();
    } catch (const std::system_error& e) {
        ReportError("Error: StopThread", e.code().value());
        // The failed handle is detached so that it is no longer joinable; a later StartThread can
        // then start a new thread on it.
        handle.detach();
    }
}

}  // namespace kvz485
