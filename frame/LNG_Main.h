#pragma once

#include <QString>

#include <functional>

// The language of the texts the operator sees (LngId: 1 German, 2 English).
// It is read on the first text request, from "LNGID=<n>" on the command line
// or else from kvz.ini [LngPtnr] LngId, and then kept for the whole run.
namespace LNG_Main {

// The text of the id in the current language; empty when the id has none.
QString GetText(int id);

// The text of the id in a data-file language (CurLanguage::Language()),
// whatever the language of the texts is: 2 English, any other German (there
// is no Italian table; an Italian station reads German texts as well).
QString GetTextIn(int id, int language);

// Sets LngId from the command line or kvz.ini (GetText calls it while LngId
// is not yet a valid language).
void ReadLngId();

// The program-wide language id of the texts; 0 until the first text request.
int LngId();
void SetLngId(int id);

// The program's command-line text, searched for "LNGID=". Defaults to the
// arguments of the running program after its name, joined by blanks.
void SetCommandLine(const QString& commandLine);

// Shows "Wrong LngId !?!" when the language id is not usable; the default
// shows a plain message box when there is a widget application, else it logs.
void SetWrongLngIdNotifier(std::function<void(const QString&)> notifier);

// Back to the state at program start (tests).
void Reset();

}  // namespace LNG_Main

// The language of data files (device descriptions, alarm tables, keyboard
// layout): 1 German, 2 English, 3 Italian. Read from kvz.ini only, never from
// the command line, and cached independently of LNG_Main::LngId.
namespace CurLanguage {

int Language();
// Clamps into 1..3 and writes kvz.ini only when it differs from the cache.
void SetLanguage(int value);

// Forgets the cached value (tests).
void Reset();

}  // namespace CurLanguage
