#include "frame/IniFile.h"

#include "frame/AtomicFile.h"
#include "frame/Cp1252.h"
#include "frame/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace {

// What tells us that someone else changed a file behind our back: an atomic
// replacement changes the inode, an edit in place the time or the size.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path) {
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        s.mtimeSec = st.st_mtim.tv_sec;
        s.mtimeNsec = st.st_mtim.tv_nsec;
    }
    return s;
}

// ---- lines ---------------------------------------------------------------------

enum Kind : quint32 { Blank, Comment, Section, Entry };
enum Eol : quint32 { NoEol, CrLf, Lf, Cr };

// One line of a parsed file: where its text stands in the document's bytes
// (without its line end). Eight bytes, because a recipe is ten thousand
// lines of ten bytes each; names and values are taken from the text when
// they are asked for.
struct Line {
    quint32 start = 0;
    quint32 length : 28 = 0;
    quint32 eol : 2 = NoEol;
    quint32 kind : 2 = Blank;
};
static_assert(sizeof(Line) == 8);

constexpr qsizetype kMaxLineBytes = (qsizetype(1) << 28) - 1;

QByteArrayView eolBytes(quint32 eol) {
    switch (eol) {
    case CrLf: return QByteArrayView("\r\n", 2);
    case Lf: return QByteArrayView("\n", 1);
    case Cr: return QByteArrayView("\r", 1);
    default: return QByteArrayView();
    }
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

QByteArrayView trimmedWhite(QByteArrayView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankChar(s[b])) ++b;
    while (e > b && isBlankChar(s[e - 1])) --e;
    return s.sliced(b, e - b);
}

QString trimmedWhite(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t'))) ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t'))) --e;
    return s.mid(b, e - b);
}

// The settings' own trim: blanks only, as the callers expect.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

// What a line says ends at a NUL, as every value written ends there: a NUL
// inside a name or value would split the section text, whose entries are
// NUL-separated. The line itself stays as it stands.
QByteArrayView said(QByteArrayView text) {
    const qsizetype nul = text.indexOf('\0');
    return trimmedWhite(nul < 0 ? text : text.first(nul));
}

quint32 classify(QByteArrayView text) {
    const QByteArrayView t = said(text);
    if (t.isEmpty())
        return Blank;
    if (t[0] == ';')
        return Comment;
    if (t[0] == '[')
        return Section;
    return Entry;
}

struct Parts {
    QByteArrayView name;   // section name or key, trimmed
    QByteArrayView value;  // trimmed; only for entries
    bool hasValue = false;
};

Parts partsOf(QByteArrayView text, quint32 kind) {
    Parts p;
    const QByteArrayView t = said(text);
    if (kind == Section) {
        const qsizetype close = t.lastIndexOf(']');
        p.name = trimmedWhite(close > 0 ? t.sliced(1, close - 1) : t.sliced(1));
    } else if (kind == Entry) {
        const qsizetype eq = t.indexOf('=');
        if (eq >= 0) {
            p.name = trimmedWhite(t.first(eq));
            p.value = trimmedWhite(t.sliced(eq + 1));
            p.hasValue = true;
        } else {
            p.name = t;
        }
    }
    return p;
}

// ---- names compared without regard to case, on the file's own bytes ------------

// Each byte of Windows-1252 to the smallest byte whose character folds to
// the same character, so that two names are equal without regard to case
// exactly when their canonical bytes are equal.
struct FoldTables {
    std::array<uchar, 256> canon{};
    QHash<char16_t, uchar> byFolded;  // a folded character -> its canonical byte

    FoldTables() {
        std::array<char16_t, 256> folded{};
        for (int b = 0; b < 256; ++b)
            folded[b] = Cp1252::decode(QByteArray(1, char(b))).at(0).toCaseFolded().unicode();
        for (int b = 0; b < 256; ++b) {
            int c = 0;
            while (folded[c] != folded[b])
                ++c;
            canon[b] = uchar(c);
            if (!byFolded.contains(folded[b]))
                byFolded.insert(folded[b], uchar(c));
        }
    }
};

