/*
 * Checks when timers and per-frame updates fire and which time they are given. A Ticker in a
 * running scene collects the dt values of its callbacks, the tests step the engine, and the
 * collected lists show both the number of calls and the time passed. Later tests cover what
 * happens to timers and actions when the director or a single node is paused, or when a node
 * leaves the scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/MoveTo.h"
#include "engine/scene/Node.h"
#include "support/EngineHarness.h"

namespace {

// Keeps interval calls in ticks and per-frame calls in updates, so a test can use both at once and
// tell them apart.
class Ticker : public Node {
public:
    std::vector<float> ticks;
    std::vector<float> updates;
    void tick(float dt) { ticks.push_back(dt); }
    void update(float dt) override { updates.push_back(dt); }
};

class SchedulerTest : public ::testing::Test {
protected:
    EngineHarness engine;
    RefPtr<Scene> scene = engine.runScene();
    RefPtr<Ticker> ticker = makeRef<Ticker>();
    void SetUp() override { scene->addChild(ticker); }
};

TEST_F(SchedulerTest, IntervalTimerFiresWithTheTimeSinceItLastFired) {
    ticker->schedule(schedule_selector(&Ticker::tick), 0.25f);
    engine.steps(7, 0.1f);
    // Due at 0.25: fires at 0.3 with 0.3, then again 0.3 later.
    ASSERT_EQ(ticker->ticks.size(), 2u);
    EXPECT_NEAR(ticker->ticks[0], 0.3f, 1e-5);
    // Time counts from the last firing and not from the moment it was due: after 0.3 the timer is
    // due at 0.55 and fires at 0.6.
    EXPECT_NEAR(ticker->ticks[1], 0.3f, 1e-5);
}

TEST_F(SchedulerTest, OneSecondTimerFiresEverySixtiethFrame) {
    ticker->schedule(schedule_selector(&Ticker::tick), 1.0f);
    engine.steps(59);
    EXPECT_TRUE(ticker->ticks.empty());
    // Sixty additions of 1/60 must reach 1.0 in spite of rounding; a sum slightly below would move
    // the call to frame 61.
    engine.step();
    ASSERT_EQ(ticker->ticks.size(), 1u);
    EXPECT_NEAR(ticker->ticks[0], 1.0f, 1e-5);
    engine.steps(60);
    EXPECT_EQ(ticker->ticks.size(), 2u);
}

TEST_F(SchedulerTest, RepeatDelayAndOnce) {
    // Interval 0.1, two repeats, delay 0.5: the calls come at 0.5, 0.6 and 0.7 s, and the first
    // one receives the whole delay as its dt.
    ticker->schedule(schedule_selector(&Ticker::tick), 0.1f, 2, 0.5f);
    std::vector<float> once;
    ticker->scheduleOnce([&](float dt) { once.push_back(dt); }, "once", 0.2f);
    engine.run(2.0);
    ASSERT_EQ(ticker->ticks.size(), 3u);  // repeat 2: three calls, the first after the delay
    EXPECT_NEAR(ticker->ticks[0], 0.5f, 1e-5);
    EXPECT_NEAR(ticker->ticks[1], 0.1f, 1e-5);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_NEAR(once[0], 0.2f, 1e-5);
    EXPECT_FALSE(ticker->isScheduled("once"));
}

TEST_F(SchedulerTest, UnscheduleFromInsideItsCallback) {
    int calls = 0;
    ticker->schedule([&](float) {
        // The timer is removed while the scheduler is calling it. Five steps would otherwise give
        // five calls.
        if (++calls == 2) ticker->unschedule("self");
    }, "self");
    engine.steps(5);
    EXPECT_EQ(calls, 2);
}

TEST_F(SchedulerTest, UpdatesRunByPriorityThenTimers) {
    std::vector<std::string> order;
    auto a = Node::create(), b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    Scheduler& s = engine.director().getScheduler();
    // The timer is registered first and still runs last, since updates come before timers. Among
    // updates the lower priority number goes first, so -1 runs before 5.
    s.schedule(a.get(), "timer", [&](float) { order.push_back("timer"); }, 0);
    s.scheduleUpdate(a.get(), 5, false, [&](float) { order.push_back("a5"); });
    s.scheduleUpdate(b.get(), -1, false, [&](float) { order.push_back("b-1"); });
    engine.step();
    EXPECT_EQ(order, (std::vector<std::string>{"b-1", "a5", "timer"}));
}

TEST_F(SchedulerTest, GlobalPauseFreezesTimersAndActionsAndResumeContinues) {
    ticker->scheduleUpdate();
    ticker->schedule(schedule_selector(&Ticker::tick), 0.5f);
    // 60 units in one second are one unit per step, so the position counts the steps the action
    // has seen.
    ticker->runAction(MoveTo::create(1, {60, 0}));
    engine.steps(15);
    engine.director().pause();
    // Two paused seconds would be enough to finish the move and fire the timer if any of that time
    // counted.
    engine.steps(120);
    EXPECT_EQ(ticker->updates.size(), 15u);
    EXPECT_TRUE(ticker->ticks.empty());
    EXPECT_FLOAT_EQ(ticker->getPositionX(), 15);
    engine.director().resume();
    engine.steps(15);
    ASSERT_EQ(ticker->ticks.size(), 1u);
    EXPECT_NEAR(ticker->ticks[0], 0.5f, 1e-5);  // paused time does not count
    EXPECT_FLOAT_EQ(ticker->getPositionX(), 30);
    engine.steps(30);
    // The comparison is exact, because a finished move must stand on its target and not merely
    // near it.
    EXPECT_EQ(ticker->getPositionX(), 60);
}

TEST_F(SchedulerTest, LeavingTheSceneStopsTimersForGood) {
    ticker->schedule(schedule_selector(&Ticker::tick), 0);
    engine.steps(2);
    // Removal with the default cleanup deletes the timers, so adding the node again does not bring
    // them back and the count stays at 2. The fixture's reference keeps the node alive meanwhile.
    ticker->removeFromParent();
    scene->addChild(ticker);
    engine.steps(2);
    EXPECT_EQ(ticker->ticks.size(), 2u);
    EXPECT_FALSE(ticker->isScheduled(schedule_selector(&Ticker::tick)));
}

TEST_F(SchedulerTest, RemovedWithoutCleanupTimersWaitAndResume) {
    ticker->schedule(schedule_selector(&Ticker::tick), 0);
    // Without cleanup the timer stays registered but rests while the node is outside a scene.
    // Adding the node again is enough to wake it.
    ticker->removeFromParentAndCleanup(false);
    engine.steps(3);
    EXPECT_TRUE(ticker->ticks.empty());
    scene->addChild(ticker);
    engine.steps(3);
    EXPECT_EQ(ticker->ticks.size(), 3u);
}

} // namespace

namespace {

TEST_F(SchedulerTest, PausingOneNodeFreezesOnlyItsTimersAndActions) {
    auto other = makeRef<Ticker>();
    scene->addChild(other);
    ticker->schedule(schedule_selector(&Ticker::tick), 0);
    other->schedule(schedule_selector(&Ticker::tick), 0);
    ticker->runAction(MoveTo::create(0.1f, {10, 0}));
    ticker->pauseSchedulerAndActions();
    // Six steps are the 0.1 s that the move takes, so it would be complete by now if the pause had
    // missed the action. The other node ticks on in every step.
    engine.steps(6);
    EXPECT_TRUE(ticker->ticks.empty());
    EXPECT_EQ(ticker->getPositionX(), 0);
    EXPECT_EQ(other->ticks.size(), 6u);
    ticker->resumeSchedulerAndActions();
    engine.steps(6);
    EXPECT_EQ(ticker->ticks.size(), 6u);
    EXPECT_EQ(ticker->getPositionX(), 10);
}

} // namespace
