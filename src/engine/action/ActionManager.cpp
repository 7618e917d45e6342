/*
 * Keeps one entry per node, listed in entries_ for stepping order and in byTarget_ for lookup. An
 * action starts when it is added, and update steps it until it is done, then stops it. While
 * update runs, removals just empty an action's slot or mark its entry removed, so the loop's
 * indexes stay valid, and compact erases the leftovers once the outermost update ends. An action
 * removed early is released without a call to its stop.
 */
#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/platform/Log.h"
#include "engine/scene/Node.h"

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second.get();
}

bool ActionManager::runsOn(const Action* action, const Node* target) const {
    // A stopped action still names its last node: only one that is listed there still runs.
    Entry* entry = find(target);
    return entry && std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end();
}

void ActionManager::addAction(RefPtr<Action> action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->getTarget() && action->getTarget() != target && runsOn(action.get(), action->getTarget())) {
        // One action object keeps one node's state: sharing it would move both nodes as one.
        Log::warning("runAction: the action already runs on another node; each node needs its own action");
        return;
    }
    Entry* entry = find(target);
    // The paused argument counts only when the node has no entry yet; an existing entry keeps its
    // own state.
    if (!entry) {
        auto created = std::make_shared<Entry>();
        created->target = target;
        created->paused = paused;
        entries_.push_back(created);
        byTarget_[target] = created;
        entry = created.get();
    }
    // Adding an action that this node already runs is ignored and does not restart it.
    if (std::find(entry->actions.begin(), entry->actions.end(), action) != entry->actions.end()) return;
    action->startWithTarget(target);
    // Must come before the push_back, whose move leaves action null.
    if (holding_) waiting_.insert(action.get());
    entry->actions.push_back(std::move(action));
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = find(action->getTarget());
    if (!entry) {
        // A finished or stopped action no longer names its target: look for it everywhere.
        for (auto& e : entries_)
            if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) entry = e.get();
        if (!entry) return;
    }
    for (auto& a : entry->actions)
        if (a.get() == action) {
            a = nullptr;
            break;
        }
    if (!updating_) compact();
}

// Takes out the first match only; later actions with the same tag keep running.
void ActionManager::removeActionByTag(int tag, const Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    for (auto& a : entry->actions)
        if (a && a->getTag() == tag) {
            a = nullptr;
            break;
        }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    // Releases the actions at once, even though a running update may hold the entry itself until
    // it finishes.
    for (auto& a : entry->actions) a = nullptr;
    dropEntry(target);
}

void ActionManager::removeAllActions() {
    for (auto& e : entries_) {
        for (auto& a : e->actions) a = nullptr;
        e->removed = true;
    }
    byTarget_.clear();
    if (!updating_) compact();
}

// Unmapping the node straight away lets actions added later in the same update get a fresh entry,
// while the old one waits for compact.
void ActionManager::dropEntry(const Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    it->second->removed = true;
    byTarget_.erase(it);
    if (!updating_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (Entry* entry = find(target))
        for (const auto& a : entry->actions)
            if (a && a->getTag() == tag) return a.get();
    return nullptr;
}

// Empty slots are removed actions still waiting for compact, so they are not counted.
std::size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    if (!entry) return 0;
    return static_cast<std::size_t>(std::count_if(entry->actions.begin(), entry->actions.end(),
                                                  [](const RefPtr<Action>& a) { return a != nullptr; }));
}

// A node without an entry has nowhere to store the pause, so the call is not remembered for
// actions added later.
void ActionManager::pauseTarget(const Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

// The waiting set holds bare addresses, used for comparison and not dereferenced; ending the hold
// lets those actions step from the next update.
void ActionManager::holdNewActions(bool hold) {
    holding_ = hold;
    if (!hold) waiting_.clear();
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Entry* entry = find(target);
    return entry && entry->paused;
}

// Must not run while update is looping, as it shifts slots. An entry without actions stays until
// it is marked removed, which preserves the node's paused state.
void ActionManager::compact() {
    for (auto& e : entries_)
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const EntryPtr& e) { return e->removed; }),
                   entries_.end());
}

void ActionManager::update(float dt) {
    // If an action calls update again, the inner call leaves the flag set and the compacting to
    // the outer one.
    bool outer = !updating_;
    updating_ = true;
    std::vector<EntryPtr> entries = entries_;  // targets that get actions during the step wait a frame
    for (auto& entry : entries) {
        // Tested here, not when copying the list, because an earlier node's action may have
        // removed or paused this entry.
        if (entry->removed || entry->paused) continue;
        // The node outlives its actions' step even if one of them drops its last owner.
        RefPtr<Node> keepAlive(entry->target->referenceCount() > 0 ? entry->target : nullptr);
        // The count is fixed before stepping: with 2 actions, one added by the first lands at
        // index 2 and is not reached in this pass. Indexes are used because such an addition may
        // reallocate the vector.
        std::size_t count = entry->actions.size();
        for (std::size_t i = 0; i < count && i < entry->actions.size(); ++i) {
            // This reference keeps the action alive if its own step empties the slot.
            RefPtr<Action> action = entry->actions[i];
            if (!action || entry->removed || waiting_.count(action.get())) continue;
            action->step(dt);
            // The slot is compared again because the step may have removed the action, and then
            // stop is not called.
            if (action->isDone() && i < entry->actions.size() && entry->actions[i] == action) {
                action->stop();
                entry->actions[i] = nullptr;
            }
        }
    }
    if (outer) {
        updating_ = false;
        compact();
    }
}
