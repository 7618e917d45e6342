/*
 * Holds the caller until other threads have nothing in flight. The service transport is waited for
 * first; then the HTTP client's pending count and the splash's downloader are polled once a
 * millisecond until both are quiet or the deadline has passed.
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

void BackgroundWork::waitUntilSettled() {
    using Clock = std::chrono::steady_clock;
    // Taken before the transport is waited for, so the time spent there counts towards the limit.
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kMaxWaitSeconds));
    // The transport answers every request, if only with "unreachable", within its own time-outs.
    if (transport_) transport_->waitUntilIdle();
    while (HttpClient::getInstance().pendingCount() > 0 || assetUpdateRunning()) {
        if (Clock::now() > deadline) {
            // The flag limits this to one warning per object, however many later calls run out of
            // time.
            if (!reportedStuck_) Log::warning("fast: background work still running after %.0f s; the frames go on", kMaxWaitSeconds);
            reportedStuck_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
