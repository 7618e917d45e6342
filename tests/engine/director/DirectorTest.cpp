/*
 * Drives the Director through scene changes, queued work, touches and application events, one
 * frame at a time. Scene changes are requested first and carried out during a step, so most tests
 * make a request, step the engine and then compare the running scene or the log. Recording scenes
 * append their enter and exit to a log shared through the journal pointer. The order of the
 * entries is what several tests are about.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/action/CallFunc.h"
#include "engine/director/Application.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/EngineHarness.h"

namespace {

// Points to the log of the current test from SetUp() to TearDown(). Recording scenes use it
// without a null check, so they may enter or exit only in between.
std::vector<std::string>* journal = nullptr;

// Calls the base class first, so an entry in the log means that the scene has finished entering or
// leaving.
class RecordingScene : public Scene {
public:
    explicit RecordingScene(std::string name) : name_(std::move(name)) {}
    void onEnter() override {
        Scene::onEnter();
        journal->push_back("enter " + name_);
    }
    void onExit() override {
        Scene::onExit();
        journal->push_back("exit " + name_);
    }

private:
    std::string name_;
};

class DirectorTest : public ::testing::Test {
protected:
    EngineHarness engine;
    std::vector<std::string> log;
    void SetUp() override { journal = &log; }
    void TearDown() override {
        // The reset comes before the pointer is cleared, because scenes that exit during it still
        // write to the log. It cannot wait for the engine's destructor either: log is declared
        // after engine and is destroyed before it.
        engine.director().reset();
        journal = nullptr;
    }
    RefPtr<Scene> scene(const std::string& name) { return makeRef<RecordingScene>(name); }
};

TEST_F(DirectorTest, PushAndPopSwitchScenesWithinTheNextFrame) {
    auto root = scene("root");
    engine.director().runWithScene(root);
    // runWithScene() only notes the scene; it starts running in the next step.
    EXPECT_EQ(engine.director().getRunningScene(), nullptr);
    engine.step();
    EXPECT_EQ(engine.director().getRunningScene(), root.get());
    auto second = scene("second");
    engine.director().pushScene(second);
    // The stack grows at once, although the running scene changes only in the step below.
    EXPECT_EQ(engine.director().sceneCount(), 2u);
    engine.step();
    EXPECT_EQ(engine.director().getRunningScene(), second.get());
    engine.director().popScene();
    engine.step();
    EXPECT_EQ(engine.director().getRunningScene(), root.get());
    // The old scene exits before the new one enters. The covered root stays on the stack and
    // enters a second time after the pop.
    EXPECT_EQ(log, (std::vector<std::string>{"enter root", "exit root", "enter second", "exit second", "enter root"}));
}

TEST_F(DirectorTest, PopToRootRunsOnExitOfEveryPoppedSceneAndStopsTheirWork) {
    auto root = scene("root"), a = scene("a"), b = scene("b");
    engine.director().runWithScene(root);
    engine.step();
    int actionsRun = 0;
    engine.director().pushScene(a);
    engine.step();
    a->runAction(CallFunc::create([&] { ++actionsRun; }));  // paused once b covers a
    a->schedule([&](float) { ++actionsRun; }, "tick", 0.1f);
    engine.director().pushScene(b);
    engine.step();
    // Drops the exit of a, which happened when b covered it, so that only the effects of the pop
    // remain.
    log.clear();
    engine.director().popToRootScene();
    engine.step();
    // Scene a had already left and must not exit again, yet its actions and timers must be gone as
    // well, although it was not the running scene.
    EXPECT_EQ(log, (std::vector<std::string>{"exit b", "enter root"}));
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(a->numberOfRunningActions(), 0u);
    EXPECT_FALSE(a->isScheduled("tick"));
    EXPECT_EQ(engine.director().sceneCount(), 1u);
}

TEST_F(DirectorTest, PopToRootFromTheThirdSceneCallsEachExitOnce) {
    std::vector<RefPtr<Scene>> scenes = {scene("s0"), scene("s1"), scene("s2"), scene("s3")};
    for (auto& s : scenes) {
        engine.director().pushScene(s);
        engine.step();
    }
    engine.director().popToRootScene();
    engine.step();
    for (const char* name : {"s1", "s2", "s3"}) {
        SCOPED_TRACE(name);
        // s1 and s2 exit when the next scene covers them and s3 when it is popped, so a second
        // exit for a covered scene would show here as 2.
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("exit ") + name), 1);
    }
    EXPECT_EQ(engine.director().getRunningScene(), scenes[0].get());
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheProgram) {
    engine.director().runWithScene(scene("only"));
    engine.step();
    engine.director().popScene();
    engine.step();
    EXPECT_TRUE(engine.director().isEndRequested());
    EXPECT_EQ(engine.director().getRunningScene(), nullptr);
}

TEST_F(DirectorTest, OneFrameRunsQueuedWorkThenSchedulerThenActionsThenSceneChange) {
    auto root = scene("root");
    engine.director().runWithScene(root);
    engine.step();
    log.clear();
    // The three pieces of work are registered in another order than they run, so the log shows the
    // order within the frame and not that of registration. The scene pushed by the action enters
    // in the same step.
    root->schedule([&](float) { log.push_back("scheduler"); }, "s");
    root->runAction(CallFunc::create([&] {
        log.push_back("action");
        engine.director().pushScene(scene("next"));
    }));
    engine.director().runOnMainThread([&] { log.push_back("queued"); });
    engine.step();
    EXPECT_EQ(log, (std::vector<std::string>{"queued", "scheduler", "action", "exit root", "enter next"}));
}

TEST_F(DirectorTest, WorkPostedFromAnotherThreadRunsOnTheNextFrame) {
    int ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) engine.director().runOnMainThread([&] { ++ran; });
    });
    // After the join no other thread is active, and the queued work runs inside step() on this
    // thread, so a plain int is enough for the counter.
    worker.join();
    EXPECT_EQ(ran, 0);
    engine.step();
    EXPECT_EQ(ran, 100);
}

TEST_F(DirectorTest, WorkQueuedByQueuedWorkWaitsForTheNextFrame) {
    int second = 0;
    // The first step runs the outer work, which queues the inner one for the step after. Work that
    // queues itself again therefore cannot keep a frame from ending.
    engine.director().runOnMainThread([&] { engine.director().runOnMainThread([&] { ++second; }); });
    engine.step();
    EXPECT_EQ(second, 0);
    engine.step();
    EXPECT_EQ(second, 1);
}

// Pops its scene while the touch dispatcher is still calling it, and returns true to claim the
// touch.
class PoppingLayer : public Layer {
public:
    bool ccTouchBegan(Touch*) override {
        Director::getInstance().popScene();
        return true;
    }
};

TEST_F(DirectorTest, ASceneMayPopItselfFromItsOwnTouchHandler) {
    engine.director().runWithScene(scene("root"));
    engine.step();
    {
        auto top = scene("top");
        auto layer = makeRef<PoppingLayer>();
        layer->setTouchEnabled(true);
        top->addChild(layer);
        engine.director().pushScene(top);
    }
    engine.step();
    engine.touchBegan({10, 10});
    engine.touchEnded({10, 10});
    engine.step();
    EXPECT_EQ(log.back(), "enter root");
    // The layer's registration for touches must disappear together with its scene.
    EXPECT_EQ(engine.director().getTouchDispatcher().delegateCount(), 0u);
}

class RecordingApp : public Application {
public:
    std::vector<std::string> calls;
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return true;
    }
    void applicationWillEnterBackground() override { calls.push_back("willBackground"); }
    void applicationDidEnterBackground() override { calls.push_back("didBackground"); }
    void applicationWillEnterForeground() override { calls.push_back("willForeground"); }
    void applicationDidEnterForeground() override { calls.push_back("didForeground"); }
};

TEST_F(DirectorTest, ApplicationLifeCycleCallsComeInOrderOncePerChange) {
    RecordingApp app;
    // Constructing the application is enough to make it the current instance.
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_TRUE(engine.backend().launch(app));
    engine.backend().enterBackground();
    // The second call changes nothing, as the application is already in the background, and so
    // adds no entries.
    engine.backend().enterBackground();
    engine.backend().enterForeground();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"launch", "willBackground", "didBackground", "willForeground",
                                                   "didForeground"}));
}

} // namespace