const FoldTables& folds() {
    static const FoldTables tables;
    return tables;
}

quint32 foldedHash(QByteArrayView bytes) {
    const auto& canon = folds().canon;
    quint32 h = 2166136261u;
    for (char c : bytes) {
        h ^= canon[uchar(c)];
        h *= 16777619u;
    }
    return h;
}

bool foldedEqual(QByteArrayView name, QByteArrayView canonKey) {
    if (name.size() != canonKey.size())
        return false;
    const auto& canon = folds().canon;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (canon[uchar(name[i])] != uchar(canonKey[i]))
            return false;
    return true;
}

QByteArray canonical(QByteArrayView name) {
    QByteArray out(name.size(), Qt::Uninitialized);
    const auto& canon = folds().canon;
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = char(canon[uchar(name[i])]);
    return out;
}

// A name as a writer looks it up (without regard to case); nothing when it
// holds a character the file cannot hold, which then matches no name.
std::optional<QByteArray> foldedKey(const QString& name) {
    QByteArray out(name.size(), Qt::Uninitialized);
    const auto& byFolded = folds().byFolded;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isSurrogate())
            return std::nullopt;
        const auto it = byFolded.constFind(c.toCaseFolded().unicode());
        if (it == byFolded.constEnd())
            return std::nullopt;
        out[i] = char(*it);
    }
    return out;
}

// A key as a reader asks for it, in the form it stands in the file: line
// breaks as "~~". Nothing when no name of a file can be it (a name is read
// with its "~~" as line breaks, so a key with "~~" or a lone CR is none).
std::optional<QByteArray> exactKey(const QString& key) {
    QString k = key;
    k.replace(QStringLiteral("\r\n"), QStringLiteral("~~"));
    if (QString(k).replace(QStringLiteral("~~"), QStringLiteral("\r\n")) != key)
        return std::nullopt;
    QByteArray bytes = Cp1252::encode(k);
    if (Cp1252::decode(bytes) != k)
        return std::nullopt;
    return bytes;
}

QString readForm(QByteArrayView bytes) {
    if (!bytes.contains(QByteArrayView("~~", 2)))
        return Cp1252::decode(bytes.toByteArray());
    QByteArray b = bytes.toByteArray();
    return Cp1252::decode(b.replace("~~", "\r\n"));
}

// ---- the parsed file -------------------------------------------------------------

// Open addressing over 32-bit values (0 is a free slot), probed linearly
// from a name's hash: values of equal names lie in the order they went in.
std::size_t slotCount(std::size_t n) {
    std::size_t s = 16;
    while (s < 2 * n)
        s <<= 1;
    return s;
}

void slotInsert(std::vector<quint32>& table, quint32 hash, quint32 value) {
    const std::size_t mask = table.size() - 1;
    std::size_t i = hash & mask;
    while (table[i] != 0)
        i = (i + 1) & mask;
    table[i] = value;
}

// The lines of a file, in file order, over its bytes. Section block b (1 and
// up) is the header line headers[b - 1] and the lines up to the next header;
// block 0 holds the lines before any header.
struct Document {
    QByteArray text;              // the file's bytes, then the lines written since
    std::vector<Line> lines;
    std::vector<quint32> headers;
    qint64 unused = 0;            // bytes of text that no line uses any more
    // Lookups, made at the first search (also of a document only read) and
    // dropped when lines move; they follow from the lines alone.
    mutable std::vector<quint32> sectionSlots;                           // block numbers
    mutable std::unordered_map<quint32, std::vector<quint32>> keySlots;  // large blocks: line - begin + 1

