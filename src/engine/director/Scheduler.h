#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Ref.h"

// Per-frame updates and interval timers of targets. Updates run first, lower priority first
// (equal priorities in order of scheduling), then timers in order of scheduling. An interval
// timer fires with the time elapsed since it last fired (or since it was scheduled). Entries may
// be added and removed from inside a callback: a removed one is not called again, an added one
// runs from the next frame. A paused target's entries keep their time but do not run.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = 0xfffffffe;

    void scheduleUpdate(Ref* target, int priority, bool paused, Callback callback);
    void unscheduleUpdate(Ref* target);
    // Fires `repeat` + 1 times (kRepeatForever: until unscheduled), every `interval` seconds
    // (0: every frame), the first time after `delay` when it is above 0. Scheduling an existing
    // key of the target again only changes its interval.
    void schedule(Ref* target, const std::string& key, Callback callback, float interval,
                  unsigned repeat = kRepeatForever, float delay = 0, bool paused = false);
    void unschedule(Ref* target, const std::string& key);
    bool isScheduled(const Ref* target, const std::string& key) const;
    bool hasUpdate(const Ref* target) const;
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();

    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

    // Runs one frame of updates and timers.
    void update(float dt);

private:
    struct Entry {
        Ref* target = nullptr;
        Callback callback;
        bool isUpdate = false;
        int priority = 0;
        std::string key;
        double elapsed = 0;
        float interval = 0;
        float delay = 0;
        unsigned repeat = kRepeatForever;
        unsigned fired = 0;
        bool dead = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    EntryPtr find(const Ref* target, bool isUpdate, const std::string& key) const;
    void remove(const EntryPtr& entry);
    void tick(Entry& entry, float dt);
    void compact();

    std::vector<EntryPtr> updates_;  // sorted by priority, then order of scheduling
    std::vector<EntryPtr> timers_;
    std::unordered_set<const Ref*> paused_;
    bool updating_ = false;
};
