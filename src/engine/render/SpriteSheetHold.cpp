/*
 * Pairs each successful hold on a sheet in the sprite frame cache with one release, made on
 * destruction, by release() or when another object is moved in.
 */
#include "engine/render/SpriteSheetHold.h"

#include "engine/render/SpriteFrameCache.h"

SpriteSheetHold::SpriteSheetHold(std::vector<std::string> plists) {
    for (const auto& plist : plists) add(plist);
}

SpriteSheetHold::~SpriteSheetHold() { release(); }

SpriteSheetHold& SpriteSheetHold::operator=(SpriteSheetHold&& other) noexcept {
    if (this != &other) {
        // Overwriting held_ without this would leave its sheets' counts raised.
        release();
        held_ = std::move(other.held_);
        other.held_.clear();
    }
    return *this;
}

bool SpriteSheetHold::add(const std::string& plist) {
    if (!SpriteFrameCache::getInstance().holdSheet(plist)) return false;
    held_.push_back(plist);
    return true;
}

void SpriteSheetHold::release() {
    for (const auto& plist : held_) SpriteFrameCache::getInstance().releaseSheet(plist);
    held_.clear();
}
