#pragma once

#include <optional>

// Decides each frame's game-time step and when the program has run long enough.
// Normal runs follow the wall clock (a stall is cut to kMaxStep so the game never jumps far);
// fast runs step exactly one frame interval per frame, as fast as the machine goes, so a run is
// the same every time.
class FrameClock {
public:
    static constexpr double kMaxStep = 0.25;

    FrameClock(bool fast, std::optional<double> quitAfter, double interval = 1.0 / 60);

    // The step of the next frame, given the wall time since the previous one started.
    double step(double realElapsed);
    // The quit-after time has been reached (never, without one). At least one frame always runs.
    bool finished() const;
    double gameTime() const { return gameTime_; }
    long frames() const { return frames_; }
    // Wall time to wait after a frame that took `frameDuration`, so frames come no faster than the
    // interval; 0 in fast runs.
    double waitAfterFrame(double frameDuration) const;

private:
    bool fast_;
    std::optional<double> quitAfter_;
    double interval_;
    double gameTime_ = 0;
    long frames_ = 0;
};
