/*
 * Builds nodes with the helpers of Common, puts them into a running scene, then advances time or
 * taps and reads back positions, scales and counters. The fixture sets the shared Common up for a
 * 720 x 1280 window, whose width factor 1.125 and height factor 1.333 differ, so a mix-up of the
 * two shows in the numbers. Picture frames live in a process-wide cache: addFrame notes each name
 * it registers and TearDown removes them, which keeps one test's pictures out of the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/Animate.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"

namespace {

// A screen below the overlays: counts the touches it is offered.
class CountingLayer : public Layer {
public:
    static RefPtr<CountingLayer> create() { return makeRef<CountingLayer>(); }
    int touches = 0;
    int presses = 0;
    // Returning true claims the touch, so a count of zero means something above took it first, not
    // that this layer turned it down.
    bool ccTouchBegan(Touch*) override {
        ++touches;
        return true;
    }
    void pressed(Ref*) { ++presses; }
};

class CommonScene : public ::testing::Test {
protected:
    // The scale factors depend on the window size, so the shared object is rebuilt from the
    // harness before each test; common_ merely points to it.
    void SetUp() override { common_ = &Common::resetShared(harness_.director().getWinSize()); }
    void TearDown() override {
        for (const auto& name : added_) SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
    }
    // A plain picture of the given size under the name, as a loaded sheet would give it.
    void addFrame(const std::string& name, int w, int h) {
        auto texture = Texture2D::createWithPixels(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255),
                                                   true, name);
        SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::createWithTexture(texture), name);
        added_.push_back(name);
    }
    EngineHarness harness_{{720, 1280}};
    Common* common_ = nullptr;
    std::vector<std::string> added_;
};

TEST_F(CommonScene, OneShotAnimationsRemoveThemselves) {
    // Seventeen frames of 0.0353 s last 0.6001 s: at 0.5 s the sprite is still in the scene, at
    // 0.65 s the finished animation has detached it.
    for (int i = 1; i <= 17; ++i) addFrame(Common::frameName("match_ani", i), 112, 52);
    auto scene = harness_.runScene();
    auto sprite = Common::createSingleAnimateSpriteWithRemove("match_ani", 17, 0.0353f);
    scene->addChild(sprite);
    harness_.run(0.5);
    EXPECT_EQ(sprite->getParent(), scene.get());
    harness_.run(0.15);
    EXPECT_EQ(sprite->getParent(), nullptr);

    auto held = Common::createAnimateAndSpriteWithStartNo("combo_ani", 5, 0.1f, 3);
    // The animation travels in the sprite's user object, so a caller has to fetch and cast it from
    // there.
    auto* animate = refCast<Animate>(held->getUserObject());
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getAnimation()->delayPerUnit(), 0.1f);
    EXPECT_EQ(held->numberOfRunningActions(), 0u);  // the caller starts it
    EXPECT_EQ(Common::frameName("combo_ani", 4), "combo_ani_04.png");
}

TEST_F(CommonScene, LockMenuCoversTheScreenAndSwallowsTouches) {
    // The item scales checked below are 4.5 and 5.333, which stretch a 160 x 240 picture to
    // exactly 720 x 1280. The taps near the corners depend on this size.
    addFrame("screenLockGray.png", 160, 240);
    auto scene = harness_.runScene();
    auto below = CountingLayer::create();
    below->setTouchEnabled(true);
    scene->addChild(below);
    auto lock = common_->lockMenu("screenLockGray");
    scene->addChild(lock, 10);
    harness_.step();

    EXPECT_EQ(lock->getPosition(), common_->ccsp(160, 240));
    auto* item = static_cast<MenuItem*>(lock->getChildren().front().get());
    EXPECT_FLOAT_EQ(item->getScaleX(), 4 * 720.0f / 640);
    EXPECT_FLOAT_EQ(item->getScaleY(), 4 * 1280.0f / 960);
    for (Point p : {Point(5, 5), Point(360, 640), Point(715, 1275)}) harness_.tap(p);
    EXPECT_EQ(below->touches, 0);

    // Once the lock is gone the same tap gets through, which proves that the zero above was the
    // lock's doing.
    lock->removeFromParent();
    harness_.step();
    harness_.tap({360, 640});
    EXPECT_EQ(below->touches, 1);
}

// This variant suits a parent already scaled by screenScale: the position stays in unscaled units,
// (320, 480), and the item scale is divided by s. Here 4.5 / 1.125 = 4, which such a parent brings
// back to 4.5.
TEST_F(CommonScene, LockMenuInsideAScaledNode) {
    const float s = common_->screenScale();
    auto lock = common_->lockMenuN("clearBackground");
    EXPECT_EQ(lock->getPosition(), Common::ccnp(160, 240));
    auto* item = static_cast<MenuItem*>(lock->getChildren().front().get());
    EXPECT_FLOAT_EQ(item->getScaleX(), 4 * 720.0f / 640 / s);
}

TEST_F(CommonScene, SingleItemMenusCallTheirTarget) {
    auto scene = harness_.runScene();
    auto owner = CountingLayer::create();
    scene->addChild(owner);
    // ccsp turns (160, 100) into the window point (360, 325): 160 × 2.25 across, and 100 × 2.25
    // above the 100-point band at the bottom. The tap below uses the same conversion.
    auto menu = Common::createSingleItemMenu("btn_start", owner.get(), menu_selector(&CountingLayer::pressed),
                                             common_->ccsp(160, 100), 7, 1.5f);
    scene->addChild(menu);
    auto toggle = Common::createSingleToggleItemMent("btn_sound", owner.get(), menu_selector(&CountingLayer::pressed),
                                                     common_->ccsp(100, 400), 8, 1, true);
    scene->addChild(toggle);
    harness_.step();

    auto* item = static_cast<MenuItem*>(menu->getChildByTag(7));
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->getScale(), 1.5f);
    harness_.tap(common_->ccsp(160, 100));
    EXPECT_EQ(owner->presses, 1);

    auto* switcher = static_cast<MenuItemToggle*>(toggle->getChildByTag(8));
    ASSERT_NE(switcher, nullptr);
    // The toggle starts at the requested index 1. One tap wraps it to 0 and also calls the target,
    // so the counter shared with the first menu reaches 2.
    EXPECT_EQ(switcher->getSelectedIndex(), 1u);
    harness_.tap(common_->ccsp(100, 400));
    EXPECT_EQ(switcher->getSelectedIndex(), 0u);
    EXPECT_EQ(owner->presses, 2);
}

TEST_F(CommonScene, CloudsScrollLeftWithoutAGap) {
    auto scene = harness_.runScene();
    auto layer = Layer::create();
    scene->addChild(layer);
    common_->makeCloud(layer.get(), -1);
    ASSERT_EQ(layer->getChildrenCount(), 3u);
    Node* first = layer->getChildren()[0].get();
    Node* second = layer->getChildren()[1].get();
    // Both checks find the two pictures 720 apart, one window width, so they join without a gap.
    // Five seconds later they have traded places, which means the one that left on the left came
    // back in from the right.
    harness_.run(2.5);
    EXPECT_NEAR(first->getPositionX(), -360, 1);
    EXPECT_NEAR(second->getPositionX(), 360, 1);
    harness_.run(5);
    EXPECT_NEAR(first->getPositionX(), 360, 1);
    EXPECT_NEAR(second->getPositionX(), -360, 1);
}

}  // namespace
