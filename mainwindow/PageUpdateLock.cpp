#include "mainwindow/PageUpdateLock.h"

namespace {
bool g_held = false;
}  // namespace

PageUpdateLock::PageUpdateLock(QWidget* page) {
    if (g_held || !page || !page->updatesEnabled())
        return;
    g_held = true;
    owns_ = true;
    page_ = page;
    page->setUpdatesEnabled(false);
}

PageUpdateLock::~PageUpdateLock() {
    if (!owns_)
        return;
    if (page_)
        page_->setUpdatesEnabled(true);
    g_held = false;
}

bool PageUpdateLock::Held() { return g_held; }
