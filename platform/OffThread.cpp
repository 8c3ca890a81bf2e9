#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace OffThread {

namespace {

// Shared by the waiting thread and the work's thread; lives as long as
// either holds it.
struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // Touched on the waiting (user-interface) thread only.
    QEventLoop* loop = nullptr;
    bool waiting = true;
    std::function<void(int64_t, int64_t)> onProgress;
    // The latest report; a delivery is queued only when none is pending.
    std::atomic<int64_t> progressDone{0};
    std::atomic<int64_t> progressTotal{0};
    std::atomic<bool> deliveryQueued{false};
};

}  // namespace

bool RunDetached(std::function<void(const Reporter& report)> body, int timeoutMs,
                 std::function<void(int64_t, int64_t)> onProgress) {
    auto state = std::make_shared<State>();
    QCoreApplication* app = QCoreApplication::instance();
    const bool withLoop = app && QThread::currentThread() == app->thread();
    state->onProgress = std::move(onProgress);
    const bool reports = withLoop && bool(state->onProgress);

    Reporter report = [state, app, reports](int64_t done, int64_t total) {
        if (!reports)
            return;
        state->progressDone = done;
        state->progressTotal = total;
        if (state->deliveryQueued.exchange(true))
            return;
        QMetaObject::invokeMethod(app, [state] {
            state->deliveryQueued = false;
            if (state->waiting && state->onProgress)
                state->onProgress(state->progressDone.load(), state->progressTotal.load());
        }, Qt::QueuedConnection);
    };

    std::thread([state, app, withLoop, body = std::move(body), report] {
        body(report);
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->cv.notify_all();
        if (withLoop && QCoreApplication::instance() == app) {
            QMetaObject::invokeMethod(app, [state] {
                if (state->loop)
                    state->loop->quit();
            }, Qt::QueuedConnection);
        }
    }).detach();

    bool done = false;
    if (withLoop) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        {
            std::lock_guard lock(state->mutex);
            done = state->done;
        }
        if (!done) {
            state->loop = &loop;
            if (timeoutMs >= 0)
                limit.start(timeoutMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            state->loop = nullptr;
        }
        std::lock_guard lock(state->mutex);
        done = state->done;
    } else {
        std::unique_lock lock(state->mutex);
        if (timeoutMs < 0)
            state->cv.wait(lock, [&] { return state->done; });
        else
            state->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->done; });
        done = state->done;
    }
    if (done && reports && state->onProgress)
        state->onProgress(state->progressDone.load(), state->progressTotal.load());
    state->waiting = false;
    return done;
}

}  // namespace OffThread
