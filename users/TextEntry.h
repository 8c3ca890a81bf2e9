#pragma once

#include <QString>

// Where the access gate and the user dialogs get typed text from: the
// on-screen keyboard, or scripted answers in tests.
namespace UserAccount {

class TextEntry {
public:
    virtual ~TextEntry() = default;
    // True when the operator confirmed; text then holds the entry.
    virtual bool Keyb(const QString& prompt, const QString& preset, QString& text, bool multiLine) = 0;
    // Masked field that starts empty.
    virtual bool KeybPW(const QString& prompt, QString& text) = 0;
};

// Not owned; nullptr puts the on-screen keyboard back.
void SetTextEntry(TextEntry* entry);
TextEntry& Entry();

}  // namespace UserAccount
