// Google Benchmark programs: the usual console table, and one figure line
// (KvzFigure.h) per benchmark run. A figure names the run it comes from
// (its name and arguments), what it is called in the table of
// figures and its goal; by default the run's real time per iteration in the
// run's time unit, or one of its counters. A run without an entry is printed
// under its own name without a goal; a run that failed prints "n/a" with
// its message.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "KvzFigure.h"

namespace kvzbench {

struct BenchFigure {
    std::string run;      // the benchmark and its arguments, e.g. "BM_RebuildForZoneCount/20/270"
    std::string name;     // the figure's name
    std::string goal;     // "<=5", ">=0.8" or "-"
    std::string counter;  // empty: real time per iteration; else this counter's value
    std::string unit;     // the counter's unit (the time unit of the run otherwise)
    std::string note;
    bool cpuTime = false;      // the CPU time per iteration instead of the real time
    bool countersNote = false; // the run's counters make up the note
};

class FigureReporter : public benchmark::ConsoleReporter {
public:
    explicit FigureReporter(std::vector<BenchFigure> figures)
        : benchmark::ConsoleReporter(OO_Tabular), figures_(std::move(figures)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        std::ostream& out = GetOutputStream();
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string full = run.run_name.function_name +
                                     (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args);
            bool listed = false;
            for (const BenchFigure& f : figures_) {
                if (f.run != full) continue;
                listed = true;
                out << Line(run, f);
            }
            if (!listed) out << Line(run, BenchFigure{full, full, "-", {}, {}, {}});
        }
        out.flush();
    }

private:
    static std::string Note(const Run& run, const BenchFigure& f)
    {
        std::string note = f.note;
        if (f.cpuTime)
            note += (note.empty() ? "" : "; ") + std::string("CPU time, ") + std::to_string(run.iterations) +
                    " iterations";
        if (f.countersNote)
            for (const auto& [name, counter] : run.counters)
                note += (note.empty() ? "" : ", ") + FigureValue(std::round(counter.value)) + " " + name;
        return note;
    }

    static std::string Line(const Run& run, const BenchFigure& f)
    {
        const std::string unit = f.counter.empty() ? benchmark::GetTimeUnitString(run.time_unit) : f.unit;
        if (run.error_occurred) return FigureLine(f.name, "n/a", unit, f.goal, run.error_message);
        if (f.counter.empty()) {
            const double value = f.cpuTime ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            return FigureLine(f.name, FigureValue(value), unit, f.goal, Note(run, f));
        }
        const auto c = run.counters.find(f.counter);
        if (c == run.counters.end()) return FigureLine(f.name, "n/a", unit, f.goal, "no counter " + f.counter);
        return FigureLine(f.name, FigureValue(c->second.value), unit, f.goal, f.note);
    }

    std::vector<BenchFigure> figures_;
};

// Runs the benchmarks chosen on the command line (all by default).
inline int RunBenchmarks(int argc, char** argv, std::vector<BenchFigure> figures)
{
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter(std::move(figures));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kvzbench
