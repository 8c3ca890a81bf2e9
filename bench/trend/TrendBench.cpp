// Timing program of the trend. Every figure is measured in this run against
// one sequential pread of the bytes in question (a ratio), or against the
// time budget the figure allows; each is printed as one figure line
// (KvzFigure.h). Run it on a quiet machine:
//   trend_bench [folder for the 280 MB day file]

#include "KvzFigure.h"
#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "mainwindow/OverviewApi.h"
#include "trend/DayFile.h"
#include "trend/Energy.h"
#include "trend/TrendChart.h"
#include "trend/TrendExport.h"
#include "trend/TrendModel.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The best of several runs, in milliseconds.
double BestMs(int runs, const std::function<void()>& body)
{
    // Starts far above any real time so that the first run always replaces it; with zero runs the
    // function returns this 1e100 unchanged.
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        body();
        // Keeps only the fastest run, so a single slow run caused by other load on the machine
        // does not count.
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

// One sequential pread of count bytes from offset.
double SequentialMs(const QString& path, int64_t offset, int64_t count)
{
    // The buffer holds the whole range at once, so the read cost is measured without any copying
    // between chunks.
    std::vector<char> buffer(static_cast<size_t>(count));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    // pread leaves the file offset unchanged, so each of the 5 runs reads the same range; the
    // later runs usually find it in the page cache, and the best run reflects that.
    const double ms = BestMs(5, [&] {
        int64_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd, buffer.data() + got, size_t(count - got), off_t(offset + got));
            // A short read at the end of the file or an error ends the loop, so a range that runs
            // past the end is read only up to the end.
            if (n <= 0) break;
            got += n;
        }
    });
    ::close(fd);
    return ms;
}

// A full day file: every second recorded, every zone with values.
bool WriteFullDayFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // One presence byte per second, each set to 1, marks every second as recorded.
    std::vector<uint8_t> presence(trend::DaySeconds, 1);
    bool ok = ::write(fd, presence.data(), presence.size()) == ssize_t(presence.size());
    constexpr int kBlock = 256;
    std::vector<uint8_t> block(size_t(kBlock) * trend::DayRecordSize);
    // Records are built 256 seconds at a time to keep the write calls few; a block is written only
    // while the earlier writes succeeded.
    for (int s = 0; ok && s < trend::DaySeconds; s += kBlock) {
        for (int r = 0; r < kBlock; ++r)
            for (int z = 0; z < trend::DayFileZones; ++z) {
                uint8_t* e = block.data() + size_t(r) * trend::DayRecordSize + size_t(z) * trend::DayEntrySize;
                // Six 16-bit values per entry, 12 bytes in all, vary with the zone and the second,
                // so the trend has changing values to read. For example, zone 3 at second 10 gives
                // 203, 163, 0, 0, 10 and 23.
                const int16_t v[6] = {int16_t(200 + z % 50), int16_t(150 + (s + r + z) % 80), 0, 0,
                                      int16_t((s + r) % 101), int16_t(20 + z % 30)};
                std::memcpy(e, v, 12);
            }
        // When DaySeconds is not a multiple of 256, the last block writes only the remaining
        // records, although all 256 rows were filled.
        const int n = std::min(kBlock, trend::DaySeconds - s);
        ok = ::write(fd, block.data(), size_t(n) * trend::DayRecordSize) == ssize_t(size_t(n) * trend::DayRecordSize);
    }
    const uint8_t end = 0x20;
    ok = ok && ::write(fd, &end, 1) == 1;
    // The file counts as written only if every write succeeded and close reports no error.
    return ::close(fd) == 0 && ok;
}

class AllZones : public OverviewApi {
public:
    ZoneChoice choice;
    const ZoneChoice& ZoneSelection(int) override { return choice; }
    void CheckSelectedZones(int) override
    {
        // Selected has ZoneCount + 1 entries so that it can be indexed by zone number from 1;
        // index 0 is cleared, which leaves zones 1..ZoneCount chosen. ZoneSelection hands out this
        // same choice for any argument.
        choice.Selected.assign(size_t(ZoneCount) + 1, true);
        choice.Selected[0] = false;
        choice.Count = ZoneCount;
    }
};

