/*
 * Drives all children from one clock, starting them together and giving each its own progress.
 * finished_ runs parallel to actions_ and marks children already completed and stopped, so that
 * update and stop both skip them.
 */
#include "engine/action/Spawn.h"

#include <algorithm>

namespace {
float longest(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    float d = 0;
    for (const auto& a : actions) d = std::max(d, a->getDuration());
    return d;
}
}

RefPtr<Spawn> Spawn::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    // Nulls are dropped because the other methods dereference each entry.
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    return makeRef<Spawn>(std::move(actions));
}

Spawn::Spawn(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(longest(actions)), actions_(std::move(actions)) {}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (!finished_[i]) actions_[i]->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    double now = t >= 1 ? getDuration() : std::max(0.0, static_cast<double>(t) * getDuration());
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction& action = *actions_[i];
        double length = action.getDuration();
        bool finished = t >= 1 || now + kTimeSlack >= length;
        // With lengths 1 and 2, t = 0.75 is 1.5 s: the first child gets 1 and stops, the second
        // gets 0.75.
        action.update(finished || length <= 0 ? 1.0f : static_cast<float>(now / length));
        if (finished) {
            finished_[i] = true;
            action.stop();
        }
    }
}
