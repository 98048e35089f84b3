#pragma once
// HookChain: one event slot that several windows serve in turn, each handler
// tied to the life of the object that registered it.
//
// A data module's data set has one event; a window that shows the set puts its
// handler there, and a window opened over it (a detail editor) may take the
// event over for a while and still reach the window's work. The slot is a
// stack of handlers, each registered with its owner (a QObject): the event
// runs the latest registered handler whose owner still lives, and a handler
// registered by `Wrap` is handed `previous`, which runs the live handler
// registered before it, looked up when it is called. An owner takes its
// handler off by `Remove`, in whatever order the owners go; an owner that is
// destroyed without it is passed over and its handler never runs again. No
// one puts a handler back by hand, so no handler outlives its owner's end.
//
// A handler may register or remove handlers (its own too) while it runs: the
// one running is kept alive until it returns.

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::ds {

template <typename... Args>
class HookChain {
public:
    using Handler = std::function<void(Args...)>;
    // A handler that takes the event over and is given the one registered before it.
    using Wrapper = std::function<void(const Handler &previous, Args...)>;

    // `owner`'s handler on top of the stack; an owner already holding one keeps its place.
    void Set(const QObject *owner, Handler handler)
    {
        put(owner, [h = std::move(handler)](const Handler &, Args... args) { h(std::forward<Args>(args)...); });
    }
    void Wrap(const QObject *owner, Wrapper handler) { put(owner, std::move(handler)); }
    // Takes `owner`'s handler off; nothing when it holds none.
    void Remove(const QObject *owner)
    {
        std::erase_if(entries_, [owner](const auto &e) { return e->key == owner || !e->owner; });
    }

    bool Holds(const QObject *owner) const
    {
        for (const auto &e : entries_)
            if (e->key == owner && e->owner)
                return true;
        return false;
    }
    // The owners whose handlers are registered, the latest last.
    QList<const QObject *> Owners() const
    {
        QList<const QObject *> owners;
        for (const auto &e : entries_)
            if (e->owner)
                owners << e->key;
        return owners;
    }
    explicit operator bool() const
    {
        for (const auto &e : entries_)
            if (e->owner)
                return true;
        return false;
    }

    // Runs the latest live handler (nothing when there is none).
    void operator()(Args... args) const { callBelow(nullptr, std::forward<Args>(args)...); }

private:
    struct Entry {
        const QObject *key;
        QPointer<const QObject> owner;
        Wrapper handler;
    };

    void put(const QObject *owner, Wrapper handler)
    {
        Q_ASSERT(owner);
        std::erase_if(entries_, [](const auto &e) { return !e->owner; });
        for (auto &e : entries_)
            if (e->key == owner) {
                e = std::make_shared<Entry>(Entry{owner, owner, std::move(handler)});
                return;
            }
        entries_.push_back(std::make_shared<Entry>(Entry{owner, owner, std::move(handler)}));
    }

    // Runs the live handler registered next before `above` (the latest one for none); nothing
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

    std::vector<std::shared_ptr<Entry>> entries_;   // the earliest first
};

} // namespace platform::ds
