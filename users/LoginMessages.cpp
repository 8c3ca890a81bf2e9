/*
 * Routes each MsgUserLogin to the hook set through SetMessageHooks, or, with none, to the
 * LoginMessenger signal: sent messages are emitted at once, and posted ones are queued and emitted
 * later from the event loop.
 */
#include "users/LoginMessages.h"

#include <QMetaObject>
#include <QPointer>

namespace UserAccount {

namespace {

MessageHook g_send;
MessageHook g_post;

}  // namespace

LoginMessenger& Messenger()
{
    static LoginMessenger* messenger = new LoginMessenger;  // lives for the whole run
    return *messenger;
}

void SetMessageHooks(MessageHook send, MessageHook post)
{
    g_send = std::move(send);
    g_post = std::move(post);
}

void SendMsgUserLogin(int wParam, int lParam)
{
    if (g_send) {
        g_send(MsgUserLogin, wParam, lParam);
        return;
    }
    emit Messenger().userLogin(wParam, lParam);
}

void PostMsgUserLogin(int wParam, int lParam)
{
    if (g_post) {
        g_post(MsgUserLogin, wParam, lParam);
        return;
    }
    LoginMessenger* m = &Messenger();
    // The messenger is never deleted, so the raw pointer captured here stays valid when the queued
    // call runs.
    QMetaObject::invokeMethod(m, [m, wParam, lParam] { emit m->userLogin(wParam, lParam); }, Qt::QueuedConnection);
}

}  // namespace UserAccount
