/*
 * Checks the actions that animate a node, and the easing curves that reshape their time, by
 * advancing an engine harness in counted steps. A test starts an action, steps the engine and
 * compares the node's state on the way and at the end. A plain step lasts 1/60 s, so 0.1 s is 6
 * frames and 0.5 s is 30; the step counts follow from the durations and must change with them.
 * Points on the way are compared with a tolerance, many end values exactly. The easing tests call
 * the curves directly and need no engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/EngineHarness.h"

namespace {

// The order of the members matters. Each initialiser uses the one before it: the engine runs the
// scene, and addNode() needs the scene. Destruction goes the other way, so the node and scene
// references are released before the engine.
class ActionTest : public ::testing::Test {
protected:
    EngineHarness engine;
    RefPtr<Scene> scene = engine.runScene();
    RefPtr<Node> node = addNode();

    // The node joins the running scene because actions do not advance on a node outside it. From
    // then on the scene holds a reference besides the one returned.
    RefPtr<Node> addNode() {
        auto n = Node::create();
        scene->addChild(n);
        return n;
    }
};

TEST_F(ActionTest, MoveDelayCallbackEndsExactlyAndCallsBackInItsFrame) {
    node->setPosition({0.3f, 0.7f});
    std::uint64_t calledInFrame = 0;
    int calls = 0;
    // Neither the start nor the end has an exact binary form, so a move that merely adds up steps
    // could miss the end by a rounding error.
    Vec2 end{100.1f, -50.3f};
    node->runAction(Sequence::create(MoveTo::create(0.5f, end), DelayTime::create(0.5f), CallFunc::create([&] {
        ++calls;
        calledInFrame = engine.director().getTotalFrames();
    })));
    std::uint64_t start = engine.director().getTotalFrames();

    // 29 frames are just short of the 0.5 s move; the 30th completes it. The delay then fills
    // frames 31 to 60, and the callback takes no time of its own, so it runs in the frame that
    // ends the delay.
    engine.steps(29);
    EXPECT_NE(node->getPosition(), end);
    engine.step();
    EXPECT_EQ(node->getPosition(), end);  // exact, not merely close
    engine.steps(29);
    EXPECT_EQ(calls, 0);
    engine.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(calledInFrame, start + 59);  // the 60th frame (frames count from 0)
    engine.steps(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, ByActionsEndAtStartPlusChange) {
    node->setPosition({0.1f, 0.2f});
    node->setScale(0.7f);
    node->setRotation(10);
    node->setOpacity(200);
    // The lengths differ, and the run lasts as long as the longest, 0.3 s. The actions that finish
    // earlier must hold their end values until then.
    node->runAction(Spawn::create(MoveBy::create(0.3f, {0.2f, 0.3f}), ScaleBy::create(0.2f, 3),
                                  RotateBy::create(0.1f, 725), FadeTo::create(0.25f, 17),
                                  SkewBy::create(0.3f, 10, -5), TintTo::create(0.3f, 1, 2, 3)));
    engine.run(0.3);
    // The expected value is the same float sum of start and change, so exact equality holds if the
    // end is computed that way and not gathered frame by frame.
    EXPECT_EQ(node->getPosition(), Vec2(0.1f, 0.2f) + Vec2(0.2f, 0.3f));
    EXPECT_EQ(node->getScaleX(), 0.7f * 3);
    // 10 + 725 = 735: a relative rotation is not reduced to a single turn.
    EXPECT_EQ(node->getRotation(), 735.0f);
    EXPECT_EQ(node->getOpacity(), 17);
    EXPECT_EQ(node->getSkewX(), 10.0f);
    EXPECT_EQ(node->getSkewY(), -5.0f);
    EXPECT_EQ(node->getColor(), (Color3B{1, 2, 3}));
}

TEST_F(ActionTest, ActionsFinishingInOneLongStepRunInOrder) {
    std::vector<Vec2> seen;
    auto record = [&] { seen.push_back(node->getPosition()); };
    node->runAction(Sequence::create(MoveTo::create(0.2f, {10, 0}), CallFunc::create(record),
                                     MoveBy::create(0.2f, {0, 5}), CallFunc::create(record), Place::create({1, 1})));
    // One step of 1 s covers both 0.2 s moves and all the instant actions. Each action must reach
    // its end before the next starts: the first record sees (10, 0), the relative move adds (0, 5)
    // to that, and Place acts after the second record.
    engine.step(1.0f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Vec2(10, 0));
    EXPECT_EQ(seen[1], Vec2(10, 5));
    EXPECT_EQ(node->getPosition(), Vec2(1, 1));
}

TEST_F(ActionTest, JumpAndBezierReachTheirEnds) {
    auto other = addNode();
    node->runAction(JumpTo::create(1.0f, {40, 0}, 30, 2));
    other->setPosition({5, 5});
    // The third point is where the curve ends; the first two merely shape it.
    other->runAction(BezierTo::create(0.5f, {{0, 100}, {100, 100}, {100.3f, 0.7f}}));
    // 15 frames are a quarter of the 1 s jump, so x is 40 / 4 = 10, while y stands at the full
    // height of 30.
    engine.steps(15);  // half way through the first of two hops: at its top
    EXPECT_NEAR(node->getPositionY(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionX(), 10, 1e-3);
    engine.steps(15);
    EXPECT_EQ(other->getPosition(), Vec2(100.3f, 0.7f));
    EXPECT_NEAR(node->getPositionY(), 0, 1e-3);  // between the hops
    engine.steps(30);
    EXPECT_EQ(node->getPosition(), Vec2(40, 0));
}

TEST_F(ActionTest, RotateToTakesTheShortWayToAPlainAngle) {
    // The way to go is target minus start, moved by at most one full turn towards the shorter
    // side. From 350 to 10 the difference -340 becomes 20, so the node ends at 370 and passes 360
    // half way. From 10 to 350 it is 340, becomes -20 and ends at -10. From 0 to 1079 a single
    // turn is taken off, leaving 719, and from 0 to 360 nothing is left to turn.
    struct Case {
        float start, target, halfway, end;
    };
    // Beyond a full turn the target is not reduced: the difference loses one turn at most.
    const Case cases[] = {{350, 10, 360, 370}, {10, 350, 0, -10}, {0, 1079, 359.5f, 719}, {0, 360, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        node->setRotation(c.start);
        node->runAction(RotateTo::create(0.1f, c.target));
        engine.steps(3);
        EXPECT_NEAR(node->getRotation(), c.halfway, 1e-3);
        engine.steps(3);
        EXPECT_FLOAT_EQ(node->getRotation(), c.end);
    }
}

TEST_F(ActionTest, RepeatRunsItsPassesAndRepeatForeverCarriesTimeOver) {
    // Three passes of 15 frames: x is 10 after the first and 30 after the third. The later checks
    // show that no fourth pass starts.
    node->runAction(Repeat::create(MoveBy::create(0.25f, {10, 0}), 3));
    auto other = addNode();
    // The two moves cancel out, so every pass starts again from y = 0.
    other->runAction(RepeatForever::create(
        Sequence::create(MoveBy::create(0.5f, {0, 10}), MoveBy::create(0.5f, {0, -10}))));
    engine.steps(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    engine.steps(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    engine.steps(30);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // 75 frames = 1.25 s: a quarter into the second pass.
    EXPECT_NEAR(other->getPositionY(), 5, 1e-3);
    EXPECT_EQ(other->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, FadeInAndOutRunBetweenTransparentAndOpaque) {
    node->setOpacity(128);
    node->runAction(FadeIn::create(0.1f));
    // A fade-in starts from 0, not from the current opacity. One frame of six gives about 42,
    // which is below the 128 set before.
    engine.step();
    EXPECT_LT(node->getOpacity(), 128);
    engine.steps(5);
    EXPECT_EQ(node->getOpacity(), 255);
    node->runAction(FadeOut::create(0.1f));
    engine.steps(6);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(ActionTest, RemoveSelfEndsASequence) {
    node->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create()));
    engine.steps(5);
    // After 5 of the 6 delay frames the node is still in place. The fixture's own reference keeps
    // it alive once it has been removed, so its parent can still be asked for.
    EXPECT_EQ(node->getParent(), scene.get());
    engine.step();
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(ActionTest, ShowHideToggle) {
    node->runAction(Sequence::create(Hide::create(), DelayTime::create(0.1f), Show::create(), DelayTime::create(0.1f),
                                     ToggleVisibility::create()));
    // Hide takes no time and acts in the first frame. The delays end in frames 6 and 12, and the
    // checks after 7 and 13 frames each come one frame later.
    engine.step();
    EXPECT_FALSE(node->isVisible());
    engine.steps(6);
    EXPECT_TRUE(node->isVisible());
    engine.steps(6);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionTest, StopByTagAndStopAll) {
    auto move = MoveBy::create(1, {60, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(ScaleTo::create(1, 2));
    engine.steps(30);
    // Stopping leaves the node where it is: x stays at 30, half of the 60 units, while the
    // untagged scale action goes on.
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    engine.steps(10);
    EXPECT_FLOAT_EQ(node->getPositionX(), 30);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    node->stopAllActions();
    // Read after the stop and 40 frames into a 60-frame scale, so an action that was still running
    // would change it.
    float scale = node->getScale();
    engine.steps(10);
    EXPECT_EQ(node->getScale(), scale);
}

TEST_F(ActionTest, RemovingTheNodeFromItsOwnCallbackIsSafe) {
    Node* raw = node.get();
    bool after = false;
    node->runAction(Sequence::create(CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                                     CallFunc::create([&] { after = true; }), MoveBy::create(1, {1, 1})));
    // Once the callback takes the node out of the scene, neither the scene nor the fixture holds
    // it, so the rest of that step cannot depend on either reference.
    node = nullptr;  // the scene held the only other reference
    engine.steps(3);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    (void)raw;
    EXPECT_TRUE(after);  // the rest of the step still ran; cleanup stopped what follows
}

TEST_F(ActionTest, ActionsOfANodeOutsideTheSceneWaitUntilItEnters) {
    auto loose = Node::create();
    loose->runAction(MoveBy::create(0.1f, {10, 0}));
    // Ten frames would be more than enough for the 0.1 s move. The waiting time is not counted, so
    // after entering the scene the action still needs its full 6 frames.
    engine.steps(10);
    EXPECT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose);
    engine.steps(6);
    EXPECT_EQ(loose->getPositionX(), 10);
}

TEST_F(ActionTest, EasedActionFollowsTheCurve) {
    node->runAction(EaseExponentialOut::create(MoveTo::create(1, {100, 0})));
    auto other = addNode();
    other->runAction(EaseElasticOut::create(MoveTo::create(1, {100, 0}), 0.3f));
    engine.steps(30);
    // Half of the time maps to 0.96875 (1 - 2^-5) of the way, and the elastic curve below to
    // 1.015625. Over 100 units these are 96.875 and 101.5625.
    EXPECT_NEAR(node->getPositionX(), 96.875f, 1e-3);
    EXPECT_NEAR(other->getPositionX(), 101.5625f, 1e-3);  // overshoots, then settles
    engine.steps(30);
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(other->getPositionX(), 100);
}

// The curve is a plain function pointer with one parameter, so that one table can hold all the
// curves.
struct EasingCase {
    const char* name;
    float (*curve)(float);
    float midpoint;
};

// A function pointer carries no default arguments, so curves with a second parameter need a
// wrapper that fixes it.
float elasticOutDefault(float t) { return easing::elasticOut(t); }
float inOutRate3(float t) { return easing::inOut(t, 3); }
float elasticInOutDefault(float t) { return easing::elasticInOut(t); }

TEST(EasingTest, CurvesStartAtZeroEndAtOneAndHitTheirMidpoints) {
    const EasingCase cases[] = {
        {"bounceOut", easing::bounceOut, 0.765625f},
        {"exponentialIn", easing::exponentialIn, 0.03125f},
        {"exponentialOut", easing::exponentialOut, 0.96875f},
        {"exponentialInOut", easing::exponentialInOut, 0.5f},
        {"elasticOut", elasticOutDefault, 1.015625f},
        {"elasticInOut", elasticInOutDefault, 0.5f},
        {"inOut rate 3", inOutRate3, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ends are compared exactly because an eased action lands on its target just when its
        // curve gives exactly 1.
        EXPECT_EQ(c.curve(0), 0.0f);
        EXPECT_EQ(c.curve(1), 1.0f);
        EXPECT_NEAR(c.curve(0.5f), c.midpoint, 1e-5);
    }
}

TEST(EasingTest, InOutRisesByItsRateFromBothEnds) {
    EXPECT_NEAR(easing::inOut(0.25f, 3), 0.0625f, 1e-6);  // half of 0.5^3
    // The second half mirrors the first: 1 - 0.0625 = 0.9375. With rate 1 the curve is a straight
    // line.
    EXPECT_NEAR(easing::inOut(0.75f, 3), 0.9375f, 1e-6);
    EXPECT_NEAR(easing::inOut(0.25f, 1), 0.25f, 1e-6);
}

// A reel: legs of moves and instant jumps under one ease, the call-back at the very end.
TEST_F(ActionTest, AnEasedSequenceRunsItsJumpsAndCallBackInOrder) {
    int done = 0;
    // Place and CallFunc take no time, so the sequence lasts 2 s. The jump back to 0 lies at its
    // middle, where the second leg begins.
    node->runAction(EaseInOut::create(Sequence::create(MoveTo::create(1, {0, -100}), Place::create({0, 0}),
                                                       MoveTo::create(1, {0, -100}), CallFunc::create([&] { ++done; })),
                                      3));
    // The ease turns 0.25 into 0.0625, which is 0.125 s of the 2 s sequence. That is an eighth of
    // the first leg, hence -12.5.
    engine.run(0.5);  // a quarter of the time: 1/16 of the way, inside the first leg
    EXPECT_NEAR(node->getPositionY(), -12.5f, 1e-2);
    // Now at 0.75 of the time, eased to 0.9375 or 1.875 s: 0.875 of the second leg, about -87.5.
    engine.run(1.0);
    EXPECT_LT(node->getPositionY(), -50.0f);  // past the jump, well into the second leg
    EXPECT_EQ(done, 0);
    engine.run(0.5);
    EXPECT_EQ(node->getPositionY(), -100);
    EXPECT_EQ(done, 1);
    engine.steps(5);
    EXPECT_EQ(done, 1);
}

TEST(EasingTest, ElasticPeriodChangesTheWobble) {
    EXPECT_NE(easing::elasticOut(0.3f, 0.3f), easing::elasticOut(0.3f, 1.0f));
    // The period alters the swing but neither the midpoint nor the end.
    EXPECT_NEAR(easing::elasticInOut(0.5f, 1.0f), 0.5f, 1e-5);
    EXPECT_EQ(easing::elasticInOut(1.0f, 1.0f), 1.0f);
}

} // namespace

namespace {

TEST_F(ActionTest, OneActionObjectRunsOnOneNodeAtATime) {
    auto other = addNode();
    auto move = MoveBy::create(0.1f, {10, 0});
    LogCapture log;
    node->runAction(move);
    // The second start is refused with one log line, and the first node keeps the action: it moves
    // to 10 while the other stays at 0.
    other->runAction(move);
    EXPECT_EQ(log.count("already runs on another node"), 1);
    engine.steps(6);
    EXPECT_EQ(node->getPositionX(), 10);
    EXPECT_EQ(other->getPositionX(), 0);
    other->runAction(move);  // finished: free to run again
    engine.steps(6);
    EXPECT_EQ(other->getPositionX(), 10);
    // A kept action whose node was removed half way may run on another node.
    auto kept = MoveBy::create(0.1f, {5, 0});
    node->runAction(kept);
    engine.steps(3);
    // Removal frees the action after 3 of its 6 frames. On the third node it starts afresh and
    // covers the full 5 units, not the remaining half.
    node->removeFromParent();
    auto third = addNode();
    third->runAction(kept);
    engine.steps(6);
    EXPECT_EQ(third->getPositionX(), 5);
    EXPECT_EQ(log.count("already runs on another node"), 1);
}

} // namespace

namespace {

TEST_F(ActionTest, AnActionStartedByATimerCountsTimeFromTheNextFrame) {
    // -1 means the callback has not run. Both variables are captured by reference, so the callback
    // stores the number of the frame being stepped.
    int endFrame = -1, frame = 0;
    node->scheduleOnce([&](float) {
        node->runAction(Sequence::create(MoveBy::create(0.5f, {1, 0}), CallFunc::create([&] { endFrame = frame; })));
    }, "start", 0.1f);
    // The limit of 60 lets the loop end even if the callback does not come. The 0.1 s timer fires
    // in frame 6, and that frame does not count for the action, which runs from frame 7 to 36.
    for (frame = 1; frame <= 60 && endFrame < 0; ++frame) engine.step();
    // Started in frame 6; 30 frames of its own follow.
    EXPECT_EQ(endFrame, 36);
}

} // namespace

namespace {

TEST_F(ActionTest, SpawnEndsEachActionAtItsOwnTime) {
    node->runAction(Spawn::create(MoveBy::create(0.1f, {10, 0}), ScaleTo::create(0.5f, 2)));
    engine.steps(6);
    EXPECT_EQ(node->getPositionX(), 10);
    // The move is over after 6 frames, while the scale has done 6 of its 30: 1 + 6 / 30 = 1.2.
    EXPECT_NEAR(node->getScale(), 1.2f, 1e-4);
    engine.steps(24);
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RepeatedCallbackFiresOncePerPass) {
    int calls = 0;
    node->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { ++calls; }))));
    engine.steps(60);
    EXPECT_EQ(calls, 4);
    // A pass lasts 0.25 s, so 60 frames give 4 calls and this single step of 1 s gives 4 more.
    engine.step(1.0f);  // a long frame runs each pass it covers
    EXPECT_EQ(calls, 8);
}

} // namespace
