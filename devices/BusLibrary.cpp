/*
 * Loads the bus library at run time and routes every program call to its exports. Load opens the
 * shared object and looks up each name listed in KVZ_EXPORTS into a temporary Exports table. It
 * copies that table into fn_ only when every name resolved, so fn_ is either fully bound or all
 * null. Each DlBusLibrary method forwards through KVZ_CALL, which falls back to the file-local
 * NeutralBus while its pointer is null: before Load, after a failed Load and after Unload. Bus()
 * and SetBus share the single installed pointer g_bus, which the destructor clears when it points
 * at the object going away.
 */
#include "devices/BusLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

#include "frame/Paths.h"

// Every export of KVZ485.h, bound by its own name with its own type.
#define KVZ_EXPORTS(X)                                                                        \
    X(ComPortAvailableEx) X(KVZ485_SetMasterPortEx) X(KVZ485_SetMasterPort)                    \
    X(KVZ485_SetSlavePortEx) X(KVZ485_SetSlavePort) X(KVZ485_AskCmd) X(KVZ485_Ask)            \
    X(KVZ485_SetOnline) X(KVZ485_SetOnlineEx) X(KVZ485_GetDeviceStatus)                        \
    X(KVZ485_GetZoneValues) X(KVZ485_GetVal) X(KVZ485_GetValEx) X(KVZ485_SetVal)               \
    X(KVZ485_SetGlobVal) X(KVZ485_SetValEx) X(KVZ485_GetComStatus) X(KVZ485_ResComStatus)     \
    X(KVZ485_SetLogFileDir) X(KVZ485_Equalize_Clocktime) X(KVZ485_FileLogging)                 \
    X(KVZ485_EnableCyclicScan) X(KVZ485_Get_ProtLen) X(KVZ485_Set_ProtLen)                     \
    X(KVZ485_GetSupportstate_HEX) X(KVZ485_SetSupportstate_HEX) X(KVZ485_Get_AnzKan)           \
    X(KVZ485_Set_AnzKan) X(KVZ485_Get_Master) X(KVZ485_Set_Master)

// One function pointer per listed export, each typed from that export's declaration in KVZ485.h so
// the call sites need no casts; all start null.
struct DlBusLibrary::Exports {
#define KVZ_MEMBER(name) decltype(&::name) name = nullptr;
    KVZ_EXPORTS(KVZ_MEMBER)
#undef KVZ_MEMBER
};

namespace {



// Answers for Bus() while nothing is installed, and for every DlBusLibrary call whose export is
// not bound.
NeutralBus g_noBus;
BusLibrary* g_bus = nullptr;

}  // namespace

// Returns the installed bus, or the neutral one while g_bus is null, so callers always get a
// usable reference.
BusLibrary& Bus() { return g_bus ? *g_bus : g_noBus; }

void SetBus(BusLibrary* bus) { g_bus = bus; }

DlBusLibrary::DlBusLibrary() : fn_(std::make_unique<Exports>()) {}

DlBusLibrary::~DlBusLibrary() {
    // Uninstalls itself first, so Bus() falls back to the neutral bus instead of returning a
    // destroyed object.
    if (g_bus == this) g_bus = nullptr;
    Unload();
}

QString DlBusLibrary::DefaultPath() { return Functions::AppPath() + QStringLiteral("/libKVZ485.so"); }

bool DlBusLibrary::Load(const QString& path) {
    // Closes any earlier library first, so a failed Load leaves nothing loaded and every call goes
    // to the neutral bus.
    Unload();
    error_.clear();
    const QByteArray file = QFile::encodeName(path);
    // RTLD_NOW resolves the library's own symbols here, so an unresolved dependency fails this
    // call rather than a later bus call; RTLD_LOCAL keeps its symbols from libraries loaded later.
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        // dlerror can return null, hence the fixed text.
        error_ = QString::fromLocal8Bit(why ? why : "dlopen failed");
        return false;
    }
    // Filled first and copied into fn_ only when complete, so a library lacking one export never
    // leaves some pointers bound.
    Exports bound;
    QString missing;
