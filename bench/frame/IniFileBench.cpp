// The settings engine where many keys move at once: the first load of a new
// tool (every default written back into a new SETTINGS.INI), a recipe of
// 10,000 keys written in one batch, and one key read from a 150 KB settings
// file that has not changed. And what it holds: one key read from each of
// 100 recipes, the recipe chooser over them, and the peak while a file is
// parsed. Every figure is printed as a KVZ-FIGURE line.
#include "KvzBenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include "HeapCount.h"
#include "parameters/RecipeChooser.h"

#include "devices/BusLibrary.h"
#include "devices/Model.h"
#include "devices/kvzDatabase.h"
#include "station/ActiveTool.h"
#include "frame/ErrPtnr.h"
#include "frame/IniFile.h"
#include "frame/LNG_Main.h"
#include "frame/Paths.h"
#include "frame/ProgramState.h"

namespace {

int countEntries(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        n += line.contains('=') ? 1 : 0;
    return n;
}

// LoadActiveTool as the station runs it for a tool that has no SETTINGS.INI
// yet: 270 identified zones, every group and zone default written back.
void BM_FirstLoadOfANewTool(benchmark::State& state) {
    QTemporaryDir work;
    Functions::SetAppPath(work.path());
    Functions::SetWorkDir(work.path());
    IniFile::ClearCache();
    LNG_Main::SetLngId(1);
    KvzModel::Reset();
    ZoneCount = 270;
    for (int z = 1; z <= 270; ++z)
        Zones(z).Init(int16_t(z), int16_t((z - 1) / 15 + 1), int16_t((z - 1) % 15 + 1));
    Station::SetActiveToolDirectorys();
    if (ToolSettingsIni.isEmpty()) {
        state.SkipWithError("no tool folder");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(ToolSettingsIni);
        IniFile::ClearCache();
        state.ResumeTiming();
        Station::LoadActiveTool();
    }
    state.counters["keys"] = countEntries(ToolSettingsIni);
    kvzDatabase::Reset();
    Functions::ResetActiveTool();
}
BENCHMARK(BM_FirstLoadOfANewTool)->Unit(benchmark::kMillisecond);

// The same traffic without the tool around it: 600 defaults written back
// into a new file, key by key (one file replacement each) or in one batch.
void BM_600DefaultsWrittenBack(benchmark::State& state) {
    const bool batched = state.range(0) != 0;
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    const QString file = work.filePath("SETTINGS.INI");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        IniFile::ClearCache();
        state.ResumeTiming();
        std::optional<IniFile::WriteBatch> batch;
        if (batched)
            batch.emplace(file);
        for (int z = 1; z <= 300; ++z) {
            const QString section = QStringLiteral("ZONE_%1").arg(z, 3, 10, QLatin1Char('0'));
            IniFile::GetIni(section, QStringLiteral("NAME"), section, file, true);
            IniFile::GetIni(section, QStringLiteral("GROUP"), QStringLiteral("0"), file, true);
        }
    }
    state.counters["keys"] = countEntries(file);
}
BENCHMARK(BM_600DefaultsWrittenBack)->ArgName("batch")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A recipe: 10,000 keys set in one batch and written, into a new file or
// over the same keys of an existing one; in 250 sections or all in one.
void BM_BatchOf10000Keys(benchmark::State& state) {
    const bool existing = state.range(0) != 0;
    const int sections = int(state.range(1));
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    const QString file = work.filePath("RECIPE.RZP");
    QStringList names, keys;
    for (int s = 0; s < sections; ++s)
        names << QStringLiteral("Z%1").arg(s + 1, 3, 10, QLatin1Char('0'));
    for (int k = 0; k < 10000 / sections; ++k)
        keys << QStringLiteral("P%1").arg(k + 1, 2, 10, QLatin1Char('0'));
    int round = 0;
    auto writeAll = [&] {
        IniFile::WriteBatch batch(file);
        for (const QString& s : names)
            for (const QString& k : keys)
                IniFile::SetIni(s, k, QString::number(200 + round), file);
        if (!batch.Commit())
            state.SkipWithError("the batch was not written");
    };
    IniFile::ClearCache();
    if (existing)
        writeAll();
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        if (!existing)
            QFile::remove(file);
        IniFile::ClearCache();
        state.ResumeTiming();
        writeAll();
    }
    state.counters["keys"] = countEntries(file);
    state.counters["KB"] = double(QFileInfo(file).size()) / 1024.0;
}
BENCHMARK(BM_BatchOf10000Keys)
    ->ArgNames({"existing", "sections"})
    ->Args({0, 250})
    ->Args({1, 250})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// One key of a 150 KB settings file that has not changed, a different
