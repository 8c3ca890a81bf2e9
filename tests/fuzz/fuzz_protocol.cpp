// The diagnosis protocol reader on any bytes a file could hold: taken apart
// from memory, read from a file, and commented in place. A file the reader
// accepts must survive a comment and read back with the same lines; a file
// it refuses must be left byte for byte as it was.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "alarms/diagnosis/ProtocolFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ProtocolFile::Contents> decoded = ProtocolFile::Decode(bytes);
    if (decoded) {
        // Lines hold no more text than the run text had bytes.
        qsizetype chars = 0;
        for (const RunList::Line& l : decoded->lines)
            chars += l.text.size();
        if (chars > decoded->runTextBytes)
            std::abort();
    }

    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("fuzz.log"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    ProtocolFile::Contents read;
    const ProtocolFile::Status status = ProtocolFile::Read(path, read);
    if ((status == ProtocolFile::Status::Ok) != decoded.has_value())
        std::abort();

    const ProtocolFile::CommentResult r = ProtocolFile::SetComment(path, QStringLiteral("Kommentar\r\nzweite Zeile"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray after = f.readAll();
    if (r == ProtocolFile::CommentResult::Written) {
        const std::optional<ProtocolFile::Contents> again = ProtocolFile::Decode(after);
        if (!again || !decoded || again->comment != QStringLiteral("Kommentar\r\nzweite Zeile"))
            std::abort();
        // The length overwrites the run text's last byte: lines ending in CR
        // LF, as the station writes them, come back unchanged.
        const qsizetype n = decoded->runTextBytes;
        if (n >= 2 && bytes[4 + n - 2] == '\r' && bytes[4 + n - 1] == '\n' && again->lines != decoded->lines)
            std::abort();
    } else if (after != bytes) {
        std::abort();
    }
    return 0;
}
