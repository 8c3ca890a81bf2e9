#pragma once

#include <QPixmap>

// The pictures of the main window, drawn at run time: the eight main tabs,
// the lock and watchdog icons of the status bar and the search button of the
// help pages.
namespace MainIcons {

QPixmap Tab(int tab, int size, bool enabled = true);
QPixmap Lock(int size);
QPixmap Watchdog(int size);
QPixmap Search(int size);

}  // namespace MainIcons
