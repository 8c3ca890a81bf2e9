#pragma once

// What the program's fuzz targets share: one application without windows, a
// temporary work and program folder (nothing outside it is ever written),
// German texts, every unexpected failure answered as an operator may ("leave"
// or "continue"), and the fuzz input written to a file of bounded size.

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/modHinweis.h"

namespace kvzfuzz {

// The largest input a target hands to its reader: far beyond every real
// settings or table file, small enough to keep each run fast.
constexpr std::size_t kMaxInput = 64 * 1024;

struct Folders {
    QString work;  // the work directory (kvz.ini, tables, logs)
    QString app;   // the program folder (key store, users.ini, DRIVER)
};

// How the operator answers an unexpected failure in this run: leave, or go
// on with the next statement (repeating would only ask again).
inline int16_t& Answer()
{
    static int16_t answer = ErrPtnr::Leave;
    return answer;
}

// The answer chosen by the input's last byte, so that a run is repeatable.
inline void ChooseAnswer(const uint8_t* data, std::size_t size)
{
    Answer() = size > 0 && (data[size - 1] & 1) ? ErrPtnr::Continue : ErrPtnr::Leave;
}

// Sets everything up; call once from LLVMFuzzerInitialize.
inline const Folders& Setup(int* argc, char*** argv)
{
    static Folders folders;
    static QTemporaryDir* root = nullptr;
    if (root)
        return folders;
    // Qt keeps argc by reference for the life of the application.
    static int appArgc = argc ? *argc : 0;
    new QCoreApplication(appArgc, argv ? *argv : nullptr);
    // The readers' warnings about bad files would only fill the logs.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // In memory where there is such a folder: the readers' writes end in
    // fsync, which on a disk would make every run slow.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                           : QDir::tempPath();
    root = new QTemporaryDir(base + QStringLiteral("/kvz-fuzz-XXXXXX"));
    if (!root->isValid())
        std::abort();
    std::atexit([] { delete root; });
    folders.work = root->path() + QStringLiteral("/work");
    folders.app = root->path() + QStringLiteral("/app");
    if (!QDir().mkpath(folders.work) || !QDir().mkpath(folders.app))
        std::abort();
    Functions::SetAppPath(folders.app);
    Functions::SetWorkDir(folders.work);
    IniFile::ClearCache();
    LNG_Main::SetLngId(1);
    ErrorLog::SystemInfo system;
    ErrPtnr::SetSystemInfo(system);
    ErrPtnr::SetProgInfo(QStringLiteral("KVZ3 fuzz"));
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return Answer(); });
    // A failure that would end the program ends only the procedure here.
    ErrPtnr::SetProgramEnd([] {});
    modHinweis::SetAnswerProvider([](const modHinweis::MsgRequest&) { return int16_t(1); });
    return folders;
}

// The input, cut to the bound.
inline QByteArray Bytes(const uint8_t* data, std::size_t size, std::size_t max = kMaxInput)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size < max ? size : max));
}

// Replaces the file with the bytes, dated a minute back: the settings engine
// reads a file changed just now again at every access (another program may
// still be writing it), which would make each run needlessly slow.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

// The error log of the reports a run made: removed, so that a long run does
// not fill the disk with protocols.
inline void ForgetErrorLog()
{
    QFile::remove(ErrorLog::LogPath());
}

}  // namespace kvzfuzz
