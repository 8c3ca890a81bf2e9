#include "mainwindow/HintList.h"

#include "frame/ErrPtnr.h"
#include "frame/LNG_Main.h"
#include "frame/ProgramState.h"
#include "frame/SharedProcedures.h"
#include "frame/modHinweis.h"
#include "mainwindow/ReentryGuard.h"

#include <QTimer>

HintList::HintList(QTimer* timer, std::function<void()> relearn) : timer_(timer), relearn_(std::move(relearn)) {}

void HintList::Tick() {
    // The message box's own loop lets the timer fire again; that tick waits
    // until the open hint is closed.
    ReentryGuard guard(busy_);
    if (!guard.Entered())
        return;
    ErrPtnr::Proc ep(QStringLiteral("main_form"), QStringLiteral("TimerCheckHintList_Timer"));
    if (!ep.Step(1, [&] { timer_->stop(); }))
        return;
    KeyedCollection<int16_t>& queue = HintQueue();
    if (queue.Count() > 0) {
        int16_t code = 0;
        if (!ep.Step(2, [&] { code = queue.Item(1); }))
            return;
        if (!ep.Step(3, [&] {
                switch (code) {
                case 333:
                    modHinweis::ShowMsg(Functions::GetHintText(0), QString(), QStringLiteral("OK"), QString(), 4);
                    break;
                case 123:
                    modHinweis::ShowMsg(LNG_Main::GetText(1333), QString(), QStringLiteral("OK"), QString(), 1);
                    break;
                case 500:
                    modHinweis::ShowMsg(LNG_Main::GetText(1340), QString(), LNG_Main::GetText(1341), QString(), 1);
                    break;
                default:
                    // A code without a message is dropped, or it would
                    // keep the timer running for ever.
                    break;
                }
            }))
            return;
        // The tool may have been stopped while the message was open, which
        // empties the queue.
        if (!ep.Step(4, [&] {
                if (queue.Count() > 0 && queue.Item(1) == code)
                    queue.Remove(1);
            }))
            return;
        if (code == 500 && !ep.Step(5, [&] { relearn_(); }))
            return;
    }
    ep.Step(6, [&] {
        if (queue.Count() > 0)
            timer_->start();
    });
}
