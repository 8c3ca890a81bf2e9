// Figures of the controller simulator on the default station (270 zones):
//  1. answer time of the answering logic alone, per request of a scan round;
//  2. answer latency over the simulator sockets, the simulator a real process;
//  3. CPU time of that process while it answers 200 requests per second.
// Goals: latency <= 0.5 ms per request, CPU <= 5 % of one core. Each figure
// is printed as one figure line (KvzFigure.h).
// Usage: sim_bench [seconds of the CPU run, default 5]
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "KvzFigure.h"
#include "Responder.h"
#include "SimConfig.h"
#include "Station.h"

using Clock = std::chrono::steady_clock;

namespace {

// Appends the byte sum modulo 256 as two uppercase hex digits, then \x03. For body "AB": 0x41 +
// 0x42 = 0x83, giving "AB83\x03". buf holds the two digits and the terminator.
std::string Frame(const std::string& body)
{
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", sum & 0xFF);
    return body + buf + '\x03';
}

// One scan round of every controller of the default station, hexadecimal frames.
std::vector<std::string> ScanRequests()
{
    // The steps are sent exactly as written, % signs included.
    const char* steps[] = {"&STA=", "KALSUM=", "KALALM=", "KALP00=", "KALAPV%2=", "KALPYY%2=",
                           "KALPIX=", "KALQLT%2=", "PALCHV%1=", "KALPII="};
    std::vector<std::string> out;
    // 18 controllers × 10 steps = 180 frames. "g%02X" gives g01 up to g12, since 18 is 0x12.
    for (int a = 1; a <= 18; ++a)
        for (const char* s : steps) {
            char head[8];
            std::snprintf(head, sizeof head, "g%02X", a);
            out.push_back(Frame(std::string(head) + s));
        }
    return out;
}

// Searches for the last ')' because the name inside the parentheses may contain spaces. Fields
// begin two characters later, after ") ". An unreadable file leaves s empty and returns 0. Ticks
// are divided by _SC_CLK_TCK to give seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), {});
    std::size_t p = s.rfind(')');
    if (p == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::size_t i = p + 2;
    while (i < s.size()) {
        std::size_t e = s.find(' ', i);
        fields.push_back(s.substr(i, e - i));
        if (e == std::string::npos) break;
        i = e + 1;
    }
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / sysconf(_SC_CLK_TCK);
}

// v is taken by value, so sorting leaves the caller's vector unchanged. The index is min(size-1,
// q*size) truncated: with 3000 values, q 0.99 gives 2970 and q 1.0 is clamped to 2999, the
// maximum. An empty vector gives 0.
double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

}  // namespace

