#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Ref;

// Named notifications with an optional object. Observers may be added or removed while a
// notification is being posted: a removed observer is not called again, an added one only from
// the next post.
class NotificationCenter {
public:
    using Callback = std::function<void(Ref* object)>;

    static NotificationCenter& getInstance();

    // `target` identifies the observer for removal; `sender`, when set, filters on the object posted.
    void addObserver(const void* target, const std::string& name, Callback callback, const Ref* sender = nullptr);
    void removeObserver(const void* target, const std::string& name);
    // Removes every observation of the target; returns how many there were.
    int removeAllObservers(const void* target);
    void postNotification(const std::string& name, Ref* object = nullptr);
    int observerCount() const;

private:
    NotificationCenter() = default;
    struct Observer {
        const void* target;
        std::string name;
        Callback callback;
        const Ref* sender;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
};
