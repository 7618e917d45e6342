// A service answer that arrives after the screen that asked is gone must reach nothing: screens
// hand the bridge callbacks wrapped by their CallbackGuard.
#include <gtest/gtest.h>

#include <string>

#include "app/AppFixture.h"
#include "engine/core/CallbackGuard.h"
#include "engine/platform/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

int liveScreens = 0;

// A screen that asks for the player's record and writes into itself when the answer comes.
class AskingLayer : public Layer {
public:
    AskingLayer() { ++liveScreens; }
    ~AskingLayer() override {
        --liveScreens;
        answered = -1000;  // freed memory would show this, were it read after the free
    }
    void ask() {
        KakaoNativeExtension::getInstance().loadGameUserInfo(
            guard_.wrap([this](int tag) { onLoadGameUserInfoComplete(tag); }),
            guard_.wrap([this](const std::string& status, const std::string&, int) { failed = status; }), 7);
    }
    void onLoadGameUserInfoComplete(int tag) {
        answered = tag;
        if (removeOnAnswer) removeFromParent();
    }
    void stopListening() { guard_.revoke(); }

    int answered = 0;
    std::string failed;
    bool removeOnAnswer = false;

private:
    CallbackGuard guard_{this};
};

class LateAnswer : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        liveScreens = 0;
        launch(root_);
    }
    // Pushes a scene holding a screen that has sent its request.
    AskingLayer* openAskingScreen() {
        auto scene = Scene::create();
        auto layer = makeRef<AskingLayer>();
        scene->addChild(layer);
        harness_.director().pushScene(scene);
        harness_.step();
        layer->ask();
        return layer.get();
    }

    RefPtr<Scene> root_ = Scene::create();
    static constexpr const char* kUserInfo = R"({"action":"LoadGameUserInfo","tag":7,"result":{"nickname":"late"}})";
    static constexpr const char* kUserInfoError = R"({"action":"LoadGameUserInfo","tag":7,"error":{"status":-500,"message":"x"}})";
};

TEST_F(LateAnswer, AnswerAfterTheScreenWasPoppedCallsNothing) {
    openAskingScreen();
    harness_.director().popScene();
    harness_.steps(2);
    ASSERT_EQ(liveScreens, 0);  // the screen is freed

    LogCapture log;
    answer(kUserInfo);
    answerError(kUserInfoError);
    harness_.steps(2);
    EXPECT_EQ(log.count("after its owner was gone"), 2);
    // The records are still updated: only the callbacks found nobody.
    EXPECT_EQ(GameUserInfo::getInstance().nickname, "late");
}

TEST_F(LateAnswer, AnswerAfterTheSixMinuteRestartCallsNothing) {
    openAskingScreen();
    harness_.backend().enterBackground();
    Clock::advance(6 * 60);
    harness_.backend().enterForeground();
    harness_.steps(2);
    ASSERT_EQ(harness_.director().getRunningScene(), root_.get());
    ASSERT_EQ(liveScreens, 0);
    answer(kUserInfo);
    harness_.steps(2);
    EXPECT_EQ(liveScreens, 0);
}

TEST_F(LateAnswer, LiveScreenIsAnsweredAndMayCloseItselfFromTheCallback) {
    AskingLayer* layer = openAskingScreen();
    layer->removeOnAnswer = true;
    RefPtr<AskingLayer> watch(layer);
    answer(kUserInfo);
    harness_.step();
    EXPECT_EQ(watch->answered, 7);
    EXPECT_EQ(watch->getParent(), nullptr);
    watch = nullptr;
    EXPECT_EQ(liveScreens, 0);
}

TEST_F(LateAnswer, RevokedScreenStopsListeningWhileItLives) {
    AskingLayer* layer = openAskingScreen();
    layer->stopListening();
    answer(kUserInfo);
    harness_.step();
    EXPECT_EQ(layer->answered, 0);
    layer->ask();  // callbacks handed out after the revoke work
    answerError(kUserInfoError);
    harness_.step();
    EXPECT_EQ(layer->failed, "-500");
}

}  // namespace
