// The splash screen over a real asset update on loopback: the logo, the gauge while the content
// arrives, the connection alert and its retry, and the push of the login screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/AssetServerFixture.h"
#include "app/GameApplication.h"
#include "app/LogoLayer.h"
#include "app/MainScene.h"
#include "bridge/KakaoNativeExtension.h"
#include "host/InProcessHost.h"
#include "profile/ContentTables.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/Gauge.h"

namespace {

// Runs the splash screen against the fixture's loopback server, with an in-process host as the
// game service's transport. Two clocks matter: the download worker runs in real time, while the
// screen's timers follow the harness. waitFor() steps frames of zero game time, so a test can let
// the update finish or fail without moving the logo's timeline, then advance that with run().
class LogoLayerTest : public AssetServerFixture {
protected:
    void SetUp() override {
        AssetServerFixture::SetUp();
        GameApplication::reset();
        GameApplication::getInstance().assetServerRoot = root();
        KakaoNativeExtension::getInstance().setTransport(host_);
        Common::resetShared(harness_.director().getWinSize());
    }
    // The scenes go first, while the transport, the content tables and the server are still in
    // place; the base stops the server and restores the writable path last.
    void TearDown() override {
        harness_.director().reset();
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        ContentTables::setConfig(nullptr);
        GameApplication::reset();
        AssetServerFixture::TearDown();
    }

