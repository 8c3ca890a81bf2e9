#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// The failure protocol of KVZ3.ERR: built from plain values so that it can be
// compared with a fixed text, appended as one piece.
namespace ErrorLog {

// Captions of the error dialog that head the protocol's lines, in the
// dialog's language.
struct Texts {
    QString title;        // "F E H L E R P R O T O K O L L"
    QString progInfo;     // "Programm-Infos:"
    QString description;  // "Fehlerbeschreibung:"
    QString number;       // "Fehler-Nr:"
    QString module;       // "Modul:"
    QString procedure;    // "Prozedur:"
    QString statement;    // "Zeilen-Nr.:"
    QString dateTime;     // "Datum/Uhrzeit:"
    QString systemInfo;   // "SYSTEMINFO:"

    static Texts FromLanguage();
};

// The kernel's name, release and version stand where the Windows platform,
// version and build stood.
struct SystemInfo {
    QString name;
    QString release;
    QString version;

    static SystemInfo FromUname();
};

struct Entry {
    int32_t number = 0;
    QString description;
    QString module;
    QString procedure;
    int32_t statement = 0;
    QDateTime time;
};

// "TOLVEX 3, Version 3.4.186"
QString ProgInfoLine(int major, int minor, int revision);

// "13 (Type mismatch)"; an empty description keeps its parentheses.
QString NumberText(int32_t number, const QString& description);

// One protocol, every line ending in CR LF.
QString GetProtocol(const Texts& texts, const QString& progInfo, const Entry& entry,
                    const QStringList& callStack, const SystemInfo& system);

// Appends the protocol and one more CR LF (Windows-1252); creates the file
// when missing. False when the file cannot be written; then the file is as
// it was (a file made for it is removed again).
bool Append(const QString& path, const QString& protocol);

// KVZ3.ERR in the work directory.
QString LogPath();

}  // namespace ErrorLog
