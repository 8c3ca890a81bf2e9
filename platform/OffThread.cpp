#include "platform/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace OffThread {

namespace {

// One custom event per handed-over call. Qt creates and checks nothing of
// ours: the event only wakes the mailbox, which runs the calls of its own
// queue oldest first (all of them: an event lost with an application that
// ended must not leave a call behind for the next one to run out of turn).
const QEvent::Type kPosted = QEvent::Type(QEvent::User + 0x4b5a);

class Mailbox final : public QObject {
public:
    void Push(std::function<void()> call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

protected:
    void customEvent(QEvent*) override {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(mutex_);
                if (calls_.empty())
                    return;
                call = std::move(calls_.front());
                calls_.pop_front();
            }
            call();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

// Lives on the application's thread as long as the process.
Mailbox* TheMailbox(QCoreApplication* app) {
    static std::mutex mutex;
    static Mailbox* box = nullptr;
    std::lock_guard lock(mutex);
    if (!box) {
        box = new Mailbox;
        if (box->thread() != app->thread())
            box->moveToThread(app->thread());
    }
    return box;
}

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

    Reporter report = [state, reports](int64_t done, int64_t total) {
        if (!reports)
            return;
        state->progressDone = done;
        state->progressTotal = total;
        if (state->deliveryQueued.exchange(true))
            return;
        PostToApp([state] {
            state->deliveryQueued = false;
            if (state->waiting && state->onProgress)
                state->onProgress(state->progressDone.load(), state->progressTotal.load());
        });
    };

    std::thread([state, app, withLoop, body = std::move(body), report] {
        body(report);
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->cv.notify_all();
        if (withLoop && QCoreApplication::instance() == app) {
            PostToApp([state] {
                if (state->loop)
                    state->loop->quit();
            });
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

void PostToApp(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    Mailbox* box = TheMailbox(app);
    box->Push(std::move(call));
    QCoreApplication::postEvent(box, new QEvent(kPosted));
}

void DeliverPosted() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(TheMailbox(app), kPosted);
}

}  // namespace OffThread
