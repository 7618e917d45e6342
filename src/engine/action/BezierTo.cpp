/*
 * Moves a node along a cubic curve described by offsets from its starting position. BezierTo
 * converts its absolute points to offsets at each start, then relies on BezierBy's update.
 */
#include "engine/action/BezierTo.h"

#include "engine/scene/Node.h"

namespace {
float cubic(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    end_ = start_ + config_.endPosition;
}

void BezierBy::update(float t) {
    if (!target_) return;
    const BezierConfig& c = config_;
    // Uses the stored end so that rounding in the curve cannot shift the final position.
    if (t == 1.0f) {
        target_->setPosition(end_);
        return;
    }
    Vec2 p{cubic(0, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t),
           cubic(0, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t)};
    target_->setPosition(start_ + p);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // Needs start_ from the base call. Starting at x = 10 with an end at 30 gives an offset of 20;
    // absolute_ is unchanged, so a restart recomputes it.
    config_ = {absolute_.controlPoint1 - start_, absolute_.controlPoint2 - start_, absolute_.endPosition - start_};
    // Replaces the base's sum with the exact requested point.
    end_ = absolute_.endPosition;
}
