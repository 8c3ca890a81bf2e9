#pragma once

#include <QString>
#include <QStringList>

// Names as the station's files were made: on a file system that ignores the
// case of letters, with the wildcard rules of the original shell. Every file
// helper goes through these so that "SETTINGS.INI", "*.RZP" and "BILD???.INI"
// find their files whatever case the files have on disk.
namespace PathMatch {

// "\" as stored by older settings becomes "/".
QString NativeSeparators(QString path);

// True when the name holds "*" or "?".
bool HasWildcards(const QString& name);

// Matches one name (no folder) against a pattern, without regard to case.
// "*" is any run of characters, "?" exactly one; "*.*" matches every name and
// "*." only names without a dot.
bool WildcardMatch(const QString& pattern, const QString& name);

// The path with every existing component spelled as it is on disk; a
// component that exists in no spelling ends the lookup and the rest is kept
// as given. An exact match always wins over a case-insensitive one.
QString ResolveCase(const QString& path);

// Splits a pattern at its last separator: the folder part keeps the separator
// ("" when there is none), the name part is the rest.
void SplitPattern(const QString& pattern, QString& folder, QString& name);

// The names of the folder's entries in the order the system delivers them,
// "." and ".." included, as the original file search did.
QStringList RawEntries(const QString& folder);

}  // namespace PathMatch
