#include "frame/IniFile.h"

#include "frame/Cp1252.h"
#include "frame/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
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

struct ParsedFile {
    Stamp stamp;
    // Read within a clock tick of its last change: a same-size edit in that
    // tick would leave the stamp as it is, so the next access reads again.
    bool racy = false;
    // The file is there but could not be read whole: writing our copy back
    // would lose the rest, so it is not written.
    bool unreadable = false;
    QList<Line> lines;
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
    const QString t = trimmedWhite(line.text);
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

QList<Line> parse(const QString& content) {
    QList<Line> lines;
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
        lines.append(line);
    }
    return lines;
}

// Lines of a section: [first, last) after its header; header index or -1.
struct SectionRange {
    qsizetype header = -1;
    qsizetype first = 0;
    qsizetype last = 0;
};

SectionRange findSection(const QList<Line>& lines, const QString& section) {
    SectionRange r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Kind::Section && lines[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            r.header = i;
            r.first = i + 1;
            r.last = i + 1;
            while (r.last < lines.size() && lines[r.last].kind != Kind::Section)
                ++r.last;
            break;
        }
    }
    return r;
}

std::recursive_mutex g_mutex;
QHash<QString, ParsedFile> g_files;

// The one-section cache: consecutive reads of one section search in memory.
struct SectionCache {
    bool valid = false;
    QString file;
    QString section;
    Stamp stamp;
    bool racy = false;
    QString text;
} g_cache;

void forgetCachedSection(const QString& path, const QString& section) {
    if (g_cache.valid && g_cache.file == path && g_cache.section == section)
        g_cache.valid = false;
}

bool changedJustNow(const Stamp& s) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageNs = (qint64(now.tv_sec) - s.mtimeSec) * 1000000000LL + (now.tv_nsec - s.mtimeNsec);
    // A time in the future (the clock was set back) is no risk: the next edit
    // stamps the file with the present and so changes the stamp.
    return ageNs >= 0 && ageNs < 50000000LL;  // 50 ms, well above the file systems' tick
}

const ParsedFile& load(const QString& path) {
    const Stamp now = stampOf(path);
    auto it = g_files.find(path);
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
        pf.lines = parse(Cp1252::decode(bytes));
    }
    return *g_files.insert(path, pf);
}

// Replaces the file in one step; a refused write leaves the old file and
// stores nothing, as the profile functions do.
bool store(const QString& path, const QList<Line>& lines) {
    QString content;
    for (const Line& l : lines)
        content += l.text + l.eol;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning("IniFile: cannot write %s: %s", qPrintable(path), qPrintable(out.errorString()));
        return false;
    }
    out.write(Cp1252::encode(content));
    if (!out.commit()) {
        qWarning("IniFile: cannot write %s: %s", qPrintable(path), qPrintable(out.errorString()));
        g_files.remove(path);
        return false;
    }
    ParsedFile pf;
    pf.stamp = stampOf(path);
    pf.lines = lines;
    g_files.insert(path, pf);
    return true;
}

QString sectionText(const QString& path, const QString& section, Stamp* stamp = nullptr,
                    bool* racy = nullptr) {
    const ParsedFile& pf = load(path);
    if (stamp)
        *stamp = pf.stamp;
    if (racy)
        *racy = pf.racy;
    const SectionRange r = findSection(pf.lines, section);
    QString text;
    if (r.header < 0)
        return text;
    for (qsizetype i = r.first; i < r.last; ++i) {
        const Line& l = pf.lines[i];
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
    if (file.isEmpty())
        return resolveCase(Functions::WorkDir() + QStringLiteral("/kvz.ini"));
    QString path = file;
    const bool relative = path.startsWith(QLatin1Char('\\')) || !(path.startsWith(QLatin1Char('/')));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative) {
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        path = Functions::WorkDir() + QLatin1Char('/') + path;
    }
    return resolveCase(path);
}

QString GetIniSection(const QString& section, const QString& file) {
    std::lock_guard lock(g_mutex);
    return sectionText(ResolveFile(file), section);
}

QStringList GetIniSectionList(const QString& section, const QString& file) {
    QString text = GetIniSection(section, file);
    if (text.isEmpty())
        return {};
    text.chop(1);  // the last entry's NUL
    return text.split(QChar(0));
}

