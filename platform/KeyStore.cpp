/*
 * Keeps typed values under keys in one text file. load parses the whole file into a Store of keys,
 * their entries and kept comments; the public calls look up or change that Store; save prints it
 * back and replaces the file. Every public call loads afresh, so nothing is cached between calls.
 * Each change holds g_mutex against other threads and a WriteLock against other processes around
 * the load it saves from, so it never overwrites a change it did not see. Any line load cannot
 * understand marks the Store unclean, and save then refuses to write.
 */
#include "platform/KeyStore.h"

#include "frame/AtomicFile.h"
#include "frame/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>
#include <variant>

namespace KeyStore {
namespace {

// The first line of every saved file. load skips it only when it is the very first line, so a file
// without it is still read.
constexpr char kHeader[] = "KVZ key store 1";

// Recursive because FilePath takes it too, and load and save reach FilePath while a public call
// already holds it. It orders threads of this process; the flock in WriteLock orders processes.
std::recursive_mutex g_mutex;
// Set by SetFilePath; empty means the default that FilePath chooses.
QString g_path;

// One line under a key: either a value, or a comment kept so that save writes it back in its
// place.
struct Entry {
    QString comment;  // a kept comment line when name is null
    QString name;
    Value value;
    // A value's name is never null, even for the default value. load and Write turn a null name
    // into an empty one, because a null name would make the entry a comment.
    bool isComment() const { return name.isNull(); }
};

struct Key {
    QString path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\..."
    QList<Entry> entries;
};

struct Store {
    QStringList preamble;  // comments before the first key
    QList<Key> keys;
    // Cleared by load on any unreadable line, on invalid UTF-8, or when the file exists but cannot
    // be opened; save then writes nothing.
    bool clean = true;  // every line was understood
};

// Example: root HKEY_LOCAL_MACHINE with "/Software//A/" gives "HKEY_LOCAL_MACHINE\Software\A", and
// an empty key gives the bare root name.
QString normalKey(uint32_t root, const QString& key) {
    QString k = key;
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (k.startsWith(QLatin1Char('\\')))
        k.remove(0, 1);
    while (k.endsWith(QLatin1Char('\\')))
        k.chop(1);
    while (k.contains(QLatin1String("\\\\")))
        k.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return k.isEmpty() ? RootName(root) : RootName(root) + QLatin1Char('\\') + k;
}

// Key paths and value names match ignoring case, so "Baud Rate" and "BAUD RATE" name the same
// value.
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// ---- text form -------------------------------------------------------------

QString quote(const QString& text) {
    // Wraps the text in double quotes and escapes it so that unquote reads back exactly the same
    // text.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            // Any other control character becomes two hex digits, e.g. code 0x01 becomes \x01, so
            // a saved value never spans more than one line.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Reads a quoted text at pos; pos ends behind the closing quote.
std::optional<QString> unquote(const QString& line, qsizetype& pos) {
    // Gives nullopt on a missing opening quote, an unknown escape, a short \x or no closing quote;
    // load then marks the line unreadable.
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return out;
        }
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash as the last character leaves no escape to read.
        if (++pos >= line.size())
            return std::nullopt;
        switch (line[pos].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case '"': out += QLatin1Char('"'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'x': {
            bool ok = false;
            // Exactly two hex digits are taken, so \x4 followed by the closing quote fails. The
            // value is at most 0xFF, one Latin-1 character.
            const int v = line.mid(pos + 1, 2).toInt(&ok, 16);
            if (!ok || line.mid(pos + 1, 2).size() != 2)
                return std::nullopt;
            out += QChar(v);
            pos += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Bytes 00 01 FE give "00,01,fe"; empty data gives an empty text.
QString hexList(const QByteArray& data) {
    QStringList parts;
    for (const char b : data)
        parts << QStringLiteral("%1").arg(uint8_t(b), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(','));
}

// Blank text is an empty byte list, matching what hexList writes for empty data. Each part must be
// hex no greater than ff, so "00,,01" fails on its empty part.
std::optional<QByteArray> parseHex(const QString& text) {
    QByteArray out;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    for (const QString& part : t.split(QLatin1Char(','))) {
        bool ok = false;
        const uint v = part.trimmed().toUInt(&ok, 16);
        if (!ok || v > 0xFF)
            return std::nullopt;
        out.append(char(v));
    }
    return out;
}

// A text value as the registry keeps it, when it is one clean text.
std::optional<QString> cleanText(const QByteArray& data) {
    // Only data with exactly one NUL, at its end, and valid UTF-8 before it qualifies. "ab\0"
    // gives ab, while "a\0b\0" falls through to the hex(1): form in valueText, so no byte is lost.
    if (data.isEmpty() || data.back() != '\0' || data.indexOf('\0') != data.size() - 1)
        return std::nullopt;
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString s = dec(data.left(data.size() - 1));
    if (dec.hasError())
        return std::nullopt;
    return s;
}

// Callers pass exactly four bytes. Bytes 00 e1 00 00 give 0xe100.
uint32_t le32(const QByteArray& d) {
    return uint32_t(uint8_t(d[0])) | uint32_t(uint8_t(d[1])) << 8 | uint32_t(uint8_t(d[2])) << 16 |
           uint32_t(uint8_t(d[3])) << 24;
}

QByteArray fromLe32(uint32_t v) {
    QByteArray d(4, '\0');
    for (int i = 0; i < 4; ++i)
        d[i] = char((v >> (8 * i)) & 0xFF);
    return d;
}

// Most significant byte first: 0x100 gives 00 00 01 00.
QByteArray fromBe32(uint32_t v) {
    QByteArray d(4, '\0');
    for (int i = 0; i < 4; ++i)
        d[3 - i] = char((v >> (8 * i)) & 0xFF);
    return d;
}

// Chooses the most readable form that keeps the data unchanged. Any type or size that fits no
// named form is written as hex(type): with the type in hex, e.g. a multi-string as hex(7):.
QString valueText(const Value& v) {
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        if (const auto s = cleanText(v.data))
            return (v.type == REG_EXPAND_SZ ? QStringLiteral("expand:") : QString()) + quote(*s);
    }
    // Prints the little-endian data as eight hex digits: bytes 00 e1 00 00 give dword:0000e100.
    if (v.type == REG_DWORD && v.data.size() == 4)
        return QStringLiteral("dword:%1").arg(le32(v.data), 8, 16, QLatin1Char('0'));
    if (v.type == REG_DWORD_BIG_ENDIAN && v.data.size() == 4) {
        const uint32_t be = uint32_t(uint8_t(v.data[0])) << 24 | uint32_t(uint8_t(v.data[1])) << 16 |
                            uint32_t(uint8_t(v.data[2])) << 8 | uint32_t(uint8_t(v.data[3]));
        return QStringLiteral("dword-be:%1").arg(be, 8, 16, QLatin1Char('0'));
    }
    if (v.type == REG_BINARY)
        return QStringLiteral("hex:") + hexList(v.data);
    return QStringLiteral("hex(%1):").arg(v.type, 0, 16) + hexList(v.data);
}

// Reverses valueText, choosing the form by the prefix of the text after "=": a quote, expand:,
// dword:, dword-be:, hex: or hex(n):. Any other start gives nullopt.
std::optional<Value> parseValue(const QString& stored) {
    Value v;
    qsizetype pos = 0;
    auto text = [&](uint32_t type, qsizetype start) -> std::optional<Value> {
        pos = start;
        const auto s = unquote(stored, pos);
        // Anything but blanks after the closing quote makes the line unreadable; it is not
        // silently cut.
        if (!s || !stored.mid(pos).trimmed().isEmpty())
            return std::nullopt;
        v.type = type;
        // Texts are stored as UTF-8 plus one NUL, the form cleanText expects when writing them
        // back.
        v.data = s->toUtf8();
        v.data.append('\0');
        return v;
    };
    if (stored.startsWith(QLatin1Char('"')))
        return text(REG_SZ, 0);
    if (stored.startsWith(QLatin1String("expand:")))
        return text(REG_EXPAND_SZ, 7);
    auto dword = [&](uint32_t type, qsizetype start) -> std::optional<Value> {
        bool ok = false;
        const QString digits = stored.mid(start).trimmed();
        const uint32_t n = digits.toUInt(&ok, 16);
        // At most eight digits. "dword:e100" is accepted and gives the same bytes as 0000e100.
        if (!ok || digits.size() > 8)
            return std::nullopt;
        v.type = type;
        v.data = type == REG_DWORD ? fromLe32(n) : fromBe32(n);
        return v;
    };
    if (stored.startsWith(QLatin1String("dword:")))
        return dword(REG_DWORD, 6);
    if (stored.startsWith(QLatin1String("dword-be:")))
        return dword(REG_DWORD_BIG_ENDIAN, 9);
    if (stored.startsWith(QLatin1String("hex:"))) {
        const auto d = parseHex(stored.mid(4));
        if (!d)
            return std::nullopt;
        v.type = REG_BINARY;
        v.data = *d;
        return v;
    }
    if (stored.startsWith(QLatin1String("hex("))) {
        // "hex(7):41,00,00" gives close 5, type 7 and the bytes 41 00 00. Without "):" close is
        // -1, and the close > 4 test refuses it, as it does an empty "hex():".
        const qsizetype close = stored.indexOf(QLatin1String("):"));
        bool ok = false;
        const uint32_t type = stored.mid(4, close - 4).toUInt(&ok, 16);
        const auto d = close > 4 ? parseHex(stored.mid(close + 2)) : std::nullopt;
        if (!ok || !d)
            return std::nullopt;
        v.type = type;
        v.data = *d;
        return v;
    }
    return std::nullopt;
}

// Reads the whole file at once; a missing file gives an empty, clean store.
Store load() {
    Store store;
    const QString path = FilePath();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // Only a missing file is an empty store; one that is there but
        // cannot be read must not be replaced by what we write now.
        store.clean = !QFileInfo::exists(path);
        return store;
    }
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString all = dec(f.readAll());
    if (dec.hasError())
        store.clean = false;
    bool first = true;
    // Splits lines at \n and drops a trailing \r, so files edited with CRLF endings read the same.
    for (QString line : all.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (first) {
            first = false;
            if (t == QLatin1String(kHeader))
                continue;
        }
        if (t.isEmpty())
            continue;
        // Comments before any key go to the preamble; later ones stay with the last key, so save
        // puts each back under its key.
        if (t.startsWith(QLatin1Char(';'))) {
            if (store.keys.isEmpty())
                store.preamble << t;
            else
                store.keys.last().entries.append(Entry{t, QString(), {}});
            continue;
        }
        // A section line starts a new key. Its path is kept as written, without normalKey, and
        // findKey matches it ignoring case.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            Key k;
            k.path = t.mid(1, t.size() - 2);
            store.keys.append(k);
            continue;
        }
        // A value line: its name, "=", its value.
        QString name;
        qsizetype pos = 0;
        // @ names the default value, stored under an empty but not null name.
        if (t.startsWith(QLatin1Char('@'))) {
            name = QLatin1String("");
            pos = 1;
        } else if (const auto n = unquote(t, pos)) {
            name = *n;
        } else {
            store.clean = false;
            continue;
        }
        // A value before any key, or a name not directly followed by "=", is unreadable.
        if (store.keys.isEmpty() || pos >= t.size() || t[pos] != QLatin1Char('=')) {
            store.clean = false;
            continue;
        }
        const auto v = parseValue(t.mid(pos + 1).trimmed());
        if (!v) {
            store.clean = false;
            continue;
        }
        // unquote of "" returns a null string, which would look like a comment, so an empty quoted
        // name is made the default value.
        if (name.isNull())
            name = QLatin1String("");
        store.keys.last().entries.append(Entry{QString(), name, *v});
    }
    return store;
}

// Writes the header, then the preamble, then each key after a blank line with its entries in
// order; the empty name goes out as @.
bool save(const Store& store) {
    if (!store.clean)
        return false;  // keep what we could not read
    QString out = QLatin1String(kHeader) + QLatin1Char('\n');
    for (const QString& c : store.preamble)
        out += c + QLatin1Char('\n');
    for (const Key& k : store.keys) {
        out += QStringLiteral("\n[") + k.path + QLatin1String("]\n");
        for (const Entry& e : k.entries) {
            if (e.isComment())
                out += e.comment + QLatin1Char('\n');
            else
                out += (e.name.isEmpty() ? QStringLiteral("@") : quote(e.name)) + QLatin1Char('=') +
                       valueText(e.value) + QLatin1Char('\n');
        }
    }
    QString error;
    if (!AtomicFile::Write(FilePath(), out.toUtf8(), &error)) {
        qWarning("KeyStore: %s", qPrintable(error));
        return false;
    }
    return true;
}

// Read, change and write back under one exclusive lock on a file beside the
// store, so that another process's change is never lost between our read and
// our write. The lock file stays; the store itself is replaced by each write
// and so cannot carry the lock.
class WriteLock {
public:
    WriteLock() {
        // The lock file is made on first use and never removed. O_CLOEXEC keeps a started child
        // process from inheriting the descriptor and holding the lock.
        const QByteArray path = QFile::encodeName(FilePath() + QStringLiteral(".lock"));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            qWarning("KeyStore: cannot open %s: %s", path.constData(), qPrintable(qt_error_string(errno)));
            return;
        }
        // Blocks until no other process holds the lock; a signal that interrupts the wait only
        // restarts it.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                qWarning("KeyStore: cannot lock %s: %s", path.constData(), qPrintable(qt_error_string(errno)));
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    // Closing the descriptor releases the flock.
    ~WriteLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    // Without the lock nothing is written: a change could undo another's.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Returns the first key whose path matches ignoring case, or -1.
qsizetype findKey(const Store& s, const QString& path) {
    for (qsizetype i = 0; i < s.keys.size(); ++i) {
        if (same(s.keys[i].path, path))
            return i;
    }
    return -1;
}

// Comment entries never match, even if their text equals the name.
qsizetype findValue(const Key& k, const QString& name) {
    for (qsizetype i = 0; i < k.entries.size(); ++i) {
        if (!k.entries[i].isComment() && same(k.entries[i].name, name))
            return i;
    }
    return -1;
}

}  // namespace

// SetFilePath takes precedence, then the environment variable, then keystore.reg in the program
// folder. The environment is read on every call.
QString FilePath() {
    std::lock_guard lock(g_mutex);
    if (!g_path.isEmpty())
        return g_path;
    const QByteArray env = qgetenv("KVZ_KEYSTORE");
    if (!env.isEmpty())
        return QFile::decodeName(env);
    return Functions::AppPath() + QStringLiteral("/keystore.reg");
}

void SetFilePath(const QString& path) {
    std::lock_guard lock(g_mutex);
    g_path = path;
}

QString RootName(uint32_t root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    // An unnamed root such as 0x80000004 gives "HKEY_0x80000004".
    default: return QStringLiteral("HKEY_0x%1").arg(root, 8, 16, QLatin1Char('0'));
    }
}

std::optional<uint32_t> RootFromName(const QString& name) {
    static const struct {
        const char* longName;
        const char* shortName;
        uint32_t root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", "HKU", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
    };
    for (const auto& r : roots) {
        // The long and the short name both match ignoring case, so "hklm" gives
        // HKEY_LOCAL_MACHINE.
        if (same(name, QLatin1String(r.longName)) || same(name, QLatin1String(r.shortName)))
            return r.root;
    }
    return std::nullopt;
}

bool KeyExists(uint32_t root, const QString& key) {
    std::lock_guard lock(g_mutex);
    const QString path = normalKey(root, key);
    // A bare root always exists, even when the file has no line for it.
    return !path.contains(QLatin1Char('\\')) || findKey(load(), path) >= 0;
}

bool CreateKey(uint32_t root, const QString& key) {
    std::lock_guard lock(g_mutex);
    const QString path = normalKey(root, key);
    // A line break in a key would leave a line that no later load can read,
    // and the store would never be written again.
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // Adds the missing keys to s; true when there were any.
    const auto addMissing = [&](Store& s) {
        bool changed = false;
        QString sofar;
        // On an empty store, HKEY_LOCAL_MACHINE with "Software\A" appends HKEY_LOCAL_MACHINE, then
        // HKEY_LOCAL_MACHINE\Software, then HKEY_LOCAL_MACHINE\Software\A. Parents come before
        // children, so SubKeys finds every level.
        for (const QString& part : path.split(QLatin1Char('\\'))) {
            sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
            if (findKey(s, sofar) < 0) {
                s.keys.append(Key{sofar, {}});
                changed = true;
            }
        }
        return changed;
    };
    // A key that is there needs no lock and no write (a read-only store).
    Store s = load();
    if (!addMissing(s))
        return true;
    const WriteLock writeLock;
    if (!writeLock.held())
        return false;
    // Loaded again under the lock, because another process may have changed the file since the
    // first load; saving the first Store would drop that change.
    s = load();
    // True without writing when the keys have appeared in the meantime.
    return !addMissing(s) || save(s);
}

bool DeleteKey(uint32_t root, const QString& key) {
    std::lock_guard lock(g_mutex);
    const WriteLock writeLock;
    if (!writeLock.held())
        return false;
    Store s = load();
    const QString path = normalKey(root, key);
    const qsizetype i = findKey(s, path);
    // The root itself is never deleted.
    if (i < 0 || !path.contains(QLatin1Char('\\')))
        return false;
    const QString prefix = path + QLatin1Char('\\');
    // Any sub-key refuses the delete. The prefix ends in a backslash, so deleting A\B is not
    // refused by a key A\BC.
    for (const Key& k : s.keys) {
        if (k.path.startsWith(prefix, Qt::CaseInsensitive))
            return false;
    }
    // Removing the Key drops its values and comments with it.
    s.keys.removeAt(i);
    return save(s);
}

std::optional<Value> Read(uint32_t root, const QString& key, const QString& name) {
    std::lock_guard lock(g_mutex);
    // Reads take no WriteLock, and an unclean store is still read as far as it was understood.
    const Store s = load();
    const qsizetype i = findKey(s, normalKey(root, key));
    if (i < 0)
        return std::nullopt;
    const qsizetype j = findValue(s.keys[i], name);
    if (j < 0)
        return std::nullopt;
    return s.keys[i].entries[j].value;
}

bool Write(uint32_t root, const QString& key, const QString& name, const Value& value) {
    std::lock_guard lock(g_mutex);
    const WriteLock writeLock;
    if (!writeLock.held())
        return false;
    Store s = load();
    const qsizetype i = findKey(s, normalKey(root, key));
    // Write creates no keys: a missing key fails, so CreateKey must come first.
    if (i < 0)
        return false;
    Key& k = s.keys[i];
    const qsizetype j = findValue(k, name);
    // An existing value keeps its place and its name's spelling; only its type and data change.
    if (j >= 0)
        k.entries[j].value = value;
    else
        k.entries.append(Entry{QString(), name.isNull() ? QLatin1String("") : name, value});
    return save(s);
}

bool DeleteValue(uint32_t root, const QString& key, const QString& name) {
    std::lock_guard lock(g_mutex);
    const WriteLock writeLock;
    if (!writeLock.held())
        return false;
    Store s = load();
    const qsizetype i = findKey(s, normalKey(root, key));
    if (i < 0)
        return false;
    const qsizetype j = findValue(s.keys[i], name);
    if (j < 0)
        return false;
    s.keys[i].entries.removeAt(j);
    return save(s);
}

// Comment entries are skipped; the default value appears as an empty name.
std::optional<QStringList> ValueNames(uint32_t root, const QString& key) {
    std::lock_guard lock(g_mutex);
    const Store s = load();
    const qsizetype i = findKey(s, normalKey(root, key));
    if (i < 0)
        return std::nullopt;
    QStringList names;
    for (const Entry& e : s.keys[i].entries) {
        if (!e.isComment())
            names << e.name;
    }
    return names;
}

std::optional<QStringList> SubKeys(uint32_t root, const QString& key) {
    std::lock_guard lock(g_mutex);
    const Store s = load();
    const QString path = normalKey(root, key);
    // A bare root is listed even without its own line; any other missing key gives nullopt.
    if (path.contains(QLatin1Char('\\')) && findKey(s, path) < 0)
        return std::nullopt;
    const QString prefix = path + QLatin1Char('\\');
    QStringList names;
    for (const Key& k : s.keys) {
        // Only direct children are listed: with keys A\B and A\B\C, listing A gives B alone, in
        // file order.
        if (k.path.startsWith(prefix, Qt::CaseInsensitive) && !k.path.mid(prefix.size()).contains(QLatin1Char('\\')))
            names << k.path.mid(prefix.size());
    }
    return names;
}

}  // namespace KeyStore
