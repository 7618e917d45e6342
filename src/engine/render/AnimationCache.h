#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/render/Animation.h"

// Animations kept under a name, so screens build each one once. Main thread only.
class AnimationCache {
public:
    static AnimationCache& getInstance();

    void addAnimation(RefPtr<Animation> animation, const std::string& name);
    RefPtr<Animation> animationByName(const std::string& name) const;
    void removeAnimationByName(const std::string& name);
    void removeAllAnimations() { animations_.clear(); }
    std::size_t count() const { return animations_.size(); }

private:
    AnimationCache() = default;
    std::unordered_map<std::string, RefPtr<Animation>> animations_;
};
