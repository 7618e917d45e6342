#pragma once

#include <functional>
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

    // The transport may be null (no game service). settleService, when given, finishes the
    // service's own work once the requests are answered (the checks of replays that arrived), so
    // what the next frame reads from the service is the same on every run.
    explicit BackgroundWork(std::shared_ptr<DesktopServiceTransport> transport, double maxWaitSeconds = kMaxWaitSeconds,
                            std::function<void()> settleService = {})
        : transport_(std::move(transport)), maxWaitSeconds_(maxWaitSeconds), settleService_(std::move(settleService)) {}

    // Waits until nothing is in flight, for at most the bound (then logged, and the frames go on
    // as they would without waiting). Work that outlived the bound is not waited for again on
    // every later frame (that would make each frame last the bound): those frames only look,
    // until the work has settled; after that the next work is waited for as before.
    Wait waitUntilSettled();
    static bool assetUpdateRunning();

private:
    std::shared_ptr<DesktopServiceTransport> transport_;
    double maxWaitSeconds_;
    std::function<void()> settleService_;
    bool stuck_ = false;
};
