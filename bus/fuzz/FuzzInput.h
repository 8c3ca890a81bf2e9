#pragma once
// Helpers of the fuzz targets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace kvz485fuzz {

// Fuzz input as a NUL-terminated text in a heap block of exactly its size, so
// that reading one byte past the terminator is a finding.
class Text {
public:
    Text(const uint8_t* data, std::size_t size, std::size_t maxChars)
    {
        std::size_t n = size < maxChars ? size : maxChars;
        p_.reset(new char[n + 1]);
        if (n) std::memcpy(p_.get(), data, n);
        p_[n] = '\0';
    }
    explicit Text(const std::string& s, std::size_t maxChars)
        : Text(reinterpret_cast<const uint8_t*>(s.data()), s.size(), maxChars) {}
    char* get() { return p_.get(); }

private:
    std::unique_ptr<char[]> p_;
};

// Checksums are a wall the fuzzer rarely climbs: the byte 0xFC stands for the
// two upper-case checksum digits of everything since the last "G" or "g".
constexpr uint8_t ChecksumMark = 0xFC;

inline std::string WithChecksums(const uint8_t* data, std::size_t size)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(size + 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (b == ChecksumMark) {
            char d[2] = {hex[(sum >> 4) & 15], hex[sum & 15]};
            out.append(d, 2);
            sum += static_cast<unsigned char>(d[0]) + static_cast<unsigned char>(d[1]);
            continue;
        }
        if (b == 'G' || b == 'g') sum = 0;
        sum = (sum + b) & 0xFF;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

}  // namespace kvz485fuzz
