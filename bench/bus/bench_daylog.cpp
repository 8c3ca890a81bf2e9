// Day log: CPU time of one logged second (record from 270 zones, open, two
// writes, close) and the creation of a new, sparse day file, as figure lines.
// The folder is a temporary one under $KVZ_BENCH_DIR (default /tmp).
#include "KvzBenchmarkMain.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "DayLog.h"
#include "DeviceTable.h"

using namespace kvz485;

namespace {

// 30 controllers of 9 zones: every entry of the record filled.
std::unique_ptr<DeviceTable> FullTable()
{
    auto t = std::make_unique<DeviceTable>();
    for (int a = 1; a <= 30; ++a) {
        DeviceEntry& e = t->Create(a);
        SetZoneCount(e, 9);
        t->SetScanFlag(e, true);
        e.status = 0;
        for (int z = 0; z < 9; ++z) {
            e.zones[z].param[0] = 2000;
            e.zones[z].actual = static_cast<int16_t>(1990 + z);
            e.zones[z].output = 40;
            e.zones[z].current = 55;
        }
    }
    return t;
}

struct BenchFolder {
    std::string path;
    BenchFolder()
    {
        const char* base = std::getenv("KVZ_BENCH_DIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kvz-daylog-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        path = tmpl + "/";
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const int64_t Day = int64_t{14761} * DaySeconds;  // 2010-06-01

void BM_DayRecord(benchmark::State& state)
{
    auto table = FullTable();
    unsigned char record[DayRecordSize];
    for (auto _ : state) {
        BuildDayRecord(*table, record);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_DayRecord);

// One logged second into an existing day file: the work of a writing tick.
void BM_LoggedSecond(benchmark::State& state)
{
    auto table = FullTable();
    BenchFolder folder;
    DayLogWriter writer(*table);
    if (writer.Tick(folder.path, Day) != DayLogWriter::Result::Written) state.SkipWithError("no day file");
    int64_t s = 1;
    for (auto _ : state) {
        auto r = writer.Tick(folder.path, Day + s);
        if (r != DayLogWriter::Result::Written) state.SkipWithError("tick wrote nothing");
        s = s % 3599 + 1;  // an hour of records keeps the file small
    }
}
BENCHMARK(BM_LoggedSecond)->Unit(benchmark::kMicrosecond);

// The tick of the other half second: same second, nothing written.
void BM_IdleTick(benchmark::State& state)
{
    auto table = FullTable();
    BenchFolder folder;
    DayLogWriter writer(*table);
    writer.Tick(folder.path, Day);
    for (auto _ : state) benchmark::DoNotOptimize(writer.Tick(folder.path, Day));
}
BENCHMARK(BM_IdleTick);

// The first tick of a day: a new file, created sparse.
void BM_NewDayFile(benchmark::State& state)
{
    auto table = FullTable();
    BenchFolder folder;
    int64_t day = Day;
    for (auto _ : state) {
        DayLogWriter writer(*table);
        auto r = writer.Tick(folder.path, day);
        if (r != DayLogWriter::Result::Written) state.SkipWithError("no day file");
        state.PauseTiming();
        std::filesystem::remove(folder.path + DayFileName(DayStampOf(day)));
        day += DaySeconds;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewDayFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return kvzbench::RunBenchmarks(argc, argv,
                                   {{"BM_DayRecord", "day log: the record of 270 zones", "-"},
                                    {"BM_LoggedSecond", "day log: one logged second into its day file", "<=500"},
                                    {"BM_IdleTick", "day log: a tick with nothing to write", "-"},
                                    {"BM_NewDayFile", "day log: a new, sparse day file", "<=10"}});
}