    // The returned pointer is borrowed from the scene. It stays usable after the login appears,
    // because the login is pushed on top and the logo's scene remains below.
    LogoLayer* start() {
        auto scene = LogoLayer::scene();
        harness_.runScene(scene);
        return dynamic_cast<LogoLayer*>(scene->getChildren().front().get());
    }
    // A missing child counts as not shown. Opacity is not looked at, so a fully faded but visible
    // node still counts.
    bool shows(LogoLayer* layer, int tag) const {
        Node* child = layer->getChildByTag(tag);
        return child && child->isVisible();
    }
    // Exactly two scenes are expected: the logo's and, pushed over it, one whose first child is
    // the MainScene.
    bool onLoginScreen() {
        Scene* top = harness_.director().sceneCount() == 2 ? harness_.director().getRunningScene() : nullptr;
        return top && !top->getChildren().empty() && dynamic_cast<MainScene*>(top->getChildren().front().get());
    }
    std::shared_ptr<InProcessHost> host_ = std::make_shared<InProcessHost>();
};

// The first frame is the splash picture alone (from its own small sheet); the login sheet's
// pictures (backdrop, logo, gauge) are made a frame later, hidden until their time.
TEST_F(LogoLayerTest, TheFirstFrameShowsTheSplashPictureAlone) {
    installServedTree();
    LogoLayer* layer = start();
    ASSERT_EQ(layer->getChildren().size(), 1u);
    EXPECT_TRUE(shows(layer, LogoLayer::kSplashTag));
    EXPECT_FALSE(layer->getChildByTag(LogoLayer::kLogoTag));
    harness_.step();
    ASSERT_TRUE(layer->getChildByTag(LogoLayer::kLogoTag));
    EXPECT_FALSE(shows(layer, LogoLayer::kGaugeTag));
    EXPECT_EQ(layer->getChildByTag(LogoLayer::kLogoTag)->getOpacity(), 0);
}

TEST_F(LogoLayerTest, CurrentContentGoesToTheLoginRightAfterTheLogoWithoutTheGauge) {
    installServedTree();
    LogoLayer* layer = start();
    ASSERT_TRUE(waitFor([&] { return layer->isDone(); }));
    EXPECT_GT(ContentTables::config()->count(), 0u);  // the content dictionary is loaded
    // waitFor() used no game time, so the whole logo is still to come. This stops 0.05 s before
    // its end; the 0.1 s below then lands 0.05 s after it.
    harness_.run(LogoLayer::kLogoDelay + LogoLayer::kLogoSeconds - 0.05);
    EXPECT_EQ(harness_.director().sceneCount(), 1u);
    EXPECT_TRUE(shows(layer, LogoLayer::kLogoTag));
    harness_.run(0.1);
    EXPECT_TRUE(onLoginScreen());
    EXPECT_FALSE(shows(layer, LogoLayer::kGaugeTag));
    EXPECT_FALSE(layer->getChildByTag(LogoLayer::kIndicatorTag));
}

TEST_F(LogoLayerTest, AFirstStartShowsTheGaugeUntilTheArchiveIsInThenTheLogin) {
    // Set before start(), so that the first request for the archive already meets the held
    // transfer.
    holdTransfer("assets.zip");
    LogoLayer* layer = start();
    ASSERT_TRUE(waitFor([&] { return started_.load(); }));
    // The logo's time is over but the transfer still hangs, so the gauge appears in place of the
    // login.
    harness_.run(LogoLayer::kLogoDelay + LogoLayer::kLogoSeconds + 0.1);
    EXPECT_TRUE(shows(layer, LogoLayer::kGaugeTag));
    EXPECT_TRUE(shows(layer, LogoLayer::kGaugeCapTag));
    EXPECT_TRUE(layer->getChildByTag(LogoLayer::kIndicatorTag));
    EXPECT_TRUE(layer->getChildByTag(LogoLayer::kDownloadingTitleTag));
    release("assets.zip");
    ASSERT_TRUE(waitFor([&] { return layer->isDone(); }));
    EXPECT_FLOAT_EQ(dynamic_cast<Gauge*>(layer->getChildByTag(LogoLayer::kGaugeTag))->getRate(), 1.0f);
    harness_.run(0.2);
    EXPECT_TRUE(onLoginScreen());
}

// Ten seconds without progress: the connection alert, and the stalled transfer is cancelled (its
// error shows nothing more). The alert's button starts the update over.
TEST_F(LogoLayerTest, TenSilentSecondsShowTheAlertAndItsButtonStartsTheUpdateOver) {
    holdTransfer("assets.zip");
    LogoLayer* layer = start();
    // The transfer's first report is in before the game's clock runs.
    ASSERT_TRUE(waitFor([&] { return started_.load(); }));
    // Real time for the worker to pass on the first bytes; the zero-time step then lets the screen
    // take the report before the silence is timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    harness_.step(0);
    // Silence is measured from the logo's end: no alert at 9.9 s, one at 10.2 s.
    harness_.run(LogoLayer::kLogoDelay + LogoLayer::kLogoSeconds + 9.9);
    EXPECT_FALSE(layer->getChildByTag(LogoLayer::kAlertTag));
    harness_.run(0.3);
    auto* alert = dynamic_cast<AlertLayer*>(layer->getChildByTag(LogoLayer::kAlertTag));
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(waitFor([&] { return layer->downloader() == nullptr; }));  // cancelled, reported, deleted
    // The cancelled transfer ends with an error of its own, which must not add a second alert.
    int alerts = 0;
    for (const auto& child : layer->getChildren()) alerts += child->getTag() == LogoLayer::kAlertTag;
    EXPECT_EQ(alerts, 1);

    release("assets.zip");
    layer->alertButtonAction(alert, AlertLayer::kYesButton);
    EXPECT_FALSE(layer->getChildByTag(LogoLayer::kAlertTag));
    ASSERT_TRUE(waitFor([&] { return layer->isDone(); }));
    harness_.run(0.2);
    EXPECT_TRUE(onLoginScreen());
}

TEST_F(LogoLayerTest, ADownloadErrorShowsTheAlertAndARetryThatSucceedsReachesTheLogin) {
    installServedTree();
    answer("config.plist", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
    LogoLayer* layer = start();
    // No game time passes here, so the alert comes from the failed request and not from the
    // ten-second limit.
    ASSERT_TRUE(waitFor([&] { return layer->getChildByTag(LogoLayer::kAlertTag) != nullptr; }));
    EXPECT_EQ(layer->downloader(), nullptr);
    EXPECT_FALSE(layer->isDone());

    // An empty handler hands the path back to the file routes, so the retry gets the real content
    // file.
    answer("config.plist", nullptr);
    layer->alertButtonAction(dynamic_cast<AlertLayer*>(layer->getChildByTag(LogoLayer::kAlertTag)), AlertLayer::kYesButton);
    ASSERT_TRUE(waitFor([&] { return layer->isDone(); }));
    harness_.run(LogoLayer::kLogoDelay + LogoLayer::kLogoSeconds + 0.2);
    EXPECT_TRUE(onLoginScreen());
}

} // namespace
