/*
 * Opens and drives one bus port: a serial terminal named by the port map, the RS-485 card device
 * whose line speed comes from the key store, or two Unix datagram sockets in a private folder for
 * the simulator. Exchange holds the port mutex for one request and answer and dispatches on type
 * to ExchangeCom, ExchangeCard or ExchangeSimulator. Each of these writes the request, then feeds
 * received bytes through AnswerRule into the answer until an end character arrives or a deadline
 * passes. SetUpMaster stores the time-out and attempts and reopens only when something changed.
 * fd_ and simReceiveFd_ are swapped to -1 before closing, so each descriptor is closed only once.
 */
#include "ComPort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

#include "BusFrame.h"
#include "StopSignal.h"

namespace kvz485 {

using Clock = std::chrono::steady_clock;

namespace {

// When a signal interrupts the sleep, clock_nanosleep writes the remaining time back into ts, so
// the loop sleeps only what is left; zero or negative values return at once.
void SleepMs(long ms)
{
    if (ms <= 0) return;
    // For example, 1500 ms becomes 1 second and 500000000 nanoseconds.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
}

// 1 readable, 0 time is up, -1 error or hang-up without data.
int WaitReadable(int fd, Clock::time_point deadline)
{
    // The remaining time is recomputed on every pass, so an EINTR retry never waits past the
    // deadline; a passed deadline becomes a zero-length poll that still reports data already
    // waiting.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        if (left < 0) left = 0;
        timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        pollfd p{fd, POLLIN, 0};
        int r = ppoll(&p, 1, &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) return 0;
        if (p.revents & POLLIN) return 1;
        // POLLHUP or POLLERR without POLLIN ends the wait as an error rather than spinning.
        return -1;
    }
}

// Strips spaces, tabs, CR and LF at both ends; a line of only such characters gives an empty
// string.
std::string Trim(const std::string& s)
{
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps bytes above 127 out of tolower's negative range.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string PortMapFile()
{
    const char* e = std::getenv("KVZ485_PORTMAP");
    // A set but empty variable falls back to the default file.
    return (e && *e) ? e : "/etc/kvz485/ports.ini";
}

// Value of `key` in section [PORTS] of the port map; empty when none.
std::string PortMapEntry(const std::string& key)
{
    // Blank lines and lines starting with ';' or '#' are skipped; a section header without ']'
    // ends the [PORTS] section; the first matching key wins. For example, "com3 = /dev/ttyUSB0"
    // under [Ports] gives "/dev/ttyUSB0" for key "COM3".
    std::ifstream in(PortMapFile(), std::ios::binary);
    if (!in) return {};
    std::string line;
    bool inPorts = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            auto close = t.find(']');
            inPorts = close != std::string::npos && EqualNoCase(Trim(t.substr(1, close - 1)), "PORTS");
            continue;
        }
        if (!inPorts) continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (EqualNoCase(Trim(t.substr(0, eq)), key)) return Trim(t.substr(eq + 1));
    }
    return {};
}

bool BaudConstant(uint32_t baud, speed_t& out)
{
    // Only the listed rates are accepted; any other rate makes OpenTty fail with EINVAL.
    static const struct { uint32_t baud; speed_t c; } table[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
        {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},
        {500000, B500000}, {921600, B921600},
    };
    for (const auto& e : table)
        if (e.baud == baud) {
            out = e.c;
            return true;
        }
    return false;
}

// Process-wide, so a refused RS-485 mode is printed once however often ports are opened.
std::atomic<bool> g_rs485Reported{false};

// TIOCEXCL stays on the terminal while anyone else holds it open; clear it so
// the port can be opened again.
void CloseDevice(int fd)
{
    // Callers pass fd_.exchange(-1) unchecked; -1 means nothing was open.
    if (fd < 0) return;
    ioctl(fd, TIOCNXCL);
    close(fd);
}

}  // namespace

void ReportError(const char* caption, int err)
{
    std::string text = std::error_code(err, std::system_category()).message();
    std::fprintf(stderr, "KVZ485: %s: %s\n", caption, text.c_str());
}