// section at every read.
void BM_ReadOneKeyOf150KB(benchmark::State& state) {
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    const QString file = work.filePath("SETTINGS.INI");
    QByteArray content;
    int zones = 0;
    while (content.size() < 150 * 1024) {
        ++zones;
        content += QStringLiteral("[ZONE_%1]\r\n").arg(zones, 3, 10, QLatin1Char('0')).toLatin1();
        for (int k = 0; k < 24; ++k)
            content += "KEY" + QByteArray::number(k) + "=value of key " + QByteArray::number(k) + "\r\n";
    }
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    // Written a while ago: not within the clock tick of its last change.
    const struct timespec past[2] = {{1700000000, 0}, {1700000000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), past, 0);
    IniFile::ClearCache();
    QStringList sections;
    for (int z = 1; z <= zones; ++z)
        sections << QStringLiteral("ZONE_%1").arg(z, 3, 10, QLatin1Char('0'));
    IniFile::GetIni(sections.first(), "KEY0", "", file);  // parsed once
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& section = sections[i++ % sections.size()];
        benchmark::DoNotOptimize(IniFile::GetIni(section, QStringLiteral("KEY17"), QString(), file));
    }
    state.counters["KB"] = double(content.size()) / 1024.0;
}
BENCHMARK(BM_ReadOneKeyOf150KB)->Unit(benchmark::kMicrosecond);

// ---- what the engine holds ----------------------------------------------------------

constexpr double kMB = 1024.0 * 1024.0;

// The resident size of this process in bytes, after the allocator gave back
// what it could: what the station's memory figure shows.
double ResidentBytes() {
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024.0;
    return -1;
}

void Figure(const QString& name, double value, const QString& unit, const QString& goal, const QString& note) {
    std::printf("KVZ-FIGURE|%s|%s|%s|%s|%s\n", qPrintable(name), qPrintable(QString::number(value, 'f', value < 10 ? 2 : 1)),
                qPrintable(unit), qPrintable(goal), qPrintable(note));
    std::fflush(stdout);
}

// A recipe of 270 zones with 36 values each and a GLOBAL section, as a save
// writes it (about 104 KB); or one of tiny sections, a Version each.
QByteArray RecipeText(int seed, int zones, bool tiny) {
    QByteArray text;
    for (int z = 1; z <= zones; ++z) {
        text += "[ZONE_" + QByteArray::number(z) + "]\r\nVersion=" + (tiny ? "0" : "3") + "\r\n";
        for (int p = 1; !tiny && p <= 36; ++p)
            text += "P" + QByteArray::number(p).rightJustified(2, '0') + "=" + QByteArray::number(1000 + (seed * 7 + z * 13 + p * 31) % 9000) + "\r\n";
    }
    if (!tiny) {
        text += "[GLOBAL]\r\n";
        for (int g = 0; g < 24; ++g)
            text += "GC" + QByteArray::number(g) + "=" + QByteArray::number(g * 11) + "\r\n";
    }
    return text;
}

bool WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

// The heap at its peak while the file is parsed and one key read, as times
// the file's size.
double ParsingPeak(const QString& file) {
    IniFile::ClearCache();
    const long long base = heapcount::InUse();
    heapcount::ResetPeak();
    benchmark::DoNotOptimize(IniFile::GetIni(QStringLiteral("ZONE_1"), QStringLiteral("Version"), QString(), file));
    const double peak = double(heapcount::Peak() - base);
    IniFile::ClearCache();
    return peak / double(QFileInfo(file).size());
}

