#pragma once
// One port of the bus library: a COM port (kinds 0, 1), the RS-485 card
// device (kind 2) or the controller simulator's datagram sockets (kind 3).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "SimulatorFolder.h"

namespace kvz485 {

class StopSignal;

enum PortType : int32_t {
    PortCom = 0,
    PortBluetooth = 1,
    PortCard = 2,
    PortSimulator = 3,
};

constexpr std::size_t ReceiveBufferSize = 1024;
constexpr std::size_t MaxDatagram = 1024;

// Device path of COM number n: entry COM<n> of [PORTS] in the port map file
// (env KVZ485_PORTMAP, else /etc/kvz485/ports.ini), else /dev/ttyS<n-1>.
std::string ComDevicePath(int n);
// Device path of the card driver: entry BUS485K of [PORTS]; empty when none.
std::string CardDevicePath();
// The card driver's own baud rate from the key store, else `fallback`.
uint32_t CardDriverBaud(uint32_t fallback);
// Creates the folder (mode 0700) and checks that it is ours and private.
bool EnsureSimulatorFolder(const std::string& folder);

// The library's "message box": one line on stderr with the system's error text.
void ReportError(const char* caption, int err);

enum class WaitResult { Input, Stopped, Error };

class ComPort {
public:
    ComPort();
    ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    // Closes the current device, stores the three values, opens and sets up.
    // The caller holds Lock() when other threads may use the port.
    bool Open(uint8_t port, int32_t type, uint32_t baud);
    // Closes the device and the simulator sockets.
    void Close();
    bool IsOpen() const { return fd_.load() >= 0; }

    // Whether COM `port` (0 = card device) can be used.
    bool IsAvailable(int16_t port) const;

    // One request and its answer on the master port. `answer` has room for
    // AnswerTextSize bytes; it is always NUL-terminated. Returns complete.
    bool Exchange(const char* request, char* answer);

    // The master set-up (KVZ485_SetMasterPortEx). 1 or 0.
    int32_t SetUpMaster(uint8_t port, int32_t type, uint32_t baud, int16_t timeout, int16_t attempts);

    // Gateway use on the slave port: what has arrived, at most 1023 bytes, into
    // ReceiveBuffer() without waiting; 0 when nothing came.
    int ReadAvailable();
    const char* ReceiveBuffer() const { return receiveBuffer_; }
    // Writes the bytes without waiting for the reader; false on failure.
    bool WriteRaw(const char* data, std::size_t count);
    // Waits until input arrives on the port or the stop signal is set.
    WaitResult WaitForInput(const StopSignal& stop) const;
    // The device's descriptor for poll(), or -1.
    int Fd() const { return fd_.load(); }

    std::mutex& Lock() { return lock_; }

    // Fields, as the port keeps them.
    std::atomic<int32_t> overlapped{0};   // slave port: reads never wait
    std::atomic<uint8_t> portNumber{1};
    std::atomic<int32_t> addressOffset{0};  // slave port: the gateway's MASTERADR
    std::atomic<uint32_t> baudRate{9600};
    std::atomic<int32_t> timeoutMs{100};
    std::atomic<int16_t> attempts{2};
    std::atomic<int32_t> type{PortCom};

    // Simulator socket state (kind 3), for tests and the set-up.
    bool SimulatorReceiveOpen() const { return simReceiveFd_.load() >= 0; }

private:
    bool OpenTty(const std::string& path, bool card, uint32_t lineBaud);
    bool OpenSimulatorReceive();
    void CloseSimulatorReceive();
    void CloseSimulatorSend();
    bool ExchangeCom(const char* request, char* answer, std::size_t& pos, bool& complete);
    bool ExchangeCard(const char* request, char* answer, std::size_t& pos, bool& complete);
    bool ExchangeSimulator(const char* request, char* answer, std::size_t& pos, bool& complete);
    bool WriteAll(const char* data, std::size_t count);
    // Longest time an exchange on the device may receive without an end character.
    std::chrono::steady_clock::duration ReceiveLimit() const;

    std::atomic<int> fd_{-1};
    std::atomic<int> simReceiveFd_{-1};
    std::atomic<uint32_t> lineBaud_{9600};  // the device's line speed (the card's may differ)
    int simSendFd_ = -1;
    std::string simFolder_;
    std::mutex lock_;
    char receiveBuffer_[ReceiveBufferSize] = {};
};

// Applies the answer rule to one byte: end characters complete, 'G'/'g'
// restart the answer text; at most 1024 characters are kept.
void AnswerRule(char byte, char* answer, std::size_t& pos, bool& complete);

}  // namespace kvz485
