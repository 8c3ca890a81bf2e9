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
#include <mutex>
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

enum class Kind { Blank, Comment, Section, Entry, Garbage };

struct Line {
    QString text;  // as it stands in the file, without its line end
    QString eol;   // "\r\n", "\n", "\r" or empty on an unterminated last line
    Kind kind = Kind::Blank;
    QString name;  // section name or key, trimmed
    QString value; // trimmed; only for entries
    bool hasValue = false;
};

bool isBlankChar(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString trimmedWhite(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankChar(s[b])) ++b;
    while (e > b && isBlankChar(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// The settings' own trim: blanks only, as the callers expect.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

void classify(Line& line) {
    // What a line says ends at a NUL, as every value written ends there: a
    // NUL inside a name or value would split the section text, whose entries
    // are NUL-separated. The line itself stays as it stands.
    const qsizetype nul = line.text.indexOf(QChar(0));
    const QString t = trimmedWhite(nul < 0 ? line.text : line.text.left(nul));
    line.name.clear();
    line.value.clear();
    line.hasValue = false;
    if (t.isEmpty()) {
        line.kind = Kind::Blank;
    } else if (t.startsWith(QLatin1Char(';'))) {
        line.kind = Kind::Comment;
    } else if (t.startsWith(QLatin1Char('['))) {
        line.kind = Kind::Section;
        const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
        line.name = trimmedWhite(close > 0 ? t.mid(1, close - 1) : t.mid(1));
    } else {
        line.kind = Kind::Entry;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            line.name = trimmedWhite(t.left(eq));
            line.value = trimmedWhite(t.mid(eq + 1));
            line.hasValue = true;
        } else {
            line.name = t;
        }
    }
}

// A section header and its lines up to the next header; the first block of
// a document holds the lines before any header and has none.
struct Block {
    bool hasHeader = false;
    Line header;
    QList<Line> lines;
    // Lookups, made at the first search (also of a document only read) and
    // dropped when lines move; they follow from the lines alone.
    mutable bool indexed = false;
    mutable QHash<QString, qsizetype> writeIndex;  // case-folded name -> first entry
    mutable QHash<QString, qsizetype> readIndex;   // name as read ("~~" as CR LF) -> first entry with a value
};

struct Document {
    QList<Block> blocks;
    mutable bool indexed = false;
    mutable QHash<QString, qsizetype> sections;  // case-folded name -> first block
};

struct ParsedFile {
    Stamp stamp;
    // Read within a clock tick of its last change: a same-size edit in that
    // tick would leave the stamp as it is, so the next access reads again.
    bool racy = false;
    // The file is there but could not be read whole: writing our copy back
    // would lose the rest, so it is not written.
    bool unreadable = false;
    Document doc;
    // An open write batch: the document is ahead of the file, and before is
    // what the file holds, kept for a write that fails.
    int batchDepth = 0;
    bool dirty = false;
    bool refused = false;
    Document before;
};

QString readForm(const QString& s) {
    if (!s.contains(QStringLiteral("~~")))
        return s;
    QString r = s;
    return r.replace(QStringLiteral("~~"), QStringLiteral("\r\n"));
}

void indexBlock(const Block& b) {
    if (b.indexed)
        return;
    b.writeIndex.clear();
    b.readIndex.clear();
    // Backwards, so that the first of equal names is the one that stays.
    for (qsizetype i = b.lines.size() - 1; i >= 0; --i) {
        const Line& l = b.lines[i];
        if (l.kind != Kind::Entry)
            continue;
        b.writeIndex.insert(l.name.toCaseFolded(), i);
        if (l.hasValue)
            b.readIndex.insert(readForm(l.name), i);
    }
    b.indexed = true;
}

qsizetype findBlock(const Document& d, const QString& section) {
    if (!d.indexed) {
        d.sections.clear();
        for (qsizetype i = d.blocks.size() - 1; i >= 1; --i)
            d.sections.insert(d.blocks[i].header.name.toCaseFolded(), i);
        d.indexed = true;
    }
    return d.sections.value(section.toCaseFolded(), -1);
}

Document parse(const QString& content) {
    Document d;
    d.blocks.append(Block{});
    qsizetype pos = 0;
    const qsizetype n = content.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && content[end] != QLatin1Char('\n') && content[end] != QLatin1Char('\r'))
            ++end;
        Line line;
        line.text = content.mid(pos, end - pos);
        if (end < n) {
            if (content[end] == QLatin1Char('\r') && end + 1 < n && content[end + 1] == QLatin1Char('\n'))
                line.eol = QStringLiteral("\r\n");
            else
                line.eol = content[end];
        }
        pos = end + line.eol.size();
        classify(line);
        if (line.kind == Kind::Section) {
            Block b;
            b.hasHeader = true;
            b.header = std::move(line);
            d.blocks.append(std::move(b));
        } else {
            d.blocks.last().lines.append(std::move(line));
        }
    }
    return d;
}

QString serialize(const Document& d) {
    QString out;
    for (const Block& b : d.blocks) {
        if (b.hasHeader) {
            out += b.header.text;
            out += b.header.eol;
        }
        for (const Line& l : b.lines) {
            out += l.text;
            out += l.eol;
        }
    }
    return out;
}

Line makeLine(const QString& text) {
    Line l;
    l.text = text;
    l.eol = QStringLiteral("\r\n");
    classify(l);
    return l;
}

// The document's last line, to be given a line end before anything follows.
Line* lastLine(Document& d) {
    for (qsizetype i = d.blocks.size() - 1; i >= 0; --i) {
        Block& b = d.blocks[i];
        if (!b.lines.isEmpty())
            return &b.lines.last();
        if (b.hasHeader)
            return &b.header;
    }
    return nullptr;
}