    QByteArrayView lineText(const Line& l) const { return QByteArrayView(text).sliced(l.start, l.length); }
    qsizetype begin(qsizetype b) const { return b == 0 ? 0 : qsizetype(headers[size_t(b - 1)]) + 1; }
    qsizetype end(qsizetype b) const {
        return b < qsizetype(headers.size()) ? qsizetype(headers[size_t(b)]) : qsizetype(lines.size());
    }
    QByteArrayView sectionName(qsizetype b) const {
        return partsOf(lineText(lines[headers[size_t(b - 1)]]), Section).name;
    }
    qint64 cost() const {
        qint64 c = text.capacity() + qint64(lines.capacity() * sizeof(Line)) + qint64(headers.capacity() * 4) +
                   qint64(sectionSlots.capacity() * 4);
        for (const auto& [b, table] : keySlots)
            c += qint64(table.capacity() * 4) + 64;
        return c;
    }
};

Document parse(QByteArray&& bytes) {
    Document d;
    d.text = std::move(bytes);
    const char* p = d.text.constData();
    const qsizetype n = d.text.size();
    d.lines.reserve(size_t(std::count(p, p + n, '\n')) + 1);
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && p[end] != '\n' && p[end] != '\r')
            ++end;
        Line line;
        line.start = quint32(pos);
        line.length = quint32(end - pos);
        if (end < n)
            line.eol = p[end] == '\n' ? Lf : (end + 1 < n && p[end + 1] == '\n' ? CrLf : Cr);
        line.kind = classify(QByteArrayView(p + pos, end - pos));
        if (line.kind == Section)
            d.headers.push_back(quint32(d.lines.size()));
        d.lines.push_back(line);
        pos = end + eolBytes(line.eol).size();
    }
    return d;
}

QByteArray serialize(const Document& d) {
    qsizetype total = 0;
    for (const Line& l : d.lines)
        total += l.length + eolBytes(l.eol).size();
    QByteArray out;
    out.reserve(total);
    for (const Line& l : d.lines) {
        out.append(d.lineText(l));
        out.append(eolBytes(l.eol));
    }
    return out;
}

// The document over the bytes it serializes to: what no line uses goes.
void rebase(Document& d, QByteArray&& bytes) {
    quint32 start = 0;
    for (Line& l : d.lines) {
        l.start = start;
        start += l.length + quint32(eolBytes(l.eol).size());
    }
    d.text = std::move(bytes);
    d.unused = 0;
}

// A long batch of changes leaves old line texts behind; they go when they
// are as many as the live ones.
void compactIfWasteful(Document& d) {
    if (d.unused > 1024 * 1024 && d.unused * 2 > d.text.size())
        rebase(d, serialize(d));
}

qsizetype findBlock(const Document& d, const QString& section) {
    const std::optional<QByteArray> key = foldedKey(section);
    if (!key || d.headers.empty())
        return -1;
    if (d.sectionSlots.empty()) {
        d.sectionSlots.assign(slotCount(d.headers.size()), 0);
        for (qsizetype b = 1; b <= qsizetype(d.headers.size()); ++b)
            slotInsert(d.sectionSlots, foldedHash(d.sectionName(b)), quint32(b));
    }
    const std::size_t mask = d.sectionSlots.size() - 1;
    for (std::size_t i = foldedHash(*key) & mask; d.sectionSlots[i] != 0; i = (i + 1) & mask) {
        const qsizetype b = d.sectionSlots[i];
        if (foldedEqual(d.sectionName(b), *key))
            return b;
    }
    return -1;
}

// Blocks up to this many lines are searched line by line.
constexpr qsizetype kLinearLines = 64;

enum class Lookup { Read, Write };

