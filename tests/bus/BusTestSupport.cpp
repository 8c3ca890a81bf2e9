#include "BusTestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace bustest {

namespace {

// Each test process gets its own simulator folder so parallel runs never meet.
struct ProcessEnvironment {
    std::string runtime;
    // Creates a unique folder and points XDG_RUNTIME_DIR at it. It also drops any KVZ485_PORTMAP
    // from the outer environment, so only a PortMap decides where ports go.
    ProcessEnvironment()
    {
        char tmpl[] = "/tmp/kvzbus-rt-XXXXXX";
        if (mkdtemp(tmpl)) {
            runtime = tmpl;
            setenv("XDG_RUNTIME_DIR", tmpl, 1);
        }
        unsetenv("KVZ485_PORTMAP");
    }
    ~ProcessEnvironment()
    {
        std::error_code ec;
        if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
    }
};
// Built before main and destroyed at exit, which removes the folder.
ProcessEnvironment g_env;

const char Hex[] = "0123456789ABCDEF";

}  // namespace

// Sums all bytes mod 256, then appends two upper-case hex digits and 0x03. For example, "A" (0x41)
// becomes "A41" followed by 0x03.
std::string WithChecksum(const std::string& frame)
{
    unsigned sum = 0;
    for (unsigned char c : frame) sum += c;
    sum &= 0xFF;
    return frame + Hex[sum >> 4] + Hex[sum & 15] + '\x03';
}

std::string StripChecksum(const std::string& frame)
{
    // Cuts the two digits and the 0x03 without checking them. A frame lacking the trailing 0x03
    // comes back unchanged.
    if (frame.size() >= 3 && frame.back() == '\x03') return frame.substr(0, frame.size() - 3);
    return frame;
}

// Polls every 2 ms and tests once more after the deadline, so a condition that turns true at the
// last moment still counts.
bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return cond();
}

