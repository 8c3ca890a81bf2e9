#pragma once

#include <QPointer>
#include <QWidget>

// Holds the drawing of one page while a pass writes many of its controls,
// and lets it draw again on every way out. Only the page being refreshed is
// held, never the whole main window; locks are not nested: while one is held
// anywhere, a second does nothing.
class PageUpdateLock {
public:
    explicit PageUpdateLock(QWidget* page);
    ~PageUpdateLock();
    PageUpdateLock(const PageUpdateLock&) = delete;
    PageUpdateLock& operator=(const PageUpdateLock&) = delete;

    // True while some lock holds a page.
    static bool Held();

private:
    QPointer<QWidget> page_;
    bool owns_ = false;
};
