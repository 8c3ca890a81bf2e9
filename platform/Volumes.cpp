/*
 * Builds the list of mounted volumes from a mount table text and a sysfs folder, sorts each into
 * fixed, removable, network or CD, and answers which volume holds a path and how large its file
 * system is. List and VolumeOf go through systemTable. systemTable copies the shared sources under
 * the mutex, then reads the table file outside it; a table set through SetTable replaces that
 * reading entirely. Parse turns each line into a Volume, and isRemovableDevice asks the sysfs
 * folder about block devices. Byte counts bypass the table: statOf walks up to the nearest
 * existing folder and asks statvfs.
 */
#include "platform/Volumes.h"

#include "platform/PathMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <mutex>

#include <sys/statvfs.h>

namespace {

// Guards the three values below; SetSources, SetTable and systemTable each take it before touching
// them.
std::mutex g_mutex;
QString g_mountTable;  // empty: the system's
QString g_sysRoot;
// When set, List and VolumeOf return this list instead of reading any mount table; SetTable has
// already given its roots a trailing slash.
std::optional<QList<Volume>> g_fixedTable;

const QSet<QString>& networkTypes() {
    // A function-local static, so it is built once on first use and its construction is
    // thread-safe. A type listed here makes a volume Network whatever its source is.
    static const QSet<QString> types{
        QStringLiteral("nfs"),        QStringLiteral("nfs4"),         QStringLiteral("cifs"),
        QStringLiteral("smb3"),       QStringLiteral("smbfs"),        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),        QStringLiteral("ceph"),         QStringLiteral("glusterfs"),
        QStringLiteral("davfs"),      QStringLiteral("fuse.sshfs"),   QStringLiteral("fuse.smbnetfs"),
        QStringLiteral("fuse.davfs"), QStringLiteral("fuse.glusterfs")};
    return types;
}

// Mount tables write blanks, tabs, newlines and backslashes as octal escapes.
QString unescape(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash followed by three octal digits, so three more bytes must follow
        // it; for example \040 becomes a blank. A backslash without valid octal after it is copied
        // as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // The unescaped bytes are decoded with the local 8-bit file name encoding, so multi-byte names
    // stay whole.
    return QFile::decodeName(out);
}

QString readSmall(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 bytes are read and whitespace such as the final newline is trimmed, so a flag
    // file reads as "1"; a missing file gives an empty text.
    return QString::fromLatin1(f.read(64)).trimmed();
}

// Whether the disk that holds a block device is removable: its own
// "removable" flag, or a disk that hangs on USB.
bool isRemovableDevice(const QString& device, const QString& sysRoot) {
    QString dev = device;
    const QFileInfo fi(device);
    if (fi.exists()) {
        // Follows links to the real device node, so the last path part is a kernel device name
        // rather than a link name.
        const QString target = fi.canonicalFilePath();
        if (!target.isEmpty())
            dev = target;
    }
    const QString name = dev.mid(dev.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty())
        return false;
    const QString block = sysRoot + QStringLiteral("/block/");
    QString disk;
    // A whole disk such as sdb has its own entry in the block folder. A partition such as sdb1 has
    // none there; it is found as a subfolder of its disk, which the loop below searches.
    if (QFileInfo::exists(block + name))
        disk = name;
    else {
        const QStringList disks = QDir(block).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        for (const QString& d : disks) {
            if (QFileInfo::exists(block + d + QLatin1Char('/') + name)) {
                disk = d;
                break;
            }
        }
    }
    if (disk.isEmpty())
        return false;
    if (readSmall(block + disk + QStringLiteral("/removable")) == QLatin1String("1"))
        return true;
    // A disk without the removable flag still counts as removable when its resolved sysfs path
    // runs through a USB folder.
    return QFileInfo(block + disk).canonicalFilePath().contains(QLatin1String("/usb"));
}

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QList<Volume> systemTable() {
    // The sources are copied under the lock and the files are read after it is released, so a slow
    // read never holds the mutex.
    QString table, sysRoot;
    {
        std::lock_guard lock(g_mutex);
        if (g_fixedTable)
            return *g_fixedTable;
        table = g_mountTable;
        sysRoot = g_sysRoot;
    }
    if (sysRoot.isEmpty())
        sysRoot = QStringLiteral("/sys");
    QByteArray text;
    // Without a set table, mountinfo is tried first, and /etc/mtab only when mountinfo cannot be
    // opened or is empty. A file set through SetSources is the only candidate. When nothing yields
    // text, Parse gets an empty text and returns an empty list.
    const QStringList candidates = table.isEmpty()
        ? QStringList{QStringLiteral("/proc/self/mountinfo"), QStringLiteral("/etc/mtab")}
        : QStringList{table};
    for (const QString& c : candidates) {
        QFile f(c);
        if (f.open(QIODevice::ReadOnly)) {
            text = f.readAll();
            if (!text.isEmpty())
                break;
        }
    }
    return Volumes::Parse(text, sysRoot);
}

// Nearest existing folder of the path, for the free-space query.
QString existingAnchor(const QString& path) {
    if (path.isEmpty())
        return {};
    QString p = PathMatch::ResolveCase(path);
    while (!p.isEmpty()) {
        if (QFileInfo::exists(p))
            return p;
        // Cuts the last path part, skipping a trailing slash. Example: a missing
        // /data/jobs/new.jpg becomes /data/jobs, then /data, then /, which is returned without a
        // check. A relative name with no slash left, such as job.jpg, falls back to ".".
        const qsizetype cut = p.endsWith(QLatin1Char('/')) ? p.lastIndexOf(QLatin1Char('/'), p.size() - 2)
                                                            : p.lastIndexOf(QLatin1Char('/'));
        if (cut < 0)
            return QStringLiteral(".");
        p = cut == 0 ? QStringLiteral("/") : p.left(cut);
        if (p == QLatin1String("/"))
            return p;
    }
    return {};
}

