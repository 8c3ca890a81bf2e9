#pragma once
// Text and number entry on the touch screen: the launchers of the on-screen
// keyboard and the numeric keypad. Each shows its window modally and returns
// once the operator has confirmed or cancelled.
#include <QString>
#include <cstdint>

namespace Functions {

// Numeric keypad. min, max and value are scaled units (the shown number is
// the value divided by the rounded divisor). Returns 0 cancelled (value
// untouched), 1 absolute value in [min, max], 2 relative offset (only when
// allowRelative), which the caller adds to each current value itself.
int16_t NUM_Eingabe(int16_t min, int16_t max, int16_t& value, const QString& prompt, bool allowRelative,
                    float divisor);

// On-screen keyboard with defaultText in its field. True when confirmed with
// SET; result then holds the text as typed (a multi-line entry with its line
// breaks as CR LF), else it is empty.
bool Keyb(const QString& prompt, const QString& defaultText, QString& result, bool multiLine = false);

// The same for a password: masked field that starts empty. The second and
// fourth arguments are not used.
bool KeybPW(const QString& prompt, const QString& unused, QString& result, bool unused2 = false);

}  // namespace Functions
