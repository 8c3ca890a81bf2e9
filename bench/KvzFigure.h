// One line per figure, the form scripts/bench-all.sh collects from every
// benchmark program:
//
//   KVZ-FIGURE|<figure name>|<value>|<unit>|<goal>|<note>
//
// The goal is "<=x", ">=x" or "-" for none; a figure that cannot be measured
// here has the value "n/a" and its reason as note. Plain C++ so that the bus
// library's programs use it too.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace kvzbench {

// A field never carries the separator or a line break.
inline std::string FigureField(std::string s)
{
    for (char& c : s) {
        if (c == '|') c = '/';
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

// About four significant digits, without an exponent; whole numbers whole.
inline std::string FigureValue(double v)
{
    if (!std::isfinite(v)) return "n/a";
    const double a = std::fabs(v);
    const int decimals = v == std::floor(v) || a >= 1000 ? 0 : a >= 100 ? 1 : a >= 10 ? 2 : a >= 1 ? 3 : a >= 0.01 ? 4 : 6;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

inline std::string FigureLine(const std::string& name, const std::string& value, const std::string& unit,
                              const std::string& goal, const std::string& note)
{
    return "KVZ-FIGURE|" + FigureField(name) + "|" + FigureField(value) + "|" + FigureField(unit) + "|" +
           FigureField(goal.empty() ? "-" : goal) + "|" + FigureField(note) + "\n";
}

inline void PrintFigureLine(const std::string& line)
{
    std::fflush(stdout);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

inline void Figure(const std::string& name, double value, const std::string& unit, const std::string& goal = "-",
                   const std::string& note = {})
{
    PrintFigureLine(FigureLine(name, FigureValue(value), unit, goal, note));
}

inline void NotMeasured(const std::string& name, const std::string& unit, const std::string& goal,
                        const std::string& reason)
{
    PrintFigureLine(FigureLine(name, "n/a", unit, goal, reason));
}

}  // namespace kvzbench