std::string ComDevicePath(int n)
{
    std::string path = PortMapEntry("COM" + std::to_string(n));
    if (!path.empty()) return path;
    // Without a map entry, COM1 becomes /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string CardDevicePath() { return PortMapEntry("BUS485K"); }

std::string KeyStoreFile()
{
    const char* e = std::getenv("KVZ_KEYSTORE");
    if (e && *e) return e;
    // Beside the library, which is the program folder of the station.
    Dl_info info{};
    // dladdr on this function gives the path of the loaded library; without a slash the bare name
    // is used, relative to the working directory.
    if (dladdr(reinterpret_cast<void*>(&KeyStoreFile), &info) == 0 || !info.dli_fname) return {};
    std::string self = info.dli_fname;
    auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string("keystore.reg") : self.substr(0, slash + 1) + "keystore.reg";
}

uint32_t CardDriverBaud(uint32_t fallback)
{
    // The card driver keeps its baud rate in its service key; the station's
    // port settings page writes it there, not into the port set-up call.
    std::ifstream in(KeyStoreFile(), std::ios::binary);
    if (!in) return fallback;
    const std::string wanted = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\BUS485K\\Parameters";
    std::string line;
    bool inKey = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty()) continue;
        if (t.front() == '[') {
            auto close = t.rfind(']');
            // The closing bracket is found from the end, and the whole key path is compared
            // without regard to letter case.
            inKey = close != std::string::npos && EqualNoCase(t.substr(1, close - 1), wanted);
            continue;
        }
        if (!inKey) continue;
        auto eq = t.find('=');
        if (eq == std::string::npos || !EqualNoCase(Trim(t.substr(0, eq)), "\"Baud Rate\"")) continue;
        std::string v = Trim(t.substr(eq + 1));
        // The value must be "dword:" followed by exactly eight hex digits; the first "Baud Rate"
        // entry decides, and a malformed one returns the fallback without searching further. For
        // example, "dword:00002580" gives 0x2580 = 9600.
        if (v.rfind("dword:", 0) != 0 || v.size() != 14) return fallback;
        char* end = nullptr;
        unsigned long baud = std::strtoul(v.c_str() + 6, &end, 16);
        if (!end || *end != '\0' || baud == 0) return fallback;
        return static_cast<uint32_t>(baud);
    }
    return fallback;
}


namespace {
// A folder of ours that nobody else may enter; created when missing.
bool EnsurePrivateDir(const std::string& dir)
{
    // An existing folder is accepted; lstat does not follow links, so a symbolic link fails the
    // directory test. The owner must be the effective user, and group and other bits must all be
    // clear.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        std::fprintf(stderr, "KVZ485: Error: %s is not a private folder of this user\n", dir.c_str());
        return false;
    }
    return true;
}
}  // namespace

bool EnsureSimulatorFolder(const std::string& folder)
{
    // Trailing slashes are dropped, keeping a lone "/".
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (!(x && *x)) {
        // /tmp/kvz-<uid>: shared /tmp, so the parent must be ours too.
        auto slash = dir.rfind('/');
        // Only the parent one level up is created; a missing grandparent makes mkdir fail.
        if (slash == std::string::npos || !EnsurePrivateDir(dir.substr(0, slash))) return false;
    }
    return EnsurePrivateDir(dir);
}

void AnswerRule(char byte, char* answer, std::size_t& pos, bool& complete)
{
    // End characters are stored as well. A 'G' or 'g' restarts the text at position 0 and clears
    // complete, so noise or an echo before the frame head is discarded. For example, "xxG01…"
    // followed by ETX leaves an answer starting at 'G'.
    if (byte == ETX || byte == ACK || byte == NAK) {
        complete = true;
    } else if (byte == 'G' || byte == 'g') {
        complete = false;
        pos = 0;
    }
    // Only 1024 characters are stored, so the caller's answer[pos] = '\0' stays inside
    // AnswerTextSize; end characters beyond that still set complete.
    if (pos < AnswerTextSize - 1) {
        answer[pos] = byte;
        ++pos;
    }
}

ComPort::ComPort() = default;

ComPort::~ComPort() { Close(); }

