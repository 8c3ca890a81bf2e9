#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work that may take long or hang (a copy of a large tree, the free space of
// a network drive that no longer answers) runs on a thread of its own. The
// calling user-interface thread waits in an event loop that paints and runs
// timers but lets no operator input in, so the window stays alive without a
// second gesture starting meanwhile. Off the user-interface thread (or
// without an application) the caller simply blocks.
//
// A work that does not end within the time-out goes on alone: it must own
// everything it touches (capture by value, never references to the caller).
namespace OffThread {

// Reports progress from the work's thread: bytes (or steps) done and in all.
using Reporter = std::function<void(int64_t done, int64_t total)>;

// Runs body and waits; true when it ended within timeoutMs (< 0: no limit).
// onProgress, when given, is called on the waiting thread with the latest
// report while the wait lasts (never after it returned).
bool RunDetached(std::function<void(const Reporter& report)> body, int timeoutMs,
                 std::function<void(int64_t done, int64_t total)> onProgress = {});

// The work's result, or nothing when it did not end in time.
template <class T>
std::optional<T> Run(std::function<T()> work, int timeoutMs = -1) {
    auto result = std::make_shared<std::optional<T>>();
    auto body = [result, work = std::move(work)](const Reporter&) { *result = work(); };
    if (!RunDetached(std::move(body), timeoutMs))
        return std::nullopt;
    return std::move(*result);
}

// The same with progress reports.
template <class T>
std::optional<T> RunWithProgress(std::function<T(const Reporter& report)> work,
                                 std::function<void(int64_t done, int64_t total)> onProgress,
                                 int timeoutMs = -1) {
    auto result = std::make_shared<std::optional<T>>();
    auto body = [result, work = std::move(work)](const Reporter& report) { *result = work(report); };
    if (!RunDetached(std::move(body), timeoutMs, std::move(onProgress)))
        return std::nullopt;
    return std::move(*result);
}

// Hands a call from any thread to the application's thread, in the order of
// the calls. The call and what it captures pass through a lock of this
// module, never through Qt's event queue alone, whose locks the thread
// checker cannot see. Nothing happens without an application.
void PostToApp(std::function<void()> call);

// On the application's thread: runs the calls handed over so far.
void DeliverPosted();

}  // namespace OffThread
