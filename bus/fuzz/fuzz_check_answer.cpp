// CheckAnswer on any answer text the port can hand over (1024 characters at
// most), and the items of whatever it accepted. 0xFC stands for a checksum.
#include <cstdlib>
#include <cstring>

#include "BusFrame.h"
#include "FuzzInput.h"

using namespace kvz485;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvz485fuzz::Text answer(kvz485fuzz::WithChecksums(data, size), AnswerTextSize - 1);
    std::size_t before = std::strlen(answer.get());
    int16_t r = CheckAnswer(answer.get());
    switch (r) {
    case AnswerAck:
    case AnswerNak:
    case BusOk:
    case BusChecksumError:
    case BusRefused:
    case BusUnusable: break;
    default: std::abort();
    }
    if (std::strlen(answer.get()) > before) std::abort();
    if (r <= 0) {
        AnswerItems items = ParseAnswerItems(answer.get());
        if (items.size() > before) std::abort();
    }
    return 0;
}
