/*
 * Writes the controllers' zone values once a second into day files while logging is enabled.
 * LogThread wakes on a 500 ms grid until evLogFile is set, takes the log folder under its lock and
 * the local time shifted by clockOffset, and hands both to DayLogWriter::Tick. Tick skips a second
 * already written, builds the record from the DeviceTable, and writes the record and then its
 * presence byte at that second's places in the day's file. The file is found without regard to
 * letter case, or created sparse. DayLog_EqualizeClock sets clockOffset from a controller's time,
 * and DayLog_SetClock can replace the system clock.
 */
#include "DayLog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <unistd.h>

#include "DeviceTable.h"
#include "Library.h"

namespace kvz485 {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto LogPeriod = std::chrono::milliseconds(500);

// When set, this clock supplies local seconds directly and the offset is added afterwards; when
// null, the system clock is used.
std::atomic<LocalClock> g_clock{nullptr};

int64_t Now()
{
    LocalClock c = g_clock.load();
    return c ? c() : SystemLocalTime();
}

int64_t LogTime(int32_t offset)
{
    LocalClock c = g_clock.load();
    // With the system clock the offset is added before the local conversion, so tm_gmtoff is taken
    // at the shifted instant.
    return c ? c() + offset : LocalTimeAt(static_cast<int64_t>(std::time(nullptr)), offset);
}

// Rounds toward negative infinity: FloorDiv(-1, 86400) gives q = 0, a non-zero remainder and
// differing signs, so -1.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Little-endian regardless of the host: -2 becomes FE FF.
void Put16(unsigned char* p, int16_t v)
{
    auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<unsigned char>(u & 0xFF);
    p[1] = static_cast<unsigned char>(u >> 8);
}

bool PwriteAll(int fd, const void* data, std::size_t count, off_t offset)
{
    auto p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        ssize_t n = pwrite(fd, p, count, offset);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin.
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

// The name of an existing entry of `folder` that equals `name` in any letter
// case (day files also come from case-insensitive media); empty when none.
std::string FindNoCase(const std::string& folder, const std::string& name)
{
    // The exact name is tried first so the folder is scanned only when it is missing.
    if (access((folder + name).c_str(), F_OK) == 0) return name;
    DIR* d = opendir(folder.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// A new day file: created only when there is none, so an existing day is
// never truncated; sparse, by writing its last byte alone.
int CreateDayFile(const std::string& path)
{
    // O_EXCL makes creation fail on an existing file instead of truncating it.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return open(path.c_str(), O_RDWR | O_CLOEXEC);  // someone was faster
        return -1;
    }
    if (!PwriteAll(fd, &DayFileEndByte, 1, DayFileEndOffset)) {
        // A file without its end byte would stay short for good; the next tick tries again.
        close(fd);
        unlink(path.c_str());
        return -1;
    }
    return fd;
}

std::string CurrentFolder()
{
    Library& lib = Lib();
    char copy[LogFolderSize];
    {
        // Copying under the lock keeps the lock short and never hands out a half-written folder.
        std::lock_guard<std::mutex> g(lib.logFolderLock);
        std::memcpy(copy, lib.logFolder, sizeof copy);
    }
    copy[sizeof copy - 1] = '\0';
    return copy;
}

}  // namespace

int64_t SystemLocalTime() { return LocalTimeAt(static_cast<int64_t>(std::time(nullptr)), 0); }

int64_t LocalTimeAt(int64_t utc, int32_t offset)
{
    std::time_t t = static_cast<std::time_t>(utc + offset);
    std::tm local{};
    // When the conversion fails, the shifted UTC seconds are returned unchanged.
    if (!localtime_r(&t, &local)) return static_cast<int64_t>(t);
    return static_cast<int64_t>(t) + local.tm_gmtoff;
}

void DayLog_SetClock(LocalClock clock) { g_clock.store(clock); }

DayStamp DayStampOf(int64_t localSeconds)
{
    // second counts from local midnight. localSeconds = DaySeconds gives the day after the epoch
    // day at second 0; -1 gives the day before at DaySeconds - 1.
    int64_t days = FloorDiv(localSeconds, DaySeconds);
    std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    DayStamp s;
    s.year = static_cast<int>(ymd.year());
    s.month = static_cast<unsigned>(ymd.month());
    s.day = static_cast<unsigned>(ymd.day());
    s.second = static_cast<int>(localSeconds - days * DaySeconds);
    return s;
}

std::string DayFileName(const DayStamp& stamp)
{
    char name[40];
    // Four-digit year, two-digit month and day, then ".CDB".
    std::snprintf(name, sizeof name, "%04i%02u%02u.CDB", stamp.year, stamp.month, stamp.day);
    return name;
}

int32_t NormalizeClockOffset(int64_t offset)
{
    // Maps any offset into [-DaySeconds/2, DaySeconds/2): DaySeconds - 10 gives (DaySeconds/2 -
    // 10) % DaySeconds - DaySeconds/2 = -10.
    int64_t r = (offset + DaySeconds / 2) % DaySeconds;
    if (r < 0) r += DaySeconds;
    return static_cast<int32_t>(r - DaySeconds / 2);
}

std::string NormalizeLogFolder(const char* folder, std::size_t capacity)
{
    if (!folder || capacity == 0) return {};
    // Never read further than the storage could take.
    std::size_t len = strnlen(folder, capacity + 1);
    std::string f(folder, len);
    for (char& c : f)
        if (c == '\\') c = '/';
    if (!f.empty() && f.back() != '/') f += '/';
    // An empty result stops logging, since Tick answers NoFolder.
    if (f.size() > capacity - 1) return {};
    return f;
}

void BuildDayRecord(const DeviceTable& table, unsigned char* record)
{
    std::memset(record, NoValueByte, DayRecordSize);
    int k = 0;
    // Controllers take consecutive places in address order, each as many as its clamped zone
    // count; places past DayFileZones are dropped.
    for (int address = 1; address <= DeviceSlots && k < DayFileZones; ++address) {
        const DeviceEntry* e = table.Find(address);
        if (!e) continue;
        int32_t zones = e->zoneCount.load();
        if (zones < 0) zones = 0;
        if (zones > MaxZones) zones = MaxZones;
        // Offline or silent controllers keep their zones' places, without values.
        if (e->scanFlag.load() == 0 || (e->status.load() & CommErrorBit) != 0) {
            k += zones;
            continue;
        }
        for (int z = 0; z < zones && k < DayFileZones; ++z, ++k) {
            const ZoneRecord& zr = e->zones[z];
            unsigned char* p = record + static_cast<std::size_t>(k) * DayFileEntrySize;
            int16_t actual = zr.actual.load();
            Put16(p + 0, zr.param[0].load());
            // An actual value of 1000 or more is written as NoValue.
            Put16(p + 2, actual >= 1000 ? NoValue : actual);
            std::memset(p + 4, 0, 4);
            Put16(p + 8, zr.output.load());
            Put16(p + 10, zr.current.load());
        }
    }
}

int DayLogWriter::OpenDayFile(const std::string& folder, const std::string& name)
{
    std::string key = folder + name;
    // The cached path is reopened on every tick, so the folder scan runs only when the day or
    // folder changes; a deleted file forces a new lookup and creation, while other errors fail and
    // keep the cache.
    if (key == cachedKey_) {
        int fd = open(cachedPath_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENOENT) return -1;
        cachedKey_.clear();  // gone meanwhile: look again
    }
    std::string existing = FindNoCase(folder, name);
    std::string path = folder + (existing.empty() ? name : existing);
    int fd = existing.empty() ? CreateDayFile(path) : open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        cachedKey_ = key;
        cachedPath_ = path;
    }
    return fd;
}

DayLogWriter::Result DayLogWriter::Tick(const std::string& folder, int64_t logTime)
{
    // The checks run in this order, so no controller takes precedence over a missing folder.
    if (table_.ScannedCount() == 0) return Result::NoController;
    // Without a folder the name alone would land in the working directory.
    if (folder.empty()) return Result::NoFolder;
    // The 500 ms grid gives about two ticks a second; the second one of a second is skipped.
    if (written_ && logTime == lastWritten_) return Result::SameSecond;

    DayStamp stamp = DayStampOf(logTime);
    unsigned char record[DayRecordSize];
    BuildDayRecord(table_, record);

    int fd = OpenDayFile(folder, DayFileName(stamp));
    if (fd < 0) return Result::FileFailed;
    // The presence byte for second s is at offset s, and its record at DayRecordsOffset + s *
    // DayRecordSize.
    const unsigned char present = 1;
    // Record first: a reader that sees the presence byte finds the record there.
    bool ok = PwriteAll(fd, record, sizeof record,
                        static_cast<off_t>(DayRecordsOffset + int64_t{stamp.second} * int64_t{DayRecordSize})) &&
              PwriteAll(fd, &present, 1, static_cast<off_t>(stamp.second));
    close(fd);
    if (!ok) return Result::FileFailed;
    // Only a successful write updates the state, so a failed second is tried again on the next
    // tick.
    written_ = true;
    lastWritten_ = logTime;
    return Result::Written;
}

void LogThread()
{
    Library& lib = Lib();
    DayLogWriter writer(lib.table);
    // Absolute deadlines on a 500 ms grid; a late tick skips what it missed.
    auto next = Clock::now() + LogPeriod;
    // WaitUntil returning true means evLogFile was set and the thread ends.
    while (!lib.evLogFile.WaitUntil(next)) {
        writer.Tick(CurrentFolder(), LogTime(lib.clockOffset.load()));
        next += LogPeriod;
        auto now = Clock::now();
        // If next is T+500 ms and now is T+1700 ms, then (1200/500 + 1) * 500 = 1500 is added,
        // giving T+2000 ms, the first grid point after now.
        if (next <= now) next += ((now - next) / LogPeriod + 1) * LogPeriod;
    }
}

void DayLog_SetFolder(const char* folder)
{
    std::string f = NormalizeLogFolder(folder, LogFolderSize);
    Library& lib = Lib();
    std::lock_guard<std::mutex> g(lib.logFolderLock);
    // Clearing the whole store first keeps the copied folder terminated.
    std::memset(lib.logFolder, 0, sizeof lib.logFolder);
    std::memcpy(lib.logFolder, f.data(), f.size());
}

void DayLog_EqualizeClock(int32_t secondsSinceMidnight)
{
    int64_t now = Now();
    // pcSeconds is the time since local midnight of Now(), without the current clockOffset.
    int64_t pcSeconds = now - FloorDiv(now, DaySeconds) * DaySeconds;
    // Controller time 10 against pcSeconds DaySeconds - 5 gives 15 - DaySeconds, which normalises
    // to 15: the controller is 15 s ahead across midnight.
    Lib().clockOffset = NormalizeClockOffset(int64_t{secondsSinceMidnight} - pcSeconds);
}

void DayLog_Enable(bool on)
{
    Library& lib = Lib();
    if (on)
        StartThread(lib.evLogFile, lib.logThread, LogThread);
    else
        StopThread(lib.evLogFile, lib.logThread);
}

void DayLog_Shutdown() {}

}  // namespace kvz485
