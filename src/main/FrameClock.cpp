/*
 * Keeps two times: step advances the game time that finished compares with the limit, and
 * waitBeforeNextFrame plans real start times from the previous due time, so small delays do not
 * add up.
 */
#include "main/FrameClock.h"

#include <algorithm>

FrameClock::FrameClock(bool fast, std::optional<double> quitAfter, double interval)
    : fast_(fast), quitAfter_(quitAfter), interval_(interval > 0 ? interval : 1.0 / 60) {}

double FrameClock::step(double realElapsed) {
    // The first frame has no earlier one to measure from.
    double dt = (fast_ || frames_ == 0) ? interval_ : std::clamp(realElapsed, 0.0, kMaxStep);
    ++frames_;
    // Fixed steps are counted, not summed, so 60 steps of 1/60 s are exactly one second.
    gameTime_ = fast_ ? frames_ * interval_ : gameTime_ + dt;
    return dt;
}

bool FrameClock::finished() const {
    // The small tolerance absorbs rounding in the summed steps.
    return quitAfter_ && frames_ > 0 && gameTime_ >= *quitAfter_ - 1e-9;
}

double FrameClock::waitBeforeNextFrame(double frameStart, double now) {
    if (fast_) return 0;
    double next = (due_ ? *due_ : frameStart) + interval_;
    if (now - next > interval_) {
        due_ = now;
        return 0;
    }
    due_ = next;
    return std::max(0.0, next - now);
}