void MemoryFigures() {
    QTemporaryDir work;
    Functions::SetWorkDir(work.path());
    const QString folder = work.filePath(QStringLiteral("parameter")) + QLatin1Char('/');
    QDir().mkpath(folder);
    QStringList files;
    qint64 bytes = 0;
    for (int r = 0; r < 100; ++r) {
        files << folder + QStringLiteral("R%1.RZP").arg(r, 3, 10, QLatin1Char('0'));
        const QByteArray text = RecipeText(r, 270, false);
        bytes += text.size();
        if (!WriteFile(files.last(), text)) {
            Figure(QStringLiteral("settings engine: one key of each of 100 recipes, memory added"), 0, "MB", "<=60",
                   QStringLiteral("n/a: cannot write the recipes"));
            return;
        }
    }
    const QString sizes = QStringLiteral("100 recipes of 270 x 36 values, %1 KB each").arg(bytes / 100 / 1024);

    IniFile::ClearCache();
    double rss = ResidentBytes();
    long long heap = heapcount::InUse();
    for (const QString& f : std::as_const(files))
        benchmark::DoNotOptimize(IniFile::GetIni(QStringLiteral("ZONE_1"), QStringLiteral("Version"), QString(), f));
    Figure(QStringLiteral("settings engine: one key of each of 100 recipes, memory added"), (ResidentBytes() - rss) / kMB,
           "MB", "<=60",
           QStringLiteral("resident; heap held %1 MB; %2").arg((heapcount::InUse() - heap) / kMB, 0, 'f', 1).arg(sizes));

    // The chooser with 18 masters of 15 zones each: one Version per master.
    QList<RecipeChooser::FirstZone> masters;
    for (int m = 0; m < 18; ++m)
        masters.append({1 + 15 * m, 3});
    IniFile::ClearCache();
    rss = ResidentBytes();
    heap = heapcount::InUse();
    const QList<RecipeChooser::Entry> listed = RecipeChooser::List(folder, masters);
    Figure(QStringLiteral("recipe chooser over 100 recipes, memory added"), (ResidentBytes() - rss) / kMB, "MB", "<=20",
           QStringLiteral("resident; heap held %1 MB; %2 listed, 18 masters")
               .arg((heapcount::InUse() - heap) / kMB, 0, 'f', 1)
               .arg(listed.size()));
    IniFile::ClearCache();

    Figure(QStringLiteral("settings engine: parsing peak, recipe of 270 x 36 values"), ParsingPeak(files.first()),
           "x file size", "<=4",
           QStringLiteral("heap at its peak while parsed and one key read; %1 KB").arg(QFileInfo(files.first()).size() / 1024));
    const QString tiny = folder + QStringLiteral("TINY.RZP");
    const int zones = 600000;  // sections of about 26 bytes: 15 MB, below the engine's limit
    if (!WriteFile(tiny, RecipeText(0, zones, true)))
        return;
    Figure(QStringLiteral("settings engine: parsing peak, recipe of tiny sections"), ParsingPeak(tiny), "x file size", "<=4",
           QStringLiteral("%1 MB, %2 sections of one Version each").arg(QFileInfo(tiny).size() / kMB, 0, 'f', 1).arg(zones));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    MemoryFigures();
    auto figure = [](const char* run, const char* name, const char* goal) {
        kvzbench::BenchFigure f{run, name, goal, {}, {}, {}};
        f.countersNote = true;
        return f;
    };
    return kvzbench::RunBenchmarks(
        argc, argv,
        {figure("BM_FirstLoadOfANewTool", "settings engine: first load of a new tool (270 zones)", "<=200"),
         figure("BM_600DefaultsWrittenBack/batch:0", "settings engine: 600 defaults written back one by one", "-"),
         figure("BM_600DefaultsWrittenBack/batch:1", "settings engine: 600 defaults written back in one batch", "-"),
         figure("BM_BatchOf10000Keys/existing:0/sections:250",
                "settings engine: batch of 10,000 keys, new file, 250 sections", "<=100"),
         figure("BM_BatchOf10000Keys/existing:1/sections:250",
                "settings engine: batch of 10,000 keys over an existing file", "<=100"),
         figure("BM_BatchOf10000Keys/existing:0/sections:1",
                "settings engine: batch of 10,000 keys, new file, one section", "<=100"),
         figure("BM_ReadOneKeyOf150KB", "settings engine: one key of an unchanged 150 KB file", "<=20")});
}
