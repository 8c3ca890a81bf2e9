#include "alarms/diagnosis/ProtocolFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "platform/Dateisystem.h"

namespace ProtocolFile {

namespace {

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

bool ReadWhole(int fd, QByteArray& out, int& err) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        err = errno;
        return false;
    }
    out.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t got = pread(fd, out.data() + done, size_t(out.size() - done), off_t(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    out.resize(done);
    return true;
}

bool WriteAt(int fd, const QByteArray& data, off_t at, int& err) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t put = pwrite(fd, data.constData() + done, size_t(data.size() - done), at + off_t(done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        done += put;
    }
    return true;
}

}  // namespace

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
    if (n < 0 || n > size - 4)
        return std::nullopt;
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
        c.lines.push_back({Cp1252::decode(run.mid(start, textEnd - start)), state});
        start = cr + 2;
        if (start >= run.size())
            break;
    }
    return c;
}

Status Read(const QString& path, Contents& contents) {
    QFile f(path);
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
    return AtomicFile::Write(path, Encode(lines), error);
}

CommentResult SetComment(const QString& path, const QString& comment, QString* error) {
    if (!QFileInfo(path).isFile())
        return CommentResult::Missing;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    int err = 0;
    auto fail = [&](int e) {
        if (error)
            *error = SystemError(path, e);
        return CommentResult::Failed;
    };
    if (fd < 0)
        return fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    QByteArray bytes;
    if (!ReadWhole(fd, bytes, err))
        return fail(err);
    const std::optional<Contents> c = Decode(bytes);
    if (!c)
        return CommentResult::Damaged;
    const off_t n = c->runTextBytes;
    if (n == 0)
        return CommentResult::NoRunText;

    CommentResult result = CommentResult::Written;
    off_t end = 0;
    if (comment.isEmpty() || comment == QStringLiteral("\r\n")) {
        result = CommentResult::Removed;
        end = n + 4;
    } else {
        const QByteArray text = Cp1252::encode(comment);
        // Length and text in one write: a reader sees the old comment or the new one.
        if (!WriteAt(fd, Le32(int32_t(text.size())) + text, n + 3, err))
            return fail(err);
        end = n + 7 + off_t(text.size());
    }
    if (qint64(bytes.size()) != qint64(end) && ::ftruncate(fd, end) != 0)
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    return result;
}

QString ProtokollDatum(const QString& path) {
    const QString created = Dateisystem::ReadFileCreationTime(path);
    const qsizetype blank = created.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : created.left(blank);
}

}  // namespace ProtocolFile
