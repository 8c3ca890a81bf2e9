/*
 * Appends one line to the log file inside step 1 of an ErrPtnr procedure. The line holds the
 * system-locale short date, the long time, a tab, the text and CRLF, encoded with Cp1252::encode.
 * A failure to open or to write is raised through ErrPtnr.
 */
#include "frame/OddnessLog.h"

#include "frame/Cp1252.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

namespace Functions {

void OddnessLog(const QString& text) {
    ErrPtnr::Proc ep(QStringLiteral("mMain"), QStringLiteral("OddnessLog"));
    ep.Step(1, [&] {
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale = QLocale::system();
        const QString line = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.toString(now.time(), QLocale::LongFormat) + QStringLiteral(" \t") + text +
                             QStringLiteral("\r\n");
        // A file name relative to the work directory, found in any letter case.
        QFile f(IniFile::ResolveFile(QStringLiteral("Oddness.log")));
        // Append keeps the earlier lines, and WriteOnly creates the file when it is missing.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            ErrPtnr::Raise(ErrPtnr::ErrPathAccess, f.fileName() + QStringLiteral(": ") + f.errorString());
        const QByteArray bytes = Cp1252::encode(line);
        // A short write counts as a failure just like an error result, so a partial line is
        // reported.
        if (f.write(bytes) != bytes.size())
            ErrPtnr::Raise(ErrPtnr::ErrDeviceIO, f.fileName() + QStringLiteral(": ") + f.errorString());
    });
}

}  // namespace Functions
