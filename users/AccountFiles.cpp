#include "users/AccountFiles.h"

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/Paths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AccountFiles {

QString AccountFile() { return Functions::WorkDir() + QStringLiteral("/usracc.vrf"); }

QString SiteFile() { return Functions::AppPath() + QStringLiteral("/users.ini"); }

bool MakePrivate(const QString& path, const QByteArray& initial)
{
    const QByteArray native = QFile::encodeName(IniFile::ResolveFile(path));
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        qsizetype done = 0;
        bool ok = true;
        while (done < initial.size()) {
            const ssize_t n = ::write(fd, initial.constData() + done, size_t(initial.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += n;
        }
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
        if (!ok) {
            // A half-written new file holds nothing of the user's; do not leave it.
            ::unlink(native.constData());
            return false;
        }
        return true;
    }
    if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if ((st.st_mode & 07777) == 0600)
        return true;
    return ::chmod(native.constData(), 0600) == 0;
}

QString ReadEntry(const QString& file, const QString& section, const QString& key, bool* found)
{
    if (found)
        *found = false;
    const QStringList entries = IniFile::GetIniSectionList(section, file);
    for (const QString& e : entries) {
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        const QString k = eq < 0 ? e : e.left(eq);
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return eq < 0 ? QString() : e.mid(eq + 1);
        }
    }
    return QString();
}

namespace {

bool isFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Writes the entry into the file MakePrivate has just made sure of and reads
// it back; existed tells whether the file was there before.
bool writeChecked(const QString& path, const QString& file, const QString& section, const QString& key,
                  const QString& value, bool existed)
{
    IniFile::SetIni(section, key, value, file);
    MakePrivate(file);
    bool found = false;
    if (ReadEntry(file, section, key, &found) == value && found)
        return true;
    // The file was made empty for this entry only (so that it is private
    // from its first byte): with the entry refused it holds nothing.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (!existed && ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(native.constData());
    return false;
}

}  // namespace

bool SetEntry(const QString& file, const QString& section, const QString& key, const QString& value)
{
    const QString path = IniFile::ResolveFile(file);
    const bool existed = isFile(path);
    return MakePrivate(file) && writeChecked(path, file, section, key, value, existed);
}

void WriteEntry(const QString& file, const QString& section, const QString& key, const QString& value)
{
    const QString path = IniFile::ResolveFile(file);
    const bool existed = isFile(path);
    if (!MakePrivate(file))
        ErrPtnr::Raise(ErrPtnr::ErrPathAccess, QStringLiteral("Cannot create ") + path);
    if (!writeChecked(path, file, section, key, value, existed))
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("Cannot write [%1] %2 in %3").arg(section, key, path));
}

void DeleteEntry(const QString& file, const QString& section, const QString& key)
{
    // A name may stand there more than once in different cases: none may
    // come back at the next start.
    const auto count = [&] {
        int n = 0;
        for (const QString& e : IniFile::GetIniSectionList(section, file))
            if (e.left(e.indexOf(QLatin1Char('='))).compare(key, Qt::CaseInsensitive) == 0)
                ++n;
        return n;
    };
    int left = count();
    while (left > 0) {
        IniFile::DelIni(file, section, key);
        const int now = count();
        if (now >= left)
            break;  // the file refused the change: told below, not tried again and again
        left = now;
    }
    if (left > 0)
        ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, QStringLiteral("Cannot delete [%1] %2 in %3")
                                                 .arg(section, key, IniFile::ResolveFile(file)));
}

}  // namespace AccountFiles
