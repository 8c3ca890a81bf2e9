/*
 * Replaces files so that a reader sees either the old content or the complete new one. A Writer
 * holds the target path, the temporary name, the descriptor and two flags: Open makes an exclusive
 * temporary file beside the target, Write fills it, and Commit runs fsync, Close and Place (the
 * rename) and then syncs the folder. Every failure goes through fail, which records the reason,
 * and through Cancel, which closes and unlinks the temporary file. The free functions wrap this
 * for whole buffers, install files made elsewhere, and recognise and remove leftover temporaries.
 */
#include "frame/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

QByteArray enc(const QString& path) { return QFile::encodeName(path); }

// "/w/kvz.ini" gives "/w", "/kvz.ini" gives "/", and a bare "kvz.ini" gives ".", so the temporary
// file always lands in the target's own folder.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Without a slash, lastIndexOf gives -1, so mid(0) returns the whole path.
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

const QLatin1String kTempSuffix(".kvztmp");

// Taken when the program is loaded, before any writer can run.
std::time_t g_processStart = std::time(nullptr);

QString describe(const QString& path, const char* what, int err) {
    return QStringLiteral("%1: %2: %3").arg(path, QLatin1String(what), qt_error_string(err));
}

// After the rename the new content is in place whatever the folder's sync
// says; a failure there is worth a warning, not a false result.
void syncFolder(const QString& folder) {
    const int dfd = ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    // Some file systems cannot sync a folder at all and answer EINVAL or ENOTSUP; these are not
    // worth a warning.
    if (::fsync(dfd) != 0 && errno != EINVAL && errno != ENOTSUP)
        qWarning("AtomicFile: cannot sync folder %s: %s", qPrintable(folder), qPrintable(qt_error_string(errno)));
    ::close(dfd);
}

}  // namespace

Writer::Writer(const QString& path, int newFileMode) : path_(path), newFileMode_(newFileMode) {}

Writer::~Writer() { Cancel(); }

// Returns false so that callers can write "return fail(...)"; a later call overwrites the recorded
// reason.
bool Writer::fail(const char* what, int err) {
    failed_ = true;
    errno_ = err;
    error_ = describe(path_, what, err);
    return false;
}

// A writer that is already open is left as it is, error state included.
bool Writer::Open() {
    if (fd_ >= 0)
        return true;
    failed_ = false;
    error_.clear();
    errno_ = 0;
    if (path_.isEmpty())
        return fail("cannot write", ENOENT);
    closed_ = false;
    // -1 means no fchmod below, so a new file keeps 0666 less the umask.
    int mode = newFileMode_;
    struct stat st {};
    // lstat: a link is replaced as it stands, its target never looked at.
    if (::lstat(enc(path_).constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode))
            return fail("cannot replace", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        // A file made read-only stays as it is, though its folder would let
        // a rename replace it.
        if (::access(enc(path_).constData(), W_OK) != 0)
            return fail("cannot write", errno);
        // The low 12 bits keep setuid, setgid and sticky as well as rwx.
        mode = int(st.st_mode & 07777);
    }
    // A clash with an existing name (EEXIST) is retried with a new random name, up to 100 times;
    // any other error stops at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = enc(TemporaryPathFor(path_));
        // 0666 less the umask, as any new file; set below when we know better.
        fd_ = ::open(temp_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        temp_.clear();
        return fail("cannot create a temporary file", errno);
    }
    if (mode >= 0 && ::fchmod(fd_, mode_t(mode)) != 0) {
        // errno is saved before Cancel, whose close and unlink may change it.
        const int e = errno;
        Cancel();
        return fail("cannot set the mode", e);
    }
    return true;
}

bool Writer::Write(const char* data, qint64 size) {
    // After a failure the first reason stays: false is returned without calling fail again.
    if (fd_ < 0 || failed_)
        return failed_ ? false : fail("cannot write", EBADF);
    qint64 done = 0;
    while (done < size) {
        // A short write is continued from where it stopped, and EINTR is retried; a write of 0
        // bytes is reported as ENOSPC so that the loop cannot spin.
        const ssize_t n = ::write(fd_, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot write", errno);
        if (n == 0)
            return fail("cannot write", ENOSPC);
        done += n;
    }
    return true;
}

bool Writer::Commit() {
    if (fd_ < 0 || failed_) {
        Cancel();
        return failed_ ? false : fail("cannot write", EBADF);
    }
    // The data is synced before the rename, so the name never points at a file whose content is
    // not yet on disk.
    if (::fsync(fd_) != 0) {
        const int err = errno;
        Cancel();
        return fail("cannot sync", err);
    }
    if (!Close() || !Place())
        return false;
    syncFolder(folderOf(path_));
    return true;
}

bool Writer::Close() {
    if (fd_ < 0 || failed_) {
        Cancel();
        return failed_ ? false : fail("cannot write", EBADF);
    }
    // A network or quota file system may tell of a failed write only here.
    const bool closed = ::close(fd_) == 0;
    // errno is read right after close, before any other call can change it.
    const int err = errno;
    // The descriptor is invalid after close even when close fails, so it is dropped here and
    // Cancel does not close it a second time.
    fd_ = -1;
    if (!closed) {
        Cancel();
        return fail("cannot write", err);
    }
    closed_ = true;
    return true;
}

bool Writer::Place() {
    // Place needs a successful Close (closed_) and a temporary file that still exists.
    if (!closed_ || temp_.isEmpty()) {
        Cancel();
        return failed_ ? false : fail("cannot write", EBADF);
    }
    if (::rename(temp_.constData(), enc(path_).constData()) != 0) {
        const int err = errno;
        Cancel();
        return fail("cannot rename the temporary file", err);
    }
    // Cleared so that the destructor's Cancel does not unlink the file now standing under the
    // target name.
    temp_.clear();
    closed_ = false;
    return true;
}

QString Writer::TemporaryName() const { return temp_.isEmpty() ? QString() : QFile::decodeName(temp_); }

// Safe to call twice: each step checks its state first, so the destructor may call it after
// Commit.
void Writer::Cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
    closed_ = false;
}

