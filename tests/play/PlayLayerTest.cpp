/*
 * Plays whole games on the headless harness and checks them at chosen moments through the play
 * state, the clock, the recorded sounds and the director's scene stack. The application object is
 * shared by the fixture and the game, so a test sets its flags and content before the game is
 * pushed. From there the state moves from the descent through playing and time up to the results
 * as frames are stepped. Quitting or finishing is judged by which scene is left running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/ZeluLayer.h"
#include "play/PlayFixture.h"
#include "play/ResultsLayer.h"

namespace {

using State = GameApplication::PlayState;

}  // namespace

TEST_F(PlayFixture, TheGameStartsAfterTheLoadingPageTheDescentAndReadyGo) {
    PlayLayer& play = start();
    EXPECT_NE(play.getChildByTag(PlayLayer::kLoadingPageTag), nullptr);
    EXPECT_EQ(app().playState, State::Entered);
    // The waits add up: the loading page is gone by 2.6 s, and the descent and the ready step are
    // over by 5.9 s.
    harness_->run(2.6);
    EXPECT_EQ(play.getChildByTag(PlayLayer::kLoadingPageTag), nullptr);
    EXPECT_EQ(app().playState, State::BoardDescending);
    harness_->run(3.3);
    EXPECT_EQ(app().playState, State::Playing);
    EXPECT_EQ(audio_->currentMusic(1), "sound/game_bgm.mp3");
    EXPECT_NEAR(play.board()->getPosition().y, Common::sharedUtil().ccsp(20, 60).y, 0.01);
}

// The label counts down while the elapsed time counts up to 60, so the change of sound at 56 s
// shows as the label going from 5 to 4.
TEST_F(PlayFixture, TheClockWarnsEachOfTheLastTenSecondsWithTheSecondSoundFrom56) {
    PlayLayer& play = startPlaying();
    audio_->clear();
    std::vector<std::string> firstBeeps, secondBeeps;
    int first = 0, second = 0;
    while (app().playState == State::Playing && play.elapsedSeconds() < 70) {
        harness_->step();
        // A count that has grown since the last frame means a beep fell in this one, and the label
        // is read at once, before another step can change it. The 70 s bound in the loop ends the
        // test if the clock never runs out.
        if (int n = audio_->count("playEffect", "sound/1sec_beep.mp3"); n != first) {
            first = n;
            firstBeeps.push_back(play.timeLabel()->getString());
        }
        if (int n = audio_->count("playEffect", "sound/1sec_beep_2.mp3"); n != second) {
            second = n;
            secondBeeps.push_back(play.timeLabel()->getString());
        }
    }
    EXPECT_EQ(firstBeeps, (std::vector<std::string>{"10", "9", "8", "7", "6", "5"}));
    EXPECT_EQ(secondBeeps, (std::vector<std::string>{"4", "3", "2", "1"}));
    EXPECT_EQ(app().playState, State::TimeUp);
    EXPECT_EQ(play.timeLabel()->getString(), "0");
    EXPECT_NEAR(play.elapsedSeconds(), 60, 0.05);
    EXPECT_EQ(audio_->count("playEffect", "sound/timesup.mp3"), 1);
}

TEST_F(PlayFixture, PauseFreezesTheClockTheBoardAndItsPiecesUntilResumed) {
    PlayLayer& play = startPlaying();
    harness_->run(3);
    BoardLayer& board = *play.board();
    ZeluLayer* piece = board.grid[5][0].get();
    // One frame of this move runs before the pause, so the piece is caught in mid-fall and would
    // drift during the next five seconds if its action were not frozen.
    board.zeluMove(piece, 1.0f, 0, 5, false, false, 0);
    piece->setPosition({0, 300});  // on its way down
    harness_->step();
    play.pauseAction();
    const float elapsed = play.elapsedSeconds();
    const float sinceMatch = board.sinceLastMatch;
    const Vec2 position = piece->getPosition();
    harness_->run(5);
    EXPECT_TRUE(app().isPaused);
    EXPECT_TRUE(harness_->director().isPaused());
    EXPECT_TRUE(play.pauseBoard()->isVisible());
    EXPECT_EQ(play.elapsedSeconds(), elapsed);
    EXPECT_EQ(board.sinceLastMatch, sinceMatch);
    EXPECT_EQ(piece->getPosition(), position);
    EXPECT_EQ(play.dimSprite()->getOpacity(), 255);

    play.resumeAction();
    // Long enough for the interrupted fall to finish at (0, 0), while the clock gains just these
    // 1.5 s and none of the 5 s spent paused.
    harness_->run(1.5);
    EXPECT_FALSE(app().isPaused);
    EXPECT_FALSE(play.pauseBoard()->isVisible());
    EXPECT_NEAR(play.elapsedSeconds(), elapsed + 1.5f, 0.05);
    EXPECT_EQ(piece->getPosition(), Vec2(0, 0));
}

// The veil darkens the game under the pause board only while paused; otherwise (the ready step,
// time up) it lies under the board.
TEST_F(PlayFixture, PausedTheVeilLiesOverTheBoardAndUnderThePauseBoard) {
    PlayLayer& play = startPlaying();
    // Gives a node's place in the child list, where a lower index is drawn earlier and so lies
    // further down. A node that is not a child would get the list's size and seem to be on top, so
    // pass direct children.
    auto drawnAt = [&](const Node* node) {
        const auto& children = play.getChildren();
        return std::find_if(children.begin(), children.end(), [&](const auto& child) { return child.get() == node; }) -
               children.begin();
    };
    EXPECT_LT(drawnAt(play.dimSprite()), drawnAt(play.board()));
    play.pauseAction();
    EXPECT_LT(drawnAt(play.board()), drawnAt(play.dimSprite()));
    EXPECT_LT(drawnAt(play.dimSprite()), drawnAt(play.pauseBoard()));
    play.resumeAction();
    EXPECT_LT(drawnAt(play.dimSprite()), drawnAt(play.board()));
    EXPECT_LT(drawnAt(play.getChildByTag(PlayLayer::kTimerStringTag)), drawnAt(play.dimSprite()));
}

TEST_F(PlayFixture, BackKeyAndBackgroundNoticePauseOnlyWhilePlaying) {
    start();
    struct Case {
        State state;
        bool pauses;
    };
    // One game serves all the cases, so they must stay in the order in which it reaches these
    // states; an earlier state placed later would never come round again.
    for (Case c : {Case{State::BoardDescending, false}, Case{State::Playing, true}, Case{State::TimeUp, false},
                   Case{State::Results, false}}) {
        SCOPED_TRACE(c.state);
        ASSERT_TRUE(runUntilState(c.state));
        for (int way = 0; way < 2; ++way) {
            if (way == 0) harness_->backKey();
            else NotificationCenter::getInstance().postNotification("EnterBackground");
            EXPECT_EQ(app().isPaused, c.pauses);
            EXPECT_EQ(harness_->director().isPaused(), c.pauses);
            // The second way must also start from a running game, and a game left paused would
            // never reach the next case's state.
            if (app().isPaused) play_->resumeAction();
        }
    }
}

TEST_F(PlayFixture, InTheTutorialTheBackKeyLeavesAtOnceAndTheBackgroundNoticeDoesNothing) {
    // Replaces the guest setup made by the fixture, and has to be done before start() builds the
    // game.
    app().isMiniPlay = false;
    app().isTutorialPlay = true;
    start();
    ASSERT_TRUE(runUntilState(State::Playing, 10));
    // Its back button came down with the board, in place of the pause button.
    Node* back = play_->getChildByTag(PlayLayer::kTutorialBackTag);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->getPosition().y, Common::sharedUtil().ccsp(280, 450).y, 0.01);
    EXPECT_FALSE(play_->board()->getChildByTag(PlayLayer::kPauseMenuTag)->isVisible());
    harness_->run(3);
    EXPECT_EQ(play_->elapsedSeconds(), -0.3f);  // the tutorial has no clock
    NotificationCenter::getInstance().postNotification("EnterBackground");
    EXPECT_FALSE(app().isPaused);
    // The same key that pauses a guest game pops the scene here; the step after it lets the
    // director make the change.
    harness_->backKey();
    harness_->step();
    EXPECT_EQ(harness_->director().getRunningScene(), root_.get());
}

TEST_F(PlayFixture, AMiniPlayEndsAtTheBoardsGameOverAndPopsOneScene) {
    PlayLayer& play = startPlaying();
    ASSERT_TRUE(runUntilState(State::Results, 70));
    auto* results = dynamic_cast<ResultsLayer*>(play.getChildByTag(PlayLayer::kResultsTag));
    ASSERT_NE(results, nullptr);
    // Waiting well past the arrival of the results shows that they do not close by themselves: the
    // root and the game are still the two scenes on the stack.
    harness_->run(2.5);
    EXPECT_EQ(harness_->director().sceneCount(), 2u) << "the results wait for the player";
    ASSERT_NE(results->waitingMenu(), nullptr);
    harness_->tap(results->waitingMenu()->convertToWorldSpace({0, 0}));
    // Leaves time for the results to close and the music to end before the stack is checked. A
    // guest game has no item selection beneath it, so popping one scene is enough to reach the
    // root.
    harness_->run(3);
    EXPECT_EQ(harness_->director().getRunningScene(), root_.get());
    EXPECT_EQ(harness_->director().sceneCount(), 1u);
    EXPECT_FALSE(audio_->isBackgroundMusicPlaying(1));
}

// After a real game with ticked items and early hints, a guest game carries only what every
// game carries, and so meets the thunder.
TEST_F(PlayFixture, AGuestGameCarriesOnlyTheThunderWhateverTheLastGameCarried) {
    auto config = content();
    auto items = Array::create();
    for (int i = 0; i < 6; ++i) {
        auto item = Dictionary::create();
        // The content needs six entries because the thunder is looked up by index 5, the same
        // number that the piece's itemMode is compared with below.
        if (i == 5) item->setText("ani4Play", "thunder_item");
        items->addObject(item);
    }
    config->setObject(items, "itemArray");
    app().setConfigDic(config);
    // Leftovers of a real game: item 1 at level 2 and both early bonuses. If any survived, "1:2"
    // would turn up in the selection or a flag would still be set.
    auto carried = Dictionary::create();
    carried->setText("itemIndex", "1");
    carried->setText("itemLevel", "2");
    app().selectedItemArray->addObject(carried);
    app().hintItemOn = app().startBonusItemOn = true;

    // Must follow the leftovers, which it clears away, and precede the game, whose board takes
    // over the selection.
    app().prepareGuestGame();
    PlayLayer& play = startPlaying();
    std::vector<std::string> selected;
    for (const auto& entry : *play.board()->selectedItems) {
        auto* item = dynamic_cast<Dictionary*>(entry.get());
        selected.push_back(item->textForKey("itemIndex") + ":" + item->textForKey("itemLevel"));
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"6:0", "5:0"}));
    EXPECT_FALSE(app().hintItemOn);
    EXPECT_FALSE(app().startBonusItemOn);
    auto thunderShown = [&] {
        for (const auto& row : play.board()->grid)
            for (const auto& piece : row)
                if (piece && piece->itemMode == 5) return true;
        return false;
    };
    bool seen = false;
    // The loop stops at the first sighting; 32 s leaves a margin over the 29 s within which the
    // timer acts.
    for (double t = 0; t < 32 && !seen; t += EngineHarness::kFrame) {
        harness_->step();
        seen = thunderShown();
    }
    EXPECT_TRUE(seen) << "the thunder's timer places it within its first 29 s";
}

TEST_F(PlayFixture, TheMainMenuButtonQuitsAPausedGameAndResumesTheEngine) {
    PlayLayer& play = startPlaying();
    play.pauseAction();
    // Quitting straight from the pause must also resume the director, or the root scene would come
    // back frozen.
    play.menuAction(play.mainMenuMenu());
    harness_->step();
    EXPECT_FALSE(harness_->director().isPaused());
    EXPECT_FALSE(app().isPaused);
    EXPECT_EQ(harness_->director().getRunningScene(), root_.get());
}

TEST_F(PlayFixture, AContentWithOnePurchaseEntryMakesNoPreGameOffer) {
    // The offer draws modulo (entries - 1): with one entry there is nothing to offer.
    app().isMiniPlay = false;
    auto config = content();
    auto purchases = Array::create();
    purchases->addObject(Dictionary::create());
    config->setObject(purchases, "playPurchaseArray");
    app().setConfigDic(config);
    // Several seeds are tried because the offer depends on a random draw, and one lucky seed could
    // hide a modulo by zero.
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        // Rebuilt for each round so that no game depends on what the one before left in the
        // selection.
        app().selectedItemArray = Array::create();
        app().selectedItemArray->addObject(Dictionary::create());
        app().selectedItemArray->addObject(Dictionary::create());
        // Quitting a real game pops two scenes, the game and the selection under it. Without this
        // one the root itself would be popped.
        harness_->director().pushScene(Scene::create());  // the item selection a game comes from
        start(seed);
        EXPECT_TRUE(runUntilState(State::Playing, 10));
        play_->menuAction(play_->mainMenuMenu());
        harness_->step();
        EXPECT_EQ(harness_->director().getRunningScene(), root_.get());
    }
}

namespace {

// A game whose time-extension offer is always shown, counting the offers.
class OfferingPlay : public PlayLayer {
public:
    static RefPtr<OfferingPlay> create(std::uint32_t seed) {
        RefPtr<OfferingPlay> layer(new OfferingPlay());
        layer->init(seed);
        return layer;
    }
    int offers = 0;

protected:
    // Reports an offer without putting up a board, so the game stays in AfterPlay until the test
    // itself calls timeExtensionAccepted().
    bool offerTimeExtension() override {
        ++offers;
        return true;
    }
};

}  // namespace

TEST_F(PlayFixture, AnExtendedGamePlaysTenMoreSecondsWithoutBeepsAndIsOfferedOnce) {
    app().isMiniPlay = false;
    harness_->director().pushScene(Scene::create());  // the item selection a game comes from
    // The scene is put together by hand because start() would build a plain PlayLayer. The
    // fixture's play_ therefore stays null in this test.
    auto scene = Scene::create();
    auto play = OfferingPlay::create(7);
    scene->addChild(play, 0, PlayLayer::kTag);
    harness_->director().pushScene(scene);
    ASSERT_TRUE(runUntilState(State::Playing, 10));
    app().playScore = 100;  // above 70 % of a season best of 0
    ASSERT_TRUE(runUntilState(State::AfterPlay, 70));
    EXPECT_EQ(play->offers, 1);

    play->timeExtensionAccepted();
    ASSERT_TRUE(runUntilState(State::Playing, 5));
    EXPECT_TRUE(play->isTimeExtended());
    // The clock is set back from 60 to about 50 s, which leaves roughly ten seconds to play.
    EXPECT_NEAR(play->elapsedSeconds(), 50.1f, 0.05f);
    EXPECT_TRUE(play->board()->bonusActive);
    // Drops the beeps of the first run. The extension passes through the same 50 to 60 s that
    // brought them, so a total of 0 shows that they are held back.
    audio_->clear();
    ASSERT_TRUE(runUntilState(State::Results, 15));
    EXPECT_EQ(audio_->count("playEffect", "sound/1sec_beep.mp3") + audio_->count("playEffect", "sound/1sec_beep_2.mp3"), 0);
    EXPECT_EQ(play->offers, 1);
}

TEST_F(PlayFixture, TheBoardsEffectRequestsShowAndGoAway) {
    PlayLayer& play = startPlaying();
    // The baseline for the checks below: each effect adds one child, and the count must return to
    // this number once the effects have removed themselves.
    const std::size_t children = play.getChildrenCount();
    play.makeThunder();
    play.makeStarForBonusTime();
    EXPECT_EQ(play.getChildrenCount(), children + 2);
    play.shakeOn();
    harness_->steps(3);
    EXPECT_TRUE(play.isShaking());
    play.shakeOff();
    // A shake can stop at any offset, so shakeOff() has to put the layer back exactly or the whole
    // game would stay displaced.
    EXPECT_EQ(play.getPosition(), Vec2(0, 0));
    harness_->run(2.1);  // the flash lasts 0.4 s, a star rises for at most 1.9 s
    EXPECT_EQ(play.getChildrenCount(), children);

    play.banusTimeStartAction();
    EXPECT_EQ(play.dimSprite()->getOpacity(), 255);
    EXPECT_EQ(audio_->count("playEffect", "sound/bonustimeMant.mp3"), 1);
    harness_->run(2.1);
    EXPECT_EQ(play.dimSprite()->getOpacity(), 0);
    EXPECT_EQ(play.getChildrenCount(), children);
}
