/*
 * Holds the program folder and the work directory as file-scope strings with forward slashes and
 * no trailing separator. The program folder is computed on its first read unless it was set, and
 * the work directory falls back to it while empty.
 */
#include "frame/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString g_appPath;
QString g_workDir;

QString withoutTrailingSeparator(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Keeps a lone "/" so the root stays the root. For example, "C:\data\\" becomes "C:/data".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

namespace Functions {

QString AppPath() {
    if (g_appPath.isEmpty()) {
        if (QCoreApplication::instance())
            g_appPath = QCoreApplication::applicationDirPath();
        else
            g_appPath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        g_appPath = withoutTrailingSeparator(g_appPath);
    }
    return g_appPath;
}

QString WorkDir() {
    return g_workDir.isEmpty() ? AppPath() : g_workDir;
}

void SetAppPath(const QString& path) { g_appPath = withoutTrailingSeparator(path); }

void SetWorkDir(const QString& path) { g_workDir = withoutTrailingSeparator(path); }

}  // namespace Functions