// The first entry of block b that the key names: for a read the exact name
// with a value, for a write the name without regard to case (key is then
// the folded key). -1 when there is none.
qsizetype findKey(const Document& d, qsizetype b, Lookup how, QByteArrayView key) {
    const qsizetype begin = d.begin(b), end = d.end(b);
    auto matches = [&](qsizetype i) {
        const Line& l = d.lines[size_t(i)];
        if (l.kind != Entry)
            return false;
        const Parts p = partsOf(d.lineText(l), Entry);
        return how == Lookup::Read ? p.hasValue && p.name == key : foldedEqual(p.name, key);
    };
    if (end - begin <= kLinearLines) {
        for (qsizetype i = begin; i < end; ++i)
            if (matches(i))
                return i;
        return -1;
    }
    std::vector<quint32>& table = d.keySlots[quint32(b)];
    if (table.empty()) {
        table.assign(slotCount(size_t(end - begin)), 0);
        for (qsizetype i = begin; i < end; ++i)
            if (d.lines[size_t(i)].kind == Entry)
                slotInsert(table, foldedHash(partsOf(d.lineText(d.lines[size_t(i)]), Entry).name), quint32(i - begin + 1));
    }
    const std::size_t mask = table.size() - 1;
    for (std::size_t s = foldedHash(key) & mask; table[s] != 0; s = (s + 1) & mask)
        if (matches(begin + table[s] - 1))
            return begin + table[s] - 1;
    return -1;
}

Line appendText(Document& d, QByteArrayView bytes) {
    Line l;
    l.start = quint32(d.text.size());
    l.length = quint32(bytes.size());
    l.eol = CrLf;
    l.kind = classify(bytes);
    d.text.append(bytes);
    return l;
}

// A new section at the end, with its first entry.
void appendSection(Document& d, const QByteArray& header, const QByteArray& entry) {
    if (!d.lines.empty() && d.lines.back().eol == NoEol)
        d.lines.back().eol = CrLf;
    const qsizetype b = qsizetype(d.headers.size()) + 1;
    d.headers.push_back(quint32(d.lines.size()));
    d.lines.push_back(appendText(d, header));
    d.lines.push_back(appendText(d, entry));
    if (!d.sectionSlots.empty()) {
        if (d.headers.size() * 2 > d.sectionSlots.size())
            d.sectionSlots.clear();
        else
            slotInsert(d.sectionSlots, foldedHash(d.sectionName(b)), quint32(b));
    }
}

// A new key goes behind the section's last entry, before its blank lines.
void insertEntry(Document& d, qsizetype b, const QByteArray& entry) {
    const qsizetype begin = d.begin(b);
    qsizetype at = d.end(b);
    while (at > begin && d.lines[size_t(at - 1)].kind == Blank)
        --at;
    Line& before = d.lines[size_t(at > begin ? at - 1 : begin - 1)];
    if (before.eol == NoEol)
        before.eol = CrLf;
    const Line l = appendText(d, entry);
    d.lines.insert(d.lines.begin() + at, l);
    for (size_t j = size_t(b); j < d.headers.size(); ++j)
        ++d.headers[j];
    // Only blank lines move within the block: its lookup stays right with
    // the new entry added.
    const auto it = d.keySlots.find(quint32(b));
    if (it != d.keySlots.end()) {
        if (size_t(d.end(b) - begin) * 2 > it->second.size())
            d.keySlots.erase(it);
        else
            slotInsert(it->second, foldedHash(partsOf(d.lineText(l), Entry).name), quint32(at - begin + 1));
    }
}

// As the profile functions do: the line is replaced, its name kept.
void replaceEntry(Document& d, qsizetype i, const QByteArray& value) {
    Line& l = d.lines[size_t(i)];
    const QByteArray text = partsOf(d.lineText(l), Entry).name.toByteArray() + '=' + value;
    d.unused += l.length;
    const Line fresh = appendText(d, text);
    l.start = fresh.start;
    l.length = fresh.length;
    l.kind = fresh.kind;
}

void removeLines(Document& d, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        d.unused += d.lines[size_t(i)].length;
    d.lines.erase(d.lines.begin() + from, d.lines.begin() + to);
    for (quint32& h : d.headers)
        if (h >= quint32(to))
            h -= quint32(to - from);
}

void removeBlock(Document& d, qsizetype b) {
    removeLines(d, d.begin(b) - 1, d.end(b));
    d.headers.erase(d.headers.begin() + (b - 1));
    d.sectionSlots.clear();
    d.keySlots.clear();
}

