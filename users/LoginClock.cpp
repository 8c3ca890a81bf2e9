/*
 * Supplies the login's clock: Clock() gives the clock set through SetLoginClock, or else a
 * process-wide SystemClock that reads the wall clock and drives one QTimer made on first use.
 */
#include "users/LoginClock.h"

#include <QTimer>

#include <memory>

namespace UserAccount {

namespace {

class SystemClock final : public LoginClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }

    void StartTimer(std::chrono::milliseconds interval, std::function<void()> expiry) override
    {
        // The timer and its single connection are made on the first start only; later starts just
        // replace expiry_, so the one lambda always calls the newest callback and a restart never
        // adds a second connection.
        if (!timer_) {
            timer_ = std::make_unique<QTimer>();
            QObject::connect(timer_.get(), &QTimer::timeout, [this] {
                if (expiry_)
                    expiry_();
            });
        }
        expiry_ = std::move(expiry);
        timer_->start(interval);
    }

    void StopTimer() override
    {
        if (timer_)
            timer_->stop();
    }

    bool TimerRunning() const override { return timer_ && timer_->isActive(); }

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> expiry_;
};

SystemClock& systemClock()
{
    static SystemClock* clock = new SystemClock;  // outlives every window
    return *clock;
}

LoginClock* g_clock = nullptr;

}  // namespace

void SetLoginClock(LoginClock* clock) { g_clock = clock; }

LoginClock& Clock() { return g_clock ? *g_clock : systemClock(); }

}  // namespace UserAccount
