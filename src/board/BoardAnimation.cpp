/*
 * Runs the frames beside a delay of n x delay seconds, because a Spawn lasts as long as its
 * longest part.
 */
#include "board/BoardAnimation.h"

#include "engine/action/DelayTime.h"
#include "engine/action/Spawn.h"
#include "engine/action/Animate.h"
#include "ui/Common.h"

namespace BoardAnimation {

RefPtr<FiniteTimeAction> playFrames(const std::string& name, int n, float delay) {
    return Spawn::create(Common::createAnimate(name, n, delay), DelayTime::create(static_cast<float>(n) * delay));
}

}  // namespace BoardAnimation