void removeEntry(Document& d, qsizetype b, qsizetype i) {
    removeLines(d, i, i + 1);
    d.keySlots.erase(quint32(b));
}

struct ParsedFile {
    Stamp stamp;
    // Read within a clock tick of its last change: a same-size edit in that
    // tick would leave the stamp as it is, so the next access reads again.
    bool racy = false;
    // The file is there but was not read whole (no rights, or larger than a
    // settings file may be): writing our copy back would lose the rest, so
    // it is not written. refusal says why.
    bool unreadable = false;
    QString refusal;
    Document doc;
    // An open write batch: the document is ahead of the file, and before is
    // what the file holds, kept for a write that fails.
    int batchDepth = 0;
    bool dirty = false;
    bool refused = false;
    Document before;
    quint64 lastUse = 0;

    qint64 cost() const { return doc.cost() + (batchDepth > 0 ? before.cost() : 0) + 256; }
};

std::recursive_mutex g_mutex;
QHash<QString, ParsedFile> g_files;
QSet<QString> g_batched;       // paths with an open write batch
QHash<QString, int> g_oneOff;  // paths read by a OneOffRead, and how many
quint64 g_useClock = 0;

// What the parsed copies may take together; the least recently used go
// first. Far above what a station's own files take (a settings file, a
// recipe and the views), so only a walk over many files ever drops one.
constexpr qint64 kCacheBytes = 8 * 1024 * 1024;

bool changedJustNow(const Stamp& s) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageNs = (qint64(now.tv_sec) - s.mtimeSec) * 1000000000LL + (now.tv_nsec - s.mtimeNsec);
    // A time in the future (the clock was set back) is no risk: the next edit
    // stamps the file with the present and so changes the stamp.
    return ageNs >= 0 && ageNs < 50000000LL;  // 50 ms, well above the file systems' tick
}

ParsedFile readFile(const QString& path, const Stamp& now) {
    ParsedFile pf;
    pf.stamp = now;
    if (!now.exists)
        return pf;
    pf.racy = changedJustNow(now);
    if (now.size > IniFile::MaxFileBytes) {
        pf.unreadable = true;
        pf.refusal = QStringLiteral("%1: %2 bytes, more than the %3 bytes a settings file may have; not read")
                         .arg(path)
                         .arg(qint64(now.size))
                         .arg(IniFile::MaxFileBytes);
        qWarning("IniFile: %s", qPrintable(pf.refusal));
        return pf;
    }
    QFile f(path);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(qint64(now.size));
    pf.unreadable = !f.isOpen() || f.error() != QFileDevice::NoError || bytes.size() < now.size;
    if (pf.unreadable)
        pf.refusal = QStringLiteral("%1: %2").arg(path, f.errorString());
    pf.doc = parse(std::move(bytes));
    return pf;
}

