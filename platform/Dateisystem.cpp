/*
 * Answers file-system questions and runs copy, delete and rename through FileOperations, finding
 * existing names in any letter case through PathMatch. Most public functions run their work as
 * ErrPtnr::Proc steps and return a default value when a step fails: 0, empty, false or Failed.
 * Searches go through the private search helper, which splits a pattern into folder and name and
 * then either collects every wildcard match or picks one entry by name. Copy progress goes to a
 * hook stored by SetCopyProgressHook, which each copy reads once under a mutex. On the application
 * thread the copy runs on a worker while a nested event loop waits for it.
 */
#include "platform/Dateisystem.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/SharedProcedures.h"
#include "frame/modHinweis.h"
#include "platform/FileOperations.h"
#include "platform/OffThread.h"
#include "platform/PathMatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_copyProgress, because SetCopyProgressHook may replace the hook on one thread while
// runCopy copies it on another.
std::mutex g_hookMutex;
std::function<void(int)> g_copyProgress;

// Converts a path to the local 8-bit file-name encoding that the POSIX calls below take.
QByteArray enc(const QString& path) { return QFile::encodeName(path); }

// stat follows symbolic links, so a link whose target is missing fails here.
bool statFollow(const QString& path, struct stat& st) {
    return ::stat(enc(path).constData(), &st) == 0;
}

// The entries a search pattern finds, in the order the system delivers them.
// Names come back without folder; the folder searched is returned in folder.
QStringList search(const QString& pattern, QString& folder) {
    QString givenFolder, name;
    PathMatch::SplitPattern(PathMatch::NativeSeparators(pattern), givenFolder, name);
    // An empty folder part means the current directory; a given folder is replaced by its spelling
    // on disk.
    folder = givenFolder.isEmpty() ? QString() : PathMatch::ResolveCase(givenFolder);
    // The trailing "/" lets callers form a full path as folder + name, as AllFiles and MyFileSize
    // do.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QStringList out;
    // A pattern that ends in "/" has no name part and finds nothing.
    if (name.isEmpty())
        return out;
    const QStringList entries = PathMatch::RawEntries(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (PathMatch::HasWildcards(name)) {
        for (const QString& e : entries) {
            if (PathMatch::WildcardMatch(name, e))
                out << e;
        }
    } else {
        // Without wildcards the result has at most one entry: an exact match ends the scan,
        // otherwise the first case-insensitive match is kept. With entries "README", "readme" and
        // name "readme", hit becomes "README" and is then replaced by the exact "readme".
        const QString folded = name.toCaseFolded();
        QString hit;
        for (const QString& e : entries) {
            if (e == name) {
                hit = e;
                break;
            }
            if (hit.isEmpty() && e.toCaseFolded() == folded)
                hit = e;
        }
        if (!hit.isEmpty())
            out << hit;
    }
    return out;
}

// Converts to local time and drops the milliseconds; an invalid time stays invalid.
QDateTime toSecond(QDateTime t) {
    if (!t.isValid())
        return {};
    t = t.toLocalTime();
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

// Falls back to the last write time where the file system reports no birth time.
QDateTime creationTime(const QFileInfo& fi) {
    const QDateTime birth = fi.birthTime();
    return birth.isValid() ? birth : fi.lastModified();
}

// A total of 0 or less counts as complete. For example, done 50 of total 200 gives 25, and the
// result is capped at 100.
int percentOf(int64_t done, int64_t total) {
    if (total <= 0)
        return 100;
    return int(std::min<int64_t>(100, done * 100 / total));
}

int32_t runCopy(const QString& source, const QString& target) {
    // The hook is copied once, so a hook set during a copy only takes effect for the next copy.
    std::function<void(int)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_copyProgress;
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, or off its thread, the copy runs here and the hook is called
    // directly for every report.
    if (!app || QThread::currentThread() != app->thread()) {
        return FileOperations::Copy(source, target, [hook](int64_t done, int64_t total) {
            if (hook)
                hook(percentOf(done, total));
        });
    }
    // The copy runs beside the user-interface thread, which keeps painting
    // and running its timers until the result is there. The operator's input
    // waits, as it did behind the shell's copy: a click must not start a
    // second copy of the same tree, or delete it, while this one runs.
    QEventLoop loop;
    // The posted quit may be delivered after this function has returned; the QPointer turns it
    // into a no-op once the loop is gone.
    QPointer<QEventLoop> loopPtr(&loop);
    std::atomic<bool> finished{false};
    // Starts at -1 so that the first report (0) always passes. After that, only a changed
    // percentage is posted, which keeps the number of posts near 101 however often Copy reports.
    std::atomic<int> lastPercent{-1};
    int32_t result = FileOperations::Failed;
    // The worker captures locals by reference; the join before returning keeps them alive for as
    // long as it runs.
    std::thread worker([&, hook] {
        result = FileOperations::Copy(source, target, [&lastPercent, hook](int64_t done, int64_t total) {
            const int p = percentOf(done, total);
            if (!hook || lastPercent.exchange(p) == p)
                return;
            OffThread::PostToApp([hook, p] { hook(p); });
        });
        // finished is set before the quit is posted; if the copy is already done at the check
        // below, the loop is not entered at all.
        finished = true;
        OffThread::PostToApp([loopPtr] {
            if (loopPtr)
                loopPtr->quit();
        });
    });
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The join also makes the worker's write to result visible here.
    worker.join();
    // Progress reports still queued belong to this copy: let them through.
    OffThread::DeliverPosted();
    return result;
}

}  // namespace

namespace Dateisystem {

// Any existing entry that is not a folder counts, including devices and pipes; an empty path is
// false without touching the disk.
bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat st;
    return statFollow(PathMatch::ResolveCase(path), st) && !S_ISDIR(st.st_mode);
}

bool DirExists(const QString& path) {
    if (path.isEmpty())
        return false;
    struct stat st;
    return statFollow(PathMatch::ResolveCase(path), st) && S_ISDIR(st.st_mode);
}

// False also when the folder does not exist. The probe file is removed when probe leaves scope,
// right after the check.
bool IsDirWritable(const QString& folder) {
    // A probe of our own, unique and removed again: a user's file of any
    // name in that folder stays untouched.
    const QString probeFolder = PathMatch::ResolveCase(PathMatch::NativeSeparators(folder));
    QTemporaryFile probe(probeFolder + QStringLiteral("kvz-probe-XXXXXX.tst"));
    probe.setAutoRemove(true);
    return probe.open();
}

bool IsValidFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Rejects the characters forbidden in Windows names as well as the control characters below
    // 0x20 and 0x7F.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

QString CreateSavePath(const QString& path) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("CreateSavePath"));
    QString result;
    QString p;
    if (!ep.Step(1, [&] { p = PathMatch::NativeSeparators(Functions::Trim(path, QStringLiteral(" "))); }))
        return result;
    if (!ep.Step(2, [&] {
            if (!p.endsWith(QLatin1Char('/')))
                p += QLatin1Char('/');
            p = PathMatch::ResolveCase(p);
        }))
        return result;
    bool made = false;
    // mkpath alone is not trusted: the folder must also exist afterwards.
    if (!ep.Step(3, [&] { made = QDir().mkpath(p) && DirExists(p); }))
        return result;
    if (made)
        return p;
    int answer = 0;
    if (!ep.Step(4, [&] {
            answer = modHinweis::ShowMsg(LNG_Main::GetText(385) + p + LNG_Main::GetText(386),
                                         LNG_Main::GetText(1733), QString(), LNG_Main::GetText(387), 3);
        }))
        return result;
    // Any answer other than 3 returns the path even though the folder could not be made.
    if (answer == 3)
        ErrPtnr::ProgramEnd();
    return p;
}

