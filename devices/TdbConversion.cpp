#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "devices/kvzDatabase.h"
#include "frame/AtomicFile.h"
#include "frame/ErrPtnr.h"
#include "frame/PleaseWait.h"
#include "frame/LNG_Main.h"
#include "frame/StringFunctions.h"
#include "frame/modHinweis.h"
#include "platform/Dateisystem.h"

namespace kvzDatabase {

namespace {

constexpr qint64 kSeconds = 86'400;
constexpr qint64 kZones = 270;
constexpr qint64 kTdbRecord = 3 * kZones * 2;   // 1,620 bytes
constexpr qint64 kCdbRecord = kZones * 12;      // 3,240 bytes
constexpr qint64 kCdbSize = kSeconds + kSeconds * kCdbRecord + 1;  // 280,022,401 with its end byte
constexpr qint64 kFreeNeeded = 367'001'600;     // 350 MiB
constexpr int16_t kNoValue = -10024;

ConversionHooks g_hooks;

// The question and the please-wait window let input through; a tool
// activation started from there must not convert the same files under the
// running conversion. Its files are found again at the next activation.
bool g_converting = false;

int64_t DiskFreeOf(const QString& dir) {
    return g_hooks.diskFree ? g_hooks.diskFree(dir) : Dateisystem::DiskFree(dir);
}
// The please-wait window needs the program's windows; without them (a tool
// run without a screen) the conversion goes on silently.
bool HaveWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

void WaitText(const QString& text) {
    if (g_hooks.waitText)
        g_hooks.waitText(text);
    else if (HaveWindows() && (!text.isEmpty() || frmMeldung::IsLoaded()))
        frmMeldung::Get().SetText(text);
}
void Progress(int16_t value, uint8_t mode) {
    if (g_hooks.progress)
        g_hooks.progress(value, mode);
    else if (HaveWindows())
        frmMeldung::Get().setProgress(value, mode);
}

void Put16(char* at, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    at[0] = static_cast<char>(u & 0xFF);
    at[1] = static_cast<char>(u >> 8);
}
int16_t Get16(const char* at) {
    return static_cast<int16_t>(static_cast<uint8_t>(at[0]) | (static_cast<uint8_t>(at[1]) << 8));
}

// One old record as the 270 entries of a day file.
void BuildRecord(const char* tdb, char* cdb) {
    for (qint64 z = 0; z < kZones; ++z) {
        char* e = cdb + z * 12;
        Put16(e + 0, Get16(tdb + z * 2));                  // setpoint
        Put16(e + 2, Get16(tdb + (kZones + z) * 2));       // actual value
        Put16(e + 4, kNoValue);                            // 32-bit field: -10024
        Put16(e + 6, -1);
        Put16(e + 8, Get16(tdb + (2 * kZones + z) * 2));   // output level
        Put16(e + 10, kNoValue);                           // no heater current
    }
}

void Fail(QFile& f, const QString& what) {
    ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, what + QStringLiteral(": ") + f.errorString());
}

// The existing day file of that name in any letter case, else the name itself.
QString TargetOf(const QString& path) {
    const QString wanted = path.left(path.size() - 4) + QStringLiteral(".CDB");
    const QFileInfo info(wanted);
    if (info.exists()) return wanted;
    const QStringList found = Dateisystem::AllFiles(wanted, nullptr, true);
    return found.isEmpty() ? wanted : found.first();
}

}  // namespace

void SetConversionHooks(const ConversionHooks& hooks) { g_hooks = hooks; }

