/*
 * Finds the program directory and the work directory at start-up. InitAppPath derives the program
 * directory from the folder of the running program file. InitWorkDir then reads the work directory
 * from workdir.ini in that directory, with DefaultWorkDir as its default, stores it with
 * SetWorkDir and creates the folder. InitAppPath has to run first, because the ini path and every
 * fallback come from AppPath().
 */
#include "station/WorkDir.h"

#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/Paths.h"
#include "platform/Dateisystem.h"
#include "platform/KeyStore.h"
#include "platform/OSVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace Functions {

// Example: "/opt/kvz/SourceCode" becomes "/opt/kvz/_Install_mirror". The match is case-sensitive
// and needs no separator before the suffix, and any other folder is returned unchanged.
QString ProgramDirectoryOf(const QString& programFileFolder) {
    QString dir = programFileFolder;
    static const QString source = QStringLiteral("SourceCode");
    if (dir.endsWith(source, Qt::CaseSensitive))
        dir = dir.left(dir.size() - source.size()) + QStringLiteral("_Install_mirror");
    return dir;
}

// Without an application object applicationDirPath cannot be asked, so the folder comes from the
// /proc/self/exe link, whose canonical path has symlinks resolved.
void InitAppPath() {
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    SetAppPath(ProgramDirectoryOf(folder));
}

QString WorkDirIniFile() { return AppPath() + QStringLiteral("/workdir.ini"); }

// The key store is read only when GetOSVersion reports 10. The value must be of a string type and
// non-blank after trimming; otherwise the program directory is the default.
QString DefaultWorkDir() {
    if (OSVersion::GetOSVersion() == 10) {
        // The panel's data partition, as its installation declared it.
        const auto named = KeyStore::Read(OSVersion::StationRoot, OSVersion::StationKey(),
                                          OSVersion::EmbeddedWorkDirValue());
        if (named && (named->type == KeyStore::REG_SZ || named->type == KeyStore::REG_EXPAND_SZ)) {
            QString text = QString::fromUtf8(named->data);
            // Stored string data may carry its terminating NUL characters, which would survive
            // trimmed().
            while (text.endsWith(QChar(0)))
                text.chop(1);
            if (!text.trimmed().isEmpty())
                return text.trimmed();
        }
    }
    return AppPath();
}

QString InitWorkDir() {
    ErrPtnr::Proc ep(QStringLiteral("Functions"), QStringLiteral("WorkDir [GET]"));
    QString value;
    // When step 1 fails, whatever was read is returned, but WorkDir is not set and no folder is
    // created.
    if (!ep.Step(1, [&] {
            value = IniFile::GetIni(QStringLiteral("Options"), QStringLiteral("WorkDirPath"), DefaultWorkDir(),
                                    WorkDirIniFile(), true);
            if (value.isEmpty())
                value = AppPath();
        }))
        return value;
    SetWorkDir(value);
    ep.Step(2, [&] { Dateisystem::CreateSavePath(value); });
    return value;
}

}  // namespace Functions
