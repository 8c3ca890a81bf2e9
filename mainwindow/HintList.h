#pragma once

#include <functional>

class QTimer;

// The hint timer's work (TimerCheckHintList, 100 ms): shows the first queued
// hint of HintQueue in the message box and removes it; hint 500 then learns
// the controllers anew. One hint message at a time, in the order queued.
class HintList {
public:
    // The timer the tick switches off and on again; relearn runs after hint 500.
    HintList(QTimer* timer, std::function<void()> relearn);

    // TimerCheckHintList_Timer.
    void Tick();

private:
    QTimer* timer_;
    std::function<void()> relearn_;
    bool busy_ = false;
};
