/*
 * Gives the user module's texts in the current language: a fixed message on refused user names,
 * and the cached Cancel and Repeat captions with a fallback to the language table.
 */
#include "users/UsersTexts.h"

#include "frame/LNG_Main.h"
#include "frame/modHinweis.h"

namespace UsersTexts {

QString InvalidUserName()
{
    // A language id of 0 means none is loaded yet, so it is read first.
    if (LNG_Main::LngId() == 0)
        LNG_Main::ReadLngId();
    // Only id 2 gets English; every other id gets the German text.
    if (LNG_Main::LngId() == 2)
        return QStringLiteral("This user name cannot be used. A user name must not be empty, begin or end with "
                              "a blank, or contain \"=\", \"[\", \"]\", \";\", \"~~\" or control characters.");
    return QStringLiteral("Dieser Benutzername ist nicht zulässig. Ein Benutzername darf nicht leer sein, nicht "
                          "mit einem Leerzeichen beginnen oder enden und weder \"=\", \"[\", \"]\", \";\", \"~~\" "
                          "noch Steuerzeichen enthalten.");
}

// An empty cache means the start sequence has not filled it, so the language table text is used.
QString Cancel() { return TextCancel.isEmpty() ? LNG_Main::GetText(1731) : TextCancel; }

QString Repeat() { return TextRepeat.isEmpty() ? LNG_Main::GetText(1732) : TextRepeat; }

}  // namespace UsersTexts
