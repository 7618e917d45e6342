/*
 * Drives the engine's touch dispatcher through EngineHarness and compares the sequence of handler
 * callbacks with an expected list. Handler objects append "name.event" strings to the shared calls
 * vector, which the fixture empties before each test, so one comparison checks who was called and
 * in what order. The later tests put real layers in a running scene, where touch and back-key
 * delivery follow the layer's presence in the scene. Handlers live on the test's stack and leave
 * the dispatcher when destroyed, before the fixture's engine goes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/KeypadDelegate.h"
#include "engine/input/TouchDelegate.h"
#include "engine/scene/Layer.h"
#include "support/EngineHarness.h"

namespace {

std::vector<std::string> calls;

class Handler : public TouchDelegate {
public:
    Handler(std::string name, bool claims) : name_(std::move(name)), claims_(claims) {}
    std::function<void()> onBegan;
    bool ccTouchBegan(Touch*) override {
        calls.push_back(name_ + ".began");
        // Runs after the call is recorded and before the claim is returned, so a test can change
        // the dispatcher in the middle of a dispatch.
        if (onBegan) onBegan();
        return claims_;
    }
    void ccTouchMoved(Touch*) override { calls.push_back(name_ + ".moved"); }
    void ccTouchEnded(Touch*) override { calls.push_back(name_ + ".ended"); }
    void ccTouchCancelled(Touch*) override { calls.push_back(name_ + ".cancelled"); }

private:
    std::string name_;
    bool claims_;
};

class TouchDispatcherTest : public ::testing::Test {
protected:
    EngineHarness engine;
    // Initialised from engine, so it must stay declared after it.
    TouchDispatcher& dispatcher = engine.director().getTouchDispatcher();
    void SetUp() override { calls.clear(); }
    void gesture() {
        engine.touchBegan({1, 1});
        engine.touchMoved({2, 2});
        engine.touchEnded({3, 3});
    }
};

TEST_F(TouchDispatcherTest, OfferedByPriorityAndASwallowingClaimHidesTheTouch) {
    Handler board("board", true), menu("menu", true), scroll("scroll", true);
    dispatcher.addTargetedDelegate(&board, 0, true);
    dispatcher.addTargetedDelegate(&menu, TouchDispatcher::kMenuPriority, true);
    // Added last but offered first: the priority decides, not the order of adding. It claims
    // without swallowing, so menu is still offered the touch; menu swallows, so board sees
    // nothing, not even began.
    dispatcher.addTargetedDelegate(&scroll, TouchDispatcher::kScrollPriority, false);
    gesture();
    EXPECT_EQ(calls, (std::vector<std::string>{"scroll.began", "menu.began", "scroll.moved", "menu.moved",
                                               "scroll.ended", "menu.ended"}));
}

TEST_F(TouchDispatcherTest, AHandlerThatDeclinesGetsNoMovesAndTheNextIsOffered) {
    Handler first("first", false), second("second", true);
    // The lower number is offered first, so -10 comes before 0. Swallowing is requested here too,
    // but it takes effect only with a claim: first returns false, so second still gets the touch.
    dispatcher.addTargetedDelegate(&first, -10, true);
    dispatcher.addTargetedDelegate(&second, 0, true);
    gesture();
    EXPECT_EQ(calls, (std::vector<std::string>{"first.began", "second.began", "second.moved", "second.ended"}));
}

TEST_F(TouchDispatcherTest, AmongEqualPrioritiesTheNewestComesFirst) {
    Handler screen("screen", true), overlay("overlay", true);
    dispatcher.addTargetedDelegate(&screen, -128, true);
    dispatcher.addTargetedDelegate(&overlay, -128, true);
    engine.tap({1, 1});
    EXPECT_EQ(calls, (std::vector<std::string>{"overlay.began", "overlay.ended"}));
}

TEST_F(TouchDispatcherTest, RemovalDuringDispatchTakesEffectAtOnceAdditionFromTheNextTouch) {
    Handler first("first", false), second("second", true), late("late", true);
    // At this point second has not been offered the touch yet, and late's -100 would place it
    // ahead of first. The expected single entry shows that the removal counts at once, while the
    // addition misses the touch being dispatched.
    first.onBegan = [&] {
        dispatcher.removeDelegate(&second);
        dispatcher.addTargetedDelegate(&late, -100, true);
    };
    dispatcher.addTargetedDelegate(&first, -10, false);
    dispatcher.addTargetedDelegate(&second, 0, true);
    engine.tap({1, 1});
    EXPECT_EQ(calls, (std::vector<std::string>{"first.began"}));
    calls.clear();
    first.onBegan = nullptr;
    // Now late is registered at -100, claims and swallows, so first is not reached and adds no
    // entry.
    engine.tap({1, 1});
    EXPECT_EQ(calls, (std::vector<std::string>{"late.began", "late.ended"}));
}

TEST_F(TouchDispatcherTest, AHandlerThatClosesAsItClaimsStillSwallowsTheTouch) {
    Handler overlay("overlay", true), board("board", true);
    // The overlay is already unregistered when its true is returned. That claim must still swallow
    // the touch, or the tap that closes an overlay would also hit the board beneath it.
    overlay.onBegan = [&] { dispatcher.removeDelegate(&overlay); };
    dispatcher.addTargetedDelegate(&board, 0, true);
    dispatcher.addTargetedDelegate(&overlay, -10, true);
    engine.tap({1, 1});
    // No "overlay.ended" either: a removed handler hears nothing more of a touch it claimed.
    EXPECT_EQ(calls, (std::vector<std::string>{"overlay.began"}));
    calls.clear();
    engine.tap({1, 1});
    EXPECT_EQ(calls, (std::vector<std::string>{"board.began", "board.ended"}));
}

TEST_F(TouchDispatcherTest, ADestroyedHandlerLeavesTheDispatcher) {
    {
        Handler gone("gone", true);
        dispatcher.addTargetedDelegate(&gone, 0, true);
        // The touch is left in progress on purpose, so the handler is destroyed while it still
        // holds a claim.
        engine.touchBegan({1, 1});
    }
    EXPECT_EQ(dispatcher.delegateCount(), 0u);
    engine.touchEnded({1, 1});  // nothing left to call
    EXPECT_EQ(calls, (std::vector<std::string>{"gone.began"}));
}

TEST_F(TouchDispatcherTest, TwoFingersAreFollowedSeparatelyAndCancelAllEndsThem) {
    Handler h("h", true);
    dispatcher.addTargetedDelegate(&h, 0, false);
    // The second argument tells the fingers apart. Finger 0 begins and ends while finger 1 stays
    // down, moves once and is then cancelled, which gives the five entries expected below.
    engine.touchBegan({1, 1}, 0);
    engine.touchBegan({5, 5}, 1);
    engine.touchEnded({1, 1}, 0);
    engine.touchMoved({6, 6}, 1);
    dispatcher.cancelAllTouches();
    engine.touchEnded({6, 6}, 1);  // already cancelled: ignored
    EXPECT_EQ(calls, (std::vector<std::string>{"h.began", "h.began", "h.ended", "h.moved", "h.cancelled"}));
    EXPECT_EQ(dispatcher.touchesInProgress(), 0u);
}

TEST_F(TouchDispatcherTest, TouchRecordsItsLocationsAndTimes) {
    struct Track : TouchDelegate {
        Vec2 start, previous, now;
        double startTime = 0, previousTime = 0, time = 0, endTime = 0;
        bool ccTouchBegan(Touch*) override { return true; }
        void ccTouchMoved(Touch* t) override {
            // The values are copied during the callback, and each move overwrites the last. After
            // the second move start is (1,2), previous is (3,4) and now is (6,8).
            start = t->getStartLocation();
            previous = t->getPreviousLocation();
            now = t->getLocation();
            startTime = t->getStartTimestamp();
            previousTime = t->getPreviousTimestamp();
            time = t->getTimestamp();
        }
        void ccTouchEnded(Touch* t) override { endTime = t->getTimestamp(); }
    } track;
    dispatcher.addTargetedDelegate(&track, 0, true);
    // The harness clock advances with stepped frames, so the touch begun before the first step
    // carries this same time, and the two moves fall one and two frames later.
    double t0 = Clock::now().toSeconds();
    engine.touchBegan({1, 2});
    engine.step();
    engine.touchMoved({3, 4});
    engine.step();
    engine.touchMoved({6, 8});
    EXPECT_EQ(track.start, Vec2(1, 2));
    EXPECT_EQ(track.previous, Vec2(3, 4));
    EXPECT_EQ(track.now, Vec2(6, 8));
    // Without a time of its own a touch is dated by the engine's clock; a backend's time wins.
    EXPECT_NEAR(track.startTime, t0, 1e-6);
    EXPECT_NEAR(track.previousTime, t0 + EngineHarness::kFrame, 1e-6);
    EXPECT_NEAR(track.time, t0 + 2 * EngineHarness::kFrame, 1e-6);
    // Goes straight to the dispatcher because this call takes a time. 12.5 has no relation to t0,
    // so finding it in endTime shows that the given time was used instead of the clock.
    dispatcher.touchEnded(0, {9, 9}, 12.5);
    EXPECT_EQ(track.endTime, 12.5);
}

class TouchLayer : public Layer {
public:
    int began = 0, backs = 0;
    bool ccTouchBegan(Touch*) override {
        ++began;
        return true;
    }
    void keyBackClicked() override { ++backs; }
};

TEST_F(TouchDispatcherTest, LayersTakeTouchesAndTheBackKeyOnlyWhileInTheRunningScene) {
    auto scene = engine.runScene();
    auto layer = makeRef<TouchLayer>();
    // Both flags are set while the layer is outside the scene. They are remembered but deliver
    // nothing until addChild below brings the layer in, with no second enabling.
    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    engine.tap({1, 1});
    engine.backKey();
    EXPECT_EQ(layer->began, 0);
    EXPECT_EQ(layer->backs, 0);
    scene->addChild(layer);
    engine.tap({1, 1});
    engine.backKey();
    EXPECT_EQ(layer->began, 1);
    EXPECT_EQ(layer->backs, 1);
    auto silent = makeRef<TouchLayer>();  // not enabled: gets nothing
    scene->addChild(silent);
    engine.backKey();
    EXPECT_EQ(silent->backs, 0);
    layer->removeFromParent();
    engine.tap({1, 1});
    engine.backKey();
    EXPECT_EQ(layer->began, 1);
    // The count went from 1 to 2 with the press made after silent was added; the press after
    // removal added nothing.
    EXPECT_EQ(layer->backs, 2);  // the key pressed while it was still in the scene
    EXPECT_EQ(dispatcher.delegateCount(), 0u);
}

TEST_F(TouchDispatcherTest, TheBackKeyReachesEveryLayerThatEnabledIt) {
    auto scene = engine.runScene();
    auto screen = makeRef<TouchLayer>(), panel = makeRef<TouchLayer>();
    screen->setKeypadEnabled(true);
    panel->setKeypadEnabled(true);
    scene->addChild(screen);
    screen->addChild(panel);
    // Unlike a claimed touch, the key is not used up by the first layer that handles it: a parent
    // and its nested child both count one press.
    engine.backKey();
    EXPECT_EQ(screen->backs, 1);
    EXPECT_EQ(panel->backs, 1);
}

// A layer that closes itself (its scene holding the only reference) from one of its handlers.
class ClosingLayer : public Layer {
public:
    enum class On { Began, Ended, BackKey };
    // Static, because the test reads them after the layer is gone.
    static inline bool destroyed = false, destroyedWithinHandler = false;
    explicit ClosingLayer(On on) : on_(on) {}
    ~ClosingLayer() override { destroyed = true; }
    bool ccTouchBegan(Touch*) override {
        if (on_ == On::Began) close();
        return true;
    }
    void ccTouchEnded(Touch*) override {
        if (on_ == On::Ended) close();
    }
    void keyBackClicked() override {
        if (on_ == On::BackKey) close();
    }

private:
    void close() {
        removeFromParent();
        // If removeFromParent had freed the layer on the spot, destroyed would already be true
        // here. Copying it now separates destruction inside the handler from destruction after it
        // returns. Both flags are static, so this line reads no member of the layer.
        destroyedWithinHandler = destroyed;  // the handler's own code still runs after this
    }
    On on_;
};

TEST_F(TouchDispatcherTest, ALayerMayRemoveItselfFromItsOwnHandler) {
    for (auto on : {ClosingLayer::On::Began, ClosingLayer::On::Ended, ClosingLayer::On::BackKey}) {
        SCOPED_TRACE(static_cast<int>(on));
        // The flags outlast each pass, so a true left by the previous case would hide a failure in
        // this one.
        ClosingLayer::destroyed = ClosingLayer::destroyedWithinHandler = false;
        auto scene = engine.runScene();
        auto layer = makeRef<ClosingLayer>(on);
        layer->setTouchEnabled(true);
        layer->setKeypadEnabled(true);
        scene->addChild(layer);
        // Drops the test's own reference, leaving the scene as the sole owner. Without this the
        // layer would survive its removal and destroyed would stay false.
        layer = nullptr;
        // Both inputs are sent in every case. For Began and Ended the back key therefore arrives
        // after the layer has gone, and must find no stale registration.
        engine.tap({1, 1});
        engine.backKey();
        EXPECT_TRUE(ClosingLayer::destroyed);
        EXPECT_FALSE(ClosingLayer::destroyedWithinHandler);
        EXPECT_EQ(dispatcher.delegateCount(), 0u);
        engine.director().reset();
    }
}

} // namespace
