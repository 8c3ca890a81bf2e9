#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "devices/clsKVZ_Answer.h"

// The ask path: one request to one controller outside the cyclic scan, and
// the answer taken apart. Every call is one synchronous bus transaction.
namespace Functions {

// Longest request text the bus library takes (without checksum and ETX).
constexpr int MaxRequestChars = 508;

// The raw answer frame (ETX included), or "?" when nothing usable came back.
QString DirectAsk(const QString& request);

// The answer's elements in frame order; empty when nothing usable came back
// or the frame was malformed.
AnswerList AskKVZ(const QString& request);

// The answer folded into one text: "?", ACK, NAK, the numbers as "0000"
// groups one after the other, or the text answer.
QString Old_Ask(const QString& request);

// True when every character is "-", a digit or a hexadecimal letter.
bool IsMyNumeric(const QString& text);

// Narrowest field for every value of lower..upper, in decimal / signed hex digits.
int16_t CalcMinProtLength_dezimal(int32_t lower, int32_t upper);
int16_t CalcMinProtLength_signedhex(int32_t lower, int32_t upper);

// Takes an answer frame apart as AskKVZ does. nullopt for a malformed frame:
// a "%" width of 0 or below, a hexadecimal field wider than four digits, a
// number outside 16 bits, or "=" inside the checksum characters.
std::optional<AnswerList> ParseAnswerFrame(const QString& frame);

// Folds an answer list as Old_Ask does.
QString FoldAnswer(const AnswerList& items);

}  // namespace Functions
