/*
 * Answers slow questions about drives and tool folders (free space, tool names, tool facts, a
 * tool's contents) off the calling thread, each within one shared time limit. Each public function
 * runs its work through OffThread::Run, and where several items are asked, askEach gives each item
 * a detached thread of its own and collects what comes back in time. A question that does not end
 * in time leaves its answer empty: nullopt, an unanswered probe, default facts or an empty list.
 * The space source can be swapped at any time; each call copies it once at its start.
 */
#include "tools/Drives.h"

#include "platform/OffThread.h"
#include "platform/PathMatch.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Drives {

namespace {

// Milliseconds; atomic so it can be set and read from different threads without the mutex.
std::atomic<int> g_timeOut{2000};
std::mutex g_sourceMutex;
// Empty means sizes come from the file system; guarded by g_sourceMutex.
SpaceSource g_source;

// Returns a copy, so the caller can use it without holding the lock while it waits on a drive.
SpaceSource source() {
    std::lock_guard lock(g_sourceMutex);
    return g_source;
}

// Always has a value; a missing answer only comes from a replaced source or a timeout.
std::optional<Space> fileSystemSpace(const QString& root) {
    return Space{Volumes::TotalBytes(root), Volumes::AvailableBytes(root)};
}

// Runs one question per item, each on a thread of its own, and waits at most
// limitMs for all of them; an item whose question has not ended by then
// stays empty. Runs on a worker thread (never the user-interface thread).
template <class In, class Out>
std::vector<std::optional<Out>> askEach(const QList<In>& items, std::function<Out(const In&)> ask, int limitMs) {
    // Held through shared_ptr because detached threads may finish after askEach returns and must
    // still write into live state.
    struct Shared {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::optional<Out>> results;
        int pending = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->results.resize(size_t(items.size()));
    shared->pending = int(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The item and the question are copied into each thread, so none of them depends on the
        // caller's list.
        std::thread([shared, i, item = items[i], ask] {
            Out out = ask(item);
            std::lock_guard lock(shared->mutex);
            shared->results[size_t(i)] = std::move(out);
            --shared->pending;
            shared->cv.notify_all();
        }).detach();
    }
    std::unique_lock lock(shared->mutex);
    // Returns at the last answer or at the limit, whichever comes first; the predicate also covers
    // spurious wakeups. With three items and 2000 ms, two answering at 100 ms and one hanging, the
    // result is {a, b, empty} after 2000 ms.
    shared->cv.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return shared->pending == 0; });
    return shared->results;  // a copy: late answers land in the shared state only
}

// Returns no names for a path that is not a folder; entries starting with a dot are skipped, which
// also drops "." and "..".
QStringList subFolders(const QString& folder) {
    QStringList names;
    const QString dir = PathMatch::ResolveCase(PathMatch::NativeSeparators(folder));
    if (!QFileInfo(dir).isDir())
        return names;
    const QString base = dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
    for (const QString& e : PathMatch::RawEntries(dir)) {
        if (e.startsWith(QLatin1Char('.')))
            continue;
        if (QFileInfo(base + e).isDir())
            names << e;
    }
    return names;
}

// Counts the entries of the parameter folder whose names match *.rzp, in any spelling of the
// folder name; maintenance is true when a wartung folder exists.
ToolFacts factsOf(const QString& tool) {
    ToolFacts f;
    const QString base = tool.endsWith(QLatin1Char('/')) ? tool : tool + QLatin1Char('/');
    const QString recipes = PathMatch::ResolveCase(base + QStringLiteral("parameter"));
    if (QFileInfo(recipes).isDir()) {
        for (const QString& e : PathMatch::RawEntries(recipes))
            if (PathMatch::WildcardMatch(QStringLiteral("*.rzp"), e))
                ++f.recipes;
    }
    f.maintenance = QFileInfo(PathMatch::ResolveCase(base + QStringLiteral("wartung"))).isDir();
    return f;
}

// Returns full paths of plain files only; a missing folder gives an empty list.
QStringList matching(const QString& base, const QString& folder, const QString& pattern) {
    QStringList out;
    const QString dir = PathMatch::ResolveCase(base + folder);
    if (!QFileInfo(dir).isDir())
        return out;
    for (const QString& e : PathMatch::RawEntries(dir)) {
        if (e == QLatin1String(".") || e == QLatin1String(".."))
            continue;
        if (PathMatch::WildcardMatch(pattern, e) && QFileInfo(dir + QLatin1Char('/') + e).isFile())
            out << dir + QLatin1Char('/') + e;
    }
    return out;
}

