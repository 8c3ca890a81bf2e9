#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Which system the station runs on, as the one number the program knows
// (OsVersionCode 0..17). On Linux the code is 0, unless the key store
// declares the station an embedded panel: then it is 10, and the branches of
// the embedded Windows (work directory, port settings, write filter) run.
namespace OSVersion {

// What the version queries report; the Windows fields the decision reads.
struct VersionInfo {
    bool shortQueryOk = false;     // the short version record could be read
    int32_t platformId = -1;       // 0 Win32s, 1 Windows 9x, 2 NT, other: unknown
    int32_t major = 0;
    int32_t minor = 0;
    bool extendedQueryOk = false;  // the extended record could be read
    uint16_t suiteMask = 0;        // 0x200 personal, 0x40 embedded
    uint8_t productType = 0;       // 1 workstation, 2 domain controller, 3 server
    bool tabletPc = false;         // system metric 86
    bool mediaCenter = false;      // 87
    bool starter = false;          // 88
    bool serverR2 = false;         // 89
};

struct Decision {
    int32_t code = 0;
    bool cacheable = false;  // false after a failed query: asked again next time
};

// The code for a version record; a pure function of its fields.
Decision Decide(const VersionInfo& info);

// The station's own record: an unknown platform, or the record of Windows XP
// Embedded when the key store declares an embedded panel.
VersionInfo StationVersionInfo();

// The key store value that declares an embedded panel (DWORD, not 0), and
// the one that names its default work directory (text).
constexpr uint32_t StationRoot = 0x80000002u;  // HKEY_LOCAL_MACHINE
inline QString StationKey() { return QStringLiteral("SOFTWARE\\KVZ\\Station"); }
inline QString EmbeddedPanelValue() { return QStringLiteral("EmbeddedPanel"); }
inline QString EmbeddedWorkDirValue() { return QStringLiteral("EmbeddedWorkDir"); }

// The record the version query answers: the tests' source when one is
// set, else the station's.
VersionInfo QueryVersion();

// The OsVersionCode, computed once and cached (a failed query is not).
int32_t GetOSVersion();

// Tests hand in their own records; an empty function restores the station's.
// Either call forgets the cached code.
void SetVersionSource(std::function<VersionInfo()> source);
void ResetCache();

}  // namespace OSVersion