int main(int argc, char** argv)
{
    // atof returns 0 for text that is not a number, so that case and any non-positive value fall
    // back to 5 seconds.
    double cpuSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    if (cpuSeconds <= 0) cpuSeconds = 5.0;
    std::vector<std::string> requests = ScanRequests();

    // 1. The answering logic alone.
    {
        kvzsim::Station station(kvzsim::DefaultStation());
        kvzsim::Responder responder(station);
        station.Advance(30.0);
        const int rounds = 2000;
        std::size_t bytes = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i)
            for (const std::string& r : requests) bytes += responder.Answer(r).size();
        // Divided by 2000 × 180 = 360000 answers, giving microseconds per request.
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / (rounds * requests.size());
        kvzbench::Figure("simulator: answering logic per request", us, "us", "-",
                         std::to_string(rounds * requests.size()) + " requests, " + std::to_string(bytes) +
                             " answer bytes");
        auto t1 = Clock::now();
        // 600 simulated seconds are timed, and the result is divided by 600 for milliseconds per
        // simulated second.
        station.Advance(600.0);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
        kvzbench::Figure("simulator: thermal model per simulated second of 270 zones", ms / 600.0, "ms");
    }

    // 2. and 3. The simulator as a process on a private runtime folder.
    char tmpl[] = "/tmp/kvzsim-bench-XXXXXX";
    // Prints both process figures as not measured, with the reason, and returns 1 as the exit
    // code.
    auto notMeasured = [](const char* why) {
        kvzbench::NotMeasured("simulator: socket round trip, 99th percentile", "ms", "<=0.5", why);
        kvzbench::NotMeasured("simulator: CPU while it answers the scan's pace", "% of a core", "<=5", why);
        return 1;
    };
    // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl then names the created folder.
    if (!mkdtemp(tmpl)) return notMeasured("no temporary folder");
    std::string dir = tmpl;
    // Set before fork so the child inherits it. The parent then expects the sockets under
    // dir/KVZ_SIM/.
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    std::string folder = dir + "/KVZ_SIM/";
    pid_t pid = fork();
    if (pid == 0) {
        // If execl fails, the child leaves with 127 through _exit, which skips the parent's
        // inherited exit handlers and stdio buffers.
        execl(SIM_EXE, SIM_EXE, "--headless", static_cast<char*>(nullptr));
        _exit(127);
    }
    struct stat st{};
    // Waits at most 500 × 10 ms = 5 s for SEND and continues either way. A missing simulator then
    // shows as lost answers.
    for (int i = 0; i < 500 && lstat((folder + "SEND").c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // rx is bound to RECEIVE to take the answers. tx stays unbound and sends to SEND.
    int rx = socket(AF_UNIX, SOCK_DGRAM, 0), tx = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un me{}, to{};
    me.sun_family = to.sun_family = AF_UNIX;
    std::snprintf(me.sun_path, sizeof me.sun_path, "%sRECEIVE", folder.c_str());
    std::snprintf(to.sun_path, sizeof to.sun_path, "%sSEND", folder.c_str());
    // Terminates and reaps the child, closes both sockets and removes the whole temporary folder.
    // It returns 0 only when the child exited normally with status 0.
    auto stopSimulator = [&] {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        close(rx);
        close(tx);
        std::filesystem::remove_all(dir);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    };
    if (bind(rx, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
        stopSimulator();
        return notMeasured("cannot bind the answer socket");
    }
    // A 1 s receive timeout makes a missing answer count as lost instead of blocking.
    timeval tv{1, 0};
    setsockopt(rx, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    // Timed from before sendto until recv returns. Returns -1 on timeout or error.
    auto exchange = [&](const std::string& req) {
        char buf[1100];
        auto t = Clock::now();
        sendto(tx, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ssize_t n = recv(rx, buf, sizeof buf, 0);
        return n > 0 ? std::chrono::duration<double, std::milli>(Clock::now() - t).count() : -1.0;
    };

    std::vector<double> lat;
    int lost = 0;
    // 3000 exchanges cycle through the 180 requests about 16.7 times.
    for (int i = 0; i < 3000; ++i) {
        double ms = exchange(requests[i % requests.size()]);
        if (ms < 0) ++lost;
        else lat.push_back(ms);
    }
    char note[96];
    std::snprintf(note, sizeof note, "max %.3f ms, %d of 3000 lost", Percentile(lat, 1.0), lost);
    if (lat.empty()) {
        stopSimulator();
        return notMeasured("the simulator did not answer");
    }
    kvzbench::Figure("simulator: socket round trip, median", Percentile(lat, 0.5), "ms");
    kvzbench::Figure("simulator: socket round trip, 99th percentile", Percentile(lat, 0.99), "ms", "<=0.5", note);

    // 200 requests per second, paced like the scan (one every 5 ms).
    double c0 = CpuSeconds(pid);
    auto start = Clock::now();
    int sent = 0;
    // Sleeping until start + 5 ms × sent keeps an absolute schedule, so a slow exchange does not
    // delay later requests. Over 5 s this is about 1000 requests.
    while (std::chrono::duration<double>(Clock::now() - start).count() < cpuSeconds) {
        exchange(requests[sent % requests.size()]);
        ++sent;
        std::this_thread::sleep_until(start + std::chrono::microseconds(5000 * sent));
    }
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // CPU seconds over wall seconds × 100 give percent of one core. For example, 0.1 s of CPU over
    // 5 s is 2 %.
    double cpu = CpuSeconds(pid) - c0;
    std::snprintf(note, sizeof note, "%.0f requests per second over %.1f s", sent / wall, wall);
    kvzbench::Figure("simulator: CPU while it answers the scan's pace", 100.0 * cpu / wall, "% of a core", "<=5", note);

    // The exit code follows the simulator's own exit status.
    return stopSimulator();
}
