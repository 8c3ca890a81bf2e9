#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

// The clock of the login: today's date for the daily password and the one
// LoginTimer. Tests put a clock of their own in its place.
namespace UserAccount {

class LoginClock {
public:
    virtual ~LoginClock() = default;
    virtual QDateTime Now() const = 0;
    // Starts the timer, or restarts its interval while it runs. It fires
    // every interval until stopped.
    virtual void StartTimer(std::chrono::milliseconds interval, std::function<void()> expiry) = 0;
    virtual void StopTimer() = 0;
    virtual bool TimerRunning() const = 0;
};

// Not owned; nullptr puts the system clock with a QTimer back.
void SetLoginClock(LoginClock* clock);
LoginClock& Clock();

}  // namespace UserAccount
