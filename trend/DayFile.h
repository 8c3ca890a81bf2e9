#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

// The day files "YYYYMMDD.CDB" as the trend and the energy view read them.
// The bus library's log thread writes today's file once per second while we
// read it: nothing here takes a lock, a second counts only when its presence
// byte is set, and a missing file, a second outside the day or a short read
// (the file still growing, or cut) reads as "no record" - never as a failure.
namespace trend {

constexpr int DaySeconds = 86400;
constexpr int DayFileZones = 270;
constexpr int DayEntrySize = 12;
constexpr int DayRecordSize = DayFileZones * DayEntrySize;  // 3,240
constexpr int64_t DayRecordsOffset = DaySeconds;            // behind the presence bytes

// The file of the date in the folder (which ends in "/"), found in any
// letter case; the name as written when none exists.
QString DayFilePath(const QString& folder, const QDate& date);

// One field of a 12-byte entry by line kind (0 setpoint, 1000 actual value,
// 2000 the 32-bit field taken as 16 bits, 3000 output level, 4000 current).
int16_t EntryField(const uint8_t* entry, int16_t kind);

class DayFileReader {
public:
    DayFileReader() = default;
    explicit DayFileReader(const QString& path) { Open(path); }
    ~DayFileReader();
    DayFileReader(const DayFileReader&) = delete;
    DayFileReader& operator=(const DayFileReader&) = delete;

    // Opens for reading; false (and nothing readable) when the file is missing.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // The presence bytes of the seconds first .. first + count - 1 in one
    // read; seconds outside the day and bytes past a short read are 0.
    void ReadPresence(int first, int count, std::vector<uint8_t>& out) const;

    // The first zoneCount entries (zoneCount x 12 bytes) of the record of
    // second s into buffer; false when s lies outside the day or the read
    // came back short.
    bool ReadEntries(int second, int zoneCount, uint8_t* buffer) const;

    // The whole records of count consecutive seconds from first in one read
    // (count x 3,240 bytes); the number of complete records that arrived.
    int ReadRecords(int first, int count, uint8_t* buffer) const;

private:
    int fd_ = -1;
};

}  // namespace trend
