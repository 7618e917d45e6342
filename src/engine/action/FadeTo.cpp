/*
 * Interpolates opacity from a start value set in startWithTarget; the two derived fades let the
 * base start first, then overwrite the node's current opacity.
 */
#include "engine/action/FadeTo.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!target_) return;
    // Clamping comes before the cast because a float outside the byte range has no defined
    // conversion.
    float value = std::clamp(std::round(lerpTo(start_, end_, t)), 0.0f, 255.0f);
    target_->setOpacity(static_cast<std::uint8_t>(value));
}

void FadeIn::startWithTarget(Node* target) {
    FadeTo::startWithTarget(target);
    start_ = 0;
}

void FadeOut::startWithTarget(Node* target) {
    FadeTo::startWithTarget(target);
    start_ = 255;
}