// Live values of every zone, as the library's cache hands them out.
struct LiveBus : NeutralBus {
    int16_t base = 180;
    void KVZ485_GetZoneValues(ZoneValueRecord* r, uint8_t, uint8_t zone) override
    {
        *r = ZoneValueRecord{};
        // With base 180, zone 45 reads 185 and zone 40 reads 180; OutputLevel repeats every 100
        // zones.
        r->Actual = int16_t(base + zone % 40);
        r->P[0] = 220;
        r->OutputLevel = int16_t(zone % 100);
    }
    uint16_t KVZ485_GetDeviceStatus(uint8_t) override { return 0; }
};

// A time against its budget.
void Budget(const std::string& what, double ms, double budgetMs)
{
    char goal[32];
    // %g drops trailing zeros, so a budget of 5.0 prints as "<=5" and 200.0 as "<=200".
    std::snprintf(goal, sizeof goal, "<=%g", budgetMs);
    kvzbench::Figure("trend: " + what, ms, "ms", goal);
}

// A time as a multiple of one sequential read of the same bytes ("one read").
void AgainstRead(const std::string& what, double ms, double readMs, double allowed)
{
    char goal[32], note[96];
    std::snprintf(goal, sizeof goal, "<=%g", allowed);
    std::snprintf(note, sizeof note, "%.3f ms against %.3f ms", ms, readMs);
    // The figure is the ratio, not the time: 3 ms against a 2 ms read gives 1.5x, which is exactly
    // at an allowance of 1.5.
    kvzbench::Figure("trend: " + what + ", against one read", ms / readMs, "x", goal, note);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report& r) {
        std::fprintf(stderr, "failure %s.%s: %s\n", qPrintable(r.module), qPrintable(r.procedure), qPrintable(r.description));
        return int16_t(ErrPtnr::Leave);
    });
    QTemporaryDir tmp(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/trendbench-XXXXXX") : QString());
    const QString folder = tmp.path() + QStringLiteral("/LOGFILES/");
    QDir().mkpath(folder);
    const QDate day(2024, 3, 24);
    const QString file = folder + QStringLiteral("20240324.CDB");
    std::printf("writing a full day file (280 MB) ...\n");
    // Without the day file none of the sections can run, so one not-measured line covers them all
    // and the program exits with status 1.
    if (!WriteFullDayFile(file)) {
        kvzbench::NotMeasured("trend: every figure", "-", "-", "cannot write a full day file in " + file.toStdString());
        return 1;
    }
    LogFilesDir = folder;
    AllZones zones;
    SetOverview(&zones);

    // ---- 1. A whole-day trend of 8 zones: two 12-hour windows --------------
    {
        // The zone count is set before the model is built and the lines are assigned.
        ZoneCount = 8;
        trend::TrendModel m;
        double clock = trend::OaFromDateTime(QDateTime(day, QTime(12, 0)));
        // The clocks capture clock by reference, so assigning clock later moves the model's time
        // without touching the model itself.
        m.programClock = [&] { return clock; };
        m.secondsClock = [&] { return trend::SecondsOfDay(clock); };
        m.Init(706, 612);
        m.sources = [] {
            trend::TrendSources s;
            s.boxes[0] = true;
            return s;
        };
        m.kinds = {true, true, true};
        m.optScaleTime_MouseUp(7);
        m.AssignLines();
        // Warm the cache over the bytes read.
        m.ReadValBuffers(float(trend::SecondsOfDay(clock)), m.TrendPointCount);
        const double readMs = BestMs(7, [&] {
            for (double end : {12.0, 23.99}) {
                // OA dates count days, so end / 24 adds hours to midnight; 23.99 h is 23:59:24,
                // which keeps the second window's end inside the same day.
                clock = trend::OaFromDateTime(QDateTime(day, QTime(0, 0))) + end / 24.0;
                m.TrendEnd = clock;
                m.ReadValBuffers(float(trend::SecondsOfDay(clock)), m.TrendPointCount);
                // Building every line's point lists.
                for (int i = 1; i <= m.TrendLineCount; ++i) {
                    int16_t index = 0;
                    // The do-while runs at least once, and GetLineKoords advances index until
                    // every point of the line has been consumed.
                    do
                        trend::GetLineKoords(index, m.TrendLines[size_t(i)].Values, m.TrendPointCount, m.TrendDrawPoints);
                    while (index < m.TrendPointCount);
                }
            }
        });
        // The bytes it needs: both windows' presence bytes and 705 records
        // of 8 entries each.
        const int64_t needed = 2 * (43201 + 705 * 8 * 12);
        // needed is 2 * (43201 + 67680) = 221,762 bytes. It is read as one run from the start of
        // the file, so this is the same count of bytes but not at the windows' own positions.
        const double seqMs = SequentialMs(file, 0, needed);
        AgainstRead("24 h of 8 zones (24 lines): read and line building", readMs, seqMs, 1.5);
        // What one read of the stretch of records the windows span would cost.
        const double spanMs = SequentialMs(file, trend::DayRecordsOffset, int64_t(trend::DaySeconds) * trend::DayRecordSize);
        kvzbench::Figure("trend: 24 h of 8 zones against one read of the records the windows span", readMs / spanMs,
                         "x", "-", kvzbench::FigureValue(spanMs) + " ms for that read");
    }

    // ---- 2. Live tick at 5 minutes and a full repaint of smoothed lines ----
    {
        ZoneCount = 270;
        LiveBus bus;
        SetBus(&bus);
        IsOnline = 255;
        DevicesTable().ReDim(1, 18);
        for (int z = 1; z <= 270; ++z) {
            // Zone z gets (z - 1) / 15 + 1 and (z - 1) % 15 + 1, so zone 270 gets 18 and 15; the
            // 18 matches the table's ReDim(1, 18).
            Zones(z).Init(int16_t(z), int16_t((z - 1) / 15 + 1), int16_t((z - 1) % 15 + 1));
            Zones(z).Refresh_DDE();
        }
        trend::TrendModel m;
        trend::TrendChart chart;
        trend::TrendOptions options;
        double clock = trend::OaFromDateTime(QDateTime(day, QTime(12, 0)));
        m.programClock = [&] { return clock; };
        m.secondsClock = [&] { return trend::SecondsOfDay(clock); };
        m.Init(706, 612);
        chart.Init(706, 612, m.Geometry);
        // This view forwards the model's paint and lens requests to the chart with the same
        // options, so the timer ticks below go through the chart's drawing.
        struct View : trend::TrendView {
            trend::TrendModel* m;
            trend::TrendChart* c;
            trend::TrendOptions* o;
            void PaintLines(int16_t n) override { c->PaintLines(*m, *o, n); }
            void LupeRefresh() override { c->LupeRefresh(*m, *o, trend::LensState{}); }
        } view;
        view.m = &m;
        view.c = &chart;
        view.o = &options;
        m.SetView(&view);
        m.sources = [] {
            trend::TrendSources s;
            s.boxes[0] = true;
            return s;
        };
        m.kinds = {true, false, false};
        m.optScaleTime_MouseUp(0);
        m.AssignLines();
        m.TimerTrend_Timer();  // the whole window
        // Exactly one point due at every tick.
        const double tickMs = BestMs(20, [&] {
            m.PendingPoints = 0;
            m.LastTrendTick = float(trend::SecondsOfDay(clock));
            // The clock moves by 1.3 point intervals, converted from seconds to days, which is
            // more than one point and less than two.
            clock += 1.3 * m.TrendSecPerPoint / 86400.0;
            m.TimerTrend_Timer();
        });
        // This is timed before the budget line is printed, so both figures come from the same
        // model state.
        const double fullStepMs = BestMs(5, [&] { chart.PaintLines(m, options, -1); });
        kvzbench::Figure("trend: a full repaint of the same 270 step lines", fullStepMs, "ms");
        Budget("live tick, 5 min, 270 lines, one new point (partial repaint)", tickMs, 5.0);

        options.standard = false;
        m.optScaleTime_MouseUp(2);
        for (int i = 1; i <= 270; ++i)
            for (int k = 0; k <= m.TrendPointCount; ++k)
                // A temperature that changes at every point.
                m.TrendLines[size_t(i)].Values[size_t(k)] = int16_t(195 + 40 * std::sin(k / 25.0 + i) + (k % 3));
        m.TempAxis.Rescale(150, 240, m.Geometry.AxisStep);
        const double fullMs = BestMs(5, [&] { chart.PaintLines(m, options, -1); });
        Budget("full repaint, 270 smoothed lines of 704 points", fullMs, 50.0);
        // bus is a local that ends with this block, so the bus pointer and the online flag are
        // cleared before later sections run.
        SetBus(nullptr);
        IsOnline = 0;
    }

    // ---- 3. Energy over 12 hours for 270 zones, and a voltage change -------
    {
        trend::EnergyCalculator calc;
        trend::EnergyWindow w;
        w.folder = folder;
        w.end = trend::OaFromDateTime(QDateTime(day, QTime(23, 0)));
        // With the end at 23:00 and a span of 43,200 s, the window covers 11:00 to 23:00.
        w.span = 43200;
        w.barMinutes = 2;
        w.lineCount = 1;
        w.zones.assign(271, true);
        w.zones[0] = false;
        // This first run is untimed, so the timed runs find the day file's bytes already read
        // once.
        calc.Compute(w, 230, false);  // warm
        const double energyMs = BestMs(3, [&] { calc.Compute(w, 230, false); });
        // first is 82,800 - 43,200 = 39,600 s, which is 11:00, so the reference read covers
        // exactly the window's 43,200 records.
        const int64_t first = 23 * 3600 - 43200;
        const double seqMs = SequentialMs(file, trend::DayRecordsOffset + first * trend::DayRecordSize,
                                          int64_t(43200) * trend::DayRecordSize);
        AgainstRead("energy view, 12 h, 270 zones", energyMs, seqMs, 1.5);
        const double voltMs = BestMs(20, [&] { calc.Compute(w, 115, true); });
        Budget("energy view, a voltage change", voltMs, 5.0);
    }

    // ---- 4. Export of 704 rows x 255 columns -------------------------------
    {
        ZoneCount = 270;
        trend::TrendModel m;
        m.Init(706, 612);
        m.TrendLineCount = 255;
        m.TrendEnd = trend::OaFromDateTime(QDateTime(day, QTime(12, 0)));
        // 704 points at 1800 / 704 s each span 1,800 s, which is half an hour ending at 12:00.
        m.TrendSecPerPoint = 1800.0f / 704;
        for (int i = 1; i <= 255; ++i) {
            m.TrendLines[size_t(i)].Zone = int16_t(i);
            m.TrendLines[size_t(i)].Kind = trend::KindActual;
            for (int k = 0; k <= 704; ++k) m.TrendLines[size_t(i)].Values[size_t(k)] = int16_t(100 + (i + k) % 200);
        }
        // The sheet is written into the temporary folder, so it is removed along with the day
        // file.
        const QString path = tmp.path() + QStringLiteral("/export.xls");
        const double exportMs = BestMs(3, [&] { trend::WriteTrendSheet(m, path, nullptr); });
        Budget("export of 704 rows x 255 columns", exportMs, 200.0);
    }
    // The overview pointer is cleared while zones still exists, before main's locals are
    // destroyed.
    SetOverview(nullptr);
    return 0;
}
