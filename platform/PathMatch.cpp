/*
 * Matches names and paths as if letter case did not matter, on a file system that keeps case.
 * WildcardMatch folds both texts, handles the whole-name and dot-ending forms itself, and gives
 * the rest to a backtracking glob. ResolveCase walks a path one component at a time. It keeps each
 * component that exists as spelled; otherwise it searches the folder's RawEntries for an entry
 * that folds to the same text. Existence is tested with lstat and folders are read with readdir,
 * so a symbolic link counts as an entry whether or not its target exists.
 */
#include "platform/PathMatch.h"

#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Plain glob over case-folded texts; "*" any run, "?" one character.
bool globMatch(const QString& p, const QString& n) {
    // Greedy matching with one backtrack point: starP is the last "*" seen and starN the name
    // position it stands for. On a mismatch that star takes one more character. Example: "a*c"
    // against "abbc": the star first takes nothing and fails at 'b', then takes "b", then "bb",
    // and the final 'c' matches.
    qsizetype pi = 0, ni = 0, starP = -1, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == QLatin1Char('?') || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == QLatin1Char('*')) {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end can match an empty rest, so "ab*" still matches "ab".
    while (pi < p.size() && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == p.size();
}

// lstat rather than stat, so a link whose target is gone still counts as present and keeps its
// spelling.
bool lexists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

namespace PathMatch {

QString NativeSeparators(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool HasWildcards(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool WildcardMatch(const QString& pattern, const QString& name) {
    const QString p = pattern.toCaseFolded();
    const QString n = name.toCaseFolded();
    // Checked before globbing because "*.*" must also match names without a dot, which the plain
    // glob would refuse.
    if (p == QLatin1String("*") || p == QLatin1String("*.*"))
        return true;
    // A pattern that ends in a dot asks for names without an extension.
    if (p.endsWith(QLatin1Char('.')))
        return !n.contains(QLatin1Char('.')) && globMatch(p.left(p.size() - 1), n);
    // "NAME.*" also finds "NAME" itself, as the original search did.
    if (p.endsWith(QLatin1String(".*")) && !n.contains(QLatin1Char('.')) &&
        globMatch(p.left(p.size() - 2), n))
        return true;
    return globMatch(p, n);
}

QString ResolveCase(const QString& given) {
    if (given.isEmpty())
        return given;
    const QString path = NativeSeparators(given);
    // When the whole path already exists, one lstat answers and no folder is read.
    if (lexists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const bool trailing = path.endsWith(QLatin1Char('/'));
    // SkipEmptyParts drops doubled separators, so "a//b" is rebuilt as "a/b"; the leading and
    // trailing "/" come back from the two flags.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = absolute ? QStringLiteral("/") : QString();
    auto join = [](const QString& head, const QString& part) {
        if (head.isEmpty())
            return part;
        return head.endsWith(QLatin1Char('/')) ? head + part : head + QLatin1Char('/') + part;
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString exact = join(done, part);
        // "." and ".." are kept as written and never looked up; an exact spelling that exists is
        // kept even when another entry folds to the same text.
        if (part == QLatin1String(".") || part == QLatin1String("..") || lexists(exact)) {
            done = exact;
            continue;
        }
        QString found;
        const QString folded = part.toCaseFolded();
        // The first entry in readdir order whose folded name equals the folded part wins; an empty
        // done means the current folder.
        for (const QString& e : RawEntries(done.isEmpty() ? QStringLiteral(".") : done)) {
            if (e.toCaseFolded() == folded) {
                found = e;
                break;
            }
        }
        // With no spelling found, the remaining components are appended as given. Example:
        // "/data/Tools/x.ini" with no entry folding to "tools" under "/data" comes back as
        // "/data/Tools/x.ini".
        if (found.isEmpty()) {
            QString rest = parts.mid(i).join(QLatin1Char('/'));
            QString out = join(done, rest);
            return trailing ? out + QLatin1Char('/') : out;
        }
        done = join(done, found);
    }
    if (trailing && !done.endsWith(QLatin1Char('/')))
        done += QLatin1Char('/');
    return done;
}

void SplitPattern(const QString& pattern, QString& folder, QString& name) {
    const qsizetype cut = std::max(pattern.lastIndexOf(QLatin1Char('/')), pattern.lastIndexOf(QLatin1Char('\\')));
    folder = pattern.left(cut + 1);
    name = pattern.mid(cut + 1);
}

QStringList RawEntries(const QString& folder) {
    QStringList out;
    // An empty folder reads the current directory; a folder that cannot be opened gives an empty
    // list and no error.
    DIR* d = ::opendir(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!d)
        return out;
    // decodeName turns each raw entry name into text with the local file-name encoding.
    while (dirent* e = ::readdir(d))
        out << QFile::decodeName(e->d_name);
    ::closedir(d);
    return out;
}

}  // namespace PathMatch
