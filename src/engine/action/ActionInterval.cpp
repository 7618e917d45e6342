/*
 * Turns elapsed time into progress; a zero duration counts as done, which gives progress 1 without
 * dividing by it.
 */
#include "engine/action/ActionInterval.h"

#include <algorithm>

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    elapsed_ = 0;
}

// With a duration of 0.5, an elapsed sum of 0.4999995 already counts as done.
bool ActionInterval::isDone() const { return elapsed_ + kTimeSlack >= duration_; }

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    float t = isDone() ? 1.0f : static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
    update(t);
}