void ComPort::Close()
{
    // Exchanging to -1 first means a second Close finds nothing to close.
    CloseDevice(fd_.exchange(-1));
    CloseSimulatorReceive();
    CloseSimulatorSend();
}

void ComPort::CloseSimulatorReceive()
{
    int fd = simReceiveFd_.exchange(-1);
    if (fd >= 0) {
        close(fd);
        // Removing the bound path lets the next bind on the same name succeed.
        unlink((simFolder_ + "RECEIVE").c_str());
    }
}

void ComPort::CloseSimulatorSend()
{
    if (simSendFd_ >= 0) close(simSendFd_);
    simSendFd_ = -1;
}

bool ComPort::Open(uint8_t port, int32_t kind, uint32_t baud)
{
    // The old device is closed even when the new one fails. Port, kind and baud are stored anyway,
    // but IsOpen stays false, so SetUpMaster will try again. Kind 1 takes the COM path.
    CloseDevice(fd_.exchange(-1));
    portNumber = port;
    type = kind;
    baudRate = baud;
    if (kind == PortCard) {
        std::string path = CardDevicePath();
        if (path.empty()) return false;
        return OpenTty(path, true, CardDriverBaud(baud));
    }
    return OpenTty(ComDevicePath(port), false, baud);
}

bool ComPort::OpenTty(const std::string& path, bool card, uint32_t lineBaud)
{
    // O_NONBLOCK keeps open from waiting on modem lines and makes reads return at once; WriteAll
    // copes with EAGAIN.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Exclusive: TIOCEXCL keeps other users out, the lock also tells root's
    // second opener (and IsAvailable) that the port is busy.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }

    // Raw 8N1 without hardware or software flow control; CLOCAL ignores modem status; VMIN and
    // VTIME of zero let read return whatever is there.
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ReportError("Error: GetCommState", errno);
        close(fd);
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    speed_t speed;
    int err = 0;
    if (!BaudConstant(lineBaud, speed)) err = EINVAL;
    else if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0 || tcsetattr(fd, TCSANOW, &tio) != 0)
        err = errno;
    if (err) {
        ReportError("Error: SetCommState", err);
        close(fd);
        return false;
    }
    // The card runs in RS-485 mode with RTS asserted while sending; a driver that refuses is still
    // used, with one notice.
    if (card) {
        serial_rs485 rs{};
        rs.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        if (ioctl(fd, TIOCSRS485, &rs) != 0 && !g_rs485Reported.exchange(true)) {
            int e = errno;
            std::string text = std::error_code(e, std::system_category()).message();
            std::fprintf(stderr, "KVZ485: %s refuses RS-485 mode (%s); used as it is\n", path.c_str(), text.c_str());
        }
    }
    ioctl(fd, TIOCEXCL);
    // lineBaud_ is stored before fd_ is published, so ReceiveLimit uses the speed of the device
    // now in use.
    lineBaud_ = lineBaud;
    fd_ = fd;
    return true;
}

bool ComPort::IsAvailable(int16_t port) const
{
    // This port, already open, counts as available. Otherwise a trial open and a lock test decide;
    // closing the trial descriptor releases that lock again.
    if (port == portNumber.load() && IsOpen()) return true;
    if (port < 0) return false;
    std::string path = port == 0 ? CardDevicePath() : ComDevicePath(port);
    if (path.empty()) return false;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

bool ComPort::WriteAll(const char* data, std::size_t count)
{
    int fd = fd_.load();
    if (fd < 0) return false;
    // One total deadline of at least 100 ms covers the whole write, not each chunk.
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs.load(), 100));
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN or a zero-byte write waits for POLLOUT within the time that is left; any other
        // error fails at once.
        if (n < 0 && errno != EAGAIN) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

bool ComPort::Exchange(const char* request, char* answer)
{
    // The mutex serialises exchanges with SetUpMaster's reopening.
    std::lock_guard<std::mutex> g(lock_);
    bool complete = false;
    std::size_t pos = 0;
    // Emptied first, so a failed exchange leaves an empty answer.
    answer[0] = '\0';
    SleepMs(5);
    switch (type.load()) {
    case PortCard: ExchangeCard(request, answer, pos, complete); break;
    case PortSimulator: ExchangeSimulator(request, answer, pos, complete); break;
    default: ExchangeCom(request, answer, pos, complete); break;
    }
    // pos is at most 1024, so the terminator fits the AnswerTextSize store.
    answer[pos] = '\0';
    return complete;
}

