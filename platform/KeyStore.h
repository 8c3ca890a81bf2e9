#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The station's stand-in for the Windows registry: one text file of typed
// values under keys, in the manner of a .reg file, so that a service
// technician can read and edit it:
//
//   KVZ key store 1
//
//   [HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\BUS485K\Parameters]
//   "Baud Rate"=dword:0000e100
//   @="the key's default value"
//   "Path"=expand:"%HOME%/data"
//   "Order"=dword-be:00000100
//   "Blob"=hex:00,01,fe
//   "Other"=hex(7):41,00,00
//
// Key paths and value names compare without regard to case. Strings are
// UTF-8 between double quotes with \\ \" \n \r \t and \xHH escapes. Every
// write replaces the file as a whole (temporary file, then rename); a file
// that cannot be opened, or has a line that cannot be read, is never
// rewritten, so nothing in it is lost.
//
// The file is $KVZ_KEYSTORE when set, else keystore.reg in the program
// folder: the station's declarations in it (embedded panel) are needed
// before the work directory is known, and the bus library finds it beside
// itself.
namespace KeyStore {

// Root keys by their Windows numbers.
constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr uint32_t HKEY_USERS = 0x80000003u;
constexpr uint32_t HKEY_CURRENT_CONFIG = 0x80000005u;

// Value types by their Windows numbers.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_DWORD_BIG_ENDIAN = 5;
constexpr uint32_t REG_MULTI_SZ = 7;

struct Value {
    uint32_t type = REG_NONE;
    QByteArray data;  // as the registry keeps it: texts end in one NUL
};

QString FilePath();
// Tests point the store at their own file; an empty text restores the
// default.
void SetFilePath(const QString& path);

// "HKEY_LOCAL_MACHINE", or "HKEY_0x..." for a root without a name; and back
// (the short forms "HKLM", "HKCU", "HKCR", "HKU", "HKCC" too).
QString RootName(uint32_t root);
std::optional<uint32_t> RootFromName(const QString& name);

bool KeyExists(uint32_t root, const QString& key);
// Creates the key with every missing parent. False when the file cannot be
// written or the key holds a control character.
bool CreateKey(uint32_t root, const QString& key);
// Deletes a key without sub-keys, with its values. False when it is missing,
// has sub-keys or the file cannot be written.
bool DeleteKey(uint32_t root, const QString& key);

// nullopt when the key or the value is missing. The empty name is the key's
// default value.
std::optional<Value> Read(uint32_t root, const QString& key, const QString& name);
// Writes into an existing key. False when the key is missing or the file
// cannot be written.
bool Write(uint32_t root, const QString& key, const QString& name, const Value& value);
// False when the key or the value is missing or the file cannot be written.
bool DeleteValue(uint32_t root, const QString& key, const QString& name);

// nullopt when the key is missing; names in the order they were made.
std::optional<QStringList> ValueNames(uint32_t root, const QString& key);
std::optional<QStringList> SubKeys(uint32_t root, const QString& key);

}  // namespace KeyStore
