/*
 * Reads, writes and comments diagnosis protocol files. A file starts with a 4-byte little-endian
 * length n, followed by n bytes of run text, one line per run-list entry: Cp1252 text, one state
 * digit, then CR LF. A comment is stored as a second little-endian length, which starts on the
 * last LF of the run text, followed by the Cp1252 comment bytes. Encode and Decode convert between
 * lines and bytes. Read and Write apply them to a path. SetComment rewrites a file atomically
 * while keeping its protocol time, and CreationTime and ProtokollDatum format that time.
 */
#include "alarms/diagnosis/ProtocolFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "platform/PathMatch.h"

namespace ProtocolFile {

namespace {

// Assembles bytes at..at+3 as a little-endian value. The caller guarantees that all four bytes
// exist.
int32_t ReadLe32(const QByteArray& bytes, qsizetype at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(bytes[at + i]);
    return int32_t(v);
}

QByteArray Le32(int32_t value) {
    QByteArray b(4, '\0');
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QString SystemError(const QString& path, int err) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

// The protocol's own time: the earlier of its birth and its last change. A
// commented protocol is a new file carrying the old one's time as its
// change time, so the date stays the run's (so does a copy that keeps times).
std::optional<struct timespec> ProtocolTime(const QString& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0)
        return std::nullopt;
    struct timespec t {sx.stx_mtime.tv_sec, long(sx.stx_mtime.tv_nsec)};
    if ((sx.stx_mask & STATX_BTIME) &&
        (sx.stx_btime.tv_sec < t.tv_sec || (sx.stx_btime.tv_sec == t.tv_sec && long(sx.stx_btime.tv_nsec) < t.tv_nsec)))
        t = {sx.stx_btime.tv_sec, long(sx.stx_btime.tv_nsec)};
    return t;
}

}  // namespace

// For example, {"Zone 1", 2} becomes "Zone 12\r\n", 9 bytes, and the file is the length 9 in four
// bytes plus those 9 bytes, 13 bytes in all.
QByteArray Encode(const std::vector<RunList::Line>& lines) {
    QByteArray text;
    for (const RunList::Line& line : lines) {
        text += Cp1252::encode(line.text);
        text += QByteArray::number(line.state);
        text += "\r\n";
    }
    return Le32(int32_t(text.size())) + text;
}

std::optional<Contents> Decode(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    if (size < 4)
        return std::nullopt;
    Contents c;
    c.runTextBytes = ReadLe32(bytes, 0);
    const qint64 n = c.runTextBytes;
    // A negative length, or one running past the end of the data, marks the file as damaged.
    if (n < 0 || n > size - 4)
        return std::nullopt;
    // Extra bytes beyond 4 + n mean a comment. Its length starts at n + 3, on the run text's last
    // LF, and must account for every remaining byte. For example, n = 9 with comment "ok" gives m
    // = 2 and 9 + 7 + 2 = 18 bytes.
    if (size > n + 4) {
        if (size < n + 7)
            return std::nullopt;
        const qint64 m = ReadLe32(bytes, qsizetype(n + 3));
        if (m < 0 || n + 7 + m != size)
            return std::nullopt;
        c.hasComment = true;
        c.comment = Cp1252::decode(bytes.mid(qsizetype(n + 7), qsizetype(m)));
    }
    const QByteArray run = bytes.mid(4, qsizetype(n));
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = run.indexOf('\r', start);
        if (cr < 0)
            break;
        // The byte before the CR is the state digit; what comes before it,
        // the line. The byte after the CR is skipped unread.
        const qsizetype digit = cr - 1;
        int16_t state = 0;
        qsizetype textEnd = start;
        if (digit >= start) {
            const char d = run[digit];
            state = d >= '0' && d <= '9' ? int16_t(d - '0') : int16_t(0);
            textEnd = digit;
        }
        // A CR at the very start of a line gives an empty text with state 0. A byte other than a
        // digit before the CR also gives state 0, and that byte is dropped from the text.
        c.lines.push_back({Cp1252::decode(run.mid(start, textEnd - start)), state});
        start = cr + 2;
        // Text after the last CR is never read as a line.
        if (start >= run.size())
            break;
    }
    return c;
}

Status Read(const QString& path, Contents& contents) {
    QFile f(path);
    // A missing path and a file that cannot be opened or decoded are reported apart: Missing
    // versus Damaged.
    if (!QFileInfo(path).isFile())
        return Status::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return Status::Damaged;
    const std::optional<Contents> c = Decode(f.readAll());
    if (!c)
        return Status::Damaged;
    contents = *c;
    return Status::Ok;
}

bool Write(const QString& path, const std::vector<RunList::Line>& lines, QString* error) {
    // AtomicFile replaces the file as a whole, so any old comment disappears.
    return AtomicFile::Write(path, Encode(lines), error);
}

CommentResult SetComment(const QString& path, const QString& comment, QString* error) {
    if (!QFileInfo(path).isFile())
        return CommentResult::Missing;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return CommentResult::Failed;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(path + QStringLiteral(": ") + f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return fail(path + QStringLiteral(": ") + f.errorString());
    f.close();
    const std::optional<Contents> c = Decode(bytes);
    if (!c)
        return CommentResult::Damaged;
    // The run text must be present, because the comment's length sits on its last byte.
    const qsizetype n = c->runTextBytes;
    if (n == 0)
        return CommentResult::NoRunText;

    // The commented protocol is written whole beside the old one and renamed
    // over it: a full disk or a kill leaves the old protocol as it was.
    CommentResult result = CommentResult::Written;
    QByteArray commented;
    // An empty comment, or a lone CR LF, removes the comment. Only the run text is kept, together
    // with the byte standing where its LF was.
    if (comment.isEmpty() || comment == QStringLiteral("\r\n")) {
        result = CommentResult::Removed;
        commented = bytes.left(n + 4);  // the length's low byte stays where the LF was
    } else {
        const QByteArray text = Cp1252::encode(comment);
        commented = bytes.left(n + 3) + Le32(int32_t(text.size())) + text;
    }
    // If the content is unchanged, nothing is written and the time stays as it is.
    if (commented == bytes)
        return result;
    const std::optional<struct timespec> time = ProtocolTime(path);
    AtomicFile::Writer w(path);
    if (!w.Open() || !w.Write(commented))
        return fail(w.ErrorString());
    if (time) {
        // The protocol time becomes the new file's modification time before the rename, and the
        // access time is left alone, so the date shown stays the run's.
        const struct timespec times[2] = {{0, UTIME_OMIT}, *time};
        if (::futimens(w.Handle(), times) != 0)
            return fail(SystemError(path, errno));
    }
    if (!w.Commit())
        return fail(w.ErrorString());
    return result;
}

QString CreationTime(const QString& path) {
    const QString existing = PathMatch::ResolveCase(path);
    // An empty path, or a path that does not lead to a regular file, gives an empty string.
    const std::optional<struct timespec> time =
        path.isEmpty() || !QFileInfo(existing).isFile() ? std::nullopt : ProtocolTime(existing);
    if (!time)
        return QString();
    return QDateTime::fromSecsSinceEpoch(time->tv_sec).toString(QStringLiteral("d.M.yyyy H:mm:ss"));
}

QString ProtokollDatum(const QString& path) {
    const QString created = CreationTime(path);
    // Keeps the part before the first blank, the day.month.year part. Without a time, the result
    // is empty.
    const qsizetype blank = created.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : created.left(blank);
}

}  // namespace ProtocolFile
