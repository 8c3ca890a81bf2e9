#include "mainwindow/PageUpdateLock.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
bool g_held = false;
}  // namespace

// Keeps the window's update requests back until the lock ends.
class PageUpdateLock::Hold final : public QObject {
public:
    explicit Hold(QWidget* window) : window_(window) { window->installEventFilter(this); }

    ~Hold() override {
        if (!window_)
            return;
        window_->removeEventFilter(this);
        // What was marked for drawing meanwhile is drawn now, in one go.
        if (held_)
            QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::UpdateRequest) {
            held_ = true;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool held_ = false;
};

PageUpdateLock::PageUpdateLock(QWidget* page) {
    if (g_held || !page)
        return;
    g_held = true;
    hold_ = std::make_unique<Hold>(page->window());
}

PageUpdateLock::~PageUpdateLock() {
    if (!hold_)
        return;
    hold_.reset();
    g_held = false;
}

bool PageUpdateLock::Held() { return g_held; }
