#include "mainwindow/MainForm.h"

QString& HtmlPages(int page) {
    static QString pages[4];
    return pages[(page >= 1 && page <= 3) ? page : 0];
}
