#pragma once

#include <QString>
#include <cstdint>

// Numbers as the controller model reads them from answers, recipe files and
// device description files.
namespace ModelNumbers {

// Marks a missing value in zone values, the library's cache and recipes.
constexpr int16_t NoValue = -10024;

// The leading number of the text: blanks skipped (also between digits), an
// optional sign, digits, "." as decimal point, an optional exponent; 0 when
// the text does not start with a number. found tells whether it did.
double Val(const QString& text, bool* found = nullptr);

// Nearest whole number, a tie to the even neighbour.
double RoundHalfEven(double value);

// Val rounded half to even into 16 bits; false when the text holds no
// number or the value does not fit.
bool ValToInt16(const QString& text, int16_t& out);

// Val rounded half to even, whatever its size.
double ValRounded(const QString& text);

// A field that must be a number as a whole ("12", " -7 ", "2.5"): rounded
// half to even. Not a number raises type mismatch (13), outside the range
// raises overflow (6).
int16_t CIntStrict(const QString& text);
int32_t CLngStrict(const QString& text);

// Val rounded into the range; overflow (6) outside it.
int16_t ValInt16(const QString& text);
int32_t ValInt32(const QString& text);

// "#0.0" with the decimal separator of the system's regional settings.
QString Format0_0(float value);

// A GROUP value of SETTINGS.INI: a number 0 to 255, anything else group 0.
uint8_t ParseGroupNumber(const QString& text);

}  // namespace ModelNumbers
