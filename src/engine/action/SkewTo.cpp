/*
 * Interpolates both skew angles from the values read at start.
 */
#include "engine/action/SkewTo.h"

#include "engine/scene/Node.h"

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getSkewX();
    startY_ = target->getSkewY();
}

void SkewTo::update(float t) {
    if (!target_) return;
    target_->setSkewX(lerpTo(startX_, endX_, t));
    target_->setSkewY(lerpTo(startY_, endY_, t));
}

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    // Needs the start angles the base has just read; a repeated SkewBy therefore adds its deltas
    // again.
    endX_ = startX_ + deltaX_;
    endY_ = startY_ + deltaY_;
}
