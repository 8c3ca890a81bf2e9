// The gateway's reception: the second master's bytes and the bus's answers.
// Input: MASTERADR (2 bytes), number of entries (1 byte), then the stream of
// the second master; after a 0xFF byte, answers from the bus separated by
// 0xFE (a 0xFD answer stands for "no complete answer"). In the stream and the
// answers 0xFC stands for the checksum digits.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BusFrame.h"
#include "FuzzInput.h"
#include "Gateway.h"

using namespace kvz485;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    int masterAdr = static_cast<int16_t>(data[0] | (data[1] << 8));
    int entries = data[2] % 40;
    const uint8_t* p = data + 3;
    const uint8_t* end = data + size;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(p, 0xFF, static_cast<std::size_t>(end - p)));
    const uint8_t* streamEnd = split ? split : end;

    std::vector<std::pair<const uint8_t*, std::size_t>> answers;
    if (split) {
        const uint8_t* a = split + 1;
        while (a <= end) {
            const uint8_t* sep = static_cast<const uint8_t*>(std::memchr(a, 0xFE, static_cast<std::size_t>(end - a)));
            const uint8_t* e = sep ? sep : end;
            answers.emplace_back(a, static_cast<std::size_t>(e - a));
            if (!sep) break;
            a = sep + 1;
        }
    }

    const std::string stream = kvz485fuzz::WithChecksums(p, static_cast<std::size_t>(streamEnd - p));
    GatewayReception rx(masterAdr);
    std::size_t next = 0;
    for (char byte : stream) {
        GatewayReception::Step s = rx.Feed(byte, entries);
        if (rx.State() < 0 || rx.State() > 3) std::abort();
        if (s == GatewayReception::Step::Forward) {
            const char* f = rx.Frame();
            std::size_t n = strnlen(f, GatewayFrameSize);
            if (n == GatewayFrameSize || n < 6 || f[0] != 'G' || f[n - 1] != ETX) std::abort();
            if (rx.BusIndex() >= entries) std::abort();
            if (next < answers.size()) {
                auto [a, len] = answers[next++];
                bool complete = !(len == 1 && a[0] == 0xFD);
                kvz485fuzz::Text answer(kvz485fuzz::WithChecksums(a, len), AnswerTextSize - 1);
                rx.Answered(complete, answer.get());
            } else {
                rx.Answered(true, f);  // an echo
            }
        } else if (s == GatewayReception::Step::RepeatAnswer) {
            if (!rx.Pending()) std::abort();
        }
        if (strnlen(rx.Answer(), AnswerTextSize) == AnswerTextSize) std::abort();
    }
    return 0;
}
