// ParseAnswerItems on any text, checked or not.
#include <cstdlib>

#include "BusFrame.h"
#include "FuzzInput.h"

using namespace kvz485;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvz485fuzz::Text answer(data, size, AnswerTextSize - 1);
    AnswerItems items = ParseAnswerItems(answer.get());
    // Each ACK or NAK item takes one input byte and each value takes at least one character, so
    // more items than bytes would mean reading beyond the text.
    if (items.size() > size) std::abort();
    for (const AnswerItem& it : items)
        if (it.kind != AnswerKind::Value && it.value != 0) std::abort();
    return 0;
}