// Drops the least recently used parsed copies until room is left for one of
// the given cost. A file in a batch is ahead of the disk and never goes.
void makeRoom(qint64 incoming) {
    qint64 total = incoming;
    for (const ParsedFile& pf : std::as_const(g_files))
        total += pf.cost();
    while (total > kCacheBytes) {
        auto oldest = g_files.end();
        for (auto it = g_files.begin(); it != g_files.end(); ++it)
            if (it->batchDepth == 0 && (oldest == g_files.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        if (oldest == g_files.end())
            return;
        total -= oldest->cost();
        g_files.erase(oldest);
    }
}

// The parsed file, read again only when its stamp says it changed. A file in
// a batch is ahead of the disk and is never read again until the batch ends.
ParsedFile& load(const QString& path) {
    auto it = g_files.find(path);
    if (it != g_files.end() && it->batchDepth > 0) {
        it->lastUse = ++g_useClock;
        return *it;
    }
    const Stamp now = stampOf(path);
    if (it != g_files.end() && it->stamp == now && !it->racy) {
        it->lastUse = ++g_useClock;
        return *it;
    }
    ParsedFile pf = readFile(path, now);
    pf.lastUse = ++g_useClock;
    if (it != g_files.end()) {
        *it = std::move(pf);
        return *it;
    }
    makeRoom(pf.cost());
    return *g_files.emplace(path, std::move(pf));
}

// Replaces the file with the document in one step; on failure reason (when
// given) holds the file and the system's reason.
bool store(const QString& path, ParsedFile& pf, QString* reason = nullptr) {
    QByteArray bytes = serialize(pf.doc);
    if (bytes.size() > IniFile::MaxFileBytes) {
        qWarning("IniFile: %s would grow to %lld bytes, more than the %lld bytes a settings file may have; not written",
                 qPrintable(path), qint64(bytes.size()), qint64(IniFile::MaxFileBytes));
        if (reason)
            *reason = QStringLiteral("%1: would grow to %2 bytes, more than the %3 bytes a settings file may have")
                          .arg(path)
                          .arg(bytes.size())
                          .arg(IniFile::MaxFileBytes);
        return false;
    }
    QString error;
    if (!AtomicFile::Write(path, bytes, &error)) {
        qWarning("IniFile: %s", qPrintable(error));
        if (reason)
            *reason = error;
        return false;
    }
    rebase(pf.doc, std::move(bytes));
    pf.stamp = stampOf(path);
    pf.racy = false;
    pf.unreadable = false;
    pf.refusal.clear();
    return true;
}

// Applies a change (true when it changed anything) to the file's document.
// In a batch it stays there; otherwise the file is replaced at once, and a
// write the system refuses leaves the document as the file still is.
template <class Change>
void edit(const QString& path, Change&& change) {
    ParsedFile& pf = load(path);
    if (pf.unreadable) {
        qWarning("IniFile: cannot read %s, not written", qPrintable(path));
        if (pf.batchDepth > 0)
            pf.refused = true;
        return;
    }
    if (pf.batchDepth > 0) {
        if (change(pf.doc))
            pf.dirty = true;
        compactIfWasteful(pf.doc);
        return;
    }
    Document before = pf.doc;
    if (change(pf.doc) && !store(path, pf))
        pf.doc = std::move(before);
}

bool hasAny(const QString& s, const char* chars) {
    for (const char* c = chars; *c; ++c)
        if (s.contains(QLatin1Char(*c)))
            return true;
    return s.contains(QChar(0));
}

// A section or key that would break the line structure is never written.
bool writableName(const QString& section, const QString& key) {
    return !section.isEmpty() && !hasAny(section, "\r\n]") && !key.isEmpty() &&
           !hasAny(key, "\r\n=") && !key.startsWith(QLatin1Char('[')) &&
           !key.startsWith(QLatin1Char(';'));
}

// Existing names come from a case-insensitive world: each missing component
// is looked up in its folder without regard to case.
QString resolveCase(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool absolute = path.startsWith(QLatin1Char('/'));
    auto join = [&](const QString& folder, const QString& name) {
        if (folder.isEmpty())
            return absolute ? QLatin1Char('/') + name : name;
        return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    };
    QString done;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString next = join(done, parts[i]);
        if (!QFileInfo::exists(next)) {
            const QString folder = done.isEmpty() ? (absolute ? QStringLiteral("/") : QStringLiteral(".")) : done;
            const QStringList entries =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& e) {
                return e.compare(parts[i], Qt::CaseInsensitive) == 0;
            });
            if (match == entries.end())
                return join(done, parts.mid(i).join(QLatin1Char('/')));  // new: the caller's spelling
            next = join(done, *match);
        }
        done = next;
    }
    return done;
}

}  // namespace

