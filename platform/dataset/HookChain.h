#pragma once
// HookChain: one event slot that several windows serve in turn, each handler
// tied to the life of the object that registered it.
//
// A data module's data set has one event; a window that shows the set puts its
// handler there (`Set`), and a window opened over it (a detail editor) may take
// the event over for as long as it lives (`Wrap`) and still reach the window's
// work. The slot is a stack of handlers, each registered with its owner (a
// QObject): the event runs the topmost handler whose owner still lives, and a
// handler registered by `Wrap` is handed `previous`, which runs the live
// handler below it, looked up when it is called. The take-overs lie above the
// windows' handlers: a window that registers while an editor has taken the
// event over comes under the editor, whichever windows opened or closed in
// between, so the editor keeps following the set. An owner takes its handler
// off by `Remove`, in whatever order the owners go; an owner that is destroyed
// without it is passed over, its handler never runs again, and the slot counts
// it as abandoned (`Abandoned`). No one puts a handler back by hand, so no
// handler outlives its owner's end.
//
// A handler may register or remove handlers (its own too) while it runs: the
// one running is kept alive until it returns.

#include <QList>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::ds {

template <typename... Args>
class HookChain {
public:
    using Handler = std::function<void(Args...)>;
    // A handler that takes the event over and is given the one below it.
    using Wrapper = std::function<void(const Handler &previous, Args...)>;

    // `owner`'s handler above the windows' handlers and under every take-over; an owner
    // already holding one keeps its place.
    void Set(const QObject *owner, Handler handler)
    {
        put(owner, false,
            [h = std::move(handler)](const Handler &, Args... args) { h(std::forward<Args>(args)...); });
    }
    // `owner`'s take-over of the event, on top of the stack; an owner already holding one
    // keeps its place.
    void Wrap(const QObject *owner, Wrapper handler) { put(owner, true, std::move(handler)); }
    // Takes `owner`'s handler off; nothing when it holds none.
    void Remove(const QObject *owner)
    {
        dropAbandoned();
        std::erase_if(entries_, [owner](const auto &e) { return e->key == owner; });
    }

    bool Holds(const QObject *owner) const
    {
        for (const auto &e : entries_)
            if (e->key == owner && e->owner)
                return true;
        return false;
    }
    // The owners whose handlers are registered, the bottom first.
    QList<const QObject *> Owners() const
    {
        QList<const QObject *> owners;
        for (const auto &e : entries_)
            if (e->owner)
                owners << e->key;
        return owners;
    }
    // The handlers whose owners were destroyed without taking them off, since the slot was made.
    int Abandoned() const
    {
        return abandoned_
               + int(std::count_if(entries_.begin(), entries_.end(), [](const auto &e) { return !e->owner; }));
    }
    explicit operator bool() const
    {
        for (const auto &e : entries_)
            if (e->owner)
                return true;
        return false;
    }

    // Runs the topmost live handler (nothing when there is none).
    void operator()(Args... args) const { callBelow(nullptr, std::forward<Args>(args)...); }

private:
    struct Entry {
        const QObject *key;
        QPointer<const QObject> owner;
        bool takesOver;
        Wrapper handler;
    };

    void put(const QObject *owner, bool takesOver, Wrapper handler)
    {
        Q_ASSERT(owner);
        dropAbandoned();
        auto entry = std::make_shared<Entry>(Entry{owner, owner, takesOver, std::move(handler)});
        const auto held = std::find_if(entries_.begin(), entries_.end(), [owner](const auto &e) { return e->key == owner; });
        if (held != entries_.end() && (*held)->takesOver == takesOver) {
            *held = std::move(entry);
            return;
        }
        if (held != entries_.end())
            entries_.erase(held);
        const auto at = takesOver ? entries_.end()
                                  : std::find_if(entries_.begin(), entries_.end(),
                                                 [](const auto &e) { return e->takesOver; });
        entries_.insert(at, std::move(entry));
    }
    void dropAbandoned()
    {
        abandoned_ += int(std::erase_if(entries_, [](const auto &e) { return !e->owner; }));
    }

    // Runs the live handler next below `above` (the topmost one for none); nothing
    // when `above` is off the stack.
    void callBelow(const Entry *above, Args... args) const
    {
        std::shared_ptr<Entry> next;
        bool passed = above == nullptr;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (!passed) {
                passed = it->get() == above;
                continue;
            }
            if ((*it)->owner) {
                next = *it;
                break;
            }
        }
        if (!next)
            return;
        const Handler previous = [this, next](Args... a) { callBelow(next.get(), std::forward<Args>(a)...); };
        next->handler(previous, std::forward<Args>(args)...);
    }

    std::vector<std::shared_ptr<Entry>> entries_;   // the bottom first
    int abandoned_ = 0;   // handlers found with their owner gone, taken off since
};

} // namespace platform::ds
