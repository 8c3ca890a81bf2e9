/*
 * Checks names that come from outside and joins the accepted ones to a parent folder. CheckedName
 * tests each character. safeChildPath turns "\" into "/", strips trailing slashes from the parent,
 * and then compares the cleaned join with the cleaned folder.
 */
#include "platform/SafePath.h"

#include <QDir>

namespace SafePath {

QString CheckedName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        return {};
    // Besides C0 controls and DEL, the Other_Control category also refuses the C1 controls.
    for (const QChar c : n) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c.category() == QChar::Other_Control)
            return {};
    }
    return n;
}

}  // namespace SafePath

QString safeChildPath(const QString& parent, const QString& name) {
    const QString n = SafePath::CheckedName(name);
    if (n.isEmpty() || parent.isEmpty())
        return {};
    QString folder = parent;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // size > 1 keeps a lone "/" as the root; "a/b//" becomes "a/b".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString joined = folder == QLatin1String("/") ? folder + n : folder + QLatin1Char('/') + n;
    // Belt and braces: the cleaned path lies directly below the cleaned folder.
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanJoined = QDir::cleanPath(joined);
    const QString prefix = cleanFolder == QLatin1String("/") ? cleanFolder : cleanFolder + QLatin1Char('/');
    // Example: parent "/x/." and name "y" join to "/x/./y". This cleans to "/x/y" below the prefix
    // "/x/", and the rest "y" holds no "/". The join is returned as written, uncleaned.
    if (!cleanJoined.startsWith(prefix) || cleanJoined.mid(prefix.size()).contains(QLatin1Char('/')))
        return {};
    return joined;
}
