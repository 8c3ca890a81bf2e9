// fuzz-library: kvz_devices
// The conversion of old day files (.TDB) on any file: they come with an old
// tool. An old file is 86,400 presence bytes, then one record of 1,620 bytes
// per second. So that short inputs reach the records, the first byte of the
// input says how the rest becomes the file:
//   bit 0  a day file of the same name is there already (merged into); it
//          starts with the first 64 bytes of the rest
//   bit 1  the first 512 bytes of the rest are the first presence bytes,
//          the others zero, and what follows them is the records;
//          without it the rest is the file as it stands
// It checks that the conversion replaces the old file only by a complete day
// file, whose seconds are those of both files that had a record.
#include "FuzzSupport.h"
#include "devices/kvzDatabase.h"

#include <QDirIterator>

namespace {

constexpr qint64 kSeconds = 86'400;
constexpr qint64 kTdbRecord = 1'620;
constexpr qint64 kCdbSize = 280'022'401;

QString g_dir;

void Empty(const QString& dir)
{
    QDirIterator it(dir, QDir::Files | QDir::Hidden);
    while (it.hasNext())
        QFile::remove(it.next());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_dir = kvzfuzz::Setup(argc, argv).work + QStringLiteral("/LOG");
    QDir().mkpath(g_dir);
    kvzDatabase::ConversionHooks hooks;
    hooks.diskFree = [](const QString&) { return int64_t(1) << 40; };
    hooks.waitText = [](const QString&) {};
    hooks.progress = [](int16_t, uint8_t) {};
    kvzDatabase::SetConversionHooks(hooks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvzfuzz::ChooseAnswer(data, size);
    if (size == 0)
        return 0;
    const bool merge = data[0] & 1;
    const bool padded = data[0] & 2;
    const QByteArray rest = kvzfuzz::Bytes(data + 1, size - 1);
    QByteArray file = rest;
    if (padded) {
        file = rest.left(512).leftJustified(kSeconds, '\0') + rest.mid(512);
    }
    const QString oldFile = g_dir + QStringLiteral("/DAY.TDB");
    const QString dayFile = g_dir + QStringLiteral("/DAY.cdb");  // found in any letter case
    Empty(g_dir);
    kvzfuzz::WriteFile(oldFile, file);
    QByteArray existing;
    if (merge) {
        existing = rest.left(64);
        kvzfuzz::WriteFile(dayFile, existing);
    }

    kvzDatabase::ConvertOldTDB_FileFormat(g_dir);

    if (QFile::exists(oldFile)) {
        Empty(g_dir);
        kvzfuzz::ForgetErrorLog();
        return 0;  // not converted; the old file stays
    }
    QFile day(merge ? dayFile : g_dir + QStringLiteral("/DAY.CDB"));
    if (!day.open(QIODevice::ReadOnly) || day.size() != kCdbSize)
        std::abort();  // the old file is gone without a complete day file
    const QByteArray marks = day.read(kSeconds);
    if (marks.size() != kSeconds)
        std::abort();
    for (qint64 s = 0; s < kSeconds; ++s) {
        const bool before = s < existing.size() && existing[s] != 0;
        const bool recorded = s < file.size() && file[s] != 0 && kSeconds + (s + 1) * kTdbRecord <= file.size();
        if ((marks[s] != 0) != (before || recorded))
            std::abort();  // a second gained or lost in the conversion
    }
    day.close();
    Empty(g_dir);
    kvzfuzz::ForgetErrorLog();
    return 0;
}
