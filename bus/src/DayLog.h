#pragma once
// The day log: once per second the setpoint, actual value, output level and
// heater current of every zone go into the day file "YYYYMMDD.CDB".
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvz485 {

// KVZ485_SetLogFileDir
void DayLog_SetFolder(const char* folder);
// KVZ485_Equalize_Clocktime
void DayLog_EqualizeClock(int32_t secondsSinceMidnight);
// KVZ485_FileLogging: start (on) or stop the log thread.
void DayLog_Enable(bool on);
// Called at unload after all threads have been joined.
void DayLog_Shutdown();

// The local time as seconds since 1970-01-01 00:00 of the local calendar,
// that is with the time zone's offset already added; tests put their own in.
using LocalClock = int64_t (*)();
int64_t SystemLocalTime();
// The log's time: the moment `utc` shifted by the clock offset, then taken
// apart in local time (so a change of daylight saving time in between counts).
int64_t LocalTimeAt(int64_t utc, int32_t offset);
// nullptr restores the system's clock.
void DayLog_SetClock(LocalClock clock);

// Day-file format, shared with the program's day-file reader.
constexpr int DaySeconds = 86400;
constexpr int DayFileZones = 270;
constexpr std::size_t DayFileEntrySize = 12;
constexpr std::size_t DayRecordSize = DayFileZones * DayFileEntrySize;  // 3,240
constexpr int64_t DayRecordsOffset = DaySeconds;                       // behind the presence bytes
constexpr int64_t DayFileEndOffset = DayRecordsOffset + int64_t{DaySeconds} * int64_t{DayRecordSize};
constexpr int64_t DayFileSize = DayFileEndOffset + 1;  // 280,022,401
constexpr unsigned char DayFileEndByte = 0x20;
constexpr unsigned char NoValueByte = 0xD8;  // an entry without values is 12 of these

#pragma pack(push, 1)
struct DayFileZoneEntry {
    int16_t setpoint;  // P00
    int16_t actual;    // PII, NoValue from 1000 up
    uint32_t reserved; // 0
    int16_t output;    // PYY, percent
    int16_t current;   // PIX, tenths of an ampere
};
#pragma pack(pop)
static_assert(sizeof(DayFileZoneEntry) == DayFileEntrySize);

// A log time taken apart.
struct DayStamp {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    int second = 0;  // of the day, 0..86,399
};
DayStamp DayStampOf(int64_t localSeconds);
// "YYYYMMDD.CDB"
std::string DayFileName(const DayStamp& stamp);

// The clock offset of KVZ485_Equalize_Clocktime, brought into one day
// (-43,200 .. 43,199 s) so a call around midnight cannot move the log by a day.
int32_t NormalizeClockOffset(int64_t offset);

// The folder as it is kept: "\" read as "/", ending in "/"; empty when the
// text is empty or does not fit the folder's storage (the log then writes
// nothing rather than into a shortened path).
std::string NormalizeLogFolder(const char* folder, std::size_t capacity);

class DeviceTable;

// The record of one second from the table as it is now.
void BuildDayRecord(const DeviceTable& table, unsigned char* record /* DayRecordSize bytes */);

// One run of the log thread: what a tick does, without the thread.
class DayLogWriter {
public:
    enum class Result { NoController, NoFolder, SameSecond, Written, FileFailed };

    explicit DayLogWriter(const DeviceTable& table) : table_(table) {}

    // folder: as kept (ends in "/" or is empty); logTime: local seconds with
    // the clock offset added.
    Result Tick(const std::string& folder, int64_t logTime);

private:
    int OpenDayFile(const std::string& folder, const std::string& name);

    const DeviceTable& table_;
    bool written_ = false;
    int64_t lastWritten_ = 0;
    // The day file found for folder + name (existing names match in any case).
    std::string cachedKey_;
    std::string cachedPath_;
};

// The thread's body.
void LogThread();

}  // namespace kvz485
