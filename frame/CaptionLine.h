#pragma once
// A window's title as a line inside the window itself.
//
// On a panel without a window manager nobody draws title bars, yet the
// station says things in titles that the operator must read: which level a
// password opens, what a number on the keypad is for, whether a recipe is
// being loaded or stored, the tool and recipe with the mark that the recipe
// no longer matches. So every titled dialog carries its title in one line at
// its top, drawn by the station, whatever draws the window's frame. The
// dialog keeps its own coordinates: its controls move into a client area
// below the line, and the window grows by the line's height (also when the
// dialog later changes its own size). A dialog laid out by a Qt layout gets
// a top margin instead.
#include <QRect>
#include <QString>

class QWidget;

namespace CaptionLine {

// Height of the line in pixels.
constexpr int Height = 24;

// From now on every titled dialog gets its line when it is first polished
// (an application-wide event filter). Calling it again changes nothing.
void Install();

// For a window that places its title line itself (the main window fills the
// screen and has room below its status bar): the line at `place`, following
// the window's title; no line is added at its top.
QWidget* Embed(QWidget* window, const QRect& place);

// The line of a window, or nullptr.
QWidget* Of(const QWidget* window);

// The text the line of a window shows: its title, cut with an ellipsis where
// it is wider than the line.
QString ShownText(const QWidget* window);

}  // namespace CaptionLine
