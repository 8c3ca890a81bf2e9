// CopyWrittenValues: a write request (what is behind the first byte) against
// a list of items (one item per byte of the head: ACK, NAK or a value).
#include <cstdlib>

#include "BusFrame.h"
#include "FuzzInput.h"

using namespace kvz485;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::size_t itemCount = data[0] % 64;
    if (itemCount > size - 1) itemCount = size - 1;
    AnswerItems items;
    for (std::size_t i = 0; i < itemCount; ++i) {
        uint8_t b = data[1 + i];
        AnswerItem it;
        it.kind = b % 3 == 0 ? AnswerKind::Ack : b % 3 == 1 ? AnswerKind::Nak : AnswerKind::Value;
        it.value = it.kind == AnswerKind::Value ? static_cast<int16_t>(b * 97 - 5000) : 0;
        items.push_back(it);
    }
    const uint8_t* rest = data + 1 + itemCount;
    kvz485fuzz::Text request(rest, size - 1 - itemCount, RequestTextSize - 1);
    AnswerItems copy = items;
    bool ok = CopyWrittenValues(request.get(), copy);
    if (copy.size() != items.size()) std::abort();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (copy[i].kind != items[i].kind) std::abort();
        if (items[i].kind != AnswerKind::Ack && copy[i].value != items[i].value) std::abort();
    }
    (void)ok;
    return 0;
}
