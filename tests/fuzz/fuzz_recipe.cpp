// fuzz-library: kvz_parameters
// The recipe reader on any file: recipes come from removable drives and
// from older tools. The bytes become a recipe file that a small station (two
// controllers of recipe versions 2 and 3, zone and global parameters) loads
// with everything a load does: the older layouts, the copies into the zone
// sections, the unusable values. Failures are answered "leave" as an
// operator would; nothing outside the temporary folder is written.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "devices/Model.h"
#include "devices/ModelHooks.h"
#include "devices/ModelNumbers.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"
#include "frame/modHinweis.h"
#include "parameters/Ports.h"
#include "parameters/RecipeFile.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
QString g_file;

ModelHooks::SilentDisplay g_display;

void Station() {
    KvzModel::Reset();
    DevicesTable().ReDim(1, 2);
    int zone = 0;
    for (int a = 1; a <= 2; ++a) {
        clsKVZ_Device& d = Devices(a);
        d.SetDeviceNo(uint8_t(a));
        d.Master = uint8_t(a);
        d.anz_kk = 3;
        d.Rezeptversion = int16_t(a + 1);
        for (int c = 1; c <= 3; ++c) {
            ++zone;
            Zones(zone).Init(int16_t(zone), int16_t(a), int16_t(c));
        }
    }
    ZoneCount = int16_t(zone);
    const struct {
        int nr, lo, hi;
    } params[] = {{1, -99, 999}, {7, 0, 99}, {28, 0, 0}, {35, -32768, 32767}, {100, 0, 10}};
    for (const auto& p : params) {
        auto zp = std::make_shared<clsKVZ_ZoneParameter>();
        zp->paramnr = uint8_t(p.nr);
        zp->min = int16_t(p.lo);
        zp->Max = int16_t(p.hi);
        zp->writable = p.lo != p.hi;
        zp->DivFktr = 1;
        for (int z = 1; z <= 5; ++z) zp->SetIsSupported(z, true);
        ZoneParameters().Add(zp, QString::number(p.nr));
    }
    for (const char* cmd : {"?HIW", "?APM"}) {
        auto g = std::make_shared<clsKVZ_GlobParameter>();
        g->Cmd = cmd;
        g->writable = true;
        g->min = -100;
        g->Max = 999;
        GlobParameters().Add(g, cmd);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static int appArgc = argc ? *argc : 0;
    new QCoreApplication(appArgc, argv ? *argv : nullptr);
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                           : QDir::tempPath();
    static QTemporaryDir* root = new QTemporaryDir(base + QStringLiteral("/kvz-fuzz-recipe-XXXXXX"));
    if (!root->isValid()) std::abort();
    std::atexit([] { delete root; });
    const QString work = root->path() + QStringLiteral("/work");
    QDir().mkpath(work + QStringLiteral("/parameter"));
    Functions::SetWorkDir(work);
    Functions::SetAppPath(root->path());
    LNG_Main::SetLngId(1);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    ErrPtnr::SetProgramEnd([] {});
    modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest&) { return int16_t(1); });
    ModelHooks::SetDisplay(&g_display);
    ParamPorts::ports().hourglass = [](bool) {};
    IsOnline = 255;
    g_file = work + QStringLiteral("/parameter/FUZZ.RZP");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size < kMaxInput ? size : kMaxInput));
    {
        QFile f(g_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
    }
    IniFile::ClearCache();
    Station();
    Recipe::doLoadRecipe(QStringLiteral("FUZZ"), g_file);
    // Whatever the file held, a recipe value is NoValue or within its limits.
    for (const auto& p : ZoneParameters()) {
        if (!p->writable) continue;
        for (int z = 1; z <= p->AnzZones(); ++z) {
            const int16_t v = p->RzpVal(z);
            if (v != ModelNumbers::NoValue && (v < p->min || v > p->Max)) std::abort();
        }
    }
    for (int z = 1; z <= ZoneCount; ++z) {
        const int16_t m = Zones(z).rzpMode;
        if (m != ModelNumbers::NoValue && (m < 0 || m > 3)) std::abort();
    }
    QFile::remove(QDir(Functions::WorkDir()).filePath(QStringLiteral("Oddness.log")));
    return 0;
}
