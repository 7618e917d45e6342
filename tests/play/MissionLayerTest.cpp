/*
 * Runs the mission reel on a headless engine, both its spin to a drawn mission and the handing
 * over of that mission to the delegate. Each visit is a new scene pushed over the root. Time moves
 * through the harness, so durations can be measured in frames.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "play/MissionLayer.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"

namespace {

struct Recorder : MissionLayerDelegate {
    std::vector<int> missions;
    void doneMissionLayer(int index) override { missions.push_back(index); }
};

}  // namespace

class MissionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetShared({640, 960});
        harness_->runScene();
    }
    void TearDown() override { harness_->director().reset(); }

    MissionLayer& open() {
        auto scene = Scene::create();
        auto layer = MissionLayer::create();
        layer->setDelegate(&recorder_);
        scene->addChild(layer);
        mission_ = layer.get();
        // The scene owns the layer, so the returned reference is good until that scene is popped.
        harness_->director().pushScene(scene);
        harness_->step(0);
        return *mission_;
    }

    std::unique_ptr<EngineHarness> harness_ = std::make_unique<EngineHarness>(Size{640, 960});
    Recorder recorder_;
    MissionLayer* mission_ = nullptr;
};

TEST_F(MissionFixture, TheReelSpinsTwoSecondsAndATwelfthPerRowAndStopsOnTheDrawnMission) {
    std::set<int> drawn;
    for (int visit = 0; visit < 12; ++visit) {
        MissionLayer& mission = open();
        harness_->run(0.7);  // the descent's draw
        double spun = 0;
        // The start menu appears when the reel stops, which ends the count; the five-second cap
        // keeps a reel that never stops from hanging the test.
        while (!mission.startMenu() && spun < 5) {
            harness_->step();
            spun += EngineHarness::kFrame;
        }
        const int d = mission.missionIndex();
        drawn.insert(d);
        ASSERT_NE(mission.startMenu(), nullptr);
        // Mission 3, for example, stops after 2 + 3/12 = 2.25 s.
        EXPECT_NEAR(spun, 2 + d / 12.0, 0.05) << d;
        ScrollLayer* column = mission.picker()->column(0);
        ASSERT_NE(column, nullptr);
        // The reel passes one full set of missions before it stops in the second, so mission 2
        // rests on page 6 + 2 = 8.
        EXPECT_EQ(column->getCurrentPage(), MissionLayer::kMissionCount + d);
        const float h = column->getContentSize().height;
        EXPECT_FLOAT_EQ(column->container()->getPosition().y, -h * static_cast<float>(6 + d) - h / 2) << "row d at the window's centre";
        harness_->director().popScene();
        harness_->step();
    }
    EXPECT_GT(drawn.size(), 1u) << "each visit draws afresh";
}

TEST_F(MissionFixture, StartHandsTheMissionOverOnceHoweverOftenItIsPressed) {
    MissionLayer& mission = open();
    harness_->run(3.5);
    ASSERT_NE(mission.startMenu(), nullptr);
    for (int press = 0; press < 3; ++press) mission.startAction(nullptr);
    harness_->run(0.6);
    EXPECT_TRUE(recorder_.missions.empty()) << "0.7 s after the press";
    // A press during the delay must not restart it: 0.3 s later, 0.9 s after the first press, the
    // mission has arrived, and once.
    mission.startAction(nullptr);
    harness_->run(0.3);
    EXPECT_EQ(recorder_.missions, std::vector<int>{mission.missionIndex()});
}
