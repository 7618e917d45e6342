#include "engine/action/RotateTo.h"

#include <cmath>

#include "engine/scene/Node.h"

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = std::fmod(target->getRotation(), 360.0f);
    float diff = std::fmod(angle_, 360.0f) - start_;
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