Clock::duration ComPort::ReceiveLimit() const
{
    // Twice a full answer's time on the line (10 bits a character) beyond the time-out.
    const uint32_t baud = std::max<uint32_t>(lineBaud_.load(), 300);
    const int64_t wireMs = int64_t{2} * int64_t{AnswerTextSize - 1} * 10 * 1000 / baud;
    return std::chrono::milliseconds(std::max(timeoutMs.load(), 0) + wireMs);
}

bool ComPort::ExchangeCom(const char* request, char* answer, std::size_t& pos, bool& complete)
{
    int fd = fd_.load();
    if (fd < 0) return false;
    // Drops stale input and unsent output so an earlier answer cannot be taken for this one.
    tcflush(fd, TCIOFLUSH);
    std::size_t len = std::strlen(request);
    if (!WriteAll(request, len)) return false;
    // One millisecond a character, close to 10 bits at 9600 baud (about 1.04 ms).
    SleepMs(static_cast<long>(len));  // the request's time on the wire
    const auto timeout = std::chrono::milliseconds(std::max(timeoutMs.load(), 0));
    // A line that never stops sending would otherwise keep the port for ever.
    const auto limit = Clock::now() + ReceiveLimit();
    for (;;) {
        // The time-out is the silence allowed between reads and is renewed after each read; limit
        // caps the whole reception. All bytes of one read pass through AnswerRule before complete
        // is checked.
        if (WaitReadable(fd, std::min(Clock::now() + timeout, limit)) != 1) break;
        ssize_t n = read(fd, receiveBuffer_, ReceiveBufferSize - 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) AnswerRule(receiveBuffer_[i], answer, pos, complete);
        if (complete) break;
    }
    return complete;
}

// Unlike the COM path, nothing is flushed, and the device is polled with a read every 20 ms
// instead of poll(). Arriving data renews the silence timer; with a zero time-out the loop ends
// after the first pass.
bool ComPort::ExchangeCard(const char* request, char* answer, std::size_t& pos, bool& complete)
{
    int fd = fd_.load();
    if (fd < 0) return false;
    if (!WriteAll(request, std::strlen(request))) return false;
    const auto timeout = std::chrono::milliseconds(std::max(timeoutMs.load(), 0));
    auto last = Clock::now();
    const auto limit = last + ReceiveLimit();
    for (;;) {
        SleepMs(20);
        ssize_t n = read(fd, receiveBuffer_, ReceiveBufferSize - 1);
        if (n > 0) {
            last = Clock::now();
            for (ssize_t i = 0; i < n; ++i) AnswerRule(receiveBuffer_[i], answer, pos, complete);
        }
        auto now = Clock::now();
        if (complete || now - last >= timeout || now >= limit) break;
    }
    return complete;
}

bool ComPort::OpenSimulatorReceive()
{
    std::string folder = SimulatorFolder();
    if (!EnsureSimulatorFolder(folder)) return false;
    std::string path = folder + "RECEIVE";
    sockaddr_un addr{};
    // sun_path must take the path and its NUL.
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    struct stat st{};
    // Only a socket is removed; a regular file of that name makes bind fail instead.
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(path.c_str());  // left by an earlier run
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    // Remembered so the send side and CloseSimulatorReceive use the same folder.
    simFolder_ = folder;
    simReceiveFd_ = fd;
    return true;
}

