// The built shared library as the operator program meets it: loaded with
// dlopen, its 30 functions bound by name, unloaded while its scan runs.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <thread>

#include "BusTestSupport.h"
#include "KVZ485.h"

using bustest::GenericAnswer;
using bustest::WaitUntil;

namespace {

// The 30 names the operator program binds; the static_assert keeps the list at exactly that count.
const char* const Exports[] = {
    "ComPortAvailableEx",        "KVZ485_SetMasterPortEx",     "KVZ485_SetMasterPort",   "KVZ485_SetSlavePortEx",
    "KVZ485_SetSlavePort",       "KVZ485_AskCmd",              "KVZ485_Ask",             "KVZ485_SetOnline",
    "KVZ485_SetOnlineEx",        "KVZ485_GetDeviceStatus",     "KVZ485_GetZoneValues",   "KVZ485_GetVal",
    "KVZ485_GetValEx",           "KVZ485_SetVal",              "KVZ485_SetGlobVal",      "KVZ485_SetValEx",
    "KVZ485_GetComStatus",       "KVZ485_ResComStatus",        "KVZ485_SetLogFileDir",   "KVZ485_Equalize_Clocktime",
    "KVZ485_FileLogging",        "KVZ485_EnableCyclicScan",    "KVZ485_Get_ProtLen",     "KVZ485_Set_ProtLen",
    "KVZ485_GetSupportstate_HEX", "KVZ485_SetSupportstate_HEX", "KVZ485_Get_AnzKan",     "KVZ485_Set_AnzKan",
    "KVZ485_Get_Master",         "KVZ485_Set_Master",
};
static_assert(sizeof Exports / sizeof Exports[0] == 30);

// dlsym gives a null pointer for a missing name. Bind does not check this, so callers must test
// the result before calling it.
template <class F>
F Bind(void* lib, const char* name)
{
    return reinterpret_cast<F>(dlsym(lib, name));
}

}  // namespace

TEST(SharedLibrary, BindsAllThirtyExports)
{
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here. RTLD_LOCAL
    // keeps the library's symbols from resolving later loads.
    void* lib = dlopen(KVZ485_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : Exports) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // A C++ symbol of the library must not be found by name.
    EXPECT_EQ(dlsym(lib, "_ZN6kvz4853LibEv"), nullptr);  // internals stay hidden

    auto setProtLen = Bind<decltype(&KVZ485_Set_ProtLen)>(lib, "KVZ485_Set_ProtLen");
    auto getProtLen = Bind<decltype(&KVZ485_Get_ProtLen)>(lib, "KVZ485_Get_ProtLen");
    auto available = Bind<decltype(&ComPortAvailableEx)>(lib, "ComPortAvailableEx");
    auto getZone = Bind<decltype(&KVZ485_GetZoneValues)>(lib, "KVZ485_GetZoneValues");
    // Protocol length starts at 4 after a fresh load. The setter returns the new value, which then
    // stays for later calls.
    EXPECT_EQ(getProtLen(), 4);
    EXPECT_EQ(setProtLen(7), 7);
    EXPECT_EQ(getProtLen(), 7);
    EXPECT_EQ(available(2, 1), 0);
    ZoneValueRecord rec;
    rec.Actual = 1;
    // Address 0 overwrites Actual, which was set to 1 just before, with -10024.
    getZone(&rec, 0, 1);
    EXPECT_EQ(rec.Actual, -10024);

    // The file version, as the program's start-up check reads it.
    Dl_info info{};
    // dladdr on an exported symbol gives the path the library was loaded from. realpath resolves
    // links to the actual file before it is parsed.
    ASSERT_NE(dladdr(dlsym(lib, "KVZ485_AskCmd"), &info), 0);
    char real[PATH_MAX];
    ASSERT_NE(realpath(info.dli_fname, real), nullptr);
    unsigned v[4] = {};
    ASSERT_EQ(KVZ485_ParseFileVersion(real, v), 1) << real;
    EXPECT_EQ(v[0], 2u);
    EXPECT_EQ(v[1], 10u);
    EXPECT_EQ(v[2], 601u);
    EXPECT_EQ(v[3], 1310u);
    // A path that yields no version makes the parser return 0.
    EXPECT_EQ(KVZ485_ParseFileVersion("/x/libKVZ485.so", v), 0);
    EXPECT_EQ(dlclose(lib), 0);
}

// Unloading while the scan runs and controllers are in the table: the
// threads end first, then the entries and ports go.
TEST(SharedLibrary, UnloadsWhileScanning)
{
    // The controller answers two zones of value 5 to every read, and the port map sends COM4 to
    // its pseudo-terminal.
    bustest::PtyController controller([](const std::string& req) { return GenericAnswer(req, 2, 5); });
    bustest::PortMap map;
    map.Set("COM4", controller.SlavePath());
    void* lib = dlopen(KVZ485_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto setMaster = Bind<decltype(&KVZ485_SetMasterPortEx)>(lib, "KVZ485_SetMasterPortEx");
    auto setZones = Bind<decltype(&KVZ485_Set_AnzKan)>(lib, "KVZ485_Set_AnzKan");
    auto getZones = Bind<decltype(&KVZ485_Get_AnzKan)>(lib, "KVZ485_Get_AnzKan");
    auto online = Bind<decltype(&KVZ485_SetOnlineEx)>(lib, "KVZ485_SetOnlineEx");
    auto scan = Bind<decltype(&KVZ485_EnableCyclicScan)>(lib, "KVZ485_EnableCyclicScan");
    ASSERT_EQ(setMaster(4, 0, 9600, 200, 2), 1);
    for (uint8_t a = 1; a <= 3; ++a) setZones(a, 2);
    online(1, 3, 1);
    scan(1);
    // Waits until the scan has sent at least four frames, so the unload happens while the scan
    // thread is talking.
    ASSERT_TRUE(WaitUntil([&] { return controller.RequestCount() >= 4; }));
    EXPECT_EQ(dlclose(lib), 0);
    std::size_t n = controller.RequestCount();
    // After dlclose the request count must stay still for 60 ms; any growth would mean a thread
    // outlived the unload.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(controller.RequestCount(), n);  // no thread is left talking

    // Loaded again, the library starts empty and can open the same port.
    lib = dlopen(KVZ485_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    // Pointers from the first load belong to the unloaded image, so they are bound again. A zone
    // count of 0 shows the table starts empty, and opening COM4 again shows the port was released.
    getZones = Bind<decltype(&KVZ485_Get_AnzKan)>(lib, "KVZ485_Get_AnzKan");
    setMaster = Bind<decltype(&KVZ485_SetMasterPortEx)>(lib, "KVZ485_SetMasterPortEx");
    EXPECT_EQ(getZones(1), 0);
    EXPECT_EQ(setMaster(4, 0, 9600, 200, 2), 1);
    EXPECT_EQ(dlclose(lib), 0);
}
