#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

// The private window messages of the main window (WM_USER + 1 .. + 16).
enum PrivateMessage : int32_t {
    MsgZoneColors = 1025,
    MsgGroupColors = 1026,
    MsgGroupNames = 1027,
    MsgGroupUse = 1028,
    MsgSearchPrinter = 1029,
    MsgZoneNames = 1032,
    MsgTempUnit = 1033,
    MsgUserLogin = 1036,
    MsgZoneCount = 1037,
    MsgLanguage = 1038,
    MsgToolChanged = 1039,
    MsgOnlineMode = 1040,
};

// One dispatcher for the private messages. The main window subscribes
// first, the settings dialog after it; a subscription ends with its owner.
// Send calls every subscriber at once, in subscription order; Post queues
// the message and the subscribers run from the event loop in the same order.
class MessageDispatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int32_t msg, intptr_t wParam, intptr_t lParam)>;

    void Subscribe(QObject* owner, Handler handler);
    // The main window's subscription: ahead of every other, also of those
    // made before it (a page that subscribed when it was installed).
    void SubscribeFirst(QObject* owner, Handler handler);
    // Ends every subscription of the owner.
    void Unsubscribe(QObject* owner);

    void Send(int32_t msg, intptr_t wParam, intptr_t lParam);
    void Post(int32_t msg, intptr_t wParam, intptr_t lParam);

    int SubscriberCount() const;

protected:
    void customEvent(QEvent* event) override;

private:
    struct Subscription {
        QPointer<QObject> owner;
        Handler handler;
        uint64_t id = 0;
    };
    std::vector<Subscription> subs_;
    uint64_t nextId_ = 1;
};

// The program's one dispatcher.
MessageDispatcher& Messages();
