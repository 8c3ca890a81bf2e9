// fuzz-library: kvz_trend
//
// The day-file reader and what reads through it (the trend's line buffers
// and the energy view) fed with arbitrary files: a few header bytes choose
// the window and the zone count, the rest becomes the presence bytes and one
// stretch of records of a sparse day file, which may also be cut short.

#include "devices/Model.h"
#include "frame/ErrPtnr.h"
#include "frame/ProgramState.h"
#include "frame/ToolPaths.h"
#include "trend/DayFile.h"
#include "trend/Energy.h"
#include "trend/TrendModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

QTemporaryDir* g_root = nullptr;
QString g_folder;
const QDate kDay(2024, 3, 24);

void Setup()
{
    if (g_root) return;
    static int argc = 1;
    static char name[] = "fuzz_dayfile";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    g_root = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kvz-fuzz-XXXXXX"));
    if (!g_root->isValid()) std::abort();
    std::atexit([] { delete g_root; });
    g_folder = g_root->path() + QStringLiteral("/LOGFILES/");
    QDir().mkpath(g_folder);
    LogFilesDir = g_folder;
    // An unexpected failure is answered "leave", as an operator would.
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
}

uint32_t Take(const uint8_t*& data, size_t& size, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes && size > 0; ++i, --size) v = v << 8 | *data++;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > 64 * 1024) return 0;
    const uint32_t endSecond = Take(data, size, 3) % 86400;
    const int span = trend::SpanSeconds(int(Take(data, size, 1) % 8));
    const int zones = int(Take(data, size, 2) % 300);
    const uint32_t firstRecord = Take(data, size, 3) % 86400;
    const uint32_t cut = Take(data, size, 4);

    // The file: presence bytes from the front of the input, records from the
    // rest at the chosen second, then cut at the chosen length.
    const QString path = g_folder + kDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CDB");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    const size_t half = size / 2;
    if (half > 0 && ::pwrite(fd, data, half, off_t(firstRecord) % 86400) < 0) {
        ::close(fd);
        return 0;
    }
    if (size > half &&
        ::pwrite(fd, data + half, size - half, off_t(trend::DayRecordsOffset + int64_t(firstRecord) * trend::DayRecordSize)) < 0) {
        ::close(fd);
        return 0;
    }
    if (::ftruncate(fd, off_t(cut % uint32_t(trend::DayRecordsOffset + 90 * trend::DayRecordSize))) != 0) {}
    ::close(fd);

    // The reader alone.
    trend::DayFileReader reader(path);
    std::vector<uint8_t> presence;
    reader.ReadPresence(int(endSecond) - span, span + 1, presence);
    std::vector<uint8_t> entries(size_t(trend::DayRecordSize) * 4);
    reader.ReadEntries(int(firstRecord), zones, entries.data());
    reader.ReadRecords(int(firstRecord), 4, entries.data());

    // The line buffers of a window ending at that second.
    ZoneCount = int16_t(zones > 270 ? 270 : zones);
    trend::TrendModel m;
    m.programClock = [&] { return trend::OaFromDate(kDay) + endSecond / 86400.0; };
    m.Init(706, 612);
    m.optScaleTime_MouseUp(int(span == 300 ? 0 : trend::SpanIndex(span)));
    m.TrendLineCount = 3;
    const int16_t kinds[3] = {trend::KindActual, trend::KindSetpoint, trend::KindCurrent};
    for (int i = 1; i <= 3; ++i) {
        m.TrendLines[size_t(i)].Zone = int16_t(1 + (i * 97 + zones) % 270);
        m.TrendLines[size_t(i)].Kind = kinds[i - 1];
    }
    m.TrendEnd = m.programClock();
    m.ReadValBuffers(float(trend::SecondsOfDay(m.TrendEnd)), m.TrendPointCount);

    // The energy view over the same window.
    trend::EnergyCalculator calc;
    trend::EnergyWindow w;
    w.folder = g_folder;
    w.end = m.TrendEnd;
    w.span = span;
    w.lineCount = 1;
    w.zones.assign(size_t(ZoneCount) + 1, true);
    calc.Compute(w, 230, false);
    return 0;
}