namespace IniFile {

QString ResolveFile(const QString& file) {
    QString path;
    if (file.isEmpty()) {
        path = Functions::WorkDir() + QStringLiteral("/kvz.ini");
    } else {
        path = file;
        const bool relative = path.startsWith(QLatin1Char('\\')) || !(path.startsWith(QLatin1Char('/')));
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (relative) {
            while (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            path = Functions::WorkDir() + QLatin1Char('/') + path;
        }
    }
    std::lock_guard lock(g_mutex);
    // A file in a batch may not be on disk yet: every spelling of its name
    // must reach the one document.
    if (g_batched.contains(path))
        return path;
    const QString resolved = resolveCase(path);
    if (!g_batched.isEmpty() && !QFileInfo::exists(resolved)) {
        for (const QString& batched : std::as_const(g_batched))
            if (batched.compare(path, Qt::CaseInsensitive) == 0)
                return batched;
    }
    return resolved;
}

QString GetIniSection(const QString& section, const QString& file) {
    std::lock_guard lock(g_mutex);
    const Document& doc = load(ResolveFile(file)).doc;
    const qsizetype b = findBlock(doc, section);
    if (b < 0)
        return QString();
    QByteArray text;
    for (qsizetype i = doc.begin(b); i < doc.end(b); ++i) {
        const Line& l = doc.lines[size_t(i)];
        if (l.kind != Entry)
            continue;
        const Parts p = partsOf(doc.lineText(l), Entry);
        text += p.name;
        if (p.hasValue) {
            text += '=';
            text += p.value;
        }
        text += '\0';
    }
    return Cp1252::decode(text.replace("~~", "\r\n"));
}

QStringList GetIniSectionList(const QString& section, const QString& file) {
    QString text = GetIniSection(section, file);
    if (text.isEmpty())
        return {};
    text.chop(1);  // the last entry's NUL
    return text.split(QChar(0));
}

QStringList GetIniSectionNames(const QString& file) {
    std::lock_guard lock(g_mutex);
    const Document& doc = load(ResolveFile(file)).doc;
    QStringList names;
    QSet<QByteArray> seen;
    for (qsizetype b = 1; b <= qsizetype(doc.headers.size()); ++b) {
        const QByteArrayView name = doc.sectionName(b);
        const QByteArray canon = canonical(name);
        if (!seen.contains(canon)) {
            seen.insert(canon);
            names.append(Cp1252::decode(name.toByteArray()));
        }
    }
    return names;
}

namespace {

void setValue(const QString& path, const QString& section, const QString& key, const QString& value) {
    QString v = trimBlanks(value);
    const qsizetype nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v = trimBlanks(v.left(nul));
    if (v.isEmpty())
        return;
    const QString k = trimmedWhite(key);
    if (!writableName(section, k)) {
        qWarning("IniFile: refused to write section \"%s\" key \"%s\"", qPrintable(section), qPrintable(key));
        return;
    }
    // Every line break, also a lone CR or LF, so no value can start a new line.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("~~"));
    v.replace(QLatin1Char('\r'), QStringLiteral("~~"));
    v.replace(QLatin1Char('\n'), QStringLiteral("~~"));
    const QByteArray name = Cp1252::encode(k);
    const QByteArray bytes = Cp1252::encode(v);
    if (name.size() + 1 + bytes.size() > kMaxLineBytes || section.size() + 2 > kMaxLineBytes) {
        qWarning("IniFile: a value of %lld characters for \"%s\" is not written", qint64(v.size()), qPrintable(key));
        return;
    }
    const std::optional<QByteArray> folded = foldedKey(k);

    edit(path, [&](Document& doc) {
        const qsizetype b = findBlock(doc, section);
        if (b < 0) {
            appendSection(doc, '[' + Cp1252::encode(section) + ']', name + '=' + bytes);
            return true;
        }
        const qsizetype found = folded ? findKey(doc, b, Lookup::Write, *folded) : -1;
        if (found >= 0)
            replaceEntry(doc, found, bytes);
        else
            insertEntry(doc, b, name + '=' + bytes);
        return true;
    });
}

}  // namespace

QString GetIni(const QString& section, const QString& key, const QString& defaultValue,
               const QString& file, bool writeDefault) {
    std::lock_guard lock(g_mutex);
    const QString path = ResolveFile(file);
    // A key matches only a whole entry name: TIME must not find DIAGTIME.
    if (!key.contains(QLatin1Char('=')) && !key.contains(QChar(0))) {
        const Document& doc = load(path).doc;
        const qsizetype b = findBlock(doc, section);
        const std::optional<QByteArray> exact = b >= 0 ? exactKey(key) : std::nullopt;
        if (exact) {
            const qsizetype found = findKey(doc, b, Lookup::Read, *exact);
            if (found >= 0)
                return readForm(partsOf(doc.lineText(doc.lines[size_t(found)]), Entry).value);
        }
    }
    const QString trimmed = trimBlanks(defaultValue);
    if (writeDefault)
        setValue(path, section, key, trimmed);
    return trimmed;
}

void SetIni(const QString& section, const QString& key, const QString& value, const QString& file) {
    std::lock_guard lock(g_mutex);
    setValue(ResolveFile(file), section, key, value);
}

void DelIni(const QString& file, const QString& section, const QString& key) {
    std::lock_guard lock(g_mutex);
    edit(ResolveFile(file), [&](Document& doc) {
        const qsizetype b = findBlock(doc, section);
        if (b < 0)
            return false;
        if (key.isNull()) {
            removeBlock(doc, b);
            return true;
        }
        const std::optional<QByteArray> folded = foldedKey(trimmedWhite(key));
        const qsizetype found = folded ? findKey(doc, b, Lookup::Write, *folded) : -1;
        if (found < 0)
            return false;
        removeEntry(doc, b, found);
        return true;
    });
}

QString Refusal(const QString& file) {
    std::lock_guard lock(g_mutex);
    return load(ResolveFile(file)).refusal;
}

void ClearCache() {
    std::lock_guard lock(g_mutex);
    for (auto it = g_files.begin(); it != g_files.end();) {
        if (it->batchDepth > 0)
            ++it;
        else
            it = g_files.erase(it);
    }
}

OneOffRead::OneOffRead(const QString& file) {
    std::lock_guard lock(g_mutex);
    path_ = ResolveFile(file);
    held_ = g_files.contains(path_) || g_oneOff.contains(path_);
    ++g_oneOff[path_];
}

OneOffRead::~OneOffRead() {
    std::lock_guard lock(g_mutex);
    const auto count = g_oneOff.find(path_);
    if (count == g_oneOff.end() || --*count > 0)
        return;
    g_oneOff.erase(count);
    const auto it = g_files.find(path_);
    if (!held_ && it != g_files.end() && it->batchDepth == 0)
        g_files.erase(it);
}

WriteBatch::WriteBatch(const QString& file) {
    std::lock_guard lock(g_mutex);
    path_ = ResolveFile(file);
    ParsedFile& pf = load(path_);
    if (pf.batchDepth++ == 0) {
        pf.before = pf.doc;
        pf.dirty = false;
        pf.refused = false;
        g_batched.insert(path_);
    }
}

WriteBatch::~WriteBatch() { Commit(); }

bool WriteBatch::Commit() {
    if (!open_)
        return result_;
    open_ = false;
    std::lock_guard lock(g_mutex);
    const auto it = g_files.find(path_);
    if (it == g_files.end() || it->batchDepth <= 0)
        return result_ = false;
    ParsedFile& pf = *it;
    if (--pf.batchDepth > 0)
        return result_ = true;
    g_batched.remove(path_);
    bool ok = !pf.refused;
    if (!ok)
        error_ = pf.refusal.isEmpty() ? path_ + QStringLiteral(": cannot be read, not written") : pf.refusal;
    if (pf.dirty && !store(path_, pf, &error_)) {
        pf.doc = pf.before;
        ok = false;
    }
    pf.before = Document();
    pf.dirty = false;
    pf.refused = false;
    return result_ = ok;
}

}  // namespace IniFile