bool statOf(const QString& path, struct statvfs& st) {
    const QString anchor = existingAnchor(path);
    if (anchor.isEmpty())
        return false;
    // statvfs takes the path in the local 8-bit encoding; a non-zero return makes the byte count
    // callers answer 0.
    return ::statvfs(QFile::encodeName(anchor).constData(), &st) == 0;
}

}  // namespace

namespace Volumes {

void SetSources(const QString& mountTable, const QString& sysRoot) {
    std::lock_guard lock(g_mutex);
    g_mountTable = mountTable;
    g_sysRoot = sysRoot;
}

// Roots get a trailing slash here because VolumeOf matches them as string prefixes.
void SetTable(std::optional<QList<Volume>> volumes) {
    std::lock_guard lock(g_mutex);
    if (volumes) {
        for (Volume& v : *volumes)
            v.root = withSlash(v.root);
    }
    g_fixedTable = std::move(volumes);
}

QList<Volume> Parse(const QByteArray& table, const QString& sysRoot) {
    // QMap keeps its keys sorted, so values() comes out as /, /home/, /media/usb/ and so on; a
    // second line for the same point replaces the first.
    QMap<QString, Volume> byRoot;  // sorted by mount point; a later mount wins
    for (const QByteArray& raw : table.split('\n')) {
        // simplified collapses runs of blanks and tabs into one blank and trims the ends, so
        // split(' ') yields the fields; blanks inside names survive as octal escapes.
        const QList<QByteArray> f = raw.simplified().split(' ');
        QString root, mountPoint, fsType, source;
        const qsizetype sep = f.indexOf(QByteArray("-"));
        // A mountinfo line has at least six fields before the lone "-" (id, parent, device
        // numbers, root, mount point, options) and two after it (type, source). A line without "-"
        // and with three or more fields is read as mtab: source, mount point, type.
        if (sep >= 6 && sep + 2 < f.size()) {  // mountinfo
            root = unescape(f[3]);
            mountPoint = unescape(f[4]);
            fsType = unescape(f[sep + 1]);
            source = unescape(f[sep + 2]);
        } else if (f.size() >= 3 && sep < 0) {  // mtab
            source = unescape(f[0]);
            mountPoint = unescape(f[1]);
            fsType = unescape(f[2]);
            root = QStringLiteral("/");
        } else {
            continue;
        }
        if (!mountPoint.startsWith(QLatin1Char('/')))
            continue;
        // The mount point / is exempt from the bind-mount check below, even when its root field
        // names a sub-folder.
        const bool isRoot = mountPoint == QLatin1String("/");
        // A bind mount of a sub-folder is no drive of its own.
        if (!isRoot && root != QLatin1String("/"))
            continue;
        Volume v;
        v.root = withSlash(mountPoint);
        v.device = source;
        v.fsType = fsType;
        // Type checks come before the source check, so a share or a CD is sorted by its type. Only
        // sources under /dev/ reach the sysfs question, and a root file system without a device
        // node is still Fixed.
        if (networkTypes().contains(fsType))
            v.kind = VolumeKind::Network;
        else if (fsType == QLatin1String("iso9660") || fsType == QLatin1String("udf"))
            v.kind = VolumeKind::CdRom;
        else if (fsType == QLatin1String("squashfs"))
            continue;  // read-only program images, not drives
        else if (source.startsWith(QLatin1String("/dev/")))
            v.kind = isRemovableDevice(source, sysRoot) ? VolumeKind::Removable : VolumeKind::Fixed;
        else if (isRoot)
            v.kind = VolumeKind::Fixed;
        else
            continue;  // proc, sysfs, tmpfs, cgroups and the like
        byRoot.insert(v.root, v);
    }
    return byRoot.values();
}

QList<Volume> List() { return systemTable(); }

std::optional<Volume> VolumeOf(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    QString p = PathMatch::NativeSeparators(path);
    // A relative path is taken against the current folder, cleaned of . and .. parts and given a
    // trailing slash, so /media/usb matches the root /media/usb/ while /media/usbkey does not.
    if (!p.startsWith(QLatin1Char('/')))
        p = QDir::currentPath() + QLatin1Char('/') + p;
    p = withSlash(QDir::cleanPath(p));
    std::optional<Volume> best;
    for (const Volume& v : systemTable()) {
        // The longest matching root wins: for /home/u/a.txt both / and /home/ match, and /home/ is
        // returned.
        if (p.startsWith(v.root) && (!best || v.root.size() > best->root.size()))
            best = v;
    }
    return best;
}

VolumeKind KindOf(const QString& path) {
    const auto v = VolumeOf(path);
    return v ? v->kind : VolumeKind::NoRoot;
}

int64_t TotalBytes(const QString& path) {
    struct statvfs st {};
    if (!statOf(path, st))
        return 0;
    // Both fields count in fragment-size units; widening to 64 bits before multiplying keeps large
    // disks from overflowing.
    return int64_t(st.f_blocks) * int64_t(st.f_frsize);
}

int64_t AvailableBytes(const QString& path) {
    struct statvfs st {};
    if (!statOf(path, st))
        return 0;
    // f_bavail counts the blocks free to unprivileged users, which can be fewer than all free
    // blocks.
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

}  // namespace Volumes
