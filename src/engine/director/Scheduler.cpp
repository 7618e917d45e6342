/*
 * Keeps per-frame updates and interval timers in two lists and runs them from update. Removal
 * marks an entry dead, and dead entries are erased at once when idle or at the end of the
 * outermost update. Pausing is a set of targets, not a property of entries, so it covers a
 * target's update and all its timers together.
 */
#include "engine/director/Scheduler.h"

#include <algorithm>

namespace {
// Frame times are summed in floating point: a timer due after exactly N frames must not slip
// to the frame after because the sum came out a hair short.
constexpr double kTimeSlack = 1e-6;

// The target stays alive while its callback runs, should the callback drop the last owner.
// A target no RefPtr owns is left alone.
RefPtr<Ref> holdTarget(Ref* target) {
    return target->referenceCount() > 0 ? RefPtr<Ref>(target) : RefPtr<Ref>();
}
}

Scheduler::EntryPtr Scheduler::find(const Ref* target, bool isUpdate, const std::string& key) const {
    const auto& list = isUpdate ? updates_ : timers_;
    // Dead entries are skipped, so a key removed during an update can be scheduled again at once.
    for (const auto& e : list)
        if (!e->dead && e->target == target && (isUpdate || e->key == key)) return e;
    return nullptr;
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused, Callback callback) {
    if (!target || !callback) return;
    if (auto existing = find(target, true, {})) {
        if (existing->priority == priority) {
            existing->callback = std::move(callback);
            // Passing false does not resume a target that is already paused.
            if (paused) paused_.insert(target);
            return;
        }
        remove(existing);
    }
    auto e = std::make_shared<Entry>();
    e->target = target;
    e->callback = std::move(callback);
    e->isUpdate = true;
    e->priority = priority;
    // The first position with a higher priority keeps equal ones in order: adding 0 to 0, 0, 5
    // lands just before the 5.
    auto at = std::upper_bound(updates_.begin(), updates_.end(), priority,
                               [](int p, const EntryPtr& x) { return p < x->priority; });
    updates_.insert(at, std::move(e));
    if (paused) paused_.insert(target);
}

void Scheduler::unscheduleUpdate(Ref* target) {
    if (auto e = find(target, true, {})) remove(e);
}

void Scheduler::schedule(Ref* target, const std::string& key, Callback callback, float interval, unsigned repeat,
                         float delay, bool paused) {
    if (!target || !callback) return;
    // Comes before the lookup, so scheduling an existing key with paused set still pauses the
    // whole target.
    if (paused) paused_.insert(target);
    if (auto existing = find(target, false, key)) {
        // Callback, repeat count, delay and elapsed time stay as they were.
        existing->interval = std::max(0.0f, interval);
        return;
    }
    auto e = std::make_shared<Entry>();
    e->target = target;
    e->callback = std::move(callback);
    e->key = key;
    e->interval = std::max(0.0f, interval);
    e->repeat = repeat;
    e->delay = std::max(0.0f, delay);
    timers_.push_back(std::move(e));
}

void Scheduler::unschedule(Ref* target, const std::string& key) {
    if (auto e = find(target, false, key)) remove(e);
}

bool Scheduler::isScheduled(const Ref* target, const std::string& key) const {
    return find(target, false, key) != nullptr;
}

bool Scheduler::hasUpdate(const Ref* target) const { return find(target, true, {}) != nullptr; }

void Scheduler::unscheduleAllForTarget(Ref* target) {
    for (auto* list : {&updates_, &timers_})
        for (auto& e : *list)
            if (e->target == target) e->dead = true;
    // The pause is forgotten too, so entries scheduled for this target later start unpaused.
    paused_.erase(target);
    if (!updating_) compact();
}

void Scheduler::unscheduleAll() {
    for (auto* list : {&updates_, &timers_})
        for (auto& e : *list) e->dead = true;
    paused_.clear();
    if (!updating_) compact();
}

void Scheduler::pauseTarget(Ref* target) {
    if (target) paused_.insert(target);
}

void Scheduler::resumeTarget(Ref* target) { paused_.erase(target); }

bool Scheduler::isTargetPaused(const Ref* target) const { return paused_.count(target) != 0; }

void Scheduler::remove(const EntryPtr& entry) {
    entry->dead = true;
    if (!updating_) compact();
}

void Scheduler::compact() {
    for (auto* list : {&updates_, &timers_})
        list->erase(std::remove_if(list->begin(), list->end(), [](const EntryPtr& e) { return e->dead; }),
                    list->end());
}

void Scheduler::tick(Entry& e, float dt) {
    e.elapsed += dt;
    bool first = e.fired == 0;
    // The delay replaces the first interval instead of adding to it: delay 2 and interval 1 fire
    // at about 2, 3 and 4 seconds.
    double due = first && e.delay > 0 ? e.delay : e.interval;
    if (e.elapsed + kTimeSlack < due) return;
    float sinceLast = static_cast<float>(e.elapsed);
    // The overshoot is not carried over: interval 0.1 with frames of 0.06 fires at 0.12 and then
    // at 0.24, passing 0.12 each time.
    e.elapsed = 0;
    ++e.fired;
    // With repeat 2 the third firing ends the timer. Marking it before the call lets the callback
    // schedule the same key as a new timer.
    if (e.repeat != kRepeatForever && e.fired > e.repeat) e.dead = true;
    e.callback(sinceLast);
}

void Scheduler::update(float dt) {
    // An update called from inside a callback leaves the flag and the erasing to the outer one.
    bool outer = !updating_;
    updating_ = true;
    // Snapshots: entries added from a callback start next frame.
    std::vector<EntryPtr> updates = updates_, timers = timers_;
    // A dead entry is only marked while updating, so its function outlives its own call.
    for (auto& e : updates) {
        // Checked at each entry's turn, so a removal or pause made by an earlier callback takes
        // effect within the same frame.
        if (e->dead || paused_.count(e->target)) continue;
        RefPtr<Ref> keepAlive = holdTarget(e->target);
        e->callback(dt);
    }
    for (auto& e : timers) {
        // A paused timer gathers no elapsed time, so it resumes where it stopped.
        if (e->dead || paused_.count(e->target)) continue;
        RefPtr<Ref> keepAlive = holdTarget(e->target);
        tick(*e, dt);
    }
    if (outer) {
        updating_ = false;
        compact();
    }
}
