#pragma once

// Held by a timer slot or a handler that lets queued input through: a QTimer
// fires again inside the nested loop of a message box or the error dialog,
// and that second call must return at once. Released on every way out.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& busy) : busy_(busy), entered_(!busy) {
        if (entered_)
            busy_ = true;
    }
    ~ReentryGuard() {
        if (entered_)
            busy_ = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

    // False for the nested call, which must return without doing anything.
    bool Entered() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};
