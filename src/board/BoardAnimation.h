#pragma once

#include <string>

#include "engine/action/ActionInterval.h"

namespace BoardAnimation {

// The n frames "name_01.png" ... of an animation, lasting n x delay seconds even when pictures
// are missing: the battle's timing never depends on the art.
RefPtr<FiniteTimeAction> playFrames(const std::string& name, int n, float delay);

}  // namespace BoardAnimation
