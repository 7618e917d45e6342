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
    // Wall time to wait before the next frame so frames start one interval apart (0 in fast runs).
    // Times are seconds on a steady clock: when the frame just run started, and now. The rhythm
    // is kept (a slightly late frame is followed by a shorter wait); falling more than a frame
    // behind starts a new rhythm instead of rushing to catch up.
    double waitBeforeNextFrame(double frameStart, double now);

private:
    bool fast_;
    std::optional<double> quitAfter_;
    double interval_;
    double gameTime_ = 0;
    long frames_ = 0;
    std::optional<double> due_;  // when the frame just run was due to start
};