bool ComPort::ExchangeSimulator(const char* request, char* answer, std::size_t& pos, bool& complete)
{
    int rfd = simReceiveFd_.load();
    // Leftover datagrams are drained first, so a late answer to an earlier request is not taken
    // for this one.
    if (rfd >= 0) {
        while (recv(rfd, receiveBuffer_, ReceiveBufferSize, MSG_DONTWAIT) >= 0) {
        }
    }
    // The send socket is connected on first use and kept; a failed or short send closes it so the
    // next exchange connects anew.
    if (simSendFd_ < 0) {
        std::string path = (simFolder_.empty() ? SimulatorFolder() : simFolder_) + "SEND";
        sockaddr_un addr{};
        if (path.size() >= sizeof addr.sun_path) return false;
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return false;
        }
        simSendFd_ = fd;
    }
    // Longer requests are cut to MaxDatagram bytes.
    std::size_t len = std::min(std::strlen(request), MaxDatagram);
    if (send(simSendFd_, request, len, MSG_DONTWAIT | MSG_NOSIGNAL) != static_cast<ssize_t>(len)) {
        CloseSimulatorSend();
        return false;
    }
    // Without a receive socket the request is still sent, but no answer can come.
    if (rfd < 0) return false;
    // A total time from the write, not renewed by arriving data.
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs.load(), 0));
    while (!complete) {
        if (WaitReadable(rfd, deadline) != 1) break;
        ssize_t last = -1;
        for (;;) {  // every waiting message replaces the one before
            ssize_t n = recv(rfd, receiveBuffer_, ReceiveBufferSize, MSG_DONTWAIT);
            if (n < 0) break;
            last = n;
        }
        // Only the newest datagram is applied; the loop waits for further ones until complete or
        // the deadline.
        for (ssize_t i = 0; i < last && !complete; ++i) AnswerRule(receiveBuffer_[i], answer, pos, complete);
    }
    return complete;
}

int32_t ComPort::SetUpMaster(uint8_t port, int32_t kind, uint32_t baud, int16_t timeout, int16_t tries)
{
    timeoutMs = static_cast<int32_t>(timeout);
    // For example, 0 attempts become 1 and 50 become 20; the time-out is stored as given, and
    // exchanges treat a negative one as 0.
    attempts = static_cast<int16_t>(std::clamp<int>(tries, 1, 20));
    if (kind == PortSimulator) {
        // Like every other reopening, under the port lock: an exchange may be running.
        std::lock_guard<std::mutex> g(lock_);
        // An already open simulator returns at once and keeps its sockets.
        if (type.load() == PortSimulator && SimulatorReceiveOpen()) return 1;
        if (type.load() != PortSimulator) {
            type = PortSimulator;
            CloseDevice(fd_.exchange(-1));
        }
        // A send socket kept from an earlier simulator run points at a socket
        // that may be gone; the next exchange connects anew.
        CloseSimulatorSend();
        return OpenSimulatorReceive() ? 1 : 0;
    }
    // An unchanged open device returns 1 without taking the lock or reopening.
    if (IsOpen() && portNumber.load() == port && type.load() == kind && baudRate.load() == baud) return 1;
    std::lock_guard<std::mutex> g(lock_);
    // Simulator sockets are closed before a device is opened, so only one transport stays active.
    CloseSimulatorReceive();
    CloseSimulatorSend();
    return Open(port, kind, baud) ? 1 : 0;
}

int ComPort::ReadAvailable()
{
    int fd = fd_.load();
    if (fd < 0) return 0;
    ssize_t n;
    do {
        // One read without waiting, retried only on EINTR; EAGAIN and other errors give 0. At most
        // 1023 bytes are read.
        n = read(fd, receiveBuffer_, ReceiveBufferSize - 1);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<int>(n) : 0;
}

bool ComPort::WriteRaw(const char* data, std::size_t count) { return WriteAll(data, count); }

WaitResult ComPort::WaitForInput(const StopSignal& stop) const
{
    int fd = fd_.load();
    // A signal without its descriptor cannot wake the poll: wait in slices then.
    const int slice = stop.Fd() >= 0 ? -1 : 10;
    for (;;) {
        if (stop.IsSet()) return WaitResult::Stopped;
        pollfd p[2] = {{stop.Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        int r = poll(p, 2, slice);
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Error;
        }
        if (r == 0) continue;
        // When both are ready, the stop signal wins over input; error events without POLLIN on
        // either end the wait as Error.
        if (p[0].revents & POLLIN) return WaitResult::Stopped;
        if (p[1].revents & POLLIN) return WaitResult::Input;
        return WaitResult::Error;
    }
}

}  // namespace kvz485
