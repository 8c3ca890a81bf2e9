#include "platform/FileOperations.h"

#include "frame/AtomicFile.h"
#include "platform/PathMatch.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMultiHash>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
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

// The same for many names of one folder, read once: a copy into a folder
// of thousands of files (temporary ones among them) must not read it again
// for each.
class FolderNames {
public:
    explicit FolderNames(const QString& folder) : folder_(folder) {
        for (const QString& e : PathMatch::RawEntries(folder))
            if (e != QLatin1String(".") && e != QLatin1String(".."))
                names_.insert(e.toCaseFolded(), e);
    }
    QString ChildFor(const QString& name) const {
        const QString folded = name.toCaseFolded();
        // An exact spelling wins over another case of the same name.
        for (auto it = names_.constFind(folded); it != names_.cend() && it.key() == folded; ++it)
            if (it.value() == name)
                return child(folder_, name);
        const auto it = names_.constFind(folded);
        return child(folder_, it == names_.cend() ? name : it.value());
    }

private:
    QString folder_;
    QMultiHash<QString, QString> names_;
};

// "." and ".." name the folder itself or its parent, never an entry of it:
// "tool/.." must not delete or copy what lies beside the tool.
bool isDotName(const QString& name) { return name == QLatin1String(".") || name == QLatin1String(".."); }

