/*
 * Blocks the caller until transport requests, HTTP transfers and the splash's download are done,
 * and remembers in stuck_ a wait that ran out, so that later calls check just once until that work
 * ends.
 */
#include "main/BackgroundWork.h"

#include <chrono>
#include <thread>

#include "app/LogoLayer.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"
#include "host/desktop/DesktopServiceTransport.h"

bool BackgroundWork::assetUpdateRunning() {
    const Scene* scene = Director::getInstance().getRunningScene();
    if (!scene) return false;
    for (const RefPtr<Node>& child : scene->getChildren())
        if (const auto* splash = dynamic_cast<const LogoLayer*>(child.get()))
            if (splash->downloader() && splash->downloader()->isWorking()) return true;
    return false;
}

BackgroundWork::Wait BackgroundWork::waitUntilSettled() {
    using Clock = std::chrono::steady_clock;
    auto busy = [] { return HttpClient::getInstance().pendingCount() > 0 || assetUpdateRunning(); };
    if (stuck_) {
        if (busy()) return Wait::StillStuck;
        stuck_ = false;
        Log::info("fast: the background work that was stuck has ended");
    }
    // Taken before the transport's wait, so the time spent there counts too: after 10 of 30 s the
    // loop below has 20 left.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(maxWaitSeconds_));
    // The transport answers every request, if only with "unreachable", within its own time-outs.
    if (transport_) transport_->waitUntilIdle();
    while (busy()) {
        if (Clock::now() > deadline) {
            Log::warning("fast: background work still running after %g s; the frames go on", maxWaitSeconds_);
            stuck_ = true;
            return Wait::GaveUp;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Comes last because it works on answers that must have arrived; a wait that gave up skips it.
    if (settleService_) settleService_();
    return Wait::Settled;
}
