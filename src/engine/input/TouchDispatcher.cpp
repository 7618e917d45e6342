/*
 * Tracks the fingers that are down in touches_ and passes their events to the handlers in list
 * order. touchBegan offers a new touch and notes each claim in the handler's claimed set; moves,
 * ends and cancels go through follow, which delivers only where the id is claimed. While
 * dispatching_ is above 0, handlers_ stays as it is: additions wait in pendingAdds_, removals only
 * set a flag, and the outermost event settles both in applyPending.
 */
#include "engine/input/TouchDispatcher.h"

#include <algorithm>

#include "engine/input/TouchDelegate.h"
#include "engine/platform/Clock.h"

namespace {
// A handler that is an owned engine object (a layer) stays alive through its own call, so it
// may remove itself, or the node that owns it, from inside the call.
RefPtr<Ref> holdDuringCall(TouchDelegate* delegate) {
    Ref* object = dynamic_cast<Ref*>(delegate);
    // A count of 0 means no RefPtr owns the object, so none is made here that could become its
    // last owner.
    return object && object->referenceCount() > 0 ? RefPtr<Ref>(object) : RefPtr<Ref>();
}
}

// Keeps the list sorted by rising priority. With -128, 0 and 5 present, a new 0 lands at index 1,
// ahead of the old 0, and a new 7 goes to the end.
void TouchDispatcher::insert(HandlerPtr handler) {
    // Before the first handler of the same or a higher priority: the newest of equals comes first.
    auto at = std::find_if(handlers_.begin(), handlers_.end(),
                           [&](const HandlerPtr& h) { return h->priority >= handler->priority; });
    handlers_.insert(at, std::move(handler));
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
    // hasDelegate passes over flagged handlers, so a delegate removed during an event can be added
    // again within it, starting with no claims.
    if (!delegate || hasDelegate(delegate)) return;
    auto handler = std::make_shared<Handler>();
    handler->delegate = delegate;
    handler->priority = priority;
    handler->swallows = swallowsTouches;
    if (dispatching_)
        pendingAdds_.push_back(std::move(handler));
    else
        insert(std::move(handler));
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    // The event loops test the flag before they use the delegate pointer, so a delegate may be
    // destroyed once it is flagged.
    for (auto* list : {&handlers_, &pendingAdds_})
        for (auto& h : *list)
            if (h->delegate == delegate) h->removed = true;
    if (!dispatching_) applyPending();
}

void TouchDispatcher::removeAllDelegates() {
    for (auto* list : {&handlers_, &pendingAdds_})
        for (auto& h : *list) h->removed = true;
    if (!dispatching_) applyPending();
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
    for (auto* list : {&handlers_, &pendingAdds_})
        for (auto& h : *list)
            if (h->delegate == delegate && !h->removed && h->priority != priority) {
                // Re-placed as a new handler of that priority, keeping the touches it follows.
                auto moved = std::make_shared<Handler>(*h);
                moved->priority = priority;
                // Flagged before the push, and the loops are left right after it: h may refer into
                // pendingAdds_, which the push can reallocate.
                h->removed = true;
                pendingAdds_.push_back(std::move(moved));
                if (!dispatching_) applyPending();
                return;
            }
}

bool TouchDispatcher::hasDelegate(const TouchDelegate* delegate) const {
    for (const auto* list : {&handlers_, &pendingAdds_})
        for (const auto& h : *list)
            if (h->delegate == delegate && !h->removed) return true;
    return false;
}

std::size_t TouchDispatcher::delegateCount() const {
    std::size_t n = 0;
    for (const auto* list : {&handlers_, &pendingAdds_})
        for (const auto& h : *list) n += h->removed ? 0 : 1;
    return n;
}

// Pending handlers go in by order of adding, so of two with equal priority the later one ends up
// first. One added and removed during the same event is never inserted.
void TouchDispatcher::applyPending() {
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const HandlerPtr& h) { return h->removed; }),
                    handlers_.end());
    std::vector<HandlerPtr> adds;
    adds.swap(pendingAdds_);
    for (auto& h : adds)
        if (!h->removed) insert(std::move(h));
}

