#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The version of a program file, formatted by a pattern of the text
// formatter ("[*].[00].[0000].[0000]" gives "2.10.0601.1310").
//
// Linux files carry no version resource; the version comes from
// - a shared library's versioned file name: libKVZ485.so -> ... ->
//   libKVZ485.so.2.10.0601.1310 (links are followed to the real file), or
// - a stamp "KVZ-FILE-VERSION=a.b.c.d" inside the file, which every program
//   that links the platform library carries (ProgramFileVersion below).
namespace fileVersion {

// The program's version: major, minor, build, revision.
constexpr std::array<int16_t, 4> ProgramFileVersion{3, 0, 0, 0};

// The four parts (major, minor, build, revision) of the file's version;
// nullopt when it has none. A bare name is looked for beside the program
// file; "NAME.DLL" also finds "libNAME.so".
std::optional<std::array<int16_t, 4>> ReadVersion(const QString& fileName);

// The version formatted by the pattern; text 497 ("<unbekannt>") when the
// file has none.
QString FileVer(const QString& fileName, const QString& pattern);

}  // namespace fileVersion
