// The settings engine where many keys move at once: the first load of a new
// tool (every default written back into a new SETTINGS.INI), a recipe of
// 10,000 keys written in one batch, and one key read from a 150 KB settings
// file that has not changed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ErrPtnr::SetAnswerProvider([](const ErrPtnr::Report&) { return int16_t(ErrPtnr::Leave); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