TempDir::TempDir()
{
    char tmpl[] = "/tmp/kvzbus-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Raw mode keeps the terminal from echoing or rewriting bytes. The wake pipe lets the destructor
// interrupt the blocking poll, and the thread starts only after every descriptor exists.
PtyController::PtyController(Script script) : script_(std::move(script))
{
    char name[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) std::abort();
    slavePath_ = name;
    if (pipe(wake_) != 0) std::abort();
    thread_ = std::thread([this] { Run(); });
}

// poll waits without a timeout, so the byte written to the pipe is what makes Run see stop_.
PtyController::~PtyController()
{
    stop_ = true;
    char c = 0;
    (void)!write(wake_[1], &c, 1);
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
    close(master_);
    close(slave_);
}

void PtyController::Run()
{
    std::string frame;
    while (!stop_) {
        pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (poll(p, 2, -1) < 0) continue;
        if (p[1].revents) break;
        // An event other than input sleeps 1 ms so it cannot spin the loop.
        if (!(p[0].revents & POLLIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        char buf[1024];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            // A 'G' or 'g' starts a new frame and drops any earlier unfinished bytes. A 0x03 ends
            // the frame.
            if (c == 'G' || c == 'g') frame.clear();
            frame += c;
            if (c != '\x03') continue;
            std::optional<std::string> answer;
            {
                std::lock_guard<std::mutex> g(m_);
                requests_.push_back(frame);
                // The script runs under the lock, so SetScript never swaps it mid-call. The answer
                // is written after the lock is released.
                if (script_) answer = script_(frame);
            }
            frame.clear();
            if (answer) {
                const char* d = answer->data();
                std::size_t left = answer->size();
                // Loops on partial writes until all is sent, and gives up on an error.
                while (left) {
                    ssize_t w = write(master_, d, left);
                    if (w <= 0) break;
                    d += w;
                    left -= static_cast<std::size_t>(w);
                }
            }
        }
    }
}

std::vector<std::string> PtyController::Requests()
{
    std::lock_guard<std::mutex> g(m_);
    return requests_;
}

std::size_t PtyController::RequestCount()
{
    std::lock_guard<std::mutex> g(m_);
    return requests_.size();
}

void PtyController::ClearRequests()
{
    std::lock_guard<std::mutex> g(m_);
    requests_.clear();
}

void PtyController::SetScript(Script script)
{
    std::lock_guard<std::mutex> g(m_);
    script_ = std::move(script);
}

// Writes an empty map at once, so KVZ485_PORTMAP always names an existing file.
PortMap::PortMap() { Write(); }

PortMap::~PortMap() { unsetenv("KVZ485_PORTMAP"); }

// Entries are appended, not replaced, so a repeated key is written twice.
void PortMap::Set(const std::string& key, const std::string& device)
{
    entries_.emplace_back(key, device);
    Write();
}

// Rewrites the whole file each time, as an INI [PORTS] section with CRLF line ends.
void PortMap::Write()
{
    std::string file = dir_.Path() + "/ports.ini";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "; test port map\r\n[PORTS]\r\n";
    for (auto& [k, v] : entries_) out << k << " = " << v << "\r\n";
    out.close();
    setenv("KVZ485_PORTMAP", file.c_str(), 1);
}

// Relies on XDG_RUNTIME_DIR, set by the process environment above. Any stale SEND socket file is
// unlinked first so bind can succeed.
FakeSimulator::FakeSimulator(Script script) : script_(std::move(script))
{
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    folder_ = std::string(x) + "/KVZ_SIM/";
    mkdir(folder_.c_str(), 0700);
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string path = folder_ + "SEND";
    unlink(path.c_str());
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    thread_ = std::thread([this] { Run(); });
}

// There is no wake pipe here. Run's 20 ms poll timeout is what lets it notice stop_.
FakeSimulator::~FakeSimulator()
{
    stop_ = true;
    thread_.join();
    close(fd_);
    unlink((folder_ + "SEND").c_str());
}

// Each datagram is one request, and replies go to the RECEIVE socket in the same folder.
void FakeSimulator::Run()
{
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char buf[1100];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) continue;
        std::string req(buf, static_cast<std::size_t>(n));
        std::optional<std::string> answer;
        {
            std::lock_guard<std::mutex> g(m_);
            requests_.push_back(req);
            if (script_) answer = script_(req);
        }
        if (!answer) continue;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%sRECEIVE", folder_.c_str());
        sendto(fd_, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
}

std::vector<std::string> FakeSimulator::Requests()
{
    std::lock_guard<std::mutex> g(m_);
    return requests_;
}

// A frame under four characters gets no answer, which leaves the caller waiting for its timeout. A
// frame not ending in '=' is a write and gets its first three characters plus 0x06.
std::optional<std::string> GenericAnswer(const std::string& request, int zones, int value)
{
    std::string f = StripChecksum(request);
    if (f.size() < 4) return std::nullopt;
    std::string head = f.substr(0, 3);
    if (f.back() != '=') return head + '\x06';
    bool hex = f[0] == 'g';
    int width = 4;
    auto pct = f.find('%');
    // The digit after '%' sets the field width, which defaults to 4, and the reply repeats "%n"
    // only when it is not 4.
    if (pct != std::string::npos && pct + 1 < f.size()) width = f[pct + 1] - '0';
    int count = zones;
    if (f.find("PALCHV") != std::string::npos) count = 36;
    // The fourth character '?' or '&' asks for a single field. Otherwise there is one field per
    // zone, or 36 for "PALCHV".
    if (f[3] == '?' || f[3] == '&') count = 1;
    std::string body = head + (width != 4 ? "%" + std::to_string(width) : "") + "=";
    char field[32];
    for (int i = 0; i < count; ++i) {
        if (hex) {
            // The mask keeps a negative value within the width. For example, width 2 with value −1
            // prints "FF", and three zones give "FFFFFF".
            unsigned mask = width >= 8 ? 0xFFFFFFFFu : ((1u << (4 * width)) - 1);
            std::snprintf(field, sizeof field, "%0*X", width, static_cast<unsigned>(value) & mask);
        } else {
            std::snprintf(field, sizeof field, "%0*d", width, value);
        }
        body += field;
    }
    return WithChecksum(body);
}

}  // namespace bustest