std::recursive_mutex g_mutex;
QHash<QString, ParsedFile> g_files;
QSet<QString> g_batched;  // paths with an open write batch

bool changedJustNow(const Stamp& s) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageNs = (qint64(now.tv_sec) - s.mtimeSec) * 1000000000LL + (now.tv_nsec - s.mtimeNsec);
    // A time in the future (the clock was set back) is no risk: the next edit
    // stamps the file with the present and so changes the stamp.
    return ageNs >= 0 && ageNs < 50000000LL;  // 50 ms, well above the file systems' tick
}

// The parsed file, read again only when its stamp says it changed. A file in
// a batch is ahead of the disk and is never read again until the batch ends.
ParsedFile& load(const QString& path) {
    auto it = g_files.find(path);
    if (it != g_files.end() && it->batchDepth > 0)
        return *it;
    const Stamp now = stampOf(path);
    if (it != g_files.end() && it->stamp == now && !it->racy)
        return *it;
    ParsedFile pf;
    pf.stamp = now;
    if (now.exists) {
        pf.racy = changedJustNow(now);
        QFile f(path);
        QByteArray bytes;
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        pf.unreadable = !f.isOpen() || f.error() != QFileDevice::NoError || bytes.size() < now.size;
        pf.doc = parse(Cp1252::decode(bytes));
    } else {
        pf.doc.blocks.append(Block{});
    }
    return *g_files.insert(path, pf);
}

// Replaces the file with the document in one step; on failure reason (when
// given) holds the file and the system's reason.
bool store(const QString& path, ParsedFile& pf, QString* reason = nullptr) {
    QString error;
    if (!AtomicFile::Write(path, Cp1252::encode(serialize(pf.doc)), &error)) {
        qWarning("IniFile: %s", qPrintable(error));
        if (reason)
            *reason = error;
        return false;
    }
    pf.stamp = stampOf(path);
    pf.racy = false;
    pf.unreadable = false;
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
        return;
    }
    const Document before = pf.doc;
    if (change(pf.doc) && !store(path, pf))
        pf.doc = before;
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
    const qsizetype bi = findBlock(doc, section);
    QString text;
    if (bi < 0)
        return text;
    for (const Line& l : doc.blocks[bi].lines) {
        if (l.kind != Kind::Entry)
            continue;
        text += l.name;
        if (l.hasValue) {
            text += QLatin1Char('=');
            text += l.value;
        }
        text += QChar(0);
    }
    text.replace(QStringLiteral("~~"), QStringLiteral("\r\n"));
    return text;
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
    QSet<QString> seen;
    for (const Block& b : doc.blocks) {
        if (!b.hasHeader)
            continue;
        if (!seen.contains(b.header.name.toCaseFolded())) {
            seen.insert(b.header.name.toCaseFolded());
            names.append(b.header.name);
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

    edit(path, [&](Document& doc) {
        const qsizetype bi = findBlock(doc, section);
        if (bi < 0) {
            if (Line* last = lastLine(doc); last && last->eol.isEmpty())
                last->eol = QStringLiteral("\r\n");
            Block b;
            b.hasHeader = true;
            b.header = makeLine(QLatin1Char('[') + section + QLatin1Char(']'));
            b.lines.append(makeLine(k + QLatin1Char('=') + v));
            const QString name = b.header.name.toCaseFolded();
            doc.blocks.append(std::move(b));
            if (!doc.sections.contains(name))
                doc.sections.insert(name, doc.blocks.size() - 1);
            return true;
        }
        Block& b = doc.blocks[bi];
        indexBlock(b);
        const auto found = b.writeIndex.constFind(k.toCaseFolded());
        if (found != b.writeIndex.constEnd()) {
            // As the profile functions do: the line is replaced, its name kept.
            Line& l = b.lines[*found];
            const bool hadValue = l.hasValue;
            l.text = l.name + QLatin1Char('=') + v;
            classify(l);
            if (!hadValue)
                b.indexed = false;
            return true;
        }
        // A new key goes behind the section's last entry, before its blank lines.
        qsizetype at = b.lines.size();
        while (at > 0 && b.lines[at - 1].kind == Kind::Blank)
            --at;
        Line& before = at > 0 ? b.lines[at - 1] : b.header;
        if (before.eol.isEmpty())
            before.eol = QStringLiteral("\r\n");
        Line l = makeLine(k + QLatin1Char('=') + v);
        // Only blank lines move: the lookups stay right with the new entry added.
        b.writeIndex.insert(l.name.toCaseFolded(), at);
        b.readIndex.insert(readForm(l.name), at);
        b.lines.insert(at, std::move(l));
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
        const qsizetype bi = findBlock(doc, section);
        if (bi >= 0) {
            const Block& b = doc.blocks[bi];
            indexBlock(b);
            const auto found = b.readIndex.constFind(key);
            if (found != b.readIndex.constEnd())
                return readForm(b.lines[*found].value);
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
        const qsizetype bi = findBlock(doc, section);
        if (bi < 0)
            return false;
        if (key.isNull()) {
            doc.blocks.removeAt(bi);
            doc.indexed = false;
            return true;
        }
        Block& b = doc.blocks[bi];
        indexBlock(b);
        const auto found = b.writeIndex.constFind(trimmedWhite(key).toCaseFolded());
        if (found == b.writeIndex.constEnd())
            return false;
        b.lines.removeAt(*found);
        b.indexed = false;
        return true;
    });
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
        error_ = path_ + QStringLiteral(": cannot be read, not written");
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
