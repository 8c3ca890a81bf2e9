#pragma once

// The identification, the online and offline switch and the relearn let
// queued input through while they rebuild Devices and Zones. One of them
// started from there would rebuild the tables under the running one, so it
// returns at once; they call each other only through the inner forms.
namespace BusMode {

class Guard {
public:
    Guard() : entered_(!busy_) {
        if (entered_)
            busy_ = true;
    }
    ~Guard() {
        if (entered_)
            busy_ = false;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // False: another one runs; the caller returns at once.
    bool Entered() const { return entered_; }
    static bool Busy() { return busy_; }

private:
    static inline bool busy_ = false;
    bool entered_;
};

}  // namespace BusMode

namespace Functions::Inner {

// Without the guard: for the calls of the three among themselves.
void IdentifyKVZ();
void SetOnlineBetrieb(bool online);

}  // namespace Functions::Inner