#define KVZ_BIND(name)                                                            \
    bound.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));       \
    if (!bound.name && missing.isEmpty()) missing = QStringLiteral(#name);
    // Tries every name even after one is missing but records only the first in list order, e.g.
    // "path: KVZ485_GetVal not found".
    KVZ_EXPORTS(KVZ_BIND)
#undef KVZ_BIND
    if (!missing.isEmpty()) {
        error_ = QStringLiteral("%1: %2 not found").arg(path, missing);
        // The handle is closed because the incomplete table is discarded.
        dlclose(handle);
        return false;
    }
    *fn_ = bound;
    handle_ = handle;
    Dl_info info{};
    // Asks the loader which file actually holds KVZ485_AskCmd and resolves links with
    // canonicalFilePath, so a path through a link reports the file behind it; when dladdr gives
    // nothing, the requested path is resolved instead.
    file_ = (dladdr(reinterpret_cast<void*>(fn_->KVZ485_AskCmd), &info) && info.dli_fname)
                ? QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath()
                : QFileInfo(path).canonicalFilePath();
    return true;
}

// error_ is kept, so ErrorText still reports the last failed Load after unloading.
void DlBusLibrary::Unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    *fn_ = Exports{};
    file_.clear();
}

bool DlBusLibrary::IsLoaded() const { return handle_ != nullptr; }
QString DlBusLibrary::ErrorText() const { return error_; }
QString DlBusLibrary::LoadedFile() const { return file_; }

// Every call goes to the bound export, or to the stand-in while none is bound.
#define KVZ_CALL(name, ...) (fn_->name ? fn_->name(__VA_ARGS__) : g_noBus.name(__VA_ARGS__))

