/*
 * Maps names to shared animations: adding under a used name replaces the entry, a null animation
 * is ignored, and looking up an unknown name gives null.
 */
#include "engine/render/AnimationCache.h"

AnimationCache& AnimationCache::getInstance() {
    static AnimationCache instance;
    return instance;
}

void AnimationCache::addAnimation(RefPtr<Animation> animation, const std::string& name) {
    if (animation) animations_[name] = std::move(animation);
}

RefPtr<Animation> AnimationCache::animationByName(const std::string& name) const {
    auto found = animations_.find(name);
    return found == animations_.end() ? nullptr : found->second;
}

void AnimationCache::removeAnimationByName(const std::string& name) { animations_.erase(name); }
