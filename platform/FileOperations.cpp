#include "platform/FileOperations.h"

#include "frame/AtomicFile.h"
#include "platform/PathMatch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOperations {
namespace {

QByteArray enc(const QString& path) { return QFile::encodeName(path); }

bool lstatOf(const QString& path, struct stat& st) { return ::lstat(enc(path).constData(), &st) == 0; }

bool isRealDir(const QString& path) {
    struct stat st;
    return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

bool isDirFollowing(const QString& path) {
    struct stat st;
    return ::stat(enc(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t fromErrno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return AccessDenied;
    case ENOSPC:
    case EDQUOT:
        return DiskFull;
    default:
        return Failed;
    }
}

QString stripSlash(QString p) {
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString nameOf(const QString& path) {
    const QString p = stripSlash(path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString folderOf(const QString& path) {
    const QString p = stripSlash(path);
    const qsizetype cut = p.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        return QStringLiteral(".");
    return cut == 0 ? QStringLiteral("/") : p.left(cut);
}

QString child(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The child's name as it exists in the folder in any case, else as given:
// a copy replaces "SETTINGS.INI" instead of putting "settings.ini" beside it.
QString existingChild(const QString& folder, const QString& name) {
    const QString exact = child(folder, name);
    struct stat st;
    if (lstatOf(exact, st))
        return exact;
    const QString folded = name.toCaseFolded();
    for (const QString& e : PathMatch::RawEntries(folder)) {
        if (e != QLatin1String(".") && e != QLatin1String("..") && e.toCaseFolded() == folded)
            return child(folder, e);
    }
    return exact;
}

// "." and ".." name the folder itself or its parent, never an entry of it:
// "tool/.." must not delete or copy what lies beside the tool.
bool isDotName(const QString& name) { return name == QLatin1String(".") || name == QLatin1String(".."); }

// The entries a source text stands for; empty when nothing matches.
int32_t expand(const QString& source, QStringList& out, bool& pattern) {
    const QString src = PathMatch::NativeSeparators(source);
    if (src.trimmed().isEmpty())
        return InvalidSource;
    QString folder, name;
    PathMatch::SplitPattern(src, folder, name);
    pattern = PathMatch::HasWildcards(name);
    if (pattern) {
        const QString dir = folder.isEmpty() ? QStringLiteral(".") : PathMatch::ResolveCase(folder);
        for (const QString& e : PathMatch::RawEntries(dir)) {
            if (e == QLatin1String(".") || e == QLatin1String(".."))
                continue;
            if (PathMatch::WildcardMatch(name, e))
                out << child(dir, e);
        }
    } else {
        const QString resolved = stripSlash(PathMatch::ResolveCase(src));
        if (isDotName(nameOf(resolved)))
            return InvalidSource;
        struct stat st;
        if (lstatOf(resolved, st))
            out << resolved;
    }
    return out.isEmpty() ? int32_t(NotFound) : int32_t(Ok);
}

int64_t treeBytes(const QString& path) {
    struct stat st;
    if (!lstatOf(path, st))
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    if (!S_ISDIR(st.st_mode))
        return 0;
    int64_t sum = 0;
    for (const QString& e : PathMatch::RawEntries(path)) {
        if (e != QLatin1String(".") && e != QLatin1String(".."))
            sum += treeBytes(child(path, e));
    }
    return sum;
}

bool insideOf(const QString& inner, const QString& outer) {
    const QString a = QFileInfo(inner).absoluteFilePath();
    const QString canonOuter = QFileInfo(outer).canonicalFilePath();
    // The target may not exist yet: compare its nearest existing folder.
    QString probe = a;
    while (!probe.isEmpty() && !QFileInfo::exists(probe))
        probe = folderOf(probe);
    const QString canonInner = QFileInfo(probe).canonicalFilePath();
    if (canonOuter.isEmpty() || canonInner.isEmpty())
        return false;
    return canonInner == canonOuter || canonInner.startsWith(canonOuter + QLatin1Char('/'));
}

// Syncs and renames the copied files on threads of their own, so that the
// next files are copied while the last ones go to the disk, and the disk
// gets several syncs at once. Each file is still renamed over its name only
// after its own sync.
class Committer {
public:
    static constexpr size_t Threads = 4;
    static constexpr size_t Waiting = 16;

    ~Committer() { Finish(); }

    // Takes the written file; waits while too many are still being committed.
    void Push(std::unique_ptr<AtomicFile::Writer> file) {
        std::unique_lock lock(mutex_);
        if (threads_.empty())
            for (size_t i = 0; i < Threads; ++i)
                threads_.emplace_back([this] { run(); });
        space_.wait(lock, [&] { return queue_.size() < Waiting; });
        queue_.push_back(std::move(file));
        work_.notify_one();
    }
    // The first failure of a commit so far (Ok when none).
    int32_t Failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    // Waits for every commit; the first failure.
    int32_t Finish() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            work_.notify_all();
        }
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
        return failure_;
    }

private:
    void run() {
        for (;;) {
            std::unique_ptr<AtomicFile::Writer> file;
            bool failedBefore = false;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                file = std::move(queue_.front());
                queue_.pop_front();
                failedBefore = failure_ != Ok;
                space_.notify_all();
            }
            // After a failure nothing more is renamed into place.
            const bool ok = !failedBefore && file->Commit();
            const int err = file->ErrorNumber();
            file.reset();  // an uncommitted file takes its temporary file with it
            std::lock_guard lock(mutex_);
            if (!ok && !failedBefore && failure_ == Ok)
                failure_ = fromErrno(err ? err : EIO);
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, space_;
    std::deque<std::unique_ptr<AtomicFile::Writer>> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
    int32_t failure_ = Ok;
};

struct Copier {
    Progress progress;
    int64_t total = 0;
    int64_t done = 0;
    Committer committer;

    void report() {
        if (progress)
            progress(done, total);
    }

    int32_t copyFile(const QString& src, const QString& dst, const struct stat& srcSt) {
        if (isDirFollowing(dst))
            return FileOntoFolder;
        if (const int32_t failed = committer.Failure(); failed != Ok)
            return failed;
        const int in = ::open(enc(src).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fromErrno(errno);
        auto file = std::make_unique<AtomicFile::Writer>(dst);
        AtomicFile::Writer& out = *file;
        if (!out.Open()) {
            ::close(in);
            return fromErrno(out.ErrorNumber());
        }
        int32_t result = Ok;
        const int fd = out.Handle();
        // The kernel copies without a round trip through our memory where it
        // can; the sync before the rename runs beside the next copies.
        constexpr off_t chunk = off_t(8) << 20;
        off_t offset = 0;
        bool kernelCopy = true;
        QByteArray buffer;
        for (;;) {
            ssize_t n = -1;
            if (kernelCopy) {
                n = ::copy_file_range(in, nullptr, fd, nullptr, size_t(chunk), 0);
                // Some file systems cannot, or claim an empty file: read and write.
                const bool refused = n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                               errno == EOPNOTSUPP);
                if (offset == 0 && (refused || (n == 0 && srcSt.st_size > 0))) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                if (buffer.isEmpty())
                    buffer = QByteArray(1 << 20, Qt::Uninitialized);
                n = ::read(in, buffer.data(), buffer.size());
                if (n > 0 && !out.Write(buffer.constData(), n)) {
                    result = fromErrno(out.ErrorNumber());
                    break;
                }
            }
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                result = fromErrno(errno);
                break;
            }
            offset += n;
            done += n;
            report();
        }
        ::close(in);
        if (result != Ok)
            return result;
        ::fchmod(out.Handle(), srcSt.st_mode & 07777);
        const struct timespec times[2] = {srcSt.st_atim, srcSt.st_mtim};
        ::futimens(out.Handle(), times);
        committer.Push(std::move(file));
        return Ok;
    }

    int32_t copyEntry(const QString& src, const QString& dst) {
        struct stat st;
        if (!lstatOf(src, st))
            return fromErrno(errno);
        if (S_ISLNK(st.st_mode)) {
            // Links stay links; following them could copy the world or loop.
            struct stat old;
            if (lstatOf(dst, old)) {
                if (S_ISDIR(old.st_mode))
                    return FileOntoFolder;
                ::unlink(enc(dst).constData());
            }
            QByteArray raw(4096, '\0');
            const ssize_t n = ::readlink(enc(src).constData(), raw.data(), raw.size() - 1);
            if (n < 0)
                return fromErrno(errno);
            raw.truncate(n);
            return ::symlink(raw.constData(), enc(dst).constData()) == 0 ? int32_t(Ok) : fromErrno(errno);
        }
        if (S_ISDIR(st.st_mode)) {
            struct stat old;
            if (lstatOf(dst, old)) {
                if (!S_ISDIR(old.st_mode))
                    return FolderOntoFile;
            } else if (::mkdir(enc(dst).constData(), (st.st_mode & 07777) | S_IRWXU) != 0) {
                return fromErrno(errno);
            }
            for (const QString& e : PathMatch::RawEntries(src)) {
                if (e == QLatin1String(".") || e == QLatin1String(".."))
                    continue;
                const int32_t r = copyEntry(child(src, e), existingChild(dst, e));
                if (r != Ok)
                    return r;
            }
            return Ok;
        }
        if (S_ISREG(st.st_mode))
            return copyFile(src, dst, st);
        return AccessDenied;  // devices, sockets and pipes are not copied
    }
};

int32_t removeTree(const QString& path) {
    struct stat st;
    if (!lstatOf(path, st))
        return fromErrno(errno);
    if (S_ISDIR(st.st_mode)) {
        for (const QString& e : PathMatch::RawEntries(path)) {
            if (e == QLatin1String(".") || e == QLatin1String(".."))
                continue;
            const int32_t r = removeTree(child(path, e));
            if (r != Ok)
                return r;
        }
        return ::rmdir(enc(path).constData()) == 0 ? int32_t(Ok) : fromErrno(errno);
    }
    return ::unlink(enc(path).constData()) == 0 ? int32_t(Ok) : fromErrno(errno);
}

}  // namespace

int32_t Copy(const QString& source, const QString& target, const Progress& progress) {
    QStringList sources;
    bool pattern = false;
    if (PathMatch::NativeSeparators(target).trimmed().isEmpty())
        return InvalidSource;
    const int32_t found = expand(source, sources, pattern);
    if (found != Ok)
        return found;
    const QString tgt = PathMatch::NativeSeparators(target);
    const QString resolvedTarget = stripSlash(PathMatch::ResolveCase(tgt));
    const bool intoFolder = pattern || tgt.endsWith(QLatin1Char('/')) || isDirFollowing(resolvedTarget);

    QList<QPair<QString, QString>> plan;
    for (const QString& src : sources) {
        const QString dst = intoFolder ? existingChild(resolvedTarget, nameOf(src)) : resolvedTarget;
        const QFileInfo s(src), d(dst);
        if (d.exists() && s.canonicalFilePath() == d.canonicalFilePath())
            return SameFile;
        if (isRealDir(src) && insideOf(dst, src))
            return DestinationInSource;
        plan.append({src, dst});
    }

    Copier copier;
    copier.progress = progress;
    for (const auto& step : plan)
        copier.total += treeBytes(step.first);
    copier.report();
    for (const auto& step : plan) {
        const QString parent = folderOf(step.second);
        if (!QDir().mkpath(parent))
            return isDirFollowing(folderOf(parent)) ? int32_t(AccessDenied) : int32_t(Failed);
        const int32_t r = copier.copyEntry(step.first, step.second);
        if (r != Ok) {
            copier.committer.Finish();
            return r;
        }
    }
    if (const int32_t r = copier.committer.Finish(); r != Ok)
        return r;
    copier.done = copier.total;
    copier.report();
    return Ok;
}

int32_t Delete(const QString& path) {
    QStringList entries;
    bool pattern = false;
    const int32_t found = expand(path, entries, pattern);
    if (found != Ok)
        return found;
    for (const QString& e : entries) {
        if (QDir::cleanPath(e) == QLatin1String("/"))
            return AccessDenied;
        const int32_t r = removeTree(e);
        if (r != Ok)
            return r;
    }
    return Ok;
}

int32_t Rename(const QString& from, const QString& to) {
    const QString src = PathMatch::NativeSeparators(from);
    QString dst = PathMatch::NativeSeparators(to);
    QString folder, name;
    PathMatch::SplitPattern(src, folder, name);
    if (src.trimmed().isEmpty() || dst.trimmed().isEmpty() || PathMatch::HasWildcards(name) ||
        PathMatch::HasWildcards(dst))
        return InvalidSource;
    const QString resolvedFrom = stripSlash(PathMatch::ResolveCase(src));
    if (isDotName(nameOf(resolvedFrom)))
        return InvalidSource;
    struct stat st;
    if (!lstatOf(resolvedFrom, st))
        return NotFound;
    if (!dst.contains(QLatin1Char('/')))
        dst = child(folderOf(resolvedFrom), dst);
    dst = stripSlash(dst);
    if (isDotName(nameOf(dst)))
        return InvalidSource;
    const QString dstFolder = PathMatch::ResolveCase(folderOf(dst));
    if (QFileInfo(dstFolder).canonicalFilePath() != QFileInfo(folderOf(resolvedFrom)).canonicalFilePath())
        return DifferentFolder;
    const QString exactTarget = child(dstFolder, nameOf(dst));
    QString target = existingChild(dstFolder, nameOf(dst));
    struct stat old;
    if (lstatOf(target, old)) {
        if (old.st_dev == st.st_dev && old.st_ino == st.st_ino) {
            if (exactTarget == resolvedFrom)
                return SameFile;
            target = exactTarget;  // only the letters' case changes
        } else if (S_ISDIR(st.st_mode) || S_ISDIR(old.st_mode)) {
            return S_ISDIR(st.st_mode) ? int32_t(FolderOntoFile) : int32_t(FileOntoFolder);
        }
    }
    return ::rename(enc(resolvedFrom).constData(), enc(target).constData()) == 0 ? int32_t(Ok)
                                                                                 : fromErrno(errno);
}

}  // namespace FileOperations
