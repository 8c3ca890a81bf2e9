#pragma once

#include <QByteArray>
#include <QString>

// The two files that hold passwords: usracc.vrf in the work directory and
// users.ini in the program directory. Both are kept readable and writable by
// the program's own user only (mode 0600), and every write is checked by
// reading it back: a write that did not land is raised (ErrPtnr), never
// reported as done.
namespace AccountFiles {

QString AccountFile();  // <work directory>/usracc.vrf
QString SiteFile();     // <program directory>/users.ini

// Creates the file with mode 0600 and the given first content when it is
// missing; sets mode 0600 on an existing one. False when it cannot, or when
// something other than a file stands there.
bool MakePrivate(const QString& path, const QByteArray& initial = QByteArray());

// The value of the first entry of the section whose key matches without
// regard to letter case; found tells whether there is one.
QString ReadEntry(const QString& file, const QString& section, const QString& key, bool* found = nullptr);

// Writes the entry into the file kept private and reads it back; false when
// it did not land. A file this call made for the entry is removed again
// then, so a refused write leaves no empty file behind.
bool SetEntry(const QString& file, const QString& section, const QString& key, const QString& value);

// Writes the entry and checks it (SetEntry); raised when it did not land.
void WriteEntry(const QString& file, const QString& section, const QString& key, const QString& value);

// Deletes every entry of that key (letter case aside) and checks it.
void DeleteEntry(const QString& file, const QString& section, const QString& key);

}  // namespace AccountFiles
