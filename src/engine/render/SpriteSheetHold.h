#pragma once

#include <string>
#include <vector>

// The sprite sheets a screen draws from, loaded while the object lives: a screen keeps one as a
// member, so its sheets go (frames and texture) when the last screen using them goes away.
// Sheets that cannot be loaded are logged and left out; their frames show the placeholder.
// A screen that leaves the stage for a while suspends its holds (its textures may be evicted,
// its frames stay) and resumes them when it comes back (the textures are read again).
class SpriteSheetHold {
public:
    SpriteSheetHold() = default;
    explicit SpriteSheetHold(std::vector<std::string> plists);
    ~SpriteSheetHold();
    SpriteSheetHold(const SpriteSheetHold&) = delete;
    SpriteSheetHold& operator=(const SpriteSheetHold&) = delete;
    SpriteSheetHold(SpriteSheetHold&& other) noexcept
        : held_(std::move(other.held_)), suspended_(other.suspended_) {
        other.held_.clear();
    }
    SpriteSheetHold& operator=(SpriteSheetHold&& other) noexcept;

    // Holds one more sheet; false when it cannot be loaded.
    bool add(const std::string& plist);
    // Lets every sheet go now.
    void release();
    void suspend();
    // Holds the suspended sheets again; those that cannot be read again are logged and left out.
    void resume();
    bool isSuspended() const { return suspended_; }
    // Lets go of nothing: for holders outliving the cache at the program's end.
    void forget() { held_.clear(); }
    const std::vector<std::string>& sheets() const { return held_; }

private:
    std::vector<std::string> held_;
    bool suspended_ = false;
};
