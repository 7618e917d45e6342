/*
 * Converts progress into a frame index and hands the sprite a new frame only when that index
 * changes. Counted loops use the interval clock over the total duration, whereas endless play
 * bypasses it and wraps its own time in cycle_. Starting records the sprite's current frame, which
 * stop needs for restoring.
 */
#include "engine/action/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Sprite.h"

namespace {
// Endless play (0 loops) is given the length of one pass; a 0.5 second pass with 3 loops gives
// 1.5.
float durationOf(const Animation* a) {
    if (!a) return 0;
    return a->duration() * static_cast<float>(std::max(1u, a->loops()));
}
}

RefPtr<Animate> Animate::create(RefPtr<Animation> animation) {
    if (!animation) return nullptr;
    return makeRef<Animate>(std::move(animation));
}

Animate::Animate(RefPtr<Animation> animation) : ActionInterval(durationOf(animation.get())), animation_(std::move(animation)) {}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    original_ = sprite_ ? sprite_->displayFrame() : nullptr;
    // The largest index matches no frame, so the first show after a start sets the sprite.
    shown_ = static_cast<std::size_t>(-1);
    cycle_ = 0;
}

void Animate::stop() {
    if (sprite_ && animation_->restoreOriginalFrame() && original_) sprite_->setDisplayFrame(original_);
    sprite_ = nullptr;
    ActionInterval::stop();
}

// Endless play is never done by itself and runs until it is removed.
bool Animate::isDone() const { return !forever() && ActionInterval::isDone(); }

void Animate::step(float dt) {
    if (!forever()) {
        ActionInterval::step(dt);
        return;
    }
    double pass = animation_->duration();
    if (pass <= 0) return;
    // Wrapping keeps the remainder: with a 1 second pass, 0.9 plus 0.2 continues at 0.1.
    cycle_ = std::fmod(cycle_ + dt, pass);
    update(static_cast<float>(cycle_ / pass));
}

void Animate::update(float t) {
    std::size_t count = animation_->frames().size();
    if (!sprite_ || count == 0) return;
    // Without this case the end would wrap to frame 0, as 8 mod 4 does for 4 frames and 2 loops.
    if (t >= 1) {
        show(count - 1);
        return;
    }
    // With 4 frames, 2 loops and t = 0.625, the position is 5.0001, and 5 mod 4 shows frame 1.
    unsigned passes = forever() ? 1 : animation_->loops();
    // Frame times are sums of frame steps: a hair of slack keeps a frame from showing one step late.
    double position = std::max(0.0, static_cast<double>(t) * passes * count + 1e-4);
    auto index = static_cast<std::size_t>(std::fmod(std::floor(position), static_cast<double>(count)));
    show(std::min(index, count - 1));
}

void Animate::show(std::size_t index) {
    if (index == shown_) return;
    shown_ = index;
    sprite_->setDisplayFrame(animation_->frames()[index]);
}