QString GetIni(const QString& section, const QString& key, const QString& defaultValue,
               const QString& file, bool writeDefault) {
    std::lock_guard lock(g_mutex);
    const QString path = ResolveFile(file);
    const Stamp now = stampOf(path);
    if (!(g_cache.valid && g_cache.file == path && g_cache.section == section && g_cache.stamp == now &&
          !g_cache.racy)) {
        g_cache.file = path;
        g_cache.section = section;
        g_cache.text = sectionText(path, section, &g_cache.stamp, &g_cache.racy);
        g_cache.valid = true;
    }
    // A key matches only a whole entry name: TIME must not find DIAGTIME.
    if (!key.contains(QLatin1Char('=')) && !key.contains(QChar(0))) {
        const QString& text = g_cache.text;
        const QString probe = key + QLatin1Char('=');
        qsizetype pos = 0;
        while (pos < text.size()) {
            if (QStringView(text).mid(pos).startsWith(probe)) {
                const qsizetype start = pos + probe.size();
                qsizetype end = text.indexOf(QChar(0), start);
                if (end < 0)
                    end = text.size();
                return text.mid(start, end - start);
            }
            const qsizetype nul = text.indexOf(QChar(0), pos);
            if (nul < 0)
                break;
            pos = nul + 1;
        }
    }
    const QString trimmed = trimBlanks(defaultValue);
    if (writeDefault)
        SetIni(section, key, trimmed, file);
    return trimmed;
}

void SetIni(const QString& section, const QString& key, const QString& value, const QString& file) {
    QString v = trimBlanks(value);
    const qsizetype nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v = trimBlanks(v.left(nul));
    if (v.isEmpty())
        return;
    std::lock_guard lock(g_mutex);
    const QString path = ResolveFile(file);
    forgetCachedSection(path, section);
    const QString k = trimmedWhite(key);
    if (!writableName(section, k)) {
        qWarning("IniFile: refused to write section \"%s\" key \"%s\"", qPrintable(section), qPrintable(key));
        return;
    }
    // Every line break, also a lone CR or LF, so no value can start a new line.
    v.replace(QStringLiteral("\r\n"), QStringLiteral("~~"));
    v.replace(QLatin1Char('\r'), QStringLiteral("~~"));
    v.replace(QLatin1Char('\n'), QStringLiteral("~~"));

    const ParsedFile& pf = load(path);
    if (pf.unreadable) {
        qWarning("IniFile: cannot read %s, not written", qPrintable(path));
        return;
    }
    QList<Line> lines = pf.lines;
    const SectionRange r = findSection(lines, section);
    if (r.header >= 0) {
        for (qsizetype i = r.first; i < r.last; ++i) {
            Line& l = lines[i];
            if (l.kind == Kind::Entry && l.name.compare(k, Qt::CaseInsensitive) == 0) {
                l.text = l.name + QLatin1Char('=') + v;
                classify(l);
                store(path, lines);
                return;
            }
        }
        qsizetype at = r.last;
        while (at > r.first && lines[at - 1].kind == Kind::Blank)
            --at;
        Line l;
        l.text = k + QLatin1Char('=') + v;
        l.eol = QStringLiteral("\r\n");
        classify(l);
        if (at > 0 && lines[at - 1].eol.isEmpty())
            lines[at - 1].eol = QStringLiteral("\r\n");
        lines.insert(at, l);
    } else {
        if (!lines.isEmpty() && lines.last().eol.isEmpty())
            lines.last().eol = QStringLiteral("\r\n");
        Line h;
        h.text = QLatin1Char('[') + section + QLatin1Char(']');
        h.eol = QStringLiteral("\r\n");
        classify(h);
        Line l;
        l.text = k + QLatin1Char('=') + v;
        l.eol = QStringLiteral("\r\n");
        classify(l);
        lines.append(h);
        lines.append(l);
    }
    store(path, lines);
}

void DelIni(const QString& file, const QString& section, const QString& key) {
    std::lock_guard lock(g_mutex);
    const QString path = ResolveFile(file);
    forgetCachedSection(path, section);
    const ParsedFile& pf = load(path);
    if (!pf.stamp.exists || pf.unreadable)
        return;
    QList<Line> lines = pf.lines;
    const SectionRange r = findSection(lines, section);
    if (r.header < 0)
        return;
    if (key.isNull()) {
        lines.remove(r.header, r.last - r.header);
    } else {
        const QString k = trimmedWhite(key);
        qsizetype i = r.first;
        while (i < r.last && !(lines[i].kind == Kind::Entry && lines[i].name.compare(k, Qt::CaseInsensitive) == 0))
            ++i;
        if (i == r.last)
            return;
        lines.remove(i);
    }
    store(path, lines);
}

void ClearCache() {
    std::lock_guard lock(g_mutex);
    g_files.clear();
    g_cache = SectionCache{};
}

}  // namespace IniFile
