#include "frame/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

QByteArray enc(const QString& path) { return QFile::encodeName(path); }

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// A link is replaced at its target, as editors and Qt's own writer do.
QString followLinks(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

QString describe(const QString& path, const char* what, int err) {
    return QStringLiteral("%1: %2: %3").arg(path, QLatin1String(what), qt_error_string(err));
}

// After the rename the new content is in place whatever the folder's sync
// says; a failure there is worth a warning, not a false result.
void syncFolder(const QString& folder) {
    const int dfd = ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return;
    if (::fsync(dfd) != 0 && errno != EINVAL && errno != ENOTSUP)
        qWarning("AtomicFile: cannot sync folder %s: %s", qPrintable(folder), qPrintable(qt_error_string(errno)));
    ::close(dfd);
}

}  // namespace

Writer::Writer(const QString& path, int newFileMode) : path_(path), newFileMode_(newFileMode) {}

Writer::~Writer() { Cancel(); }

bool Writer::fail(const char* what, int err) {
    failed_ = true;
    errno_ = err;
    error_ = describe(target_.isEmpty() ? path_ : target_, what, err);
    return false;
}

bool Writer::Open() {
    if (fd_ >= 0)
        return true;
    failed_ = false;
    error_.clear();
    errno_ = 0;
    if (path_.isEmpty())
        return fail("cannot write", ENOENT);
    target_ = followLinks(path_);
    int mode = newFileMode_;
    struct stat st {};
    if (::stat(enc(target_).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail("cannot replace", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        // A file made read-only stays as it is, though its folder would let
        // a rename replace it.
        if (::access(enc(target_).constData(), W_OK) != 0)
            return fail("cannot write", errno);
        mode = int(st.st_mode & 07777);
    }
    const QString folder = folderOf(target_);
    // Short enough for the longest name the folder takes.
    const QString base = QStringLiteral("%1/.%2.").arg(folder, nameOf(target_).left(60));
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = enc(base + QString::number(QRandomGenerator::global()->generate(), 36));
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
        const int e = errno;
        Cancel();
        return fail("cannot set the mode", e);
    }
    return true;
}

bool Writer::Write(const char* data, qint64 size) {
    if (fd_ < 0 || failed_)
        return failed_ ? false : fail("cannot write", EBADF);
    qint64 done = 0;
    while (done < size) {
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
    int err = 0;
    const char* what = nullptr;
    if (::fsync(fd_) != 0) {
        err = errno;
        what = "cannot sync";
    }
    // A network or quota file system may tell of a failed write only here.
    if (::close(fd_) != 0 && !what) {
        err = errno;
        what = "cannot write";
    }
    fd_ = -1;
    if (!what && ::rename(temp_.constData(), enc(target_).constData()) != 0) {
        err = errno;
        what = "cannot rename the temporary file";
    }
    if (what) {
        ::unlink(temp_.constData());
        temp_.clear();
        return fail(what, err);
    }
    temp_.clear();
    syncFolder(folderOf(target_));
    return true;
}

void Writer::Cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}

bool Write(const QString& path, const QByteArray& content, QString* error, int newFileMode) {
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

}  // namespace AtomicFile
