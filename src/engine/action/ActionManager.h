#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Ref.h"

class Action;
class Node;

// Runs the actions of every node, one step a frame, in the order they were added. An action is
// removed (after its stop) once done. Actions may be added and removed while actions run. An
// action added while a frame's timers and actions run (between holdNewActions(true) and (false))
// takes its first step in the next frame, so it never counts time from before it started; one
// added between frames counts the whole next frame. A node's actions go when the node is cleaned
// up or destroyed.
class ActionManager {
public:
    void addAction(RefPtr<Action> action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t numberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);
    // Brackets the part of a frame whose new actions wait for the next frame.
    void holdNewActions(bool hold);

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<RefPtr<Action>> actions;  // null: removed while stepping
        bool paused = false;
        bool removed = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    Entry* find(const Node* target) const;
    bool runsOn(const Action* action, const Node* target) const;
    void dropEntry(const Node* target);
    void compact();

    std::vector<EntryPtr> entries_;
    std::unordered_map<const Node*, EntryPtr> byTarget_;
    std::unordered_set<const Action*> waiting_;
    bool holding_ = false;
    bool updating_ = false;
};
