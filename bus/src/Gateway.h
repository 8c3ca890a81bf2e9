#pragma once
// The gateway of the slave port: a second master sends bus frames to the
// station, which forwards them over the master port and writes the answers
// back, with the second master's addresses shifted by MASTERADR.
#include <cstddef>
#include <cstdint>

#include "BusFrame.h"

namespace kvz485 {

// KVZ485_SetSlavePortEx: 1 or 0.
int32_t Gateway_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout, int16_t attempts,
                               int16_t masteradr);
// Called at unload after all threads have been joined.
void Gateway_Shutdown();

// Longest frame the second master may send before its ETX (checksum included).
constexpr std::size_t GatewayMaxFrameChars = 511;
// The frame store holds that frame, its ETX and a terminator.
constexpr std::size_t GatewayFrameSize = GatewayMaxFrameChars + 2;

// The reception of the second master's bytes and the handling of a complete
// frame, without ports: the thread feeds bytes, forwards what it is told to
// on the master port and writes back the answer it is given.
class GatewayReception {
public:
    enum class Step {
        None,          // nothing to do
        Forward,       // exchange Frame() on the master port, then call Answered()
        RepeatAnswer,  // a repeated query: write Answer() to the slave port now
    };

    // masterAdr: the second master's address of bus address 1 (below 1 counts as 1).
    explicit GatewayReception(int masterAdr);

    // One received byte; entryCount is the library's number of device entries.
    Step Feed(char byte, int entryCount);

    // The frame to forward (checksum and ETX, readdressed), NUL-terminated.
    const char* Frame() const { return frame_; }
    // The master port's outcome for the frame of the last Forward.
    void Answered(bool complete, const char* answer);

    // The answer to write back once the input is drained.
    bool Pending() const { return pending_; }
    void ClearPending() { pending_ = false; }
    const char* Answer() const { return answer_; }

    int State() const { return state_; }
    int ReceivedAddress() const { return received_; }
    uint8_t BusIndex() const { return busIndex_; }

private:
    void Restart(int state);
    Step Complete();
    bool Readdressing() const { return received_ != busIndex_ + 1; }
    void ReaddressAnswer();

    int masterAdr_;
    int state_ = 0;
    char frame_[GatewayFrameSize] = {};
    std::size_t length_ = 0;
    int received_ = 0;
    uint8_t busIndex_ = 0;
    bool query_ = false;  // the frame being forwarded reads
    char answer_[AnswerTextSize] = {};
    bool pending_ = false;
    char lastQuery_[GatewayFrameSize] = {};
};

// The thread's body.
void GatewayThread();

}  // namespace kvz485