bool Write(const QString& path, const QByteArray& content, QString* error, int newFileMode) {
    // On failure the writer's destructor removes the temporary file.
    Writer w(path, newFileMode);
    const bool ok = w.Open() && w.Write(content) && w.Commit();
    if (!ok && error)
        *error = w.ErrorString();
    return ok;
}

bool Install(const QString& complete, const QString& target, QString* error) {
    auto failed = [&](const QString& path, const char* what, int err) {
        if (error)
            *error = describe(path, what, err);
        return false;
    };
    const int fd = ::open(enc(complete).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(complete, "cannot open", errno);
    // errno is kept before close so that the sync's reason is reported.
    const bool synced = ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    if (!synced)
        return failed(complete, "cannot sync", e);
    if (::rename(enc(complete).constData(), enc(target).constData()) != 0)
        return failed(target, "cannot rename", errno);
    syncFolder(folderOf(target));
    return true;
}

// "/w/kvz.ini" gives "/w/.kvz.ini.<random>.kvztmp", with a random 32-bit number in lowercase base
// 36 (at most seven characters) and the name cut to 60 characters.
QString TemporaryPathFor(const QString& path) {
    // Short enough for the longest name a folder takes.
    return QStringLiteral("%1/.%2.%3%4")
        .arg(folderOf(path), nameOf(path).left(60), QString::number(QRandomGenerator::global()->generate(), 36),
             kTempSuffix);
}

// ".kvz.ini.3f9a.kvztmp" gives the stem ".kvz.ini.3f9a" with its last dot before "3f9a", so it is
// true. ".abc.kvztmp" has its only dot at 0 and is false, and an empty random part is false too.
bool IsTemporaryName(const QString& name) {
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(kTempSuffix))
        return false;
    // ".<name>.<random>" before the suffix: the random part is letters and digits.
    const QString stem = name.left(name.size() - kTempSuffix.size());
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == stem.size() - 1)
        return false;
    for (qsizetype i = dot + 1; i < stem.size(); ++i)
        if (!(stem[i].isDigit() || (stem[i] >= QLatin1Char('a') && stem[i] <= QLatin1Char('z'))))
            return false;
    return true;
}

namespace {

// The names in a folder, "." and ".." left out.
QStringList namesIn(const QString& folder) {
    // A folder that cannot be opened gives an empty list.
    QStringList out;
    DIR* dir = ::opendir(enc(folder).constData());
    if (!dir)
        return out;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            out << name;
    }
    ::closedir(dir);
    return out;
}

// A folder with all it holds; a link is removed, never followed.
void removeTree(const QString& path) {
    struct stat st {};
    // lstat does not follow links, so a link is never seen as a folder and is only unlinked.
    if (::lstat(enc(path).constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(enc(path).constData());
        return;
    }
    for (const QString& name : namesIn(path))
        removeTree(path + QLatin1Char('/') + name);
    ::rmdir(enc(path).constData());
}

}  // namespace

int RemoveTemporaries(const QString& folder, bool recursive, std::time_t olderThan) {
    // Makes sure exactly one slash joins the folder and each name.
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    int removed = 0;
    for (const QString& name : namesIn(folder)) {
        struct stat st {};
        if (::lstat(enc(base + name).constData(), &st) != 0)
            continue;
        // Only names of our pattern whose status changed strictly before olderThan count as
        // leftovers.
        const bool ours = IsTemporaryName(name) && st.st_ctime < olderThan;
        if (S_ISREG(st.st_mode) && ours) {
            if (::unlink(enc(base + name).constData()) == 0)
                ++removed;
        } else if (S_ISDIR(st.st_mode) && ours) {
            removeTree(base + name);
            // Counted as one removal, whatever the folder held.
            ++removed;
        } else if (S_ISDIR(st.st_mode) && recursive) {
            // Only folders that are not temporaries are entered; links are not S_ISDIR under lstat
            // and are never followed.
            removed += RemoveTemporaries(base + name, true, olderThan);
        }
    }
    return removed;
}

std::time_t ProcessStart() { return g_processStart; }

void SetProcessStart(std::time_t when) { g_processStart = when; }

}  // namespace AtomicFile
