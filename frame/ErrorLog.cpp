/*
 * Builds the failure protocol from plain values and appends it to the log file. GetProtocol lays
 * out the program info, the failure, the call stack and the system info as sections between dashed
 * lines, every line ending in CR LF. Append encodes the text as Windows-1252, writes it in one
 * call and undoes its own partial write when that fails.
 */
#include "frame/ErrorLog.h"

#include "frame/Cp1252.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"

#include <QFile>

#include <sys/utsname.h>

namespace ErrorLog {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDashes = QString(70, QLatin1Char('-'));
const QString kIndent = QString(10, QLatin1Char(' '));

// Every line, the last one included, ends in CR LF whatever platform writes it.
void Line(QString& out, const QString& text) { out += text + kCrLf; }

// The title and value are separated by a tab, after a ten-space indent.
void Field(QString& out, const QString& title, const QString& value)
{
    Line(out, kIndent + title + QLatin1Char('\t') + value);
}

}  // namespace

Texts Texts::FromLanguage()
{
    Texts t;
    t.title = LNG_Main::GetText(440);
    t.progInfo = LNG_Main::GetText(451);
    t.description = LNG_Main::GetText(452);
    t.number = LNG_Main::GetText(456);
    t.module = LNG_Main::GetText(455);
    t.procedure = LNG_Main::GetText(454);
    t.statement = LNG_Main::GetText(453);
    t.dateTime = LNG_Main::GetText(434);
    t.systemInfo = LNG_Main::GetText(435);
    return t;
}

// If uname fails, all three fields stay empty and the protocol prints them blank.
SystemInfo SystemInfo::FromUname()
{
    SystemInfo info;
    struct utsname u {};
    if (uname(&u) == 0) {
        info.name = QString::fromLocal8Bit(u.sysname);
        info.release = QString::fromLocal8Bit(u.release);
        info.version = QString::fromLocal8Bit(u.version);
    }
    return info;
}

QString ProgInfoLine(int major, int minor, int revision)
{
    return QStringLiteral("TOLVEX 3, Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

// For example, NumberText(5, "") gives "5 ()".
QString NumberText(int32_t number, const QString& description)
{
    return QString::number(number) + QStringLiteral(" (") + description + QLatin1Char(')');
}

QString GetProtocol(const Texts& texts, const QString& progInfo, const Entry& entry,
                    const QStringList& callStack, const SystemInfo& system)
{
    QString out;
    Line(out, kDashes);
    Line(out, texts.title);
    Line(out, kDashes);
    Line(out, texts.progInfo.toUpper());
    Line(out, kIndent + progInfo);
    Line(out, kDashes);
    Line(out, texts.description.toUpper());
    Field(out, texts.number, NumberText(entry.number, entry.description));
    Field(out, texts.module, entry.module);
    Field(out, texts.procedure, entry.procedure);
    Field(out, texts.statement, QString::number(entry.statement));
    // Month first, then day, then a four-digit year, a slash, and the time on the 24-hour clock.
    Field(out, texts.dateTime,
          entry.time.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(" / ") +
              entry.time.toString(QStringLiteral("HH:mm:ss")));
    Line(out, kDashes);
    Line(out, QStringLiteral("CALLSTACK:"));
    // An empty call stack leaves only the heading between its dashed lines.
    for (const QString& e : callStack) Line(out, kIndent + e);
    Line(out, kDashes);
    Line(out, texts.systemInfo);
    Field(out, QStringLiteral("Plattform:"), system.name);
    Field(out, QStringLiteral("Version:"), system.release);
    Field(out, QStringLiteral("Build:"), system.version);
    Line(out, kDashes);
    return out;
}

bool Append(const QString& path, const QString& protocol)
{
    // The extra CR LF puts one empty line between consecutive protocols.
    const QByteArray bytes = Cp1252::encode(protocol + kCrLf);
    QFile f(path);
    // Checked before opening, because opening creates a missing file.
    const bool existed = f.exists();
    // Unbuffered: nothing left in a buffer can reach the file after a failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return false;
    // The size before writing is the length a failed write is cut back to.
    const qint64 before = f.size();
    // One write, so that a protocol is never split by another writer.
    const bool ok = f.write(bytes) == bytes.size();
    if (!ok) {
        // A full disk: neither an empty log nor half a protocol stays behind.
        if (existed)
            f.resize(before);
        f.close();
        if (!existed)
            QFile::remove(path);
        return false;
    }
    f.close();
    // An error still set after closing also counts as a failed append.
    return f.error() == QFileDevice::NoError;
}

QString LogPath() { return Functions::WorkDir() + QStringLiteral("/KVZ3.ERR"); }

}  // namespace ErrorLog
