/*
 * Builds the simulator's socket folder from a non-empty XDG_RUNTIME_DIR, adding a missing slash,
 * or else under a per-user /tmp folder.
 */
#include "SimulatorFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace kvz485 {

std::string SimulatorFolder()
{
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (x && *x) {
        base = x;
        if (base.back() != '/') base += '/';
    } else {
        base = "/tmp/kvz-" + std::to_string(getuid()) + "/";
    }
    return base + "KVZ_SIM/";
}

}  // namespace kvz485
