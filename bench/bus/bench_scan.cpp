// Scan pacing: 30 controllers on one pseudo-terminal answer at once while the
// scan thread polls them. Prints requests per second, the lateness of the 5 ms
// ticks, the time each request spends beyond its fixed waits (5 ms before the
// request and 1 ms per request character) and the scan thread's CPU time, as
// figure lines (KvzFigure.h).
//
//   bench_bus_scan [seconds]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "BusTestSupport.h"
#include "KvzFigure.h"
#include "KVZ485.h"
#include "Library.h"
#include "Scan.h"

using namespace kvz485;
using Clock = std::chrono::steady_clock;

namespace {

// Collects tick lateness and the time of each request beyond its fixed waits; the mutex is needed
// because the scan thread calls Tick and Request while main clears and reads the vectors.
struct Trace : ScanTrace {
    std::mutex m;
    std::vector<double> lateMs;
    std::vector<double> beyondMs;
    long failed = 0;
    void Tick(Clock::time_point deadline, Clock::time_point woke) override
    {
        std::lock_guard<std::mutex> g(m);
        // Wake time minus deadline in ms; a tick that woke before its deadline gives a negative
        // value.
        lateMs.push_back(std::chrono::duration<double, std::milli>(woke - deadline).count());
    }
    void Request(std::size_t chars, Clock::duration spent, int32_t result) override
    {
        std::lock_guard<std::mutex> g(m);
        // 5 ms before the request plus 1 ms per character, e.g. 12 characters taking 18.4 ms leave
        // 18.4 − 17 = 1.4 ms beyond.
        double fixed = 5.0 + static_cast<double>(chars);
        beyondMs.push_back(std::chrono::duration<double, std::milli>(spent).count() - fixed);
        // Any nonzero result counts as a failed request.
        if (result != 0) ++failed;
    }
};

// Takes its own copy, so sorting leaves the trace in order; the rank rounds to nearest, e.g. p =
// 0.99 over 1000 values gives index 989.51 → 989, p = 1 gives the maximum, empty gives 0.
double Pct(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// The thread's own CPU clock in seconds; 0 if its clock cannot be had.
double ThreadCpuSeconds(pthread_t t)
{
    clockid_t id;
    if (pthread_getcpuclockid(t, &id) != 0) return 0;
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // An unparsable argument reads as 0 and, like anything over 25 s, falls back to 10 s.
    if (seconds <= 0 || seconds > 25) seconds = 10.0;
    const int zones = 9;  // 270 zones over 30 controllers

    bustest::PtyController controllers([&](const std::string& req) {
        return bustest::GenericAnswer(req, zones, 0x17C);  // 380 for "?PRV=", plain values otherwise
    });
    bustest::PortMap map;
    // COM1 is mapped to the pty's slave side, so opening port 1 talks to the simulated
    // controllers.
    map.Set("COM1", controllers.SlavePath());
    // Without the port the figure is printed as not measured and the program exits with 1.
    if (KVZ485_SetMasterPortEx(1, 0, 9600, 100, 2) != 1) {
        kvzbench::NotMeasured("bus scan: requests per second", "1/s", "-", "cannot open a pseudo-terminal");
        return 1;
    }
    // Each of the 30 controllers gets 9 zones and a queued "?PRV=" question, e.g. "G07?PRV=" for
    // address 7.
    for (uint8_t a = 1; a <= 30; ++a) {
        KVZ485_Set_AnzKan(a, zones);
        char prv[1025];
        std::snprintf(prv, sizeof prv, "G%02d?PRV=", a);
        KVZ485_AskCmd(prv);
    }
    KVZ485_SetOnlineEx(1, 30, 1);

    Trace trace;
    SetScanTrace(&trace);
    controllers.ClearRequests();
    KVZ485_EnableCyclicScan(1);
    pthread_t scan = Lib().scanThread.native_handle();
    // Leave the first round out: it asks what every controller supports.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    {
        std::lock_guard<std::mutex> g(trace.m);
        trace.lateMs.clear();
        trace.beyondMs.clear();
        trace.failed = 0;
    }
    // Requests, thread CPU and time are sampled only after the first 500 ms were discarded above.
    std::size_t req0 = controllers.RequestCount();
    double cpu0 = ThreadCpuSeconds(scan);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double cpu1 = ThreadCpuSeconds(scan);
    auto t1 = Clock::now();
    std::size_t req1 = controllers.RequestCount();
    KVZ485_EnableCyclicScan(0);
    SetScanTrace(nullptr);

    double wall = std::chrono::duration<double>(t1 - t0).count();
    // The lock is held until main returns, while the traced samples are read.
    std::lock_guard<std::mutex> g(trace.m);
    char note[160];
    std::snprintf(note, sizeof note, "30 controllers x %d zones on a pseudo-terminal, %.1f s, %zu requests, %ld failed",
                  zones, wall, req1 - req0, trace.failed);
    // E.g. 2000 requests over 10.02 s give 199.6 per second.
    kvzbench::Figure("bus scan: requests per second", static_cast<double>(req1 - req0) / wall, "1/s", "-", note);
    std::snprintf(note, sizeof note, "%zu ticks, max %.3f ms", trace.lateMs.size(), Pct(trace.lateMs, 1.0));
    kvzbench::Figure("bus scan: lateness of the 5 ms tick, median", Pct(trace.lateMs, 0.5), "ms");
    kvzbench::Figure("bus scan: lateness of the 5 ms tick, 99th percentile", Pct(trace.lateMs, 0.99), "ms", "<=1", note);
    std::snprintf(note, sizeof note, "max %.3f ms", Pct(trace.beyondMs, 1.0));
    kvzbench::Figure("bus scan: request time beyond its fixed waits, median", Pct(trace.beyondMs, 0.5), "ms");
    kvzbench::Figure("bus scan: request time beyond its fixed waits, 99th percentile", Pct(trace.beyondMs, 0.99),
                     "ms", "<=1", note);
    kvzbench::Figure("bus scan: CPU of the scan thread", 100.0 * (cpu1 - cpu0) / wall, "% of a core", "<=2");
    return 0;
}
