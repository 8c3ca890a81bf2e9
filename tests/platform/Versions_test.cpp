/*
 * Tests how version-query results become a numeric OS code and how that code is cached. It covers
 * the station key that turns Linux into code 10 and the metrics record size that depends on the
 * major version. It also covers how the first scroll-bar sizes are kept in the ini file, and file
 * version strings taken from versioned library names and the program's own stamp. Version sources,
 * caches and scroll-bar state are replaced per test and reset afterwards, so each test starts from
 * a known state.
 */
#include "support/TestSupport.h"

#include "frame/IniFile.h"
#include "platform/KeyStore.h"
#include "platform/OSVersion.h"
#include "platform/fileVersion.h"
#include "platform/mScrollBars.h"

#include <QScrollBar>

using OSVersion::VersionInfo;

namespace {

// Builds a query where both the short and the extended parts succeeded, with platformId 2 and the
// given major and minor; all other fields keep their defaults.
VersionInfo nt(int major, int minor) {
    VersionInfo v;
    v.shortQueryOk = v.extendedQueryOk = true;
    v.platformId = 2;
    v.major = major;
    v.minor = minor;
    return v;
}

// Each row changes a copy of a base query through with. The embedded bit outranks the home bit
// (0x240 gives 10), embedded on a tablet gives 13, and media center outranks starter. Every
// successful query is cacheable. A default query, or one whose extended part failed, is not.
TEST(OsVersionCode, DecisionTable) {
    auto with = [](VersionInfo v, auto&& change) {
        change(v);
        return v;
    };
    VersionInfo w9x;
    w9x.shortQueryOk = true;
    w9x.platformId = 1;
    const struct {
        const char* what;
        VersionInfo info;
        int code;
    } rows[] = {
        {"Win32s", with(w9x, [](VersionInfo& v) { v.platformId = 0; }), 1},
        {"95", with(w9x, [](VersionInfo& v) { v.minor = 0; }), 2},
        {"98 SE (4.10)", with(w9x, [](VersionInfo& v) { v.major = 4; v.minor = 10; }), 3},
        {"Me (4.90)", with(w9x, [](VersionInfo& v) { v.minor = 90; }), 4},
        {"9x other minor", with(w9x, [](VersionInfo& v) { v.minor = 3; }), 0},
        {"NT 3", nt(3, 51), 5},
        {"NT 4", nt(4, 0), 6},
        {"2000", nt(5, 0), 7},
        {"XP", nt(5, 1), 8},
        {"XP Home", with(nt(5, 1), [](VersionInfo& v) { v.suiteMask = 0x200; }), 9},
        {"XP Embedded", with(nt(5, 1), [](VersionInfo& v) { v.suiteMask = 0x40; }), 10},
        {"Home and embedded bits", with(nt(5, 1), [](VersionInfo& v) { v.suiteMask = 0x240; }), 10},
        {"Embedded on a tablet", with(nt(5, 1), [](VersionInfo& v) { v.suiteMask = 0x40; v.tabletPc = true; }), 13},
        {"Media Center", with(nt(5, 1), [](VersionInfo& v) { v.mediaCenter = true; v.starter = true; }), 11},
        {"Starter", with(nt(5, 1), [](VersionInfo& v) { v.starter = true; }), 12},
        {"2003 R2", with(nt(5, 2), [](VersionInfo& v) { v.serverR2 = true; }), 14},
        {"2003", nt(5, 2), 15},
        {"Vista workstation", with(nt(6, 0), [](VersionInfo& v) { v.productType = 1; }), 16},
        {"Vista server", with(nt(6, 1), [](VersionInfo& v) { v.productType = 3; }), 17},
        {"Vista domain controller", with(nt(6, 1), [](VersionInfo& v) { v.productType = 2; }), 17},
        {"major 10", nt(10, 0), 0},
        {"unknown platform", with(nt(5, 1), [](VersionInfo& v) { v.platformId = 7; }), 0},
    };
    for (const auto& r : rows) {
        const auto d = OSVersion::Decide(r.info);
        EXPECT_EQ(d.code, r.code) << r.what;
        EXPECT_TRUE(d.cacheable) << r.what;
    }
    VersionInfo failed;
    EXPECT_FALSE(OSVersion::Decide(failed).cacheable);
    EXPECT_FALSE(OSVersion::Decide(with(nt(5, 1), [](VersionInfo& v) { v.extendedQueryOk = false; })).cacheable);
}

// The first, failed query gives 0 and is not cached. The second returns nt(10, 0), which the table
// also maps to 0, and is cached, so the third call does not ask again and asked ends at 2.
TEST(OsVersionCode, CachedOnceKnownAskedAgainAfterAFailure) {
    int asked = 0;
    bool fail = true;
    OSVersion::SetVersionSource([&] {
        ++asked;
        return fail ? VersionInfo{} : nt(10, 0);
    });
    EXPECT_EQ(OSVersion::GetOSVersion(), 0);
    fail = false;
    EXPECT_EQ(OSVersion::GetOSVersion(), 0);
    EXPECT_EQ(OSVersion::GetOSVersion(), 0);
    EXPECT_EQ(asked, 2);  // the failed query was not cached, the good one is
    OSVersion::SetVersionSource({});
}

// Resets the version cache and the scroll-bar state on both sides of each test, because both are
// kept across calls and would carry over.
class StationTest : public kvztest::WorkDirFixture {
protected:
    void SetUp() override {
        kvztest::WorkDirFixture::SetUp();
        KeyStore::SetFilePath(root + "keystore.reg");
        OSVersion::ResetCache();
        mScrollBars::Reset();
    }
    void TearDown() override {
        KeyStore::SetFilePath(QString());
        OSVersion::ResetCache();
        mScrollBars::Reset();
        kvztest::WorkDirFixture::TearDown();
    }
    QString ini(const QString& key) { return IniFile::GetIni("WindowsSettings", key, "<none>"); }
};

// The first call caches 0. A DWORD 1 written to the embedded-panel value only shows after
// ResetCache, as code 10, and the metrics size then follows at 340.
TEST_F(StationTest, LinuxIsCodeZeroUnlessTheKeyStoreDeclaresAnEmbeddedPanel) {
    EXPECT_EQ(OSVersion::GetOSVersion(), 0);
    ASSERT_TRUE(KeyStore::CreateKey(OSVersion::StationRoot, OSVersion::StationKey()));
    ASSERT_TRUE(KeyStore::Write(OSVersion::StationRoot, OSVersion::StationKey(), OSVersion::EmbeddedPanelValue(),
                                {KeyStore::REG_DWORD, QByteArray("\x01\x00\x00\x00", 4)}));
    EXPECT_EQ(OSVersion::GetOSVersion(), 0);  // cached for the run
    OSVersion::ResetCache();
    EXPECT_EQ(OSVersion::GetOSVersion(), 10);
    EXPECT_EQ(mScrollBars::Get_tNCM_Size(), 340);
}

// Major version 6 gives a 344-byte record, while major 5 and a failed query give 340.
TEST_F(StationTest, MetricsRecordSizeByTheMajorVersion) {
    const struct {
        const char* what;
        VersionInfo info;
        int32_t size;
    } rows[] = {{"Vista and later", nt(6, 0), 344}, {"XP", nt(5, 1), 340}, {"failed query", VersionInfo{}, 340}};
    for (const auto& r : rows) {
        OSVersion::SetVersionSource([&] { return r.info; });
        mScrollBars::Reset();
        EXPECT_EQ(mScrollBars::Get_tNCM_Size(), r.size) << r.what;
    }
    OSVersion::SetVersionSource({});
}

// The first SetScrollBarWidth saves the system sizes of 17 to the ini file before applying 28. A
// second call finds 28 already in place and keeps the saved 17, so the reset returns to the
// original sizes.
TEST_F(StationTest, ScrollBarsKeepTheFirstSizesAcrossACrash) {
    mScrollBars::NonClientMetrics system;
    system.iScrollWidth = system.iScrollHeight = 17;
    mScrollBars::ApplyMetrics(system);

    mScrollBars::SetScrollBarWidth(28);
    EXPECT_EQ(ini("ScrollWidth"), "17");
    EXPECT_EQ(ini("ScrollHeight"), "17");
    EXPECT_EQ(mScrollBars::GetMetrics().iScrollWidth, 28);
    QScrollBar vertical(Qt::Vertical), horizontal(Qt::Horizontal);
    EXPECT_EQ(vertical.sizeHint().width(), 28);
    EXPECT_EQ(horizontal.sizeHint().height(), 28);

    // The next start after a crash finds 28 and writes nothing new.
    mScrollBars::SetScrollBarWidth(28);
    EXPECT_EQ(ini("ScrollWidth"), "17");
    mScrollBars::ResetScrollBarWidth();
    EXPECT_EQ(mScrollBars::GetMetrics().iScrollWidth, 17);
    EXPECT_EQ(mScrollBars::GetMetrics().iScrollHeight, 17);
    EXPECT_TRUE(reports.empty());
}

// When the width already equals the request on the first call, the keys are still written, here as
// 28. A non-numeric "wide" height then makes the reset report number 13.
TEST_F(StationTest, ScrollBarKeysAreWrittenEvenWhenTheSizeIsAlreadySet) {
    mScrollBars::NonClientMetrics m;
    m.iScrollWidth = m.iScrollHeight = 28;
    mScrollBars::ApplyMetrics(m);
    mScrollBars::SetScrollBarWidth(28);
    EXPECT_EQ(ini("ScrollWidth"), "28");
    IniFile::SetIni("WindowsSettings", "ScrollHeight", "wide");
    mScrollBars::ResetScrollBarWidth();
    ASSERT_EQ(reports.size(), 1u);  // not a number: the conversion fails
    EXPECT_EQ(reports[0].procedure, "ResetScrollBarWidth");
    EXPECT_EQ(reports[0].number, 13);
}

// The version comes from the library file name reached through the symlinks; the KVZ485.DLL name
// is looked up under the app path. "[00]" and "[0000]" pad to two and four digits, while "[*]"
// does not, so 0601 becomes 601. Before SetLngId(2) an unknown version reads "<unbekannt>", and
// after it "<unknown>". The app path is restored at the end.
TEST_F(StationTest, FileVersionsFromTheVersionedLibraryNameAndTheProgramStamp) {
    const QString lib = root + "libKVZ485.so.2.10.0601.1310";
    ASSERT_TRUE(kvztest::WriteAll(lib, "ELF"));
    ASSERT_TRUE(QFile::link("libKVZ485.so.2.10.0601.1310", root + "libKVZ485.so.2"));
    ASSERT_TRUE(QFile::link("libKVZ485.so.2", root + "libKVZ485.so"));
    Functions::SetAppPath(tmp.path());
    EXPECT_EQ(fileVersion::FileVer("KVZ485.DLL", "[*].[00].[0000].[0000]"), "2.10.0601.1310");
    EXPECT_EQ(fileVersion::FileVer(root + "libKVZ485.so", "[*].[*].[*].[*]"), "2.10.601.1310");

    // This test program carries the platform library's stamp.
    const auto own = fileVersion::ReadVersion(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, fileVersion::ProgramFileVersion);

    ASSERT_TRUE(kvztest::WriteAll(root + "plain.bin", "no version here"));
    EXPECT_EQ(fileVersion::FileVer(root + "plain.bin", "[*]"), "<unbekannt>");
    LNG_Main::SetLngId(2);
    EXPECT_EQ(fileVersion::FileVer(root + "missing", "[*]"), "<unknown>");
    Functions::SetAppPath(QCoreApplication::applicationDirPath());
}

}  // namespace
