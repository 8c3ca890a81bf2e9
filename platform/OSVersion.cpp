/*
 * Turns a version record into the station's one version code and caches it. GetOSVersion asks
 * QueryVersion for a record, which comes from the test source when one is set and otherwise from
 * StationVersionInfo and the key store, then passes it to Decide. g_known and g_code hold the
 * cached result; SetVersionSource and ResetCache clear them, so the next call asks again.
 */
#include "platform/OSVersion.h"

#include "frame/ErrPtnr.h"
#include "platform/KeyStore.h"

namespace {

std::function<OSVersion::VersionInfo()> g_source;
bool g_known = false;
int32_t g_code = 0;

}  // namespace

namespace OSVersion {

// For version 5.1 later checks override earlier ones: tablet over media center over starter over
// 0x40 over 0x200. The embedded record (platform 2, 5.1, suite 0x40, product 1) goes from 8 to 10.
Decision Decide(const VersionInfo& v) {
    Decision d;
    // A failed short query gives code 0 and is not cached.
    if (!v.shortQueryOk)
        return d;
    switch (v.platformId) {
    case 0:
        d.code = 1;
        break;
    case 1:
        if (v.minor == 0)
            d.code = 2;
        else if (v.minor == 10)
            d.code = 3;
        else if (v.minor == 90)
            d.code = 4;
        break;
    case 2:
        if (!v.extendedQueryOk)
            return d;
        switch (v.major) {
        case 3: d.code = 5; break;
        case 4: d.code = 6; break;
        case 6:
            if (v.productType == 1)
                d.code = 16;
            else if (v.productType == 2 || v.productType == 3)
                d.code = 17;
            break;
        case 5:
            if (v.minor == 0) {
                d.code = 7;
            } else if (v.minor == 1) {
                d.code = 8;
                if (v.suiteMask & 0x200)
                    d.code = 9;
                if (v.suiteMask & 0x40)
                    d.code = 10;
                if (v.tabletPc)
                    d.code = 13;
                else if (v.mediaCenter)
                    d.code = 11;
                else if (v.starter)
                    d.code = 12;
            } else if (v.minor == 2) {
                d.code = v.serverR2 ? 14 : 15;
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    // Every other record, even an unknown one with code 0, is final and may be cached.
    d.cacheable = true;
    return d;
}

VersionInfo StationVersionInfo() {
    VersionInfo v;
    v.shortQueryOk = true;
    v.extendedQueryOk = true;
    const auto declared = KeyStore::Read(StationRoot, StationKey(), EmbeddedPanelValue());
    // Only a four-byte DWORD that is not all zero declares the panel. A text or a zero value
    // leaves platformId at -1, which gives code 0.
    const bool embedded = declared && declared->type == KeyStore::REG_DWORD && declared->data.size() == 4 &&
                          declared->data != QByteArray(4, '\0');
    if (embedded) {
        v.platformId = 2;
        v.major = 5;
        v.minor = 1;
        v.suiteMask = 0x40;
        v.productType = 1;
    }
    return v;
}

VersionInfo QueryVersion() { return g_source ? g_source() : StationVersionInfo(); }

int32_t GetOSVersion() {
    ErrPtnr::Proc ep(QStringLiteral("OSVersion"), QStringLiteral("GetOSVersion"));
    // After a decision that may not be cached, g_known stays false and the next call queries
    // again.
    if (g_known)
        return g_code;
    int32_t code = 0;
    ep.Step(1, [&] {
        const Decision d = Decide(QueryVersion());
        g_code = d.code;
        g_known = d.cacheable;
        code = d.code;
    });
    return code;
}

void SetVersionSource(std::function<VersionInfo()> source) {
    g_source = std::move(source);
    ResetCache();
}

void ResetCache() {
    g_known = false;
    g_code = 0;
}

}  // namespace OSVersion
