/*
 * Keeps observers in registration order and calls the matching ones directly from within the post.
 * Posting walks a copy of the pointer list, so an entry outlives its erasure by a callback, and
 * the shared removed flag makes the running post skip it.
 */
#include "engine/platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::getInstance() {
    static NotificationCenter instance;
    return instance;
}

void NotificationCenter::addObserver(const void* target, const std::string& name, Callback callback,
                                     const Ref* sender) {
    // An empty std::function throws when called, so it is never stored.
    if (!callback) return;
    observers_.push_back(std::make_shared<Observer>(Observer{target, name, std::move(callback), sender}));
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
    for (auto& o : observers_)
        if (o->target == target && o->name == name) o->removed = true;
    std::erase_if(observers_, [](const auto& o) { return o->removed; });
}

int NotificationCenter::removeAllObservers(const void* target) {
    int n = 0;
    for (auto& o : observers_)
        if (o->target == target && !o->removed) {
            o->removed = true;
            ++n;
        }
    std::erase_if(observers_, [](const auto& o) { return o->removed; });
    return n;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // A snapshot, so observers may add or remove observers (themselves included) while called.
    auto snapshot = observers_;
    for (const auto& o : snapshot) {
        if (o->removed || o->name != name) continue;
        // A null sender accepts any object; otherwise the pointers must be equal, so posting null
        // skips observers that have a sender.
        if (o->sender && o->sender != object) continue;
        o->callback(object);
    }
}

int NotificationCenter::observerCount() const { return static_cast<int>(observers_.size()); }
