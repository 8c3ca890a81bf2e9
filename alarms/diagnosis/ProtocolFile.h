#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "alarms/diagnosis/RunList.h"

// A diagnosis protocol file "<name>.log" in the tool's LOGFILES folder:
//
//   offset 0      N, 32-bit little-endian: bytes of the run text
//   offset 4      the run text: per line its text, its state digit, CR LF
//   offset N + 3  M, 32-bit little-endian: bytes of the comment (only when
//                 the file is longer than N + 4; it overwrites the LF that
//                 ends the last line)
//   offset N + 7  the comment, may hold CR LF
//
// Texts are Windows-1252, one byte per character. A protocol has no date of
// its own: the date shown is the file's, the earlier of its birth and its
// last change (a comment replaces the file and keeps that time).
namespace ProtocolFile {

struct Contents {
    std::vector<RunList::Line> lines;
    bool hasComment = false;
    QString comment;
    int32_t runTextBytes = 0;  // N
};

enum class Status { Ok, Missing, Damaged };

// The bytes of a protocol of these lines, without a comment.
QByteArray Encode(const std::vector<RunList::Line>& lines);

// Takes a file's bytes apart; nothing when N or M do not fit the size.
std::optional<Contents> Decode(const QByteArray& bytes);

// Reads the file; status tells a missing from a damaged one.
Status Read(const QString& path, Contents& contents);

// Writes a new protocol (replacing one of the same name as a whole).
// False with error set on failure; nothing of a failed write stays.
bool Write(const QString& path, const std::vector<RunList::Line>& lines, QString* error = nullptr);

enum class CommentResult { Written, Removed, Missing, Damaged, NoRunText, Failed };

// Writes the protocol with the new comment as a new file and renames it
// over the old one, so a failure (full disk) or a kill leaves the old
// protocol byte for byte; the new file keeps the protocol's time. An empty
// text or a lone CR LF removes the comment. A file without run text takes no
// comment (its length field would overwrite N).
CommentResult SetComment(const QString& path, const QString& comment, QString* error = nullptr);

// The protocol's time as "5.3.2010 9:05:07" (local time; empty when the
// file is missing), and its date part ("5.3.2010").
QString CreationTime(const QString& path);
QString ProtokollDatum(const QString& path);

}  // namespace ProtocolFile
