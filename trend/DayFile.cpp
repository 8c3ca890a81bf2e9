/*
 * Reads one day's trend file with positioned reads on a raw descriptor that the reader owns. The
 * file starts with one presence byte per second, from offset 0. Records of DayRecordSize bytes per
 * second follow from DayRecordsOffset, and each record starts with one DayEntrySize entry per
 * zone. pread never moves a shared file offset, which lets the read methods be const.
 */
#include "trend/DayFile.h"

#include "platform/PathMatch.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace trend {

namespace {

// pread until count bytes arrived, the file ended or it failed; the bytes read.
int64_t PreadFull(int fd, uint8_t* buffer, int64_t count, int64_t offset)
{
    int64_t got = 0;
    while (got < count) {
        // A short read carries on from where it stopped, and EINTR is retried. An error or the end
        // of the file ends the loop, and the part already read is returned.
        const ssize_t n = ::pread(fd, buffer + got, size_t(count - got), off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

// Little-endian, read as signed 16 bits.
inline int16_t Le16(const uint8_t* p) { return int16_t(uint16_t(p[0]) | uint16_t(p[1]) << 8); }

}  // namespace

QString DayFilePath(const QString& folder, const QDate& date)
{
    // The folder is joined without a separator, so it must end with one. The name is yyyyMMdd
    // followed by .CDB.
    return PathMatch::ResolveCase(folder + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CDB"));
}

int16_t EntryField(const uint8_t* entry, int16_t kind)
{
    // The fields sit at byte offsets 0, 2, 4, 8 and 10 of an entry. No kind reads bytes 6 and 7,
    // and an unknown kind gives 0.
    switch (kind) {
    case 0: return Le16(entry);
    case 1000: return Le16(entry + 2);
    case 2000: return Le16(entry + 4);
    case 3000: return Le16(entry + 8);
    case 4000: return Le16(entry + 10);
    default: return 0;
    }
}

DayFileReader::~DayFileReader() { Close(); }

bool DayFileReader::Open(const QString& path)
{
    // Any previous file is closed first, so a failed open leaves the reader closed.
    Close();
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

void DayFileReader::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DayFileReader::ReadPresence(int first, int count, std::vector<uint8_t>& out) const
{
    // The whole window starts at zero, so seconds outside the day, or past the end of a short
    // file, read as absent.
    out.assign(size_t(count > 0 ? count : 0), 0);
    if (fd_ < 0 || count <= 0) return;
    // Only the part of the window that lies inside the day is asked for.
    const int from = first < 0 ? 0 : first;
    const int to = first + count > DaySeconds ? DaySeconds : first + count;
    if (from >= to) return;
    // For first=-10 and count=30, from is 0 and to is 20, so 20 bytes land at out[10].
    PreadFull(fd_, out.data() + (from - first), to - from, from);
}

bool DayFileReader::ReadEntries(int second, int zoneCount, uint8_t* buffer) const
{
    if (fd_ < 0 || second < 0 || second >= DaySeconds || zoneCount <= 0) return false;
    // zoneCount is clamped to DayFileZones. The call succeeds only if every requested byte
    // arrives.
    if (zoneCount > DayFileZones) zoneCount = DayFileZones;
    const int64_t size = int64_t(zoneCount) * DayEntrySize;
    return PreadFull(fd_, buffer, size, DayRecordsOffset + int64_t(second) * DayRecordSize) == size;
}

int DayFileReader::ReadRecords(int first, int count, uint8_t* buffer) const
{
    if (fd_ < 0 || count <= 0 || first < 0 || first >= DaySeconds) return 0;
    // The count is clipped at the end of the day. Only whole records are counted, so a trailing
    // partial record is dropped.
    if (first + count > DaySeconds) count = DaySeconds - first;
    const int64_t got = PreadFull(fd_, buffer, int64_t(count) * DayRecordSize,
                                  DayRecordsOffset + int64_t(first) * DayRecordSize);
    return int(got / DayRecordSize);
}

}  // namespace trend