QStringList LogicalDrives() {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("LogicalDrives"));
    QStringList list;
    QList<Volume> volumes;
    if (!ep.Step(1, [&] { volumes = Volumes::List(); }))
        return list;
    // If a step fails, the roots collected up to that point are returned.
    for (const Volume& v : volumes) {
        if (!ep.Step(2, [&] { list << v.root; }))
            return list;
    }
    return list;
}

// The numeric value of Volumes::KindOf's result.
int GetDriveType(const QString& path) { return int(Volumes::KindOf(path)); }

int64_t DiskSize(const QString& path) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("DiskSize"));
    int64_t size = 0;
    ep.Step(1, [&] { size = Volumes::TotalBytes(path); });
    return size;
}

int64_t DiskFree(const QString& path) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("DiskFree"));
    int64_t size = 0;
    ep.Step(1, [&] { size = Volumes::AvailableBytes(path); });
    return size;
}

// Counts every search hit, folders and dot entries included, unlike AllFiles.
int32_t CountFiles(const QString& pattern) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("CountFiles"));
    int32_t count = 0;
    QStringList hits;
    QString folder;
    if (!ep.Step(1, [&] { hits = search(pattern, folder); }))
        return count;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (!ep.Step(2, [&] { ++count; }))
            return count;
    }
    return count;
}

QStringList AllFiles(const QString& pattern, QStringList* list, bool withPath) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("AllFiles"));
    QStringList own;
    // When list is given, names are appended to it and the returned list is a copy of it.
    QStringList& out = list ? *list : own;
    QString searchPattern = pattern;
    bool wantFolders = false;
    QStringList hits;
    QString folder, givenFolder;
    if (!ep.Step(1, [&] {
            if (searchPattern.endsWith(QLatin1Char('.'))) {
                searchPattern += QLatin1Char('*');
                wantFolders = true;
            }
            hits = search(searchPattern, folder);
            // Names go out behind the pattern's folder part as the caller
            // spelled it (a caller may compare or cut it off by that text);
            // the file helpers find it on disk in any letter case.
            QString name;
            PathMatch::SplitPattern(PathMatch::NativeSeparators(pattern), givenFolder, name);
        }))
        return out;
    for (const QString& name : hits) {
        if (!ep.Step(2, [&] {
                // This also drops "." and "..".
                if (name.startsWith(QLatin1Char('.')))
                    return;
                struct stat st;
                const QString full = (folder.isEmpty() ? QString() : folder) + name;
                // If stat fails, for example on a link whose target is missing, lstat describes
                // the link itself, so such a link counts as a file.
                const bool isDir = (statFollow(full, st) || ::lstat(enc(full).constData(), &st) == 0) &&
                                   S_ISDIR(st.st_mode);
                if (isDir != wantFolders)
                    return;
                out << (withPath ? givenFolder + name : name);
            }))
            return out;
    }
    return out;
}

