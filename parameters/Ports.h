#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The operator's side of the zone commands and the recipe procedures: the
// keypad, the keyboard, the access gate, the recipe chooser, waits and the
// hourglass. Each defaults to the real one; tests answer them by script.
namespace ParamPorts {

struct Ports {
    // Functions::NUM_Eingabe: 0 cancelled, 1 absolute, 2 relative offset.
    std::function<int16_t(int16_t min, int16_t max, int16_t& value, const QString& prompt, bool relative,
                          float divisor)>
        keypad;
    // Functions::Keyb: true with the typed text when confirmed.
    std::function<bool(const QString& prompt, QString& text)> keyboard;
    // UserAccount::CheckLevel (may ask for a login).
    std::function<bool(int level)> checkLevel;
    // UserAccount::IsLockedForUserLevel: the lock picture of a global row.
    std::function<bool(int level)> isLocked;
    // frmParameterFile: the recipe name chosen to view (save false) or to
    // store under (save true); empty when aborted.
    std::function<QString(bool save)> chooseRecipe;
    // Zeitmessung::Wait: queued input goes on meanwhile.
    std::function<void(double seconds)> wait;
    // The screen's hourglass pointer.
    std::function<void(bool on)> hourglass;
};

// The installed ports (the real ones until a test changes them).
Ports& ports();
// Back to the real ones.
void Reset();

}  // namespace ParamPorts
