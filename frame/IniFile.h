#pragma once

#include <QString>
#include <QStringList>

// The one access path to the station's settings files (kvz.ini, workdir.ini,
// the tool's SETTINGS.INI, recipes, view files, ...), with the semantics of the
// Windows profile functions the files were made with: sections and keys are
// matched without regard to case when writing, values are trimmed, one value
// is one line. Files are Windows-1252 with CR LF on disk.
//
// The file argument: empty means kvz.ini in the work directory; a name that
// starts with a backslash ("\kvz.ini") or has no folder is taken relative to
// the work directory; backslashes are read as "/". The file's name is found
// without regard to letter case when it exists.
namespace IniFile {

// The stored value of the key, or the trimmed default when the key is
// missing. With writeDefault the trimmed default is written back (unless it
// is empty). Stored line breaks ("~~") come back as CR LF.
// Keys are compared case-sensitively and match only a whole key.
QString GetIni(const QString& section, const QString& key, const QString& defaultValue,
               const QString& file = QString(), bool writeDefault = false);

// Writes the value trimmed of blanks, with every line break (CR LF, CR or LF)
// stored as "~~". An empty value after trimming writes nothing. Outside a
// batch the file is replaced at once; a write the system refuses stores
// nothing, also not in what later reads return.
void SetIni(const QString& section, const QString& key, const QString& value,
            const QString& file = QString());

// The section's entries in file order, each "key=value" followed by one NUL,
// with "~~" turned into CR LF; the empty text when the section is missing.
QString GetIniSection(const QString& section, const QString& file = QString());

// The same entries as a list (the section text split at its NULs).
QStringList GetIniSectionList(const QString& section, const QString& file = QString());

// The names of all sections in file order, as the profile functions list
// them (a name repeated in the file is listed once, as the first spelling).
QStringList GetIniSectionNames(const QString& file = QString());

// Deletes the key from the section, or the whole section when key is a null
// QString (an empty but non-null key names the key "").
void DelIni(const QString& file, const QString& section, const QString& key = QString());

// The path a file argument stands for (see above).
QString ResolveFile(const QString& file);

// Forgets every cached file (tests, tool changes); files in a write batch
// are kept.
void ClearCache();

// Parsed files are cached: a file is read again only when it changed on
// disk. The cache holds a few megabytes; beyond that the least recently
// used files are forgotten (never one with an open write batch).
//
// A file larger than this is not read: reads answer their defaults, writes
// are not done (they would lose the rest of it), and Refusal tells why.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

// Why the file was not read (too large, no rights): "<path>: <reason>";
// empty when it was read whole or is missing.
QString Refusal(const QString& file = QString());

// Reads of a file that are not worth keeping it parsed (a look at one key
// of many files): while the scope lives the file is read as usual, and when
// it ends the parsed copy is forgotten, unless it was cached before or has
// an open write batch.
class OneOffRead {
public:
    explicit OneOffRead(const QString& file);
    ~OneOffRead();
    OneOffRead(const OneOffRead&) = delete;
    OneOffRead& operator=(const OneOffRead&) = delete;

private:
    QString path_;
    bool held_ = false;
};

// Many keys, one write: while a batch on a file is open, SetIni, DelIni and
// the defaults GetIni writes back change only the file's parsed copy, which
// every reader (in the batch or not) sees at once; the file is replaced once,
// atomically, when the batch ends. A batch ends by Commit or by its
// destructor, also when an exception leaves its scope: what was set is
// written, or nothing is. A batch on a file that already has one joins it,
// and the outermost one writes.
//
//     IniFile::WriteBatch batch(ToolSettingsIni);
//     for (...) IniFile::GetIni(section, key, def, ToolSettingsIni, true);
//     if (!batch.Commit()) ...   // or leave it to the destructor
//
// While the batch is open the parsed copy is what counts: a change made to
// the file from outside meanwhile is overwritten at the end.
class WriteBatch {
public:
    explicit WriteBatch(const QString& file = QString());
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Ends the batch. True when everything set in it is in the file (or
    // nothing was set); false when the write was refused (full disk, no
    // rights, a file that could not be read): then neither the file nor what
    // later reads return holds anything of the batch. A joined batch leaves
    // the write to the outer one and answers true. A second call returns
    // the first call's result.
    bool Commit();
    // Why the commit failed: the file and the system's reason
    // ("/w/R.RZP: No space left on device"); empty after a good one.
    QString ErrorString() const { return error_; }

private:
    QString path_;
    QString error_;
    bool open_ = true;
    bool result_ = true;
};

}  // namespace IniFile
