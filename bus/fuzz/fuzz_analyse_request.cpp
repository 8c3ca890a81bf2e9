// AnalyseRequest on any request text that fits the request store, then the
// conversion for old controllers and the checksum that the transaction adds.
#include <cstdlib>
#include <cstring>

#include "BusFrame.h"

using namespace kvz485;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BusRequest r;
    std::size_t n = size < RequestTextSize - 1 ? size : RequestTextSize - 1;
    std::memcpy(r.request, data, n);
    r.request[n] = '\0';
    if (!AnalyseRequest(r)) return 0;
    if (r.addressIndex >= 30) std::abort();
    if (r.Class() > ClassStatus) std::abort();
    if (n > 0 && ConvertOldParameterRead(r, 350) && AnalyseRequest(r) && r.addressIndex >= 30) std::abort();
    std::size_t before = strnlen(r.request, sizeof r.request);
    int sum = AppendChecksum(r.request, sizeof r.request);
    if (sum >= 0 && std::strlen(r.request) != before + 3) std::abort();
    if (sum < 0 && before + 4 <= sizeof r.request) std::abort();
    return 0;
}
