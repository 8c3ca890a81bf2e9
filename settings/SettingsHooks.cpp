/*
 * Holds one replaceable function for each outside service. Each call uses the installed function
 * when one is set and otherwise falls back to the station's own routine, so a test that installs a
 * hook sees every use of that service. The outside programs are found once, on first use, by
 * searching the executable path. They can be changed through the returned reference until Reset
 * rebuilds them.
 */
#include "settings/SettingsHooks.h"

#include "frame/SharedProcedures.h"
#include "frame/modHinweis.h"
#include "platform/System.h"
#include "touch/Entry.h"
#include "users/UserAccount.h"

#include <QStandardPaths>

namespace SettingsHooks {

namespace {

// Each stays empty until its Set call; an empty function means the station's own routine is used.
Keyboard g_keyboard;
Keypad g_keypad;
ColourChooser g_colour;
std::function<int()> g_level;
SystemMessageBox g_message;
Starter g_starter;

// Returns the full path of the first candidate found on the search path. When none is found it
// returns the last candidate as written, so a later start still names a program; an empty list
// gives an empty string.
QString firstProgram(const QStringList& candidates) {
    for (const QString& c : candidates) {
        const QString found = QStandardPaths::findExecutable(c);
        if (!found.isEmpty())
            return found;
    }
    return candidates.isEmpty() ? QString() : candidates.last();
}

Programs defaults() {
    Programs p;
    // The printer administration serves both for listing printers and for adding one.
    const QString admin = firstProgram({QStringLiteral("system-config-printer")});
    p.printers = {admin, {}};
    p.addPrinter = {admin, {}};
    // Several file managers are tried in order, with a generic opener last.
    p.fileManager = {firstProgram({QStringLiteral("pcmanfm"), QStringLiteral("thunar"), QStringLiteral("nautilus"),
                                   QStringLiteral("dolphin"), QStringLiteral("xdg-open")}),
                     {}};
    return p;
}

Programs& programs() {
    // Built on the first call only; Reset assigns fresh defaults to this same object.
    static Programs p = defaults();
    return p;
}

}  // namespace

void SetKeyboard(Keyboard keyboard) { g_keyboard = std::move(keyboard); }
bool Keyb(const QString& prompt, const QString& preset, QString& entered) {
    return g_keyboard ? g_keyboard(prompt, preset, entered) : Functions::Keyb(prompt, preset, entered, false);
}

void SetKeypad(Keypad keypad) { g_keypad = std::move(keypad); }
int16_t NUM_Eingabe(int16_t min, int16_t max, int16_t& value, const QString& prompt) {
    return g_keypad ? g_keypad(min, max, value, prompt) : Functions::NUM_Eingabe(min, max, value, prompt, false, 1);
}

void SetColourChooser(ColourChooser chooser) { g_colour = std::move(chooser); }
bool ShowColorDialog(int32_t& colour) { return g_colour ? g_colour(colour) : Functions::ShowColorDialog(colour); }

void SetUserLevelSource(std::function<int()> source) { g_level = std::move(source); }
int UserLevel() { return g_level ? g_level() : int(UserAccount::GetUserLevel()); }

void SetSystemMessage(SystemMessageBox box) { g_message = std::move(box); }
void SystemMessage(const QString& text, const QString& title, bool critical) {
    if (g_message) {
        g_message(text, title, critical);
        return;
    }
    // The station's own box, whose buttons a finger can hit; its caption
    // names the kind of message, so the title is not shown.
    Q_UNUSED(title);
    // A critical message passes style 3, any other 0, to the station's message box.
    modHinweis::ShowMsg(text, QString(), QStringLiteral("OK"), QString(), critical ? 3 : 0);
}

Programs& OutsidePrograms() { return programs(); }

void SetStarter(Starter starter) { g_starter = std::move(starter); }
bool Start(const QString& program, const QStringList& arguments, bool wait) {
    if (g_starter)
        return g_starter(program, arguments, wait);
    // With wait, the call returns only once the program has ended; without it, a non-zero result
    // from Shell counts as started.
    if (wait)
        return System::ShellExecute(program, arguments, 3);
    return System::Shell(program, arguments) != 0;
}

void Reset() {
    g_keyboard = {};
    g_keypad = {};
    g_colour = {};
    g_level = {};
    g_message = {};
    g_starter = {};
    // The outside programs are searched again, so a test's changes to OutsidePrograms do not carry
    // over.
    programs() = defaults();
}

}  // namespace SettingsHooks