QString ReadFileCreationTime(const QString& path) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("ReadFileCreationTime"));
    QString text;
    ep.Step(1, [&] {
        const QFileInfo fi(PathMatch::ResolveCase(path));
        // Empty when the path is empty, missing, or a folder.
        if (path.isEmpty() || !fi.exists() || fi.isDir())
            return;
        const QDateTime t = toSecond(creationTime(fi));
        // The format has no leading zeros for day, month or hour.
        if (t.isValid())
            text = t.toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    });
    return text;
}

QDateTime ReadFileTimeStamp(const QString& path, int16_t which) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("ReadFileTimeStamp"));
    QDateTime t;
    ep.Step(1, [&] {
        const QFileInfo fi(PathMatch::ResolveCase(path));
        if (path.isEmpty() || !fi.exists() || fi.isDir())
            return;
        switch (which) {
        case 0: t = toSecond(creationTime(fi)); break;
        case 1: t = toSecond(fi.lastRead()); break;
        default: t = toSecond(fi.lastModified()); break;
        }
    });
    return t;
}

// Wildcards are allowed; only the first hit in system order is measured.
int64_t MyFileSize(const QString& path) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("MyFileSize"));
    int64_t size = 0;
    ep.Step(1, [&] {
        QString folder;
        const QStringList hits = search(path, folder);
        if (hits.isEmpty())
            return;
        // A folder's entry has no size of its own, as in the original search.
        struct stat st;
        if (statFollow(folder + hits.first(), st) && !S_ISDIR(st.st_mode))
            size = int64_t(st.st_size);
    });
    return size;
}

bool TrimFile(const QString& path, int32_t count) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("TrimFile"));
    bool done = false;
    int fd = -1;
    if (!ep.Step(1, [&] {
            // Non-blocking: a pipe of that name must not hang the caller.
            if (!path.isEmpty())
                fd = ::open(enc(PathMatch::ResolveCase(path)).constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        }))
        return done;
    if (fd < 0)
        return false;
    ep.Step(2, [&] {
        struct stat st;
        // Only regular files are cut. With size 100 and count 30 the file keeps 70 bytes, with
        // count 100 it becomes empty, and with count 101 or a negative count it is left alone.
        if (count >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && count <= st.st_size)
            done = ::ftruncate(fd, st.st_size - count) == 0;
    });
    ::close(fd);
    return done;
}

QString Bytes2String(int64_t bytes) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("Bytes2String"));
    QString text;
    ep.Step(1, [&] {
        int e = 0;
        if (bytes > 0)
            e = int(std::floor(std::log(double(bytes)) / 2.30258509299405));
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fewer than 1000 bytes are shown as a whole number.
        if (e <= 2) {
            text = locale.toString(qlonglong(bytes)) + QStringLiteral(" Byte");
            return;
        }
        // Divides by 1024 once for every three decimal digits. 20000 gives 19.53125, shown with
        // one decimal as "19.5 KB"; 5000 (e = 3) gives "4.88 KB" with two decimals.
        const double value = double(bytes) / std::pow(1024.0, e / 3);
        text = locale.toString(value, 'f', e % 3 == 0 ? 2 : 1);
        if (e <= 5)
            text += QStringLiteral(" KB");
        else if (e <= 8)
            text += QStringLiteral(" MB");
        else if (e <= 11)
            text += QStringLiteral(" GB");
        else
            text += QStringLiteral(" TB");
    });
    return text;
}

// If the step fails, result stays Failed.
int32_t iboCopy(const QString& source, const QString& target) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("iboCopy"));
    int32_t result = FileOperations::Failed;  // never success unless it happened
    ep.Step(1, [&] { result = runCopy(source, target); });
    return result;
}

int32_t iboDelete(const QString& path) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("iboDelete"));
    int32_t result = FileOperations::Failed;
    ep.Step(1, [&] { result = FileOperations::Delete(path); });
    return result;
}

int32_t iboRename(const QString& from, const QString& to) {
    ErrPtnr::Proc ep(QStringLiteral("Dateisystem"), QStringLiteral("iboRename"));
    int32_t result = FileOperations::Failed;
    ep.Step(1, [&] { result = FileOperations::Rename(from, to); });
    return result;
}

// An empty function removes the hook; the change applies from the next copy.
void SetCopyProgressHook(std::function<void(int)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_copyProgress = std::move(hook);
}

}  // namespace Dateisystem
