/*
 * Pairs the holds taken from the frame cache with their releases. held_ lists sheets the cache
 * accepted, and suspended_ records that suspend has already handed them over, so release knows
 * whether a call is due. A move carries both along.
 */
#include "engine/render/SpriteSheetHold.h"

#include "engine/render/SpriteFrameCache.h"

SpriteSheetHold::SpriteSheetHold(std::vector<std::string> plists) {
    for (const auto& plist : plists) add(plist);
}

SpriteSheetHold::~SpriteSheetHold() { release(); }

SpriteSheetHold& SpriteSheetHold::operator=(SpriteSheetHold&& other) noexcept {
    if (this != &other) {
        // Its own sheets go first; overwriting the list would lose holds still to be released.
        release();
        held_ = std::move(other.held_);
        suspended_ = other.suspended_;
        other.held_.clear();
    }
    return *this;
}

bool SpriteSheetHold::add(const std::string& plist) {
    // A suspended holder loads the frames (its caller builds from them) and holds the sheet when
    // it resumes.
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    if (!(suspended_ ? cache.addSpriteFramesWithFile(plist) : cache.holdSheet(plist))) return false;
    held_.push_back(plist);
    return true;
}

void SpriteSheetHold::release() {
    // Suspended sheets already went through suspendSheet, so just the list is dropped.
    if (!suspended_)
        for (const auto& plist : held_) SpriteFrameCache::getInstance().releaseSheet(plist);
    held_.clear();
    suspended_ = false;
}

void SpriteSheetHold::suspend() {
    if (suspended_) return;
    for (const auto& plist : held_) SpriteFrameCache::getInstance().suspendSheet(plist);
    suspended_ = true;
}

void SpriteSheetHold::resume() {
    if (!suspended_) return;
    suspended_ = false;
    // A sheet that fails here leaves the list, or release would later give back a hold never
    // taken.
    std::erase_if(held_, [](const std::string& plist) { return !SpriteFrameCache::getInstance().holdSheet(plist); });
}
