/*
 * Turns the argument list into Options, stopping at the first unknown option or missing value with
 * error set to its text, and then rejects the combinations the options exclude.
 */
#include "Options.h"

#include "SimServer.h"

namespace kvzsim {

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    bool baudGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            // A value must be present and non-empty, so "--config" as the last word fails.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--config") {
            if (!value(o.config)) return std::nullopt;
        } else if (a == "--serial") {
            if (!value(o.serial)) return std::nullopt;
        } else if (a == "--baud") {
            std::string b;
            if (!value(b)) return std::nullopt;
            // Only up to seven plain digits are converted, which stays within int; anything else
            // becomes 0 and BaudConstant judges it like any other rate.
            o.baud = b.size() <= 7 && b.find_first_not_of("0123456789") == std::string::npos ? std::stoi(b) : 0;
            if (!BaudConstant(o.baud)) {
                error = "unsupported baud rate " + b;
                return std::nullopt;
            }
            baudGiven = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--show") {
            o.show = true;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Checked after the loop, so --baud may come before or after --serial.
    if (baudGiven && o.serial.empty()) {
        error = "--baud needs --serial";
        return std::nullopt;
    }
    if (o.headless && o.show) {
        error = "--headless and --show exclude each other";
        return std::nullopt;
    }
    return o;
}

}  // namespace kvzsim
