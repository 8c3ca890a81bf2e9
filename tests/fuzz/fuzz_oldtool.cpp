// The reader of old-format tools: a view file (".CPF") and TOOL.CFG from a
// removable drive, fed straight from the fuzzer's bytes.

#include "tools/OldToolReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto view = OldTool::ParseView(bytes)) {
        // Whatever was read stays within what was given.
        if (view->picture.size() > bytes.size() || view->targets.size() != view->touchAreas.size())
            __builtin_trap();
    }
    const OldTool::Config config = OldTool::ParseConfig(bytes);
    if (config.zoneNames.size() != 270)
        __builtin_trap();
    return 0;
}
