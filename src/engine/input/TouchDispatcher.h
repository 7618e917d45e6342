#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/input/Touch.h"

class TouchDelegate;

// Offers touches to targeted handlers in order of priority (lower first; among equal
// priorities the handler added last comes first, so an overlay beats the screen below it). A
// handler that claims a touch at its start gets its moves and its end; a swallowing handler that
// claimed a touch hides it from the handlers after it. Handlers may be added and removed from
// inside a handler: a removed one gets nothing more, an added one takes part from the next touch
// event. Points are window points, y up.
class TouchDispatcher {
public:
    static constexpr int kMenuPriority = -128;
    static constexpr int kScrollPriority = -129;

    void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    void setPriority(int priority, TouchDelegate* delegate);
    bool hasDelegate(const TouchDelegate* delegate) const;
    std::size_t delegateCount() const;

    // While off, touches are dropped (those in progress are cancelled).
    void setDispatchEvents(bool on);
    bool isDispatchEvents() const { return dispatchEvents_; }

    // Entry points of the backends. A began with an id still down ends the old touch first
    // (as cancelled); moves and ends of unknown ids are ignored. The timestamp is when the event
    // happened, in seconds on the engine's clock; without one the clock's current reading is used.
    void touchBegan(int id, Vec2 point);
    void touchMoved(int id, Vec2 point);
    void touchEnded(int id, Vec2 point);
    void touchCancelled(int id, Vec2 point);
    void touchBegan(int id, Vec2 point, double timestamp);
    void touchMoved(int id, Vec2 point, double timestamp);
    void touchEnded(int id, Vec2 point, double timestamp);
    void touchCancelled(int id, Vec2 point, double timestamp);
    // Told of every touch event that is dispatched (a recorder of input), before its handlers.
    enum class Event { Began, Moved, Ended, Cancelled };
    using Observer = std::function<void(Event, int id, Vec2 point)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    // Cancels every touch in progress (leaving the foreground, pausing input).
    void cancelAllTouches();
    std::size_t touchesInProgress() const { return touches_.size(); }

private:
    enum class Phase { Moved, Ended, Cancelled };
    struct Handler {
        TouchDelegate* delegate = nullptr;
        int priority = 0;
        bool swallows = false;
        std::set<int> claimed;  // touch ids
        bool removed = false;
    };
    using HandlerPtr = std::shared_ptr<Handler>;

    void insert(HandlerPtr handler);
    void follow(int id, Vec2 point, double timestamp, Phase phase);
    void applyPending();

    std::vector<HandlerPtr> handlers_;
    std::vector<HandlerPtr> pendingAdds_;
    std::map<int, RefPtr<Touch>> touches_;
    int dispatching_ = 0;
    bool dispatchEvents_ = true;
    Observer observer_;
};
