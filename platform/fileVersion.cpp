/*
 * Finds a file's four-part version and formats it as text. ReadVersion first locates the file: a
 * name containing '/' is used as given, any other name is looked for beside the program and then
 * in the current directory, with "lib<name>.so" as the fallback for a ".dll" name. It then reads
 * the version from a versioned ".so" file name, and failing that scans the file's bytes for a
 * stamp. FileVer runs ReadVersion under error-reporting steps and formats the result. This file
 * also embeds its own stamp, which is checked at compile time against ProgramFileVersion.
 */
#include "platform/fileVersion.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/StringFunctions.h"
#include "platform/PathMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// The stamp FileVer finds in the program file. Built from ProgramFileVersion
// at compile time so the two cannot drift apart.
#define KVZ_STR2(x) #x
#define KVZ_STR(x) KVZ_STR2(x)
#define KVZ_PV_MAJOR 3
#define KVZ_PV_MINOR 0
#define KVZ_PV_BUILD 0
#define KVZ_PV_REVISION 0
static_assert(fileVersion::ProgramFileVersion[0] == KVZ_PV_MAJOR &&
              fileVersion::ProgramFileVersion[1] == KVZ_PV_MINOR &&
              fileVersion::ProgramFileVersion[2] == KVZ_PV_BUILD &&
              fileVersion::ProgramFileVersion[3] == KVZ_PV_REVISION);
extern "C" __attribute__((used)) const char kvz_file_version_stamp[] =
    "KVZ-FILE-VERSION=" KVZ_STR(KVZ_PV_MAJOR) "." KVZ_STR(KVZ_PV_MINOR) "." KVZ_STR(KVZ_PV_BUILD) "." KVZ_STR(
        KVZ_PV_REVISION) ";";

namespace {

// Put together at run time, so the search text itself is no stamp in the file.
const QByteArray kStamp = QByteArray("KVZ-FILE-") + QByteArray("VERSION=");

// Takes one to four numeric parts, and missing trailing parts stay 0, so "2.10" gives {2,10,0,0}.
// Any part outside 0..65535, or more than four parts, rejects the whole text. A part of 40000 is
// stored as -25536.
std::optional<std::array<int16_t, 4>> parts(const QStringList& texts) {
    std::array<int16_t, 4> v{0, 0, 0, 0};
    if (texts.isEmpty() || texts.size() > 4)
        return std::nullopt;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        bool ok = false;
        const int n = texts[i].toInt(&ok);
        if (!ok || n < 0 || n > 65535)
            return std::nullopt;
        v[size_t(i)] = int16_t(uint16_t(n));  // read back as signed, as the resource was
    }
    return v;
}

QString locate(const QString& fileName) {
    const QString name = PathMatch::NativeSeparators(fileName);
    QStringList candidates;
    if (name.contains(QLatin1Char('/'))) {
        candidates << name;
    } else {
        candidates << Functions::AppPath() + QLatin1Char('/') + name << QDir::currentPath() + QLatin1Char('/') + name;
        // The Windows library name stands for its Linux file.
        if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
            // For example "KVZ485.dll" becomes "libKVZ485.so". The two ".dll" candidates are still
            // tried before the two ".so" ones.
            const QString so = QStringLiteral("lib") + name.left(name.size() - 4) + QStringLiteral(".so");
            candidates << Functions::AppPath() + QLatin1Char('/') + so << QDir::currentPath() + QLatin1Char('/') + so;
        }
    }
    // The first candidate that exists and is not a directory wins. canonicalFilePath follows
    // links, so the versioned-name check sees the real file's name.
    for (const QString& c : candidates) {
        const QString resolved = PathMatch::ResolveCase(c);
        const QFileInfo fi(resolved);
        if (fi.exists() && !fi.isDir())
            return fi.canonicalFilePath();
    }
    return {};
}

// Reads the file in 1 MiB chunks. The carry prefixes each chunk with the previous chunk's last
// kStamp.size()+64 bytes, so a stamp split across a chunk border is still found whole.
std::optional<std::array<int16_t, 4>> fromStamp(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray carry;
    while (!f.atEnd()) {
        const QByteArray chunk = carry + f.read(1 << 20);
        const bool last = f.atEnd();
        qsizetype at = chunk.indexOf(kStamp);
        while (at >= 0) {
            const QByteArray rest = chunk.mid(at + kStamp.size(), 64);
            const qsizetype end = rest.indexOf(';');
            // A ';' within 64 bytes ends the number text. An empty value (end 0), or text that
            // parts rejects, is skipped and the search goes on to the next occurrence.
            if (end > 0) {
                if (const auto v = parts(QString::fromLatin1(rest.left(end)).split(QLatin1Char('.'))))
                    return v;
            } else if (!last && rest.size() < 64) {
                break;  // the stamp goes on in the next chunk
            }
            at = chunk.indexOf(kStamp, at + 1);
        }
        carry = last ? QByteArray() : chunk.right(kStamp.size() + 64);
    }
    return std::nullopt;
}

}  // namespace

namespace fileVersion {

std::optional<std::array<int16_t, 4>> ReadVersion(const QString& fileName) {
    const QString path = locate(fileName);
    if (path.isEmpty())
        return std::nullopt;
    // For example "libKVZ485.so.2.10.0601.1310" captures "2.10.0601.1310", which gives
    // {2,10,601,1310}. With no match, or with parts that fail, the stamp scan decides.
    static const QRegularExpression versioned(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+){0,3})$"));
    const auto m = versioned.match(QFileInfo(path).fileName());
    if (m.hasMatch()) {
        if (const auto v = parts(m.captured(1).split(QLatin1Char('.'))))
            return v;
    }
    return fromStamp(path);
}

QString FileVer(const QString& fileName, const QString& pattern) {
    ErrPtnr::Proc ep(QStringLiteral("fileVersion"), QStringLiteral("FileVer"));
    QString text;
    std::optional<std::array<int16_t, 4>> v;
    // A failed step returns empty text, which differs from the text given for a file that has no
    // version.
    if (!ep.Step(1, [&] { v = ReadVersion(fileName); }))
        return text;
    if (!v)
        return LNG_Main::GetText(497);
    ep.Step(2, [&] { text = StringFunctions::Sprintf(pattern, (*v)[0], (*v)[1], (*v)[2], (*v)[3]); });
    return text;
}

}  // namespace fileVersion
