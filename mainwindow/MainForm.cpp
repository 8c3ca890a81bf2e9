#include "mainwindow/MainForm.h"

#include "frame/CollectionHelper.h"

namespace {
MainFormApi* g_form = nullptr;
}  // namespace

bool PortOpened = false;

MainFormApi* main_form() { return g_form; }
void SetMainForm(MainFormApi* form) { g_form = form; }

KeyedCollection<int16_t>& HintQueue() {
    static KeyedCollection<int16_t> queue;
    return queue;
}

void QueueHint(int16_t code) {
    const QString key = QString::number(code);
    if (!HintQueue().HasKey(key))
        HintQueue().Add(code, key);
}

QString& HtmlPages(int page) {
    static QString pages[4];
    return pages[(page >= 1 && page <= 3) ? page : 0];
}
