// fuzz-library: kvz_views
// The description file of a process view on any bytes: views come with tools
// from removable drives. Besides crashes it checks what the editor relies
// on: a view read and saved reads back as it was saved, and the change check
// finds no change in a view just saved.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ToolPaths.h"
#include "frame/modHinweis.h"
#include "views/ViewFile.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;
QString g_file;

bool same(const ViewFile::Description& a, const ViewFile::Description& b) {
    if (a.name != b.name || a.showTitle != b.showTitle || a.values.size() != b.values.size() ||
        a.touches.size() != b.touches.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const auto &x = a.values[i], &y = b.values[i];
        if (x.zone != y.zone || x.what != y.what || x.x != y.x || x.y != y.y || x.w != y.w || x.h != y.h)
            return false;
    }
    for (size_t i = 0; i < a.touches.size(); ++i) {
        const auto &x = a.touches[i], &y = b.touches[i];
        if (x.target != y.target || x.x != y.x || x.y != y.y || x.w != y.w || x.h != y.h)
            return false;
    }
    return true;
}

// The file's view, or false when the reader refused it (a number that does
// not convert is a failure the error dialog reports).
bool read(ViewFile::Description& d) {
    try {
        d = ViewFile::Read(g_file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static int appArgc = argc ? *argc : 0;
    new QCoreApplication(appArgc, argv ? *argv : nullptr);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir root(base + QStringLiteral("/kvz-fuzz-XXXXXX"));
    if (!root.isValid())
        std::abort();
    Functions::SetWorkDir(root.path());
    PicsDir = root.path() + QStringLiteral("/PICS/");
    QDir().mkpath(PicsDir);
    g_file = PicsDir + QStringLiteral("BILD000.INI");
    LNG_Main::SetLngId(1);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    ErrPtnr::SetProgramEnd([] {});
    modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest&) { return int16_t(1); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size < kMaxInput ? size : kMaxInput));
    {
        QFile f(g_file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            std::abort();
        // Dated back: a file changed just now is read again at every access.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    IniFile::ClearCache();

    ViewFile::Description first;
    if (!read(first))
        return 0;
    // Saved once, the view is in the form a save writes; from then on a
    // save and a read change nothing.
    if (!ViewFile::Write(g_file, first))
        return 0;
    ViewFile::Description second;
    if (!read(second))
        std::abort();  // the reader refuses what the writer wrote
    if (ViewFile::Write(g_file, second) && ViewFile::Differs(g_file, second))
        std::abort();  // a view just saved counts as changed
    IniFile::ClearCache();
    ViewFile::Description third;
    if (!read(third) || !same(second, third))
        std::abort();  // what was saved is not what reads back
    return 0;
}
