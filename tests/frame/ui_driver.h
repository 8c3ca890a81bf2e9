#pragma once

// Drives modal windows of the frame from timers, the way an operator would.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace uitest {

inline QApplication& App()
{
    static int argc = 1;
    static char arg0[] = "frame_test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Calls act with the next modal window of type W that appears (polling from
// the event loop the modal window runs). Gives up after 10 s.
template <class W>
void OnNextModal(std::function<void(W*)> act, QWidget* notThis = nullptr)
{
    auto* poll = new QTimer(&App());
    auto* clock = new QElapsedTimer;
    clock->start();
    QPointer<QWidget> skip(notThis);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, act, skip] {
        QWidget* w = QApplication::activeModalWidget();
        W* win = qobject_cast<W*>(w);
        if (win && win->isVisible() && win != skip.data()) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            act(win);
        } else if (clock->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            delete clock;
        }
    });
    poll->start(5);
}

}  // namespace uitest
