#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

// Holds the drawing of the window that shows a page while a pass writes many
// of its controls, and lets it draw again on every way out, so that the page
// is drawn once with all of the pass's changes. Locks are not nested: while
// one is held anywhere, a second does nothing.
//
// Widgets draw only when their window's update request comes through the
// event loop; the lock keeps that request back while it is held (a pass that
// lets events through, an error dialog, draws nothing half-written) and
// posts it again on release. It never switches the widgets' updates off:
// switching them on again would mark every child of the page for drawing,
// and a pass that changed one value would repaint the whole page.
class PageUpdateLock {
public:
    explicit PageUpdateLock(QWidget* page);
    ~PageUpdateLock();
    PageUpdateLock(const PageUpdateLock&) = delete;
    PageUpdateLock& operator=(const PageUpdateLock&) = delete;

    // True while some lock holds a page.
    static bool Held();

private:
    class Hold;
    std::unique_ptr<Hold> hold_;
};
