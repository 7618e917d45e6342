/*
 * Interpolates x and y scale separately from the values read at start.
 */
#include "engine/action/ScaleTo.h"

#include "engine/scene/Node.h"

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    target_->setScaleX(lerpTo(startX_, endX_, t));
    target_->setScaleY(lerpTo(startY_, endY_, t));
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Computed on each start, so a repeated ScaleBy compounds: factor 2 takes 1 to 2, then 2 to 4.
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}
