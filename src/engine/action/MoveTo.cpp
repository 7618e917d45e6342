/*
 * Interpolates between two positions fixed at start; the absolute form replaces the end
 * afterwards, so the base start must run first.
 */
#include "engine/action/MoveTo.h"

#include "engine/scene/Node.h"

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    end_ = start_ + delta_;
}

void MoveBy::update(float t) {
    if (target_) target_->setPosition(lerpTo(start_, end_, t));
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    end_ = position_;
    delta_ = end_ - start_;
}
