// The day log: record layout, the day file on disk, the clock offset and the
// log thread behind the exports.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BusTestSupport.h"
#include "DayLog.h"
#include "DeviceTable.h"
#include "KVZ485.h"
#include "Library.h"

using namespace kvz485;
namespace fs = std::filesystem;

namespace {

int64_t LocalSeconds(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    using namespace std::chrono;
    sys_days day{year{y} / month{mo} / std::chrono::day{d}};
    return static_cast<int64_t>(day.time_since_epoch().count()) * DaySeconds + h * 3600 + mi * 60 + s;
}

int16_t Get16(const unsigned char* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

std::vector<unsigned char> ReadBytes(const std::string& path, int64_t offset, std::size_t count)
{
    std::vector<unsigned char> out(count);
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(count));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

int64_t FileSize(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

enum class Link { Online, CommError, NotScanned };

// A controller in a table of our own, with zone z's values derived from base + z.
void AddController(DeviceTable& t, int address, int zones, Link link, int base)
{
    DeviceEntry& e = t.Create(address);
    SetZoneCount(e, zones);
    t.SetScanFlag(e, link != Link::NotScanned);
    e.status = link == Link::CommError ? CommErrorBit : 0;
    for (int z = 0; z < zones; ++z) {
        ZoneRecord& r = e.zones[z];
        r.param[0] = static_cast<int16_t>(base + z);
        r.actual = static_cast<int16_t>(base + 100 + z);
        r.output = static_cast<int16_t>(z);
        r.current = static_cast<int16_t>(-z);
    }
}

bool IsEmptyEntry(const unsigned char* p)
{
    for (std::size_t i = 0; i < DayFileEntrySize; ++i)
        if (p[i] != NoValueByte) return false;
    return true;
}

struct DayLogFixture : ::testing::Test {
    bustest::TempDir dir;
    std::unique_ptr<DeviceTable> table = std::make_unique<DeviceTable>();
    std::string Folder() const { return dir.Path() + "/"; }
    std::string DayFile(const char* name) const { return Folder() + name; }
};

}  // namespace

// Offline and silent controllers keep their zones' places; the actual value
// is logged up to 999.
TEST(DayRecord, ZonesKeepTheirPlaces)
{
    for (Link first : {Link::CommError, Link::NotScanned}) {
        SCOPED_TRACE(static_cast<int>(first));
        auto t = std::make_unique<DeviceTable>();
        AddController(*t, 2, 4, first, 100);
        AddController(*t, 5, 8, Link::Online, 895);  // actual values 995 .. 1002
        unsigned char rec[DayRecordSize];
        BuildDayRecord(*t, rec);
        for (int k = 0; k < DayFileZones; ++k) {
            const unsigned char* p = rec + k * DayFileEntrySize;
            if (k < 4 || k >= 12) {
                EXPECT_TRUE(IsEmptyEntry(p)) << "entry " << k + 1;
                continue;
            }
            int z = k - 4;
            int actual = 995 + z;
            EXPECT_EQ(Get16(p + 0), 895 + z);
            EXPECT_EQ(Get16(p + 2), actual < 1000 ? actual : NoValue) << "actual " << actual;
            EXPECT_EQ(0, p[4] | p[5] | p[6] | p[7]);
            EXPECT_EQ(Get16(p + 8), z);
            EXPECT_EQ(Get16(p + 10), -z);
        }
    }
}

TEST(DayRecord, ZonesPastTheLastEntryAreLeftOut)
{
    auto t = std::make_unique<DeviceTable>();
    for (int a = 1; a <= 3; ++a) AddController(*t, a, 128, Link::Online, 0);  // 384 zones
    unsigned char rec[DayRecordSize + 12];
    std::memset(rec, 0x55, sizeof rec);
    BuildDayRecord(*t, rec);
    const unsigned char* last = rec + (DayFileZones - 1) * DayFileEntrySize;
    EXPECT_EQ(Get16(last), 269 - 256);  // zone 270 is zone 14 of the third controller
    for (std::size_t i = DayRecordSize; i < sizeof rec; ++i) EXPECT_EQ(rec[i], 0x55);
}

TEST_F(DayLogFixture, NewDayFileIsSparseWithItsEndByte)
{
    AddController(*table, 1, 4, Link::Online, 200);
    DayLogWriter w(*table);
    int64_t t = LocalSeconds(2010, 6, 1, 12, 0, 10);
    ASSERT_EQ(w.Tick(Folder(), t), DayLogWriter::Result::Written);
    EXPECT_EQ(w.Tick(Folder(), t), DayLogWriter::Result::SameSecond);
    // A tick that came late leaves its second without presence.
    ASSERT_EQ(w.Tick(Folder(), t + 2), DayLogWriter::Result::Written);

    std::string f = DayFile("20100601.CDB");
    ASSERT_EQ(FileSize(f), DayFileSize);
    EXPECT_EQ(FileSize(f), 280022401);
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_LT(static_cast<int64_t>(st.st_blocks) * 512, 4 * 1024 * 1024) << "not sparse";
    EXPECT_EQ(ReadBytes(f, DayFileSize - 1, 1), std::vector<unsigned char>{0x20});

    int s = 12 * 3600 + 10;
    auto presence = ReadBytes(f, s - 1, 4);
    EXPECT_EQ(presence, (std::vector<unsigned char>{0, 1, 0, 1}));
    auto rec = ReadBytes(f, DayRecordsOffset + int64_t{s} * DayRecordSize, DayRecordSize);
    ASSERT_EQ(rec.size(), DayRecordSize);
    EXPECT_EQ(Get16(rec.data()), 200);
    EXPECT_TRUE(IsEmptyEntry(rec.data() + 4 * DayFileEntrySize));
}

TEST_F(DayLogFixture, NothingWithoutScannedControllerOrFolder)
{
    DayLogWriter w(*table);
    int64_t t = LocalSeconds(2010, 6, 1, 0, 0, 0);
    AddController(*table, 1, 4, Link::NotScanned, 0);
    EXPECT_EQ(w.Tick(Folder(), t), DayLogWriter::Result::NoController);
    EXPECT_TRUE(Names(dir.Path()).empty());

    // An empty folder would put the day file into the working directory.
    table->SetScanFlag(*table->Find(1), true);
    std::string cwd = fs::current_path();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    EXPECT_EQ(w.Tick("", t), DayLogWriter::Result::NoFolder);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// A day file that is there is opened, never created anew.
TEST_F(DayLogFixture, ExistingDayFileIsNeverTruncated)
{
    AddController(*table, 1, 2, Link::Online, 300);
    const int64_t day = LocalSeconds(2010, 6, 1, 0, 0, 0);

    {  // a whole file with an earlier second
        DayLogWriter first(*table);
        ASSERT_EQ(first.Tick(Folder(), day + 5), DayLogWriter::Result::Written);
    }
    table->Find(1)->zones[0].param[0] = 301;
    DayLogWriter again(*table);  // a new thread run
    ASSERT_EQ(again.Tick(Folder(), day + 7), DayLogWriter::Result::Written);
    std::string f = DayFile("20100601.CDB");
    EXPECT_EQ(FileSize(f), DayFileSize);
    EXPECT_EQ(ReadBytes(f, 5, 3), (std::vector<unsigned char>{1, 0, 1}));
    EXPECT_EQ(Get16(ReadBytes(f, DayRecordsOffset + 5 * DayRecordSize, 2).data()), 300);
    EXPECT_EQ(Get16(ReadBytes(f, DayRecordsOffset + 7 * DayRecordSize, 2).data()), 301);
}

TEST_F(DayLogFixture, ForeignDayFiles)
{
    AddController(*table, 1, 2, Link::Online, 300);
    const int64_t t = LocalSeconds(2010, 6, 1, 0, 0, 3);

    // A short file of another program keeps its bytes and grows by the writes.
    std::string shortFile = DayFile("20100601.CDB");
    {
        std::ofstream out(shortFile, std::ios::binary);
        out << std::string(100, '\xAB');
    }
    DayLogWriter w(*table);
    ASSERT_EQ(w.Tick(Folder(), t), DayLogWriter::Result::Written);
    auto head = ReadBytes(shortFile, 0, 100);
    EXPECT_EQ(head[3], 1);
    head[3] = 0xAB;
    EXPECT_EQ(head, std::vector<unsigned char>(100, 0xAB));
    EXPECT_EQ(FileSize(shortFile), DayRecordsOffset + 4 * int64_t{DayRecordSize});

    // A day file from a case-insensitive medium is the day's file.
    std::string lower = DayFile("20100602.cdb");
    {
        std::ofstream out(lower, std::ios::binary);
        out << "x";
    }
    ASSERT_EQ(w.Tick(Folder(), t + DaySeconds), DayLogWriter::Result::Written);
    EXPECT_FALSE(fs::exists(DayFile("20100602.CDB")));
    EXPECT_EQ(ReadBytes(lower, 0, 4), (std::vector<unsigned char>{'x', 0, 0, 1}));

    // A name that cannot be opened as a file: nothing written, nothing replaced.
    fs::create_directory(DayFile("20100603.CDB"));
    EXPECT_EQ(w.Tick(Folder(), t + 2 * DaySeconds), DayLogWriter::Result::FileFailed);
    EXPECT_TRUE(fs::is_directory(DayFile("20100603.CDB")));
    EXPECT_TRUE(fs::is_empty(DayFile("20100603.CDB")));
}

TEST_F(DayLogFixture, MissingFolderIsTriedAgain)
{
    AddController(*table, 1, 2, Link::Online, 300);
    DayLogWriter w(*table);
    std::string sub = Folder() + "LOGFILES/";
    const int64_t t = LocalSeconds(2010, 6, 1, 0, 0, 3);
    EXPECT_EQ(w.Tick(sub, t), DayLogWriter::Result::FileFailed);
    fs::create_directory(sub);
    EXPECT_EQ(w.Tick(sub, t), DayLogWriter::Result::Written);
    EXPECT_EQ(FileSize(sub + "20100601.CDB"), DayFileSize);
}

TEST(DayLogFolder, KeptForm)
{
    const std::string at239 = "/" + std::string(237, 'a') + "/";
    struct Case {
        std::string given;
        std::string kept;
    } cases[] = {
        {"", ""},
        {"/tool/LOGFILES/", "/tool/LOGFILES/"},
        {"/tool/LOGFILES", "/tool/LOGFILES/"},
        {"\\tool\\LOGFILES\\", "/tool/LOGFILES/"},
        {at239, at239},
        {"/" + std::string(238, 'a') + "/", ""},  // 240: would not fit with its NUL
        {"/" + std::string(5000, 'a'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalizeLogFolder(c.given.c_str(), LogFolderSize), c.kept) << c.given;
}

// A folder longer than the storage is not cut to a path that names another folder.
TEST(DayLogFolder, TooLongFolderLogsNowhere)
{
    bustest::TempDir dir;
    std::string longDir = dir.Path() + "/" + std::string(250, 'L');
    fs::create_directory(longDir);
    KVZ485_SetLogFileDir((longDir + "/").c_str());
    std::lock_guard<std::mutex> g(Lib().logFolderLock);
    EXPECT_STREQ(Lib().logFolder, "");
}

namespace {
std::atomic<int64_t> g_fakeNow{0};
int64_t FakeClock() { return g_fakeNow.load(); }
}  // namespace

// The caller's seconds since midnight against the PC's, at most half a day apart.
TEST(DayLogClock, OffsetStaysWithinADay)
{
    const int64_t day = LocalSeconds(2010, 6, 1, 0, 0, 0);
    struct Case {
        int64_t pc;       // PC's seconds since midnight
        int32_t caller;   // the caller's
        int32_t offset;
    } cases[] = {
        {12 * 3600, 12 * 3600 + 5, 5},
        {23 * 3600 + 30 * 60, 30 * 60, 3600},  // the caller is past midnight already
        {86399, 0, 1},
        {0, 86399, -1},
        {0, 43199, 43199},
        {0, 43200, -43200},
        {100, 100 - 43200, -43200},
        {0, 2 * 86400 + 7, 7},
        {0, INT32_MIN, -11648},
    };
    DayLog_SetClock(FakeClock);
    for (const auto& c : cases) {
        g_fakeNow = day + c.pc;
        KVZ485_Equalize_Clocktime(c.caller);
        int32_t got = Lib().clockOffset.load();
        EXPECT_EQ(got, c.offset) << c.pc << " " << c.caller;
        EXPECT_GE(got, -43200);
        EXPECT_LE(got, 43199);
    }
    DayLog_SetClock(nullptr);
    Lib().clockOffset = 0;
}

// The offset shifts the moment, which is then local time: across a change of
// daylight saving time the hour follows the clock of the shifted moment.
TEST(DayLogClock, ShiftedMomentIsTakenApartInLocalTime)
{
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // UTC seconds of a day and time; 2010-03-28 01:00 UTC is the switch to summer time.
    auto utc = [](unsigned d, int h, int mi) { return LocalSeconds(2010, 3, d, h, mi, 0); };
    struct Case {
        int64_t utc;
        int32_t offset;
        int64_t local;
    } cases[] = {
        {utc(27, 12, 0), 0, LocalSeconds(2010, 3, 27, 13, 0, 0)},
        {utc(27, 12, 0), 3600, LocalSeconds(2010, 3, 27, 14, 0, 0)},
        {utc(28, 0, 30), 0, LocalSeconds(2010, 3, 28, 1, 30, 0)},        // 01:30 CET
        {utc(28, 0, 30), 3600, LocalSeconds(2010, 3, 28, 3, 30, 0)},     // 01:30 UTC is 03:30 CEST
        {utc(28, 1, 30), -3600, LocalSeconds(2010, 3, 28, 1, 30, 0)},    // and back
        {utc(27, 23, 30), 1800, LocalSeconds(2010, 3, 28, 1, 0, 0)},     // into the next day
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalTimeAt(c.utc, c.offset), c.local) << c.utc << " " << c.offset;
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The log thread behind the exports: a folder given with "\", a clock offset
// that crosses midnight, start and stop.
TEST(DayLogThread, LogsShiftedTimeIntoNextDay)
{
    bustest::TempDir dir;
    Library& lib = Lib();
    KVZ485_Set_AnzKan(3, 2);
    KVZ485_SetOnline(3, 1);
    {
        std::lock_guard<std::mutex> g(lib.busLock);
        DeviceEntry* e = lib.table.Find(3);
        ASSERT_NE(e, nullptr);
        e->status = 0;
        e->zones[1].param[0] = 250;
        e->zones[1].actual = 999;
    }
    const int64_t pcTime = LocalSeconds(2010, 6, 1, 23, 30, 0);
    g_fakeNow = pcTime;
    DayLog_SetClock(FakeClock);
    KVZ485_Equalize_Clocktime(30 * 60);  // the program's clock says 00:30:00
    KVZ485_SetLogFileDir((dir.Path() + "\\").c_str());
    KVZ485_FileLogging(1);
    KVZ485_FileLogging(1);  // a second start changes nothing

    std::string f = dir.Path() + "/20100602.CDB";
    const int s = 1800;
    bool logged = bustest::WaitUntil([&] {
        auto p = ReadBytes(f, s, 1);
        return p.size() == 1 && p[0] == 1;
    });
    KVZ485_FileLogging(0);
    KVZ485_FileLogging(0);
    EXPECT_FALSE(lib.logThread.joinable());
    ASSERT_TRUE(logged);
    auto rec = ReadBytes(f, DayRecordsOffset + int64_t{s} * DayRecordSize, DayRecordSize);
    ASSERT_EQ(rec.size(), DayRecordSize);
    EXPECT_EQ(Get16(rec.data() + 12), 250);
    EXPECT_EQ(Get16(rec.data() + 14), 999);
    EXPECT_TRUE(IsEmptyEntry(rec.data() + 24));
    EXPECT_FALSE(fs::exists(dir.Path() + "/20100601.CDB"));

    // Started again, the thread writes the next second too.
    g_fakeNow = pcTime + 1;
    KVZ485_FileLogging(1);
    EXPECT_TRUE(bustest::WaitUntil([&] {
        auto p = ReadBytes(f, s + 1, 1);
        return p.size() == 1 && p[0] == 1;
    }));
    KVZ485_FileLogging(0);

    DayLog_SetClock(nullptr);
    lib.clockOffset = 0;
    KVZ485_SetLogFileDir("");
    std::lock_guard<std::mutex> g(lib.busLock);
    lib.table.DeleteAll();
}