bool Convert_LogFile(const QString& path) {
    ErrPtnr::Proc ep("kvzDatabase", "Convert_LogFile");
    const QString target = TargetOf(path);
    const bool merge = QFileInfo::exists(target);
    // A new day file is made under a name of its own and renamed when complete;
    // an existing one gets its new seconds written first and its presence
    // bytes last, so a failure leaves its content as it was.
    QFile in(path), out(target);
    AtomicFile::Writer fresh(target);  // the new file; removed unless committed
    bool complete = false;

    struct Cleanup {
        QFile& out;
        ~Cleanup() { out.close(); }
    } cleanup{out};

    std::vector<char> presence(kSeconds, 0);
    std::vector<char> existing(kSeconds, 0);
    if (!ep.Step(1, [&] {
            if (!in.isOpen() && !in.open(QIODevice::ReadOnly)) Fail(in, path);
            if (!out.isOpen()) {
                if (merge) {
                    if (!out.open(QIODevice::ReadWrite)) Fail(out, target);
                } else if (!fresh.Open() ||
                           !out.open(fresh.Handle(), QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
                    if (fresh.ErrorString().isEmpty()) Fail(out, target);
                    ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, fresh.ErrorString());
                }
            }
        }))
        return false;
    Progress(0, 1);
    if (!ep.Step(2, [&] {
            // A short file has no record for the seconds it lacks.
            in.seek(0);
            std::fill(presence.begin(), presence.end(), 0);
            const qint64 got = in.read(presence.data(), kSeconds);
            if (got < 0) Fail(in, path);
            if (merge) {
                out.seek(0);
                std::fill(existing.begin(), existing.end(), 0);
                if (out.read(existing.data(), kSeconds) < 0) Fail(out, target);
            }
            // Full size at once, sparse, with the end byte the day log writes;
            // an existing day file that stayed short is completed the same way.
            if (out.size() < kCdbSize &&
                (!out.resize(kCdbSize) || !out.seek(kCdbSize - 1) || !out.putChar(0x20)))
                Fail(out, target);
        }))
        return false;

    std::array<char, kTdbRecord> tdb{};
    std::array<char, kCdbRecord> cdb{};
    int lastPercent = -1;
    for (qint64 s = 1; s <= kSeconds; ++s) {
        char& present = presence[size_t(s - 1)];
        if (!present) continue;
        if (merge && existing[size_t(s - 1)]) continue;  // recorded already: kept
        // Marked present again only once its record is written: a second
        // skipped after an error stays absent.
        const char mark = present;
        present = 0;
        if (!ep.Step(3, [&] {
                const int percent = int(std::lround(100.0 / double(kSeconds) * double(s)));
                if (percent != lastPercent) Progress(int16_t(percent), 0);
                lastPercent = percent;
                if (!in.seek(kSeconds + (s - 1) * kTdbRecord)) Fail(in, path);
                const qint64 got = in.read(tdb.data(), kTdbRecord);
                if (got < 0) Fail(in, path);
                if (got < kTdbRecord) return;  // cut off: this second has no record
                BuildRecord(tdb.data(), cdb.data());
                if (!out.seek(kSeconds + (s - 1) * kCdbRecord) || out.write(cdb.data(), kCdbRecord) != kCdbRecord)
                    Fail(out, target);
                present = mark;
            }))
            return false;
    }
    if (!ep.Step(4, [&] {
            std::vector<char> marks(kSeconds);
            for (qint64 i = 0; i < kSeconds; ++i)
                marks[size_t(i)] = static_cast<char>(presence[size_t(i)] | existing[size_t(i)]);
            if (!out.seek(0) || out.write(marks.data(), kSeconds) != kSeconds || !out.flush()) Fail(out, target);
            out.close();
            if (out.error() != QFileDevice::NoError) Fail(out, target);
            if (!merge && !fresh.Commit()) ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, fresh.ErrorString());
            complete = true;
        }))
        return false;
    Progress(100, 1);
    in.close();
    Progress(0, 2);
    return complete;
}

void ConvertOldTDB_FileFormat(const QString& dir) {
    ErrPtnr::Proc ep("kvzDatabase", "ConvertOldTDB_FileFormat");
    if (g_converting) return;
    struct Guard {
        Guard() { g_converting = true; }
        ~Guard() { g_converting = false; }
    } guard;
    QString folder = dir;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    QStringList names;
    if (!ep.Step(1, [&] { names = Dateisystem::AllFiles(folder + QStringLiteral("*.TDB")); })) return;
    if (names.isEmpty()) return;

    int16_t answer = 0;
    if (!ep.Step(2, [&] {
            answer = modHinweis::ShowMsgEx(2, StringFunctions::Sprintf(LNG_Main::GetText(1783), int(names.size())),
                                           LNG_Main::GetText(1784), LNG_Main::GetText(1785));
        }))
        return;

    auto remove = [&](const QString& name) {
        QFile f(folder + name);
        if (!f.remove() && f.exists()) Fail(f, folder + name);
    };

    if (answer == 1) {
        for (const QString& name : names) {
            if (DiskFreeOf(folder) >= kFreeNeeded) {
                bool converted = false;
                if (!ep.Step(3, [&] {
                        WaitText(StringFunctions::Sprintf(LNG_Main::GetText(1787), name));
                        converted = Convert_LogFile(folder + name);
                    }))
                    break;
                // Only a complete conversion replaces the old file.
                if (converted && !ep.Step(4, [&] { remove(name); })) break;
            } else {
                if (!ep.Step(5, [&] {
                        WaitText(QString());
                        modHinweis::ShowMsgEx(3, StringFunctions::Sprintf(LNG_Main::GetText(1786), name),
                                              QStringLiteral("OK"));
                        remove(name);
                    }))
                    break;
            }
        }
        WaitText(QString());
    } else {
        for (const QString& name : names)
            if (!ep.Step(6, [&] { remove(name); })) return;
    }
}

}  // namespace kvzDatabase
