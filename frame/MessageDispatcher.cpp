/*
 * Keeps an ordered list of handlers, each tied to an owner object through a QPointer and a unique
 * id, and hands each message triple to them in list order. Subscribe appends an entry and removes
 * it by id when the owner is destroyed, and SubscribeFirst moves the new entry to the front. Send
 * calls the handlers directly. Post wraps the triple in a custom event, and Qt delivers that event
 * to customEvent on this object's thread, which passes it to Send.
 */
#include "frame/MessageDispatcher.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace {

// The type is registered once at static initialisation, so it is distinct from every other
// registered event type and customEvent can recognise its own events by type alone.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage : public QEvent {
public:
    PostedMessage(int32_t m, intptr_t w, intptr_t l) : QEvent(kPostedMessage), msg(m), wParam(w), lParam(l) {}
    int32_t msg;
    intptr_t wParam;
    intptr_t lParam;
};

}  // namespace

void MessageDispatcher::Subscribe(QObject* owner, Handler handler) {
    // Ids start at 1 and only grow. The destroyed handler below therefore removes exactly this
    // entry, even when one owner subscribed several times.
    const uint64_t id = nextId_++;
    subs_.push_back({QPointer<QObject>(owner), std::move(handler), id});
    // A null owner gets no destroyed connection. Its entry stays in the list, but its null
    // QPointer makes Send skip it and SubscriberCount leave it out.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, id] {
            std::erase_if(subs_, [id](const Subscription& s) { return s.id == id; });
        });
}

void MessageDispatcher::SubscribeFirst(QObject* owner, Handler handler) {
    Subscribe(owner, std::move(handler));
    // Rotating by one moves only the new last entry to the front and keeps the others in order:
    // [A,B,C] plus D becomes [D,A,B,C].
    std::rotate(subs_.begin(), subs_.end() - 1, subs_.end());
}

void MessageDispatcher::Unsubscribe(QObject* owner) {
    // Removes every entry of the owner at once. Its destroyed connections stay, and their later
    // erase then finds nothing.
    std::erase_if(subs_, [owner](const Subscription& s) { return s.owner == owner; });
}

void MessageDispatcher::Send(int32_t msg, intptr_t wParam, intptr_t lParam) {
    // A handler may subscribe or unsubscribe others: run over a snapshot and
    // skip the subscriptions that ended meanwhile.
    std::vector<uint64_t> ids;
    ids.reserve(subs_.size());
    for (const Subscription& s : subs_)
        ids.push_back(s.id);
    for (uint64_t id : ids) {
        auto it = std::find_if(subs_.begin(), subs_.end(), [id](const Subscription& s) { return s.id == id; });
        if (it == subs_.end() || it->owner.isNull())
            continue;
        // The handler is copied before the call, because the call may add or erase entries and
        // leave the iterator invalid.
        Handler h = it->handler;
        h(msg, wParam, lParam);
    }
}

void MessageDispatcher::Post(int32_t msg, intptr_t wParam, intptr_t lParam) {
    // postEvent takes ownership of the event, and the event loop deletes it after delivery.
    QCoreApplication::postEvent(this, new PostedMessage(msg, wParam, lParam));
}

// Counts only entries whose owner still exists; a null or already destroyed owner is not counted.
int MessageDispatcher::SubscriberCount() const {
    int n = 0;
    for (const Subscription& s : subs_)
        if (!s.owner.isNull())
            ++n;
    return n;
}

void MessageDispatcher::customEvent(QEvent* event) {
    if (event->type() == kPostedMessage) {
        const auto* m = static_cast<PostedMessage*>(event);
        Send(m->msg, m->wParam, m->lParam);
    }
}

MessageDispatcher& Messages() {
    // Created on the first call and not deleted here, so every caller shares one instance.
    static MessageDispatcher* dispatcher = new MessageDispatcher;
    return *dispatcher;
}
