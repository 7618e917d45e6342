#include "engine/action/RotateTo.h"

#include <cmath>

#include "engine/scene/Node.h"

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.0f);
    // The target is not reduced: one beyond a full turn (720 + a) spins past it, only the
    // difference is brought within a half turn once.
    float diff = angle_ - start_;
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    end_ = start_ + diff;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(lerpTo(start_, end_, t));
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
    end_ = start_ + angle_;
}
