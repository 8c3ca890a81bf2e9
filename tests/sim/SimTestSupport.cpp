/*
 * Builds what the simulator tests share. Frames get a two-hex-digit byte-sum checksum and a
 * terminator. SmallStation returns a fixed station of four controllers, and WaitFor polls a
 * condition. RuntimeDir makes a private folder and points XDG_RUNTIME_DIR at it. SimProcess runs
 * the simulator as a forked child, and Control sends one datagram to the simulator's CONTROL
 * socket and returns the reply. A RuntimeDir has to exist before a SimProcess starts, because the
 * child inherits its environment when it is forked; the tests then find the simulator's sockets
 * under SimFolder().
 */
#include "SimTestSupport.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace simtest {

namespace {
// Sums the bytes modulo 256 and prints the result as two uppercase hex digits; %02X of a value no
// greater than 0xFF always fits buf with its terminator. Example: "AB" sums 0x41+0x42=0x83, so
// Frame("AB") is "AB83" followed by ETX (0x03).
std::string Sum(const std::string& s)
{
    unsigned sum = 0;
    for (unsigned char c : s) sum += c;
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", sum & 0xFF);
    return buf;
}
}  // namespace

std::string Frame(const std::string& body) { return body + Sum(body) + '\x03'; }
std::string Answer(const std::string& body) { return body + Sum(body) + '\x03'; }
std::string Ack(const std::string& head) { return head + '\x06'; }
std::string Nak(const std::string& head) { return head + '\x15'; }

kvzsim::StationConfig SmallStation()
{
    kvzsim::StationConfig s;
    s.ambientC = 22.0;
    s.tuneSeconds = 5.0;
    s.restartSeconds = 1.0;
    kvzsim::ControllerConfig c1;
    c1.address = 1;
    c1.master = 1;
    c1.zoneCount = 4;
    // Copied from c1, so controller 2 keeps master = 1 and is that controller's slave; only its
    // address and zone count differ.
    kvzsim::ControllerConfig c2 = c1;
    c2.address = 2;
    c2.zoneCount = 2;
    kvzsim::ControllerConfig c3;
    c3.address = 3;
    c3.master = 3;
    c3.type = "KVZ";
    c3.protocol = 350;
    c3.hex = false;
    c3.az = 40;
    c3.zoneCount = 3;
    kvzsim::ControllerConfig c5;
    c5.address = 5;
    c5.master = 5;
    c5.zoneCount = 2;
    c5.unit = kvzsim::TempUnit::Fahrenheit;
    s.controllers = {c1, c2, c3, c5};
    return s;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so a condition that is already true passes even
    // with a zero timeout; otherwise it is polled every 20 ms.
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

RuntimeDir::RuntimeDir()
{
    // mkdtemp fills in the XXXXXX and creates the folder with mode 0700; if that fails the test
    // cannot run, so it aborts. The old XDG_RUNTIME_DIR is kept so the destructor can restore it
    // or unset it.
    char tmpl[] = "/tmp/kvzsim-test-XXXXXX";
    char* p = mkdtemp(tmpl);
    if (!p) std::abort();
    path_ = p;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR")) {
        hadXdg_ = true;
        oldXdg_ = x;
    }
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

RuntimeDir::~RuntimeDir()
{
    if (hadXdg_) setenv("XDG_RUNTIME_DIR", oldXdg_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

SimProcess::SimProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit leaves the parent's atexit handlers and stdio
        // buffers alone, and the child ends with status 127.
        _exit(127);
    }
}

int SimProcess::Terminate()
{
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    // Polls up to 500 times, 10 ms apart, which is about five seconds. A child that was ended by a
    // signal reports 128 plus the signal's number, so one killed by SIGTERM gives 143.
    for (int i = 0; i < 500; ++i) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

SimProcess::~SimProcess()
{
    if (pid_ > 0) Terminate();
}

std::string Control(const std::string& simFolder, const std::string& line)
{
    static std::atomic<int> counter{0};
    std::string own = simFolder + "ctl-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un me{}, to{};
    me.sun_family = to.sun_family = AF_UNIX;
    std::snprintf(me.sun_path, sizeof me.sun_path, "%s", own.c_str());
    std::snprintf(to.sun_path, sizeof to.sun_path, "%sCONTROL", simFolder.c_str());
    std::string reply;
    // Binding gives the simulator an address to send its reply to. Any failure, or no reply within
    // the 3 s receive timeout, leaves the reply as an empty string.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) == 0) {
        timeval tv{3, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (sendto(fd, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0) {
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n > 0) reply.assign(buf, static_cast<std::size_t>(n));
        }
    }
    if (fd >= 0) close(fd);
    unlink(own.c_str());
    return reply;
}

std::string WriteTempFile(const std::string& dir, const std::string& name, const std::string& text)
{
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace simtest
