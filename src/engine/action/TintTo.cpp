/*
 * Interpolates the three colour channels as floats and converts them to bytes on each update.
 */
#include "engine/action/TintTo.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace {
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    Color3B c = target->getColor();
    from_[0] = c.r;
    from_[1] = c.g;
    from_[2] = c.b;
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor({channel(lerpTo(from_[0], to_[0], t)), channel(lerpTo(from_[1], to_[1], t)),
                       channel(lerpTo(from_[2], to_[2], t))});
}

void TintBy::startWithTarget(Node* target) {
    TintTo::startWithTarget(target);
    // The sum is not limited here: 200 + 100 stays 300, and channel() holds the node at 255 from
    // about t = 0.55 on.
    for (int i = 0; i < 3; ++i) to_[i] = from_[i] + delta_[i];
}
