// fuzz-library: kvz_devices
// The alarm table reader on any file: a customised AlarmLUT.de comes with a
// tool or by hand. Whatever the file holds, the station must end up with a
// table its zones can use: entry 0 the communication error, the end entry
// last, and every lookup inside the table.
#include "FuzzSupport.h"
#include "devices/kvzAlarms.h"

namespace {

QString g_file;

bool Usable()
{
    if (AlarmLUT.size() < 2)
        return false;
    const AlarmLutEntry& end = AlarmLUT.back();
    if (end.AlarmClass != 255 || end.Mask != 0 || AlarmLUT.front().Code != QLatin1String("COM"))
        return false;
    const int16_t words[] = {0, 1, 0x10, 0x2000, 0x4020, -1, -32768};
    for (int16_t bits : words) {
        for (int32_t cls : {1, 2, 255}) {
            const int16_t i = kvzAlarms::MostSignificantAlarmNo(bits, cls);
            if (i < 0 || size_t(i) >= AlarmLUT.size())
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const kvzfuzz::Folders& f = kvzfuzz::Setup(argc, argv);
    // No program file: every table file counts as newer and is read.
    kvzAlarms::SetProgramFile(f.app + QStringLiteral("/KVZ3"));
    g_file = f.work + QStringLiteral("/AlarmLUT.de");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvzfuzz::ChooseAnswer(data, size);
    const QByteArray bytes = kvzfuzz::Bytes(data, size);
    kvzfuzz::WriteFile(g_file, bytes);
    kvzAlarms::LoadAlarmLUT(g_file);
    kvzfuzz::WriteFile(g_file, bytes);
    kvzAlarms::InitAlarmLUT();
    if (!Usable())
        std::abort();  // the station would run on a broken table
    kvzfuzz::ForgetErrorLog();
    return 0;
}
