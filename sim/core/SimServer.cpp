/*
 * Runs the simulator's I/O loop. Open creates a self-wake pipe and makes sure the private socket
 * folder exists. It then binds either the SEND datagram socket or sets up a serial device in raw
 * mode, and in both cases binds CONTROL. Run polls the wake pipe, CONTROL and the request channel
 * with a 100 ms timeout and advances the shared station model by the elapsed real time under the
 * shared lock. It passes each complete request to Answer, which asks the responder under the lock
 * and then sends the reply unlocked. The destructor closes every open descriptor and unlinks only
 * the socket files this instance bound.
 */
#include "SimServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "BusFrame.h"
#include "ControlCommands.h"

namespace kvzsim {

namespace {

// Largest request or control datagram read at once; a longer datagram is cut to this size by recv.
constexpr std::size_t MaxDatagram = 1024;
// Upper bound for a buffered serial frame; a frame that would grow past it is dropped whole.
constexpr std::size_t MaxSerialFrame = 600;
// Poll timeout and also the shortest interval between model advances, so the model moves about ten
// times a second even with no traffic.
constexpr int TickMs = 100;

// An existing folder (EEXIST) is accepted only after the check below. lstat does not follow a
// symbolic link, so a link passes neither the directory test nor the owner test, and any group or
// other permission bit fails the 077 test.
bool PrivateDir(const std::string& dir, std::string& error)
{
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        error = dir + " is not a private folder of this user";
        return false;
    }
    return true;
}

// The path plus its terminating NUL must fit in sun_path; the copy includes the NUL.
bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Binds a datagram socket at path. A socket file left by a crashed run is
// replaced; one that a running program still serves is not.
int BindDatagram(const std::string& path, std::string& error)
{
    sockaddr_un addr{};
    if (!MakeAddress(path, addr)) {
        error = "socket path too long: " + path;
        return -1;
    }
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is no socket";
            return -1;
        }
        // A connect to the path succeeds only while some process still has a socket bound there;
        // for a file left behind it fails, and the file is then unlinked so bind can reuse the
        // name.
        int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        bool alive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) close(probe);
        if (alive) {
            error = "another simulator already serves " + path;
            return -1;
        }
        unlink(path.c_str());
    }
    // Non-blocking, so the receive loops in HandleDatagram and HandleControl end once the queue is
    // empty.
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = "cannot bind " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

}  // namespace


// Trailing slashes are stripped, though a lone "/" is kept. Without XDG_RUNTIME_DIR the parent
// folder must also be created or found private; with it only the folder itself is checked.
bool EnsureSimulatorFolder(const std::string& folder, std::string& error)
{
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (!(x && *x)) {
        std::size_t slash = dir.rfind('/');
        if (slash == std::string::npos || !PrivateDir(dir.substr(0, slash), error)) return false;
    }
    return PrivateDir(dir, error);
}

