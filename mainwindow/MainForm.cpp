/*
 * Keeps the three help page addresses and shows the main window after its load, unless it is no
 * longer the main form or the station is ending.
 */
#include "mainwindow/MainForm.h"

#include "frame/StationHooks.h"
#include "mainwindow/MainWindow.h"

QString& HtmlPages(int page) {
    static QString pages[4];
    return pages[(page >= 1 && page <= 3) ? page : 0];
}

void ShowMainForm() {
    auto* form = new MainWindow;
    form->Load();
    if (main_form() == form && !StationHooks::Ending())
        form->show();
}
