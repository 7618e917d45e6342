/*
 * Adds a parabolic lift to straight-line movement, with both end points fixed at start.
 */
#include "engine/action/JumpTo.h"

#include <cmath>

#include "engine/scene/Node.h"

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    end_ = start_ + delta_;
}

void JumpBy::update(float t) {
    if (!target_) return;
    if (t == 1.0f) {
        target_->setPosition(end_);
        return;
    }
    float hop = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    // Zero at both ends of a hop and height_ in its middle: with 2 jumps, t = 0.25 gives hop 0.5
    // and full height.
    float lift = height_ * 4 * hop * (1 - hop);
    target_->setPosition(start_ + delta_ * t + Vec2(0, lift));
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = position_ - start_;
    end_ = position_;
}