// Only the listed standard rates map to a termios constant; Open rejects the 0 returned for any
// other rate.
unsigned BaudConstant(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

SimServer::SimServer(Station& station, std::mutex& lock) : station_(station), lock_(lock), responder_(station) {}

// Descriptors still at -1 are skipped. A socket file is unlinked only if this instance bound it,
// so a path refused because another simulator serves it is left alone.
SimServer::~SimServer()
{
    for (int fd : {sendFd_, serialFd_, controlFd_, wakeRead_, wakeWrite_})
        if (fd >= 0) close(fd);
    if (boundSend_) unlink((folder_ + "SEND").c_str());
    if (boundControl_) unlink((folder_ + "CONTROL").c_str());
}

bool SimServer::Open(const ServerOptions& options, std::string& error)
{
    int p[2];
    // Both ends are non-blocking, so Stop's write never blocks inside a signal handler and Run's
    // drain loop stops when the pipe is empty. The pipe is created first so Stop works whatever
    // fails later.
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    wakeRead_ = p[0];
    wakeWrite_ = p[1];
    folder_ = SimulatorFolder();
    if (!EnsureSimulatorFolder(folder_, error)) return false;

    // An empty device name selects the sockets: requests arrive on SEND, and answers go to
    // RECEIVE, which the other side binds.
    if (options.serialDevice.empty()) {
        sendFd_ = BindDatagram(folder_ + "SEND", error);
        if (sendFd_ < 0) return false;
        boundSend_ = true;
        receivePath_ = folder_ + "RECEIVE";
    } else {
        unsigned speed = BaudConstant(options.baud);
        if (!speed) {
            error = "unsupported baud rate " + std::to_string(options.baud);
            return false;
        }
        serialFd_ = open(options.serialDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (serialFd_ < 0) {
            error = "cannot open " + options.serialDevice + ": " + std::strerror(errno);
            return false;
        }
        termios t{};
        if (tcgetattr(serialFd_, &t) != 0) {
            error = options.serialDevice + " is no serial device";
            return false;
        }
        // Raw 8N1 without hardware flow control. CLOCAL ignores modem lines, and VMIN and VTIME of
        // 0 together with O_NONBLOCK make read return at once with whatever is buffered.
        cfmakeraw(&t);
        t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        if (tcsetattr(serialFd_, TCSANOW, &t) != 0) {
            error = "cannot set up " + options.serialDevice + ": " + std::strerror(errno);
            return false;
        }
        // Discards bytes queued before the simulator started, so the frame parser never sees stale
        // fragments.
        tcflush(serialFd_, TCIOFLUSH);
    }
    // CONTROL is bound in both modes, after the request channel.
    controlFd_ = BindDatagram(folder_ + "CONTROL", error);
    if (controlFd_ < 0) return false;
    boundControl_ = true;
    return true;
}

// Does only an atomic store and a write, both usable from a signal handler. If the pipe is full
// the write fails, but an unread byte is already pending, so poll still wakes.
void SimServer::Stop()
{
    stop_.store(true);
    if (wakeWrite_ >= 0) {
        char b = 1;
        ssize_t r = write(wakeWrite_, &b, 1);
        (void)r;
    }
}

Responder::Counters SimServer::Counters() const
{
    // Run updates the responder's counters under the same lock, so reading them needs it too.
    std::lock_guard<std::mutex> g(lock_);
    return responder_.Count();
}

std::string SimServer::Control(const std::string& line)
{
    bool quit = false;
    std::string reply;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The lock is released before Stop runs, and the reply of a QUIT command is still returned
        // and sent.
        reply = ExecuteControl(station_, line, &responder_.Count(), &quit);
    }
    // The loop finishes the datagram at hand (its reply goes out), then ends.
    if (quit) Stop();
    return reply;
}

void SimServer::Run()
{
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!stop_.load()) {
        pollfd fds[3];
        int n = 0;
        fds[n++] = {wakeRead_, POLLIN, 0};
        fds[n++] = {controlFd_, POLLIN, 0};
        // After a successful Open only one of sendFd_ and serialFd_ is open, so slot 2 is
        // whichever channel was chosen.
        int io = sendFd_ >= 0 ? sendFd_ : serialFd_;
        fds[n++] = {io, POLLIN, 0};
        int r = poll(fds, n, TickMs);
        // EINTR, for example from a signal that called Stop, just loops back to the stop_ check.
        if (r < 0 && errno != EINTR) break;
        {
            auto now = Clock::now();
            double dt = std::chrono::duration<double>(now - last).count();
            // A steady clock measures the real time elapsed, so the model advances every 100 ms or
            // more even when traffic keeps poll returning early. Example: dt 0.25 s at timeScale 4
            // advances 1.0 s of model time; a 10 s stall is cut to 2 s, which is 8 s at the same
            // scale.
            if (dt >= TickMs / 1000.0) {
                std::lock_guard<std::mutex> g(lock_);
                // After a stall (a stopped process, a suspended machine) the
                // model goes on from where it was instead of catching up.
                station_.Advance(std::min(dt, 2.0) * station_.timeScale);
                last = now;
            }
        }
        // On a timeout or EINTR nothing is readable, so only the model step above happens.
        if (r <= 0) continue;
        if (fds[0].revents) {
            char buf[16];
            // Drains the wake bytes; left unread, they would make every later poll return at once.
            while (read(wakeRead_, buf, sizeof buf) > 0) {
            }
        }
        // Requests are served before control commands in the same pass.
        if (fds[2].revents & POLLIN) {
            if (sendFd_ >= 0) HandleDatagram();
            else HandleSerial();
        } else if (fds[2].revents & (POLLHUP | POLLERR)) {
            // The other side of a pseudo-terminal went away; wait for it to come back.
            poll(nullptr, 0, TickMs);
        }
        if (fds[1].revents & POLLIN) HandleControl();
    }
}