// Every method below passes its arguments unchanged through KVZ_CALL, buffers and out-pointers
// included.
int32_t DlBusLibrary::ComPortAvailableEx(int32_t which, int16_t port) {
    return KVZ_CALL(ComPortAvailableEx, which, port);
}
int32_t DlBusLibrary::KVZ485_SetMasterPortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                             int16_t attempts) {
    return KVZ_CALL(KVZ485_SetMasterPortEx, port, type, baud, timeout, attempts);
}
int32_t DlBusLibrary::KVZ485_SetMasterPort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                           int16_t attempts) {
    return KVZ_CALL(KVZ485_SetMasterPort, port, direction, baud, timeout, attempts);
}
int32_t DlBusLibrary::KVZ485_SetSlavePortEx(uint8_t port, int32_t type, uint32_t baud, int16_t timeout,
                                            int16_t attempts, int16_t masteradr) {
    return KVZ_CALL(KVZ485_SetSlavePortEx, port, type, baud, timeout, attempts, masteradr);
}
int32_t DlBusLibrary::KVZ485_SetSlavePort(uint8_t port, int16_t direction, uint32_t baud, int16_t timeout,
                                          int16_t attempts, int16_t masteradr) {
    return KVZ_CALL(KVZ485_SetSlavePort, port, direction, baud, timeout, attempts, masteradr);
}
// With no export bound, the neutral bus empties text and returns 5.
int32_t DlBusLibrary::KVZ485_AskCmd(char* text) { return KVZ_CALL(KVZ485_AskCmd, text); }
int32_t DlBusLibrary::KVZ485_Ask(char* text, int16_t* code) { return KVZ_CALL(KVZ485_Ask, text, code); }
void DlBusLibrary::KVZ485_SetOnline(uint8_t device, uint8_t on) { KVZ_CALL(KVZ485_SetOnline, device, on); }
void DlBusLibrary::KVZ485_SetOnlineEx(uint8_t first, uint8_t last, uint8_t on) {
    KVZ_CALL(KVZ485_SetOnlineEx, first, last, on);
}
uint16_t DlBusLibrary::KVZ485_GetDeviceStatus(uint8_t device) { return KVZ_CALL(KVZ485_GetDeviceStatus, device); }
void DlBusLibrary::KVZ485_GetZoneValues(ZoneValueRecord* record, uint8_t device, uint8_t zone) {
    KVZ_CALL(KVZ485_GetZoneValues, record, device, zone);
}
int32_t DlBusLibrary::KVZ485_GetVal(uint8_t device, uint8_t zone, uint8_t kind) {
    return KVZ_CALL(KVZ485_GetVal, device, zone, kind);
}
int32_t DlBusLibrary::KVZ485_GetValEx(uint8_t device, uint8_t zone, int16_t parameter) {
    return KVZ_CALL(KVZ485_GetValEx, device, zone, parameter);
}
void DlBusLibrary::KVZ485_SetVal(int32_t a, int32_t b, int32_t c, int32_t d) { KVZ_CALL(KVZ485_SetVal, a, b, c, d); }
int32_t DlBusLibrary::KVZ485_SetGlobVal(uint8_t device, const char* command, int32_t value) {
    return KVZ_CALL(KVZ485_SetGlobVal, device, command, value);
}
int32_t DlBusLibrary::KVZ485_SetValEx(uint8_t device, uint8_t zone, int16_t code, int32_t value) {
    return KVZ_CALL(KVZ485_SetValEx, device, zone, code, value);
}
void DlBusLibrary::KVZ485_GetComStatus(uint8_t device, int32_t* good, int32_t* bad) {
    KVZ_CALL(KVZ485_GetComStatus, device, good, bad);
}
void DlBusLibrary::KVZ485_ResComStatus() { KVZ_CALL(KVZ485_ResComStatus); }
void DlBusLibrary::KVZ485_SetLogFileDir(const char* folder) { KVZ_CALL(KVZ485_SetLogFileDir, folder); }
void DlBusLibrary::KVZ485_Equalize_Clocktime(int32_t seconds) { KVZ_CALL(KVZ485_Equalize_Clocktime, seconds); }
void DlBusLibrary::KVZ485_FileLogging(int32_t on) { KVZ_CALL(KVZ485_FileLogging, on); }
void DlBusLibrary::KVZ485_EnableCyclicScan(int32_t on) { KVZ_CALL(KVZ485_EnableCyclicScan, on); }
uint8_t DlBusLibrary::KVZ485_Get_ProtLen() { return KVZ_CALL(KVZ485_Get_ProtLen); }
// Unbound, the neutral bus echoes length without storing it, so Get_ProtLen keeps returning 4.
uint8_t DlBusLibrary::KVZ485_Set_ProtLen(uint8_t length) { return KVZ_CALL(KVZ485_Set_ProtLen, length); }
int32_t DlBusLibrary::KVZ485_GetSupportstate_HEX(uint8_t device) {
    return KVZ_CALL(KVZ485_GetSupportstate_HEX, device);
}
void DlBusLibrary::KVZ485_SetSupportstate_HEX(uint8_t device, int32_t state) {
    KVZ_CALL(KVZ485_SetSupportstate_HEX, device, state);
}
int32_t DlBusLibrary::KVZ485_Get_AnzKan(uint8_t device) { return KVZ_CALL(KVZ485_Get_AnzKan, device); }
int32_t DlBusLibrary::KVZ485_Set_AnzKan(uint8_t device, uint8_t count) {
    return KVZ_CALL(KVZ485_Set_AnzKan, device, count);
}
uint8_t DlBusLibrary::KVZ485_Get_Master(uint8_t device) { return KVZ_CALL(KVZ485_Get_Master, device); }
void DlBusLibrary::KVZ485_Set_Master(uint8_t device, uint8_t master) { KVZ_CALL(KVZ485_Set_Master, device, master); }

#undef KVZ_CALL
