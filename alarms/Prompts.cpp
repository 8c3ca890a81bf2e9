/*
 * Each StationPrompts method passes its arguments unchanged to the program's message box module,
 * on-screen keyboard, user account level gate or online check, and returns that result. The class
 * holds no state.
 */
#include "alarms/Prompts.h"

#include "frame/AccessGate.h"
#include "frame/SharedProcedures.h"
#include "frame/modHinweis.h"
#include "touch/Entry.h"

int16_t StationPrompts::ShowMsg(const QString& text, const QString& button1, const QString& button2,
                                const QString& button3, int32_t kind) {
    return modHinweis::ShowMsg(text, button1, button2, button3, kind);
}

int16_t StationPrompts::ShowMsgEx(int32_t kind, const QString& text, const QStringList& buttons) {
    return modHinweis::ShowMsgEx(kind, text, buttons);
}

bool StationPrompts::Keyb(const QString& prompt, const QString& preset, QString& result, bool multiLine) {
    return Functions::Keyb(prompt, preset, result, multiLine);
}

bool StationPrompts::CheckLevel(int level) { return UserAccount::CheckLevel(level); }

bool StationPrompts::CheckOnline() { return Functions::CheckOnline(); }
