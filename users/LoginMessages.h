#pragma once

#include <QObject>

#include <functional>

// MsgUserLogin (1036): how every change of the login is announced. wParam 0
// logged in, 1 logged out, 2 level changed, 3 refresh only; lParam the level
// concerned. The main window's dispatcher takes the messages over through
// SetMessageHooks; until then they arrive as the signal of LoginMessenger,
// posted ones from the event loop.
namespace UserAccount {

constexpr int MsgUserLogin = 1036;

class LoginMessenger : public QObject {
    Q_OBJECT
signals:
    void userLogin(int wParam, int lParam);
};

LoginMessenger& Messenger();

using MessageHook = std::function<void(int msg, int wParam, int lParam)>;
// Empty functions put the messenger back.
void SetMessageHooks(MessageHook send, MessageHook post);

// Handled before it returns.
void SendMsgUserLogin(int wParam, int lParam);
// Handled later from the event loop.
void PostMsgUserLogin(int wParam, int lParam);

}  // namespace UserAccount