void SimServer::Answer(const char* frame, std::size_t size)
{
    std::string answer;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The responder runs under the lock; the answer goes out after the lock is released, so a
        // slow serial write never holds up the window. An empty answer sends nothing.
        answer = responder_.Answer(std::string_view(frame, size));
    }
    if (!answer.empty()) SendAnswer(answer);
}

void SimServer::HandleDatagram()
{
    char buf[MaxDatagram + 1];
    for (;;) {
        // Each datagram is one request frame; the loop reads until the queue is empty.
        ssize_t got = recv(sendFd_, buf, MaxDatagram, MSG_DONTWAIT);
        if (got < 0) break;
        Answer(buf, static_cast<std::size_t>(got));
    }
}

void SimServer::SendAnswer(const std::string& answer)
{
    if (sendFd_ >= 0) {
        sockaddr_un addr{};
        if (!MakeAddress(receivePath_, addr)) return;
        // The station may not listen yet (or any more): then the answer is lost, as on a bus.
        sendto(sendFd_, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        return;
    }
    // Serial mode: keeps writing until every byte is out. On EAGAIN or EINTR it waits up to 200 ms
    // for room, and it gives up on a timeout or any other error.
    std::size_t done = 0;
    while (done < answer.size()) {
        ssize_t w = write(serialFd_, answer.data() + done, answer.size() - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{serialFd_, POLLOUT, 0};
            if (poll(&p, 1, 200) <= 0) return;
        } else {
            return;
        }
    }
}

// Builds frames from a byte stream. Any 'G' or 'g' starts a new frame and drops what was gathered.
// Bytes before the first start are ignored. ETX completes the frame and passes it to Answer. ACK
// or NAK drops a partial frame. Example: "xxG12<ETX>" yields the frame "G12<ETX>".
void SimServer::HandleSerial()
{
    char buf[256];
    for (;;) {
        ssize_t got = read(serialFd_, buf, sizeof buf);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            char ch = buf[i];
            if (ch == 'G' || ch == 'g') {
                serialFrame_.assign(1, ch);
            } else if (serialFrame_.empty()) {
                continue;  // noise between frames
            } else if (ch == kvz485::ETX) {
                serialFrame_ += ch;
                Answer(serialFrame_.data(), serialFrame_.size());
                serialFrame_.clear();
            } else if (ch == kvz485::ACK || ch == kvz485::NAK) {
                serialFrame_.clear();  // another controller's acknowledgement
            } else if (serialFrame_.size() < MaxSerialFrame) {
                serialFrame_ += ch;
            } else {
                serialFrame_.clear();
            }
        }
    }
}

// One datagram may hold several LF-separated lines, and a trailing CR is removed from each line.
// Blank lines are skipped. The replies are joined with newlines in order and sent back as one
// datagram to the sender.
void SimServer::HandleControl()
{
    char buf[MaxDatagram + 1];
    for (;;) {
        sockaddr_un from{};
        socklen_t len = sizeof from;
        ssize_t got = recvfrom(controlFd_, buf, MaxDatagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (got < 0) break;
        std::string text(buf, static_cast<std::size_t>(got)), reply, line;
        std::size_t start = 0;
        // The condition "<=" also processes a last line with no newline; text ending in '\n'
        // leaves an empty final piece, which is skipped as blank.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") != std::string::npos) {
                if (!reply.empty()) reply += '\n';
                reply += Control(line);
            }
            start = end + 1;
        }
        if (reply.empty()) reply = "ERR empty command";
        // A sender with no bound address gives an address no longer than the family field, so
        // there is nowhere to send the reply.
        if (len > sizeof(sa_family_t))
            sendto(controlFd_, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                   reinterpret_cast<sockaddr*>(&from), len);
    }
}

}  // namespace kvzsim
