#pragma once

#include <memory>

class DesktopServiceTransport;

// Work the game does on other threads: the game service's requests, HTTP transfers and the
// splash's asset update. Under --fast the frames run far ahead of the real clock, so such work
// would seem to take many seconds of game time (the splash would give up on its download), and
// how many would change from run to run. The program waits for it before each frame instead:
// its answers then arrive in the very next frame, on every run.
class BackgroundWork {
public:
    static constexpr double kMaxWaitSeconds = 30;
    enum class Wait { Settled, GaveUp, StillStuck };

    // The transport may be null (no game service).
    explicit BackgroundWork(std::shared_ptr<DesktopServiceTransport> transport, double maxWaitSeconds = kMaxWaitSeconds)
        : transport_(std::move(transport)), maxWaitSeconds_(maxWaitSeconds) {}

    // Waits until nothing is in flight, for at most the bound (then logged, and the frames go on
    // as they would without waiting). Work that outlived the bound is not waited for again on
    // every later frame (that would make each frame last the bound): those frames only look,
    // until the work has settled; after that the next work is waited for as before.
    Wait waitUntilSettled();
    static bool assetUpdateRunning();

private:
    std::shared_ptr<DesktopServiceTransport> transport_;
    double maxWaitSeconds_;
    bool stuck_ = false;
};
