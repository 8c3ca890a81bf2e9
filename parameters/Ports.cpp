/*
 * Holds one process-wide set of hooks that the parameter units call for keypad and keyboard input,
 * user-level checks, the recipe chooser, waiting and the hourglass. real() wires them to the
 * application's functions. ports() hands out the set by mutable reference so entries can be
 * replaced, and Reset rebuilds every hook from real().
 */
#include "parameters/Ports.h"

#include <QGuiApplication>

#include "frame/AccessGate.h"
#include "frame/Algorithmen.h"
#include "parameters/RecipeChooser.h"
#include "touch/Entry.h"
#include "users/UserAccount.h"

namespace ParamPorts {

namespace {

// The hourglass is nested: a command inside another keeps it until the outer one ends.
int g_hourglass = 0;

Ports real() {
    Ports p;
    p.keypad = [](int16_t min, int16_t max, int16_t& value, const QString& prompt, bool relative, float divisor) {
        return Functions::NUM_Eingabe(min, max, value, prompt, relative, divisor);
    };
    p.keyboard = [](const QString& prompt, QString& text) { return Functions::Keyb(prompt, QString(), text, false); };
    p.checkLevel = [](int level) { return UserAccount::CheckLevel(level); };
    p.isLocked = [](int level) { return UserAccount::IsLockedForUserLevel(level); };
    p.chooseRecipe = [](bool save) {
        return save ? frmParameterFile::Get().SaveRezept() : frmParameterFile::Get().LoadRezept();
    };
    p.wait = [](double seconds) { Zeitmessung::Wait(seconds); };
    p.hourglass = [](bool on) {
        // Without a QGuiApplication there is no override cursor to set, so the hook returns early
        // and leaves the count untouched.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (on) {
            // Only the first of nested on calls sets the cursor, an off call at zero is ignored,
            // and the cursor is restored when the count falls back to zero. For example, on, on,
            // off keeps the wait cursor, and a second off restores it.
            if (g_hourglass++ == 0) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        } else if (g_hourglass > 0 && --g_hourglass == 0) {
            QGuiApplication::restoreOverrideCursor();
        }
    };
    return p;
}

Ports g_ports = real();

}  // namespace

Ports& ports() { return g_ports; }
// Reset replaces the hooks but leaves g_hourglass at whatever count it holds.
void Reset() { g_ports = real(); }

}  // namespace ParamPorts