void TouchDispatcher::setDispatchEvents(bool on) {
    if (!on) cancelAllTouches();
    dispatchEvents_ = on;
}

namespace {
double clockNow() { return Clock::now().toSeconds(); }
}

void TouchDispatcher::touchBegan(int id, Vec2 point) { touchBegan(id, point, clockNow()); }

void TouchDispatcher::touchBegan(int id, Vec2 point, double timestamp) {
    if (!dispatchEvents_) return;
    // The old touch is cancelled where it was last seen. This clears its claims, which would
    // otherwise bring the new finger's moves to handlers that never accepted it.
    if (touches_.count(id)) touchCancelled(id, touches_[id]->getLocation(), timestamp);
    if (observer_) observer_(Event::Began, id, point);
    auto touch = makeRef<Touch>(id, point, timestamp);
    touches_[id] = touch;
    // A counter, not a flag, because a handler can set off another event, for example by calling
    // cancelAllTouches; the inner one must not apply changes while the outer loop runs.
    ++dispatching_;
    std::vector<HandlerPtr> handlers = handlers_;
    for (auto& h : handlers) {
        if (h->removed) continue;
        RefPtr<Ref> keep = holdDuringCall(h->delegate);
        if (!h->delegate->ccTouchBegan(touch.get())) continue;
        // One that removed itself while claiming follows nothing, but its claim still swallows.
        if (!h->removed) h->claimed.insert(id);
        // Reached only after a claim. If -129 refuses and a swallowing -128 claims, a handler at 0
        // is never asked, so follow skips it too.
        if (h->swallows) break;
    }
    if (--dispatching_ == 0) applyPending();
}

void TouchDispatcher::follow(int id, Vec2 point, double timestamp, Phase phase) {
    auto found = touches_.find(id);
    if (found == touches_.end()) return;
    if (observer_)
        observer_(phase == Phase::Moved ? Event::Moved : phase == Phase::Ended ? Event::Ended : Event::Cancelled, id, point);
    RefPtr<Touch> touch = found->second;
    touch->moveTo(point, timestamp);
    // Forgotten before the handlers run, so one that calls cancelAllTouches does not get a second
    // end for this touch; the local reference keeps the object alive.
    if (phase != Phase::Moved) touches_.erase(found);
    ++dispatching_;
    std::vector<HandlerPtr> handlers = handlers_;
    for (auto& h : handlers) {
        if (h->removed || !h->claimed.count(id)) continue;
        // Dropped before the call, so a setPriority made inside it does not copy the finished id.
        if (phase != Phase::Moved) h->claimed.erase(id);
        RefPtr<Ref> keep = holdDuringCall(h->delegate);
        switch (phase) {
        case Phase::Moved: h->delegate->ccTouchMoved(touch.get()); break;
        case Phase::Ended: h->delegate->ccTouchEnded(touch.get()); break;
        case Phase::Cancelled: h->delegate->ccTouchCancelled(touch.get()); break;
        }
        if (h->swallows) break;
    }
    if (--dispatching_ == 0) applyPending();
}

void TouchDispatcher::touchMoved(int id, Vec2 point) { follow(id, point, clockNow(), Phase::Moved); }
void TouchDispatcher::touchEnded(int id, Vec2 point) { follow(id, point, clockNow(), Phase::Ended); }
void TouchDispatcher::touchCancelled(int id, Vec2 point) { follow(id, point, clockNow(), Phase::Cancelled); }

void TouchDispatcher::touchMoved(int id, Vec2 point, double timestamp) { follow(id, point, timestamp, Phase::Moved); }
void TouchDispatcher::touchEnded(int id, Vec2 point, double timestamp) { follow(id, point, timestamp, Phase::Ended); }
void TouchDispatcher::touchCancelled(int id, Vec2 point, double timestamp) {
    follow(id, point, timestamp, Phase::Cancelled);
}

void TouchDispatcher::cancelAllTouches() {
    // Copied first because each cancel erases from touches_. An id that a handler has already
    // ended is ignored by follow.
    std::vector<std::pair<int, Vec2>> down;
    for (auto& [id, touch] : touches_) down.emplace_back(id, touch->getLocation());
    for (auto& [id, point] : down) touchCancelled(id, point);
}
