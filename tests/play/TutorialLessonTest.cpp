/*
 * Plays a first-visit tutorial over a root scene and checks how it advances, when its back button
 * is refused, and how it saves and ends. The host keeps the requests and the tests supply the
 * answers by hand, so sending the upload and leaving the game are checked as two separate stages.
 * Tests that need a later step write board().helpState directly instead of playing up to it.
 */
#include "play/PlayFixture.h"

#include "board/TutorialSteps.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "host/InProcessHost.h"
#include "main/AutoPlayer.h"
#include "play/TutorialLesson.h"

namespace {

// A first-visit tutorial (a player with a profile whose "first" is "1") over a root scene, with a
// host that keeps the requests the lesson sends.
class TutorialLessonTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        app().isMiniPlay = false;
        app().isTutorialPlay = true;
        GameUserInfo::getInstance().privateDic = GameUserInfo::defaultPrivateDic();
        KakaoNativeExtension::getInstance().setTransport(host_);
    }
    // Transport, response handler and user info are singletons that outlive the test; without this
    // the next test would start with this one's host and profile.
    void TearDown() override {
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        KakaoResponseHandler::getInstance().reset();
        GameUserInfo::getInstance().reset();
        PlayFixture::TearDown();
    }
    int uploads() const {
        int n = 0;
        for (const std::string& text : host_->requests()) n += text.find("UpdatePrivateData") != std::string::npos;
        return n;
    }
    BoardLayer& board() { return *play_->board(); }
    TutorialLesson& lesson() { return *play_->lesson(); }
    bool gameLeft() { return harness_->director().getRunningScene() == root_.get(); }
    // Frames with the bot's finger until the test holds (or the time runs out).
    bool playUntil(const std::function<bool()>& done, double limit) {
        // Time counts in frames of kFrame, not by the wall clock. The test runs before the frame,
        // so a condition that already holds costs none, and the check after the loop catches one
        // that came true in the final frame.
        for (double t = 0; t < limit; t += EngineHarness::kFrame) {
            if (done()) return true;
            bot_.beforeFrame(static_cast<float>(EngineHarness::kFrame));
            harness_->step();
        }
        return done();
    }

    std::shared_ptr<InProcessHost> host_ = std::make_shared<InProcessHost>();
    AutoPlayer bot_{3};
};

}  // namespace

TEST_F(TutorialLessonTest, TheWholeLessonThroughRealTouchesClearsAndSavesTheFirstVisitFlag) {
    startPlaying();
    ASSERT_NE(play_->lesson(), nullptr);
    EXPECT_EQ(board().helpState, 0);
    EXPECT_NE(play_->getChildByTag(TutorialLesson::kExplainBoardTag), nullptr);

    int highest = 0;
    ASSERT_TRUE(playUntil([&] {
        highest = std::max(highest, board().helpState);
        return uploads() > 0;
    }, 300)) << "stopped at step " << board().helpState;
    EXPECT_GT(highest, TutorialSteps::kLastStep);
    EXPECT_EQ(GameUserInfo::getInstance().privateDic->textForKey("first"), "0");
    // The tab belongs to the match: the profile is printed into the request with a tab after the
    // colon.
    EXPECT_NE(host_->lastRequest().find("\"first\":\t\"0\""), std::string::npos) << host_->lastRequest();
    EXPECT_FALSE(gameLeft()) << "the game stays until the flag is saved";

    host_->answerSuccess(R"({"action":"UpdatePrivateData","tag":-1})");
    harness_->steps(2);
    EXPECT_TRUE(gameLeft());
    EXPECT_FALSE(app().isTutorialPlay);
}

TEST_F(TutorialLessonTest, TheNextButtonIsRefusedForHalfASecondAfterAGuidedMove) {
    startPlaying();
    board().helpState = 6;
    lesson().helpBackAction();
    EXPECT_EQ(board().helpState, 7);  // the board spun (2, 1) for the player
    // Changing the step by hand leaves the lock from the previous press in force, so the refusal
    // depends on elapsed time and not on the step.
    board().helpState = 9;
    lesson().helpBackAction();  // disabled: nothing
    EXPECT_EQ(board().helpState, 9);
    harness_->run(0.55);
    lesson().helpBackAction();
    EXPECT_GE(board().helpState, 10);
}

TEST_F(TutorialLessonTest, StepFiftyOneGoesToFiftyThreeInOnePass) {
    startPlaying();
    board().helpState = 51;
    // The loop ends as soon as the step leaves 51, so a stop at 52 would be seen and fail the
    // check.
    for (int frame = 0; frame < 30 && board().helpState == 51; ++frame) harness_->step();
    EXPECT_EQ(board().helpState, 53);  // both primitives of the pass add 1
}

TEST_F(TutorialLessonTest, AReplaysBackButtonSavesAndLeaves) {
    // Set before startPlaying, so that the lesson begins as a replay.
    GameUserInfo::getInstance().privateDic->setText("first", "0");
    startPlaying();
    lesson().helpBackAction();
    EXPECT_EQ(uploads(), 1);
    // A failed save keeps the player in the game and opens the alert; button 0 there sends the
    // upload again.
    host_->answerError(R"({"action":"UpdatePrivateData","tag":-1,"error":{"status":-500,"message":"down"}})");
    harness_->steps(2);
    EXPECT_FALSE(gameLeft());
    EXPECT_NE(play_->getChildByTag(TutorialLesson::kSaveAlertTag), nullptr);
    lesson().alertButtonAction(nullptr, 0);  // confirm: try again
    EXPECT_EQ(uploads(), 2);
    host_->answerSuccess(R"({"action":"UpdatePrivateData","tag":-1})");
    harness_->steps(2);
    EXPECT_TRUE(gameLeft());
}
