#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// What the settings dialog asks of the operator and of the machine outside
// its own pages: the on-screen keyboard and keypad, the colour dialog, the
// current user level, the system's plain message box and the outside
// programs it starts. Tests replace them; an empty function puts the
// station's own back.
namespace SettingsHooks {

using Keyboard = std::function<bool(const QString& prompt, const QString& preset, QString& entered)>;
void SetKeyboard(Keyboard keyboard);
bool Keyb(const QString& prompt, const QString& preset, QString& entered);

// 0 cancelled, 1 a value within min..max (the relative key is hidden).
using Keypad = std::function<int16_t(int16_t min, int16_t max, int16_t& value, const QString& prompt)>;
void SetKeypad(Keypad keypad);
int16_t NUM_Eingabe(int16_t min, int16_t max, int16_t& value, const QString& prompt);

using ColourChooser = std::function<bool(int32_t& colour)>;
void SetColourChooser(ColourChooser chooser);
bool ShowColorDialog(int32_t& colour);

void SetUserLevelSource(std::function<int()> source);
int UserLevel();

// A plain message with one OK button where the system's own box was used
// (critical: an error, else an information); the station's message box
// shows it.
using SystemMessageBox = std::function<void(const QString& text, const QString& title, bool critical)>;
void SetSystemMessage(SystemMessageBox box);
void SystemMessage(const QString& text, const QString& title, bool critical);

// Outside programs, each a program and its arguments (never a shell).
struct Program {
    QString path;
    QStringList arguments;
};
struct Programs {
    Program printers;     // the printer administration
    Program addPrinter;   // adding a printer (no printer installed)
    Program fileManager;  // the "Windows" button
};
Programs& OutsidePrograms();

// Starts a program; with wait, returns when it has ended (its finished
// signal, serving events meanwhile). False when it could not be started.
using Starter = std::function<bool(const QString& program, const QStringList& arguments, bool wait)>;
void SetStarter(Starter starter);
bool Start(const QString& program, const QStringList& arguments, bool wait);

// Everything back to the station's own (tests).
void Reset();

}  // namespace SettingsHooks
