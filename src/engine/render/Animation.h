#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/SpriteFrame.h"

// A frame animation: frames shown delayPerUnit seconds each, played loops times (0 means the
// animation action repeats until stopped). restoreOriginalFrame asks the playing action to put
// back the sprite's frame from before the animation when it ends.
class Animation : public Ref {
public:
    // The most frames a numbered animation takes; counts come from content files, and a larger
    // count gives an empty animation and a log line.
    static constexpr int kMaxNumberedFrames = 1000;

    static RefPtr<Animation> create(std::vector<RefPtr<SpriteFrame>> frames, float delayPerUnit,
                                    unsigned loops = 1);
    // Frames named by pattern with the stem and a number, e.g. "%s_%02d.png" with "combo_ani":
    // "combo_ani_01.png", "combo_ani_02.png", ... from firstNumber on. With count >= 0 the
    // numbers firstNumber .. firstNumber + count - 1 are taken (a missing one is reported once
    // and left out); with count < 0 numbers are taken while frames exist. The pattern holds one
    // "%s" followed by one integer field ("%d", "%2d", "%02d"); anything else gives an empty
    // animation and a log line.
    static RefPtr<Animation> createWithNumberedFrames(const std::string& stem, int firstNumber, int count,
                                                      float delayPerUnit,
                                                      const std::string& pattern = "%s_%02d.png");
    // The name that pattern gives for the stem and number; "" when the pattern is not usable.
    static std::string numberedFrameName(const std::string& pattern, const std::string& stem, int number);

    const std::vector<RefPtr<SpriteFrame>>& frames() const { return frames_; }
    void addSpriteFrame(RefPtr<SpriteFrame> frame);
    // Adds the named frame from SpriteFrameCache; a missing one is reported and skipped.
    bool addSpriteFrameWithName(const std::string& name);

    float delayPerUnit() const { return delay_; }
    void setDelayPerUnit(float delay) { delay_ = delay; }
    unsigned loops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    bool restoreOriginalFrame() const { return restore_; }
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }
    // One pass over the frames, in seconds.
    float duration() const { return delay_ * static_cast<float>(frames_.size()); }

private:
    std::vector<RefPtr<SpriteFrame>> frames_;
    float delay_ = 0;
    unsigned loops_ = 1;
    bool restore_ = false;
};