// view is set only when the PICS folder holds BILD000.INI, and manual only when Wartung holds
// index.htm; otherwise both keep their defaults.
Contents contentsOf(const QString& tool) {
    Contents c;
    const QString base = tool.endsWith(QLatin1Char('/')) ? tool : tool + QLatin1Char('/');
    if (QFileInfo(PathMatch::ResolveCase(base + QStringLiteral("PICS/BILD000.INI"))).isFile())
        c.view = PathMatch::ResolveCase(base + QStringLiteral("PICS"));
    if (QFileInfo(PathMatch::ResolveCase(base + QStringLiteral("Wartung/index.htm"))).isFile())
        c.manual = PathMatch::ResolveCase(base + QStringLiteral("Wartung"));
    c.recipes = matching(base, QStringLiteral("parameter"), QStringLiteral("*.rzp"));
    c.protocols = matching(base, QStringLiteral("LOGFILES"), QStringLiteral("*.log"));
    c.dayFiles = matching(base, QStringLiteral("LOGFILES"), QStringLiteral("*.cdb"));
    return c;
}

}  // namespace

// nullopt when the off-thread run did not finish within TimeOut().
std::optional<Contents> ContentsOf(const QString& toolFolder) {
    auto result = OffThread::Run<Contents>([toolFolder] { return contentsOf(toolFolder); }, TimeOut());
    if (!result)
        return std::nullopt;
    return *result;
}

int TimeOut() { return g_timeOut; }
void SetTimeOut(int ms) { g_timeOut = ms; }

void SetSpaceSource(SpaceSource s) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(s);
}

// Two limits apply: a volume whose question hangs is marked unanswered, and if the whole run
// overruns, the result is an empty list.
QList<Probe> ProbeVolumes(std::function<QString(const Volume&)> toolsFolderOf) {
    const int limit = TimeOut();
    const SpaceSource src = source();
    auto result = OffThread::Run<QList<Probe>>([limit, src, toolsFolderOf] {
        const QList<Volume> volumes = Volumes::List();
        QList<Probe> probes;
        for (const Volume& v : volumes) {
            Probe p;
            p.volume = v;
            // Without a mapping, a volume's tools folder is its root.
            p.toolsFolder = toolsFolderOf ? toolsFolderOf(v) : v.root;
            probes << p;
        }
        // Size and the folder's spelling in one question per volume: both
        // hang alike on a volume that does not answer.
        const auto answers = askEach<Probe, Probe>(
            probes,
            [src](const Probe& in) {
                Probe p = in;
                const auto s = src ? src(p.volume.root) : fileSystemSpace(p.volume.root);
                p.answered = s.has_value();
                if (s)
                    p.space = *s;
                const QString resolved = PathMatch::ResolveCase(p.toolsFolder);
                // The resolved spelling replaces the folder only when it is a directory, and then
                // always ends in a slash.
                if (QFileInfo(resolved).isDir())
                    p.toolsFolder = resolved.endsWith(QLatin1Char('/')) ? resolved : resolved + QLatin1Char('/');
                return p;
            },
            limit);
        // A probe with no answer keeps its volume and unresolved folder but reports answered
        // false.
        for (qsizetype i = 0; i < probes.size(); ++i) {
            const auto& a = answers[size_t(i)];
            if (a)
                probes[i] = *a;
            else
                probes[i].answered = false;
        }
        return probes;
    });
    return result.value_or(QList<Probe>());
}

// With a source set, the source is asked for the root of the volume holding path, or for path
// itself when no volume is found.
std::optional<Space> SpaceOf(const QString& path) {
    const int limit = TimeOut();
    const SpaceSource src = source();
    auto result = OffThread::Run<std::optional<Space>>([path, src] {
        if (src) {
            const auto v = Volumes::VolumeOf(path);
            return src(v ? v->root : path);
        }
        return fileSystemSpace(path);
    }, limit);
    if (!result)
        return std::nullopt;
    return *result;
}

// The list is padded with nullopt, so out[i] always belongs to toolsFolders[i] even if the run
// timed out.
QList<std::optional<QStringList>> ToolNames(const QStringList& toolsFolders) {
    const int limit = TimeOut();
    auto result = OffThread::Run<QList<std::optional<QStringList>>>([toolsFolders, limit] {
        const auto names = askEach<QString, QStringList>(toolsFolders, &subFolders, limit);
        QList<std::optional<QStringList>> out;
        for (const auto& n : names)
            out << n;
        return out;
    });
    QList<std::optional<QStringList>> out = result.value_or(QList<std::optional<QStringList>>());
    while (out.size() < toolsFolders.size())
        out << std::nullopt;
    return out;
}

// All folders go through askEach as one item, so the facts arrive together or not at all; padding
// with empty facts keeps the index match.
QList<ToolFacts> Facts(const QStringList& toolFolders) {
    const int limit = TimeOut();
    auto result = OffThread::Run<QList<ToolFacts>>([toolFolders, limit] {
        // One question per tool would be 200 threads for 200 tools: the
        // tools of one drive are asked together, one after the other.
        const auto facts = askEach<QStringList, QList<ToolFacts>>(
            QList<QStringList>{toolFolders},
            [](const QStringList& folders) {
                QList<ToolFacts> f;
                for (const QString& t : folders)
                    f << factsOf(t);
                return f;
            },
            limit);
        // front() exists because askEach was given exactly one item.
        return facts.front().value_or(QList<ToolFacts>());
    });
    QList<ToolFacts> out = result.value_or(QList<ToolFacts>());
    while (out.size() < toolFolders.size())
        out << ToolFacts{};
    return out;
}

}  // namespace Drives
