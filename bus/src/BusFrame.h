#pragma once
// The bus frame protocol: building, analysing and checking frames, and taking
// the values of an answer apart. Pure functions on text; no port, no state.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvz485 {

constexpr char ETX = 3;
constexpr char ACK = 6;
constexpr char NAK = 21;

constexpr int16_t NoValue = -10024;  // 0xD8D8

// Room of the request store (frame, checksum, ETX and terminator) and of the
// answer text (1024 characters and a terminator).
constexpr std::size_t RequestTextSize = 512;
constexpr std::size_t AnswerTextSize = 1025;
// Longest frame without checksum that still fits the request store.
constexpr std::size_t MaxRequestChars = RequestTextSize - 4;  // 508

enum BusResult : int32_t {
    BusOk = 0,
    BusChecksumError = 1,
    BusNoAnswer = 2,
    BusRefused = 4,     // NAK or malformed answer
    BusUnusable = 5,    // unusable request, or answer without head / ETX
};

// CheckAnswer's own codes beside the BusResult values.
constexpr int16_t AnswerAck = -1;
constexpr int16_t AnswerNak = -2;

enum CommandClass : uint8_t {
    ClassNone = 0,
    ClassQuery = 1,      // '?'
    ClassZone = 2,       // 'K'
    ClassParameter = 3,  // 'P'
    ClassStar = 4,       // '*'
    ClassExtended = 5,   // 'X'
    ClassStatus = 6,     // '&'
};

constexpr uint8_t FlagRead = 0x01;
constexpr uint8_t FlagHashPrefix = 0x08;

struct BusRequest {
    uint8_t addressIndex = 0;  // bus address - 1
    int32_t index = 0;         // channel / parameter; 0 for K..AL, -1 for P..AL / *..AL
    uint8_t flags = 0;         // bit 0 read, bit 3 '#', bits 4..7 CommandClass
    char code[4] = {};         // three letters and NUL
    char request[RequestTextSize] = {};
    char answer[AnswerTextSize] = {};
    int32_t result = 0;

    bool IsRead() const { return (flags & FlagRead) != 0; }
    CommandClass Class() const { return static_cast<CommandClass>(flags >> 4); }
};

enum class AnswerKind : uint8_t { Value, Ack, Nak };

struct AnswerItem {
    AnswerKind kind = AnswerKind::Value;
    int16_t value = 0;  // 0 for ACK / NAK until a write acknowledgement fills it
};

using AnswerItems = std::vector<AnswerItem>;

enum class FieldMode { Decimal, Hex, SignedHex };

// Sum of the character codes, low 8 bits.
uint8_t FrameSum(const char* text, std::size_t count);

// Appends two upper-case checksum digits, ETX and NUL to the NUL-terminated
// frame in a store of `capacity` bytes. Returns the sum (0..255), or -1 when
// the store has no room for the three characters (the frame is left as it was).
int AppendChecksum(char* frame, std::size_t capacity);

// Reads address, class, index, code and read flag from request.request.
bool AnalyseRequest(BusRequest& request);

// -1 ACK, -2 NAK, 0 correct, 1 checksum error, 4 malformed, 5 no head or no
// ETX after '='. Cuts the text behind ACK, NAK or ETX.
int16_t CheckAnswer(char* answer);

// Items of a (checked) answer, in order.
AnswerItems ParseAnswerItems(const char* answer);

// Gives each ACK item the value the write request (with checksum and ETX)
// wrote at its position. Returns false when a written value does not fit its
// field or is no number of the frame's kind; the caller must then not store
// the items (the cache keeps what it had).
bool CopyWrittenValues(const char* request, AnswerItems& items);

// Value of `width` characters at text; the caller guarantees they exist.
int32_t ParseField(const char* text, int width, FieldMode mode);

// For controllers below protocol version 380: "G01P05KAL=" -> "G01KALP05=".
// Returns true when the request text was converted (and must be analysed again).
bool ConvertOldParameterRead(BusRequest& request, int16_t protocolVersion);

}  // namespace kvz485
