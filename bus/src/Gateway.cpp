#include "Gateway.h"

#include <chrono>
#include <cstring>
#include <mutex>

#include "ComPort.h"
#include "DeviceTable.h"
#include "Library.h"

namespace kvz485 {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void PutTwoDigits(char* p, int value)
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

GatewayReception::GatewayReception(int masterAdr) : masterAdr_(masterAdr < 1 ? 1 : masterAdr) {}

void GatewayReception::Restart(int state)
{
    state_ = state;
    length_ = 0;
    frame_[0] = '\0';
}

GatewayReception::Step GatewayReception::Feed(char byte, int entryCount)
{
    if (byte == 'G') {  // a new frame begins; whatever was collected goes
        Restart(1);
        return Step::None;
    }
    switch (state_) {
    case 1:
        if (!IsDigit(byte)) {
            Restart(0);
            break;
        }
        frame_[0] = 'G';
        frame_[1] = byte;
        length_ = 2;
        received_ = 10 * (byte - '0');
        state_ = 2;
        break;
    case 2: {
        if (!IsDigit(byte)) {
            Restart(0);
            break;
        }
        received_ += byte - '0';
        busIndex_ = static_cast<uint8_t>(received_ - masterAdr_);
        // The table never has more than DeviceSlots entries; the bound also
        // keeps the readdressed bus address at two digits.
        int window = entryCount < DeviceSlots ? entryCount : DeviceSlots;
        if (busIndex_ < window) {
            frame_[length_++] = byte;
            state_ = 3;
        } else {
            Restart(0);
            pending_ = false;
        }
        break;
    }
    case 3:
        if (byte == ETX) {
            state_ = 0;  // the frame itself stays for the caller
            Step s = Complete();
            length_ = 0;
            return s;
        }
        // A NUL would cut the forwarded frame short; the 512th byte has no room.
        if (byte == '\0' || length_ >= GatewayMaxFrameChars) {
            Restart(0);
            break;
        }
        frame_[length_++] = byte;
        break;
    default:
        break;
    }
    return Step::None;
}

GatewayReception::Step GatewayReception::Complete()
{
    frame_[length_] = '\0';
    // Head, address and checksum at least, so the checksum is never read
    // from the address digits.
    if (length_ < 5) return Step::None;
    uint8_t sum = FrameSum(frame_, length_ - 2);
    if (frame_[length_ - 2] != HexDigits[sum >> 4] || frame_[length_ - 1] != HexDigits[sum & 0x0F])
        return Step::None;
    query_ = frame_[length_ - 3] == '=';
    if (Readdressing()) {
        PutTwoDigits(frame_ + 1, busIndex_ + 1);
        frame_[length_ - 2] = '\0';
        AppendChecksum(frame_, sizeof frame_);
    } else {
        frame_[length_] = ETX;
        frame_[length_ + 1] = '\0';
    }
    if (query_) {
        // Asked again before the answer went back: answer from what is held.
        if (pending_ && std::strcmp(frame_, lastQuery_) == 0) return Step::RepeatAnswer;
    } else {
        lastQuery_[0] = '\0';
    }
    answer_[0] = '\0';
    pending_ = false;
    return Step::Forward;
}

void GatewayReception::Answered(bool complete, const char* answer)
{
    std::size_t n = answer ? strnlen(answer, AnswerTextSize - 1) : 0;
    std::memcpy(answer_, answer ? answer : "", n);
    answer_[n] = '\0';
    if (!complete) {
        answer_[0] = '\0';
        pending_ = false;
        if (query_) lastQuery_[0] = '\0';
        return;
    }
    if (Readdressing()) ReaddressAnswer();
    if (query_) {
        pending_ = std::strlen(answer_) > 3;
        std::memcpy(lastQuery_, frame_, sizeof lastQuery_);
    } else {
        pending_ = answer_[0] != '\0';
    }
}

void GatewayReception::ReaddressAnswer()
{
    if (std::strlen(answer_) >= 3) PutTwoDigits(answer_ + 1, received_);
    const char* etx = std::strrchr(answer_, ETX);
    if (!etx) return;  // ACK and NAK keep their form
    std::size_t e = static_cast<std::size_t>(etx - answer_);
    if (e < 5) return;  // no checksum behind the head to replace
    answer_[e - 2] = '\0';
    AppendChecksum(answer_, sizeof answer_);
}

namespace {

void WriteAnswer(ComPort& slave, const char* answer)
{
    std::size_t n = std::strlen(answer);
    if (n > 0) slave.WriteRaw(answer, n);
}

}  // namespace

void GatewayThread()
{
    Library& lib = Lib();
    ComPort& slave = lib.slave;
    GatewayReception rx(slave.addressOffset.load());
    char answer[AnswerTextSize];
    while (slave.IsOpen()) {
        WaitResult w = slave.WaitForInput(lib.evSlavePort);
        if (w == WaitResult::Stopped) return;
        if (w == WaitResult::Error) {
            // A hung-up line reports at once again; look after a while.
            if (lib.evSlavePort.WaitFor(std::chrono::milliseconds(100))) return;
            continue;
        }
        bool gotBytes = false;
        for (;;) {
            if (lib.evSlavePort.IsSet()) return;
            int n = slave.ReadAvailable();
            if (n <= 0) break;
            gotBytes = true;
            const char* received = slave.ReceiveBuffer();
            for (int i = 0; i < n; ++i) {
                switch (rx.Feed(received[i], lib.table.EntryCount())) {
                case GatewayReception::Step::Forward: {
                    // Under the master port's lock only: the cache stays untouched.
                    bool complete = lib.master.Exchange(rx.Frame(), answer);
                    rx.Answered(complete, answer);
                    break;
                }
                case GatewayReception::Step::RepeatAnswer: WriteAnswer(slave, rx.Answer()); break;
                case GatewayReception::Step::None: break;
                }
            }
        }
        if (rx.Pending()) {
            WriteAnswer(slave, rx.Answer());
            rx.ClearPending();
        }
        // Readable, yet nothing to read: a hung-up line, which stays readable.
        if (!gotBytes && lib.evSlavePort.WaitFor(std::chrono::milliseconds(100))) return;
    }
}

int32_t Gateway_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t /*timeout*/,
                               int16_t /*attempts*/, int16_t masteradr)
{
    Library& lib = Lib();
    ComPort& slave = lib.slave;
    slave.addressOffset = masteradr < 1 ? 1 : masteradr;
    StopThread(lib.evSlavePort, lib.gatewayThread);
    if (port == 0) return 1;
    if (!slave.IsOpen() || slave.portNumber.load() != port || slave.baudRate.load() != baud ||
        slave.type.load() != type) {
        std::lock_guard<std::mutex> g(slave.Lock());
        slave.overlapped = 1;
        slave.Open(port, type, baud);
    }
    if (!slave.IsOpen()) return 0;
    StartThread(lib.evSlavePort, lib.gatewayThread, GatewayThread);
    std::lock_guard<std::mutex> g(lib.threadLock);
    return lib.gatewayThread.joinable() ? 1 : 0;
}

void Gateway_Shutdown() {}

}  // namespace kvz485
