/*
 * Entry() returns the installed TextEntry, or a file-local object when none is set. That object
 * hands both kinds of prompt to the on-screen keyboard functions in Functions.
 */
#include "users/TextEntry.h"

#include "touch/Entry.h"

namespace UserAccount {

namespace {

class OnScreenKeyboard final : public TextEntry {
public:
    bool Keyb(const QString& prompt, const QString& preset, QString& text, bool multiLine) override
    {
        return Functions::Keyb(prompt, preset, text, multiLine);
    }
    bool KeybPW(const QString& prompt, QString& text) override
    {
        return Functions::KeybPW(prompt, QString(), text, false);
    }
};

OnScreenKeyboard g_keyboard;
TextEntry* g_entry = nullptr;

}  // namespace

void SetTextEntry(TextEntry* entry) { g_entry = entry; }

// A null pointer falls back to the keyboard object, so callers always get a usable reference.
TextEntry& Entry() { return g_entry ? *g_entry : g_keyboard; }

}  // namespace UserAccount