// The entries a source text stands for; empty when nothing matches. A copy
// leaves out the temporary files of our writers ("*.*" matches hidden names).
int32_t expand(const QString& source, QStringList& out, bool& pattern, bool forCopy = false) {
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
            if (PathMatch::WildcardMatch(name, e) && !(forCopy && AtomicFile::IsTemporaryName(e)))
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

// What one copy does, found before anything is written: each folder to
// make, each file to copy (with what the source said of it), each link
// left out, in the order of the walk (a folder before what it holds).
struct Item {
    // Parent: a step's target folder, made with every folder missing above it.
    // Refused: what cannot be copied (a device, a pipe, a folder we may not read).
    enum Kind { Parent, Folder, File, Link, Refused } kind;
    QString source;
    QString target;
    struct stat st;
    int step;
    // A folder the copy makes: the item that makes the outermost new folder
    // around this one (its own index when it is that folder), else -1.
    int fresh = -1;
};

// One copy. A folder that is new at its target is built under a temporary
// name and renamed when complete; every file for a folder that exists goes
// to a temporary file beside its target. Commit makes everything durable
// together and only then puts it in place.
class Copier {
public:
    Copier(const std::vector<Item>& items, const Progress& progress, int64_t total)
        : items_(items), progress_(progress), total_(total), temporary_(items.size()) {}
    ~Copier() {
        // What was not put in place goes: the writers take their files along.
        for (const int i : freshFolders_)
            if (!temporary_[size_t(i)].isEmpty())
                removeTree(temporary_[size_t(i)]);
        for (const FileSystem& fs : fileSystems_)
            ::close(fs.fd);
    }

    QStringList skippedLinks;

    void report() {
        if (progress_)
            progress_(done_, total_);
        reported_ = done_;
    }
    void finished() {
        done_ = total_;
        report();
    }

    int32_t carryOut(size_t index) {
        const Item& item = items_[index];
        switch (item.kind) {
        case Item::Parent:
            if (QDir().mkpath(item.target))
                return watch(item.target);
            return isDirFollowing(folderOf(item.target)) ? int32_t(AccessDenied) : int32_t(Failed);
        case Item::Refused:
            return AccessDenied;
        case Item::Link:
            skippedLinks << item.source;
            return Ok;
        case Item::Folder:
            return makeFolder(index);
        case Item::File:
            return builtAside(item) ? copyFile(item, writtenPath(item), nullptr) : copyBeside(item);
        }
        return Failed;
    }

    // Makes everything written durable, then renames each new folder and
    // each file into place and syncs again (their folders with them).
    // failedStep: the step of what could not be put in place.
    int32_t commit(int& failedStep) {
        for (const FileSystem& fs : fileSystems_)
            if (::syncfs(fs.fd) != 0)
                return fromErrno(errno);
        for (const int i : freshFolders_) {
            const QString done = temporary_[size_t(i)];
            if (::rename(enc(done).constData(), enc(items_[size_t(i)].target).constData()) != 0) {
                failedStep = items_[size_t(i)].step;
                return fromErrno(errno);
            }
            temporary_[size_t(i)].clear();
        }
        for (Pending& p : pending_) {
            if (!p.file->Place()) {
                failedStep = p.step;
                return fromErrno(p.file->ErrorNumber() ? p.file->ErrorNumber() : EIO);
            }
        }
        pending_.clear();
        for (const FileSystem& fs : fileSystems_)
            ::syncfs(fs.fd);
        return Ok;
    }

private:
    struct FileSystem {
        dev_t dev;
        int fd;
    };
    struct Pending {
        std::unique_ptr<AtomicFile::Writer> file;
        int step;
    };

    // Every hundredth of the whole at most: each report may wake the
    // waiting thread, and a copy of thousands of small files must not
    // spend its time on that.
    void progressed(int64_t bytes) {
        done_ += bytes;
        if (done_ - reported_ >= total_ / 100)
            report();
    }

    // The item lies in a new folder that is being built under a temporary
    // name (a folder that another step made meanwhile is merged into).
    bool builtAside(const Item& item) const {
        return item.fresh >= 0 && !temporary_[size_t(item.fresh)].isEmpty();
    }
    // Where an item inside a new folder is written until that folder is
    // renamed: below the folder's temporary name.
    QString writtenPath(const Item& item) const {
        const QString& outer = items_[size_t(item.fresh)].target;
        return temporary_[size_t(item.fresh)] + item.target.mid(outer.size());
    }

    int32_t makeFolder(size_t index) {
        const Item& item = items_[index];
        const mode_t mode = (item.st.st_mode & 07777) | S_IRWXU;
        const bool outermost = item.fresh >= 0 && size_t(item.fresh) == index;
        if (builtAside(item) && !outermost)
            return ::mkdir(enc(writtenPath(item)).constData(), mode) == 0 ? int32_t(Ok) : fromErrno(errno);
        struct stat old;
        if (lstatOf(item.target, old))
            return S_ISDIR(old.st_mode) ? int32_t(Ok) : int32_t(FolderOntoFile);
        if (const int32_t r = watch(folderOf(item.target)); r != Ok)
            return r;
        if (!outermost)
            return ::mkdir(enc(item.target).constData(), mode) == 0 ? int32_t(Ok) : fromErrno(errno);
        // The new folder under a temporary name beside its own.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString temporary = AtomicFile::TemporaryPathFor(item.target);
            if (::mkdir(enc(temporary).constData(), mode) == 0) {
                temporary_[index] = temporary;
                freshFolders_.push_back(int(index));
                return Ok;
            }
            if (errno != EEXIST)
                break;
        }
        return fromErrno(errno);
    }

    // A file over one that may exist: written beside it, placed at commit.
    int32_t copyBeside(const Item& item) {
        if (const int32_t r = watch(folderOf(item.target)); r != Ok)
            return r;
        auto file = std::make_unique<AtomicFile::Writer>(item.target);
        if (!file->Open())
            return file->ErrorNumber() == EISDIR ? int32_t(FileOntoFolder) : fromErrno(file->ErrorNumber());
        const int32_t r = copyFile(item, QString(), file.get());
        if (r == Ok)
            pending_.push_back({std::move(file), item.step});
        return r;
    }

    // Copies the content into the writer's file, or else into a new file
    // at path (inside a new folder: nothing to replace, no name to keep
    // clear); a file that fails is removed.
    int32_t copyFile(const Item& item, const QString& path, AtomicFile::Writer* writer) {
        const int in = ::open(enc(item.source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return fromErrno(errno);
        int fd = writer ? writer->Handle() : ::open(enc(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            ::close(in);
            return fromErrno(err);
        }
        int32_t result = Ok;
        // The kernel copies without a round trip through our memory where it can.
        constexpr off_t chunk = off_t(8) << 20;
        off_t offset = 0;
        bool kernelCopy = true;
        for (;;) {
            ssize_t n = -1;
            if (kernelCopy) {
                n = ::copy_file_range(in, nullptr, fd, nullptr, size_t(chunk), 0);
                // Some file systems cannot, or claim an empty file: read and write.
                const bool refused = n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                               errno == EOPNOTSUPP);
                if (offset == 0 && (refused || (n == 0 && item.st.st_size > 0))) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                if (buffer_.isEmpty())
                    buffer_ = QByteArray(1 << 20, Qt::Uninitialized);
                n = ::read(in, buffer_.data(), buffer_.size());
                if (n > 0 && !writeAll(fd, buffer_.constData(), n)) {
                    result = fromErrno(errno);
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
            progressed(n);
            // The size it had is copied: no call more to learn of the end.
            if (kernelCopy && offset >= item.st.st_size)
                break;
        }
        ::close(in);
        if (result == Ok) {
            ::fchmod(fd, item.st.st_mode & 07777);
            const struct timespec times[2] = {item.st.st_atim, item.st.st_mtim};
            ::futimens(fd, times);
        }
        if (writer) {
            // A failed writer removes its temporary file itself.
            if (result == Ok && !writer->Close())
                result = fromErrno(writer->ErrorNumber() ? writer->ErrorNumber() : EIO);
            return result;
        }
        // A network or quota file system may tell of a failed write only here.
        if (::close(fd) != 0 && result == Ok)
            result = fromErrno(errno);
        if (result != Ok)
            ::unlink(enc(path).constData());
        return result;
    }

    static bool writeAll(int fd, const char* data, ssize_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

    // A file system gets written to: a descriptor on it is taken before the
    // first write, so that its sync reports every write-back failure after.
    int32_t watch(const QString& folder) {
        if (folder == lastWatched_)
            return Ok;
        struct stat st;
        if (::stat(enc(folder).constData(), &st) != 0)
            return fromErrno(errno);
        lastWatched_ = folder;
        for (const FileSystem& fs : fileSystems_)
            if (fs.dev == st.st_dev)
                return Ok;
        const int fd = ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return fromErrno(errno);
        fileSystems_.push_back({st.st_dev, fd});
        return Ok;
    }

    const std::vector<Item>& items_;
    Progress progress_;
    int64_t total_ = 0;
    int64_t done_ = 0;
    int64_t reported_ = 0;
    QByteArray buffer_;
    std::vector<FileSystem> fileSystems_;
    QString lastWatched_;
    std::vector<QString> temporary_;  // by item: the temporary name of a new folder
    std::vector<int> freshFolders_;   // the items of new folders, outermost ones only
    std::vector<Pending> pending_;
};


// Walks a source entry and its target into the copy's items; the bytes of
// its files are added to total.
// fresh: the item of the new folder this one lies in (-1: none).
void walk(const QString& src, const QString& dst, int step, int fresh, std::vector<Item>& items, int64_t& total) {
    Item item{Item::File, src, dst, {}, step, fresh};
    if (!lstatOf(src, item.st))
        return;  // gone since it was listed
    if (S_ISLNK(item.st.st_mode)) {
        item.kind = Item::Link;
        items.push_back(item);
    } else if (S_ISREG(item.st.st_mode)) {
        total += item.st.st_size;
        items.push_back(item);
    } else if (S_ISDIR(item.st.st_mode)) {
        const QStringList entries = PathMatch::RawEntries(src);
        // Even an empty folder lists "." and "..": none means it cannot be read.
        item.kind = entries.isEmpty() ? Item::Refused : Item::Folder;
        // Names that exist in the target in another case are merged into.
        std::optional<FolderNames> targets;
        struct stat old;
        if (fresh < 0 && lstatOf(dst, old)) {
            if (S_ISDIR(old.st_mode))
                targets.emplace(dst);
        } else if (fresh < 0) {
            item.fresh = int(items.size());  // a new folder: built aside, renamed whole
        }
        items.push_back(item);
        for (const QString& e : entries) {
            if (e == QLatin1String(".") || e == QLatin1String("..") || AtomicFile::IsTemporaryName(e))
                continue;
            walk(child(src, e), targets ? targets->ChildFor(e) : child(dst, e), step, item.fresh, items, total);
        }
    } else {
        item.kind = Item::Refused;  // devices, sockets and pipes
        items.push_back(item);
    }
}

// The items of one step, or why it cannot be copied.
int32_t plan(const QString& source, const QString& target, int step, std::vector<Item>& items, int64_t& total) {
    QStringList sources;
    bool pattern = false;
    if (PathMatch::NativeSeparators(target).trimmed().isEmpty())
        return InvalidSource;
    const int32_t found = expand(source, sources, pattern, true);
    if (found != Ok)
        return found;
    const QString tgt = PathMatch::NativeSeparators(target);
    const QString resolvedTarget = stripSlash(PathMatch::ResolveCase(tgt));
    const bool intoFolder = pattern || tgt.endsWith(QLatin1Char('/')) || isDirFollowing(resolvedTarget);
    std::optional<FolderNames> targets;
    if (intoFolder)
        targets.emplace(resolvedTarget);
    QList<QPair<QString, QString>> entries;
    for (const QString& src : sources) {
        const QString dst = targets ? targets->ChildFor(nameOf(src)) : resolvedTarget;
        const QFileInfo s(src), d(dst);
        if (d.exists() && s.canonicalFilePath() == d.canonicalFilePath())
            return SameFile;
        if (isRealDir(src) && insideOf(dst, src))
            return DestinationInSource;
        entries.append({src, dst});
    }
    QString lastParent;
    for (const auto& e : entries) {
        const QString parent = folderOf(e.second);
        if (parent != lastParent)
            items.push_back({Item::Parent, e.first, parent, {}, step});
        lastParent = parent;
        walk(e.first, e.second, step, -1, items, total);
    }
    return Ok;
}

}  // namespace

CopyOutcome CopyAll(const QList<CopyStep>& steps, const Progress& progress, const StepAnswer& answer) {
    CopyOutcome outcome;
    // Every step is looked at before anything is written.
    std::vector<Item> items;
    int64_t total = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const size_t before = items.size();
        const int64_t totalBefore = total;
        int32_t r = plan(steps[i].source, steps[i].target, i, items, total);
        if (r != Ok) {
            items.resize(before);
            total = totalBefore;
            if (answer)
                r = answer(i, r);
        }
        if (r != Ok) {
            outcome.result = r;
            outcome.failedStep = i;
            break;
        }
    }

    Copier copier(items, progress, total);
    copier.report();
    int32_t failure = Ok;
    int failedStep = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        failure = copier.carryOut(i);
        if (failure != Ok) {
            failedStep = items[i].step;
            break;
        }
    }
    // What was written completely before a failure is still put in place.
    int placeStep = items.empty() ? 0 : items.back().step;
    if (const int32_t r = copier.commit(placeStep); r != Ok && failure == Ok) {
        failure = r;
        failedStep = placeStep;
    }
    outcome.skippedLinks = copier.skippedLinks;
    if (failure != Ok) {
        outcome.result = failure;
        outcome.failedStep = failedStep;
    }
    if (outcome.result == Ok)
        copier.finished();
    return outcome;
}

int32_t Copy(const QString& source, const QString& target, const Progress& progress) {
    return CopyAll({{source, target}}, progress).result;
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
