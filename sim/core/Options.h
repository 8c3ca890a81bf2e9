#pragma once
// Command line of VORirezov.uve:
//   [--config FILE] [--serial DEVICE [--baud N]] [--headless] [--show]
#include <optional>
#include <string>
#include <vector>

namespace kvzsim {

struct Options {
    std::string config;
    std::string serial;
    int baud = 9600;
    bool headless = false;
    bool show = false;
};

// Nothing and an error text for an unknown option or a missing value.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace kvzsim
