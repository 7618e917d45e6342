/*
 * Replays an inner action, starting it again for each pass so that it can read the node's state
 * afresh. The counted form derives the finished passes from its own progress. The endless form
 * steps the inner action by frame time and carries the excess over.
 */
#include "engine/action/Repeat.h"

#include <algorithm>

RefPtr<Repeat> Repeat::create(RefPtr<FiniteTimeAction> action, unsigned times) {
    if (!action) return nullptr;
    return makeRef<Repeat>(std::move(action), times);
}

// The base is initialised before inner_, so the duration is read before the pointer is moved from.
Repeat::Repeat(RefPtr<FiniteTimeAction> action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(std::move(action)), times_(times) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    if (times_ > 0) inner_->startWithTarget(target);
}

void Repeat::stop() {
    if (done_ < times_) inner_->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    Node* target = target_;
    double pass = inner_->getDuration();
    double now = t >= 1 ? getDuration() : std::max(0.0, static_cast<double>(t) * getDuration());
    // One update can close several passes: with 3 passes of 0.5 s, t = 0.8 is 1.2 s, so two passes
    // finish and the third gets 0.4. At t >= 1 all remaining passes finish, even those of no
    // length.
    while (done_ < times_ && (t >= 1 || now + kTimeSlack >= (done_ + 1) * pass)) {
        inner_->update(1);
        inner_->stop();
        if (++done_ < times_) inner_->startWithTarget(target);
    }
    if (done_ < times_ && pass > 0) inner_->update(static_cast<float>((now - done_ * pass) / pass));
}

RefPtr<RepeatForever> RepeatForever::create(RefPtr<ActionInterval> action) {
    if (!action) return nullptr;
    return makeRef<RepeatForever>(std::move(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    inner_->step(dt);
    // A pass of no length restarts once a frame; a long frame runs at most a bounded number of passes.
    for (int passes = 0; inner_->isDone() && passes < 1000; ++passes) {
        // Read before the restart, which begins a new pass.
        double over = inner_->getElapsed() - inner_->getDuration();
        inner_->startWithTarget(target_);
        if (inner_->getDuration() <= 0) break;
        inner_->step(static_cast<float>(std::max(0.0, over)));
    }
}
