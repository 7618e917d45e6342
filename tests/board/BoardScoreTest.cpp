/*
 * Checks how a built board scores events: combo grade, points, bonus time, missions and the bomb
 * gauge. Most tests call updateCombo directly with a chosen gap since the last event, then let the
 * harness run the clock where something has to elapse. The running score lives in the application
 * object and the mission comes from the GameUserInfo singleton, so both are shared state. Mode
 * flags and the mission are set before the board is built, because building reads them.
 */
#include <gtest/gtest.h>

#include "board/BoardFixture.h"
#include "bridge/GameUserInfo.h"

namespace {

class BoardScoreTest : public BoardFixture {
protected:
    // A pair scored `seconds` after the previous event.
    void pairAfter(float seconds) {
        // Setting the clock by hand puts the event inside or outside the combo window without
        // running time. updateCombo sets it back to 0, so each call states its own gap.
        board_->sinceLastMatch = seconds;
        board_->updateCombo({100, 100}, 2);
    }
    // The file name has a fixed 0 before the number, so n must be a single digit. The count runs
    // from the start of the test.
    int comboSounds(int n) { return audio_->count("playEffect", "sound/combo/combo_0" + std::to_string(n) + ".mp3"); }
};

TEST_F(BoardScoreTest, EventsScoreByComboAndBonusTime) {
    play();
    // Points use the grade after the event: a pair that raises 4 to 5 earns 2 * (200 + 80) = 560.
    // A negative count marks a king match, which leaves the grade as it was but still earns the
    // extra for it.
    struct Case {
        const char* name;
        int gradeBefore;
        bool bonus;
        float sinceLast;
        int count;
        int gradeAfter;
        int points;
    } cases[] = {
        {"plain pair outside a combo", 0, false, 10, 2, 0, 400},
        {"pair raising the combo to 5", 4, false, 1, 2, 5, 560},
        {"the same in bonus time", 4, true, 1, 2, 5, 1120},
        {"king triple keeps the combo", 0, false, 10, -3, 0, 150},
        {"king triple during a combo", 5, false, 1, -3, 5, 3 * (50 + 80)},
    };
    for (const auto& c : cases) {
        board_->comboGrade = c.gradeBefore;
        board_->bonusActive = c.bonus;
        board_->sinceLastMatch = c.sinceLast;
        // The score adds up over the cases, so each one is judged by its difference.
        const int before = app().playScore;
        board_->updateCombo({100, 100}, c.count);
        EXPECT_EQ(board_->comboGrade, c.gradeAfter) << c.name;
        EXPECT_EQ(app().playScore - before, c.points) << c.name;
        EXPECT_EQ(board_->sinceLastMatch, 0) << c.name;
    }
    EXPECT_EQ(board_->scoreLabel->getString(), Common::formatedString(app().playScore));
    // The sum of the five cases: 400 + 560 + 1120 + 150 + 390.
    EXPECT_EQ(board_->scoreLabel->getString(), "2,620");
}

TEST_F(BoardScoreTest, TheWindowClockRunsOnlyInPlay) {
    play();
    harness_->run(1);
    EXPECT_NEAR(board_->sinceLastMatch, 1, 0.02);
    // Outside play the clock stands still, so five more seconds leave it near 1, well inside the 3
    // s window, and the next two events raise the grade to 2.
    app().playState = GameApplication::AfterPlay;
    harness_->run(5);
    EXPECT_NEAR(board_->sinceLastMatch, 1, 0.02);
    board_->updateCombo({0, 0}, 2);  // the end-of-game cascades stay in the window
    board_->updateCombo({0, 0}, 2);
    EXPECT_EQ(board_->comboGrade, 2);
}

TEST_F(BoardScoreTest, TheEighthComboEventStartsBonusTimeAndTheStreakHolds) {
    play();
    pairAfter(0.5f);  // grade 1: no combo yet
    EXPECT_EQ(board_->comboGrade, 1);
    EXPECT_EQ(comboSounds(1), 0);
    // The streak counts from grade 2 on, so these seven events bring it to 7 and play sounds 1 to
    // 7 once each.
    for (int n = 1; n <= 7; ++n) pairAfter(0.5f);
    EXPECT_EQ(board_->comboStreak, 7);
    EXPECT_FALSE(board_->bonusActive);
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(comboSounds(n), 1) << n;
    EXPECT_NE(board_->getChildByTag(2), nullptr);  // the combo label

    pairAfter(0.5f);  // the eighth combo event
    EXPECT_TRUE(board_->bonusActive);
    EXPECT_EQ(board_->bonusCount, 1);
    EXPECT_EQ(board_->bonusTicks, 25);
    EXPECT_EQ(comboSounds(8), 1);
    EXPECT_EQ(board_->comboStreak, 7);
    // No time has run since bonus time began, so an unchanged 25 shows that the event added no
    // ticks.
    pairAfter(0.5f);  // during bonus time the streak holds and bonus time only goes on
    EXPECT_EQ(board_->comboStreak, 7);
    EXPECT_EQ(board_->bonusCount, 1);
    EXPECT_EQ(board_->bonusTicks, 25);

    // 25 ticks of 0.2 s last 5 s: bonus time is still on at 4.9 s and over at 5.1 s. Its end
    // clears the streak, so the next one has to be earned afresh.
    harness_->run(4.9);
    EXPECT_TRUE(board_->bonusActive);
    EXPECT_TRUE(static_cast<Node*>(board_->bonusFrames->objectAtIndex(0))->isVisible());
    harness_->run(0.2);
    EXPECT_FALSE(board_->bonusActive);
    EXPECT_EQ(board_->comboStreak, 0);
    EXPECT_EQ(owner_.stars, 24);
    EXPECT_FALSE(static_cast<Node*>(board_->bonusFrames->objectAtIndex(0))->isVisible());
    EXPECT_EQ(audio_->count("pauseBackgroundMusic"), 2);   // channel 1 for the bonus, then channel 2
    EXPECT_EQ(audio_->count("resumeBackgroundMusic"), 2);  // channel 2, then channel 1
    EXPECT_GT(audio_->count("playEffect", "sound/fireworks.mp3"), 0);
    EXPECT_GT(audio_->count("playEffect", "sound/fireworks_crowd.mp3"), 0);
}

TEST_F(BoardScoreTest, TheLockAbsorbsTenInWindowEvents) {
    play();
    board_->comboGrade = 3;
    board_->applyPenalty();
    EXPECT_EQ(board_->comboGrade, 0);
    EXPECT_EQ(board_->comboLock, 10);
    // While the lock is above 0, an event in the window takes one off it instead of raising the
    // grade; the eleventh is the first to count.
    for (int n = 0; n < 10; ++n) pairAfter(0.5f);
    EXPECT_EQ(board_->comboGrade, 0);
    EXPECT_EQ(board_->comboLock, 0);
    pairAfter(0.5f);
    EXPECT_EQ(board_->comboGrade, 1);

    board_->comboLock = 4;
    pairAfter(10);  // out of the window: the combo breaks, the lock keeps its count
    EXPECT_EQ(board_->comboGrade, 0);
    EXPECT_EQ(board_->comboLock, 4);
}

TEST_F(BoardScoreTest, MissionsAreMetOnceAtTheirThresholds) {
    auto own = Dictionary::create();
    own->setText("missionIndex", "2");
    // The mission is read while the board is built, so the dictionary has to be in place before
    // build().
    GameUserInfo::getInstance().privateDic = own;
    build();
    EXPECT_EQ(board_->missionIndex, 2);
    EXPECT_EQ(board_->missionReward, 800);  // 40 % while not met
    board_->onPlay();

    // The check comes after the event has been scored: grade 19 becomes 20 and still misses
    // mission 0, while 99600 + 400 reaches 100000 exactly and meets mission 3.
    struct Case {
        int mission;
        int gradeBefore;
        int score;
        bool met;
        int reward;
    } cases[] = {
        {0, 19, 0, false, 400}, {0, 20, 0, true, 1000},    {2, 60, 0, true, 2000},
        {3, 0, 99000, false, 400}, {3, 0, 99600, true, 1000}, {5, 0, 299600, true, 2000},
    };
    for (const auto& c : cases) {
        board_->missionIndex = c.mission;
        // An unmet mission pays 40 % of its reward, 400 of 1000 for mission 0; meeting it raises
        // this to the full amount.
        board_->missionReward = static_cast<int>(BoardRules::missionFullReward(c.mission) * 0.4);
        board_->comboGrade = c.gradeBefore;
        app().playScore = c.score;
        pairAfter(0.5f);  // raises the combo by one and the score by at least 400
        EXPECT_EQ(board_->missionIndex, c.met ? -1 : c.mission) << c.mission << " " << c.gradeBefore;
        EXPECT_EQ(board_->missionReward, c.reward) << c.mission << " " << c.gradeBefore;
        if (!c.met) continue;
        // Grade 99 would satisfy a grade mission, but the index is already -1, so the reward must
        // stay the same.
        board_->comboGrade = 99;
        pairAfter(0.5f);  // once met, never again
        EXPECT_EQ(board_->missionReward, c.reward);
    }
    // The singleton outlives this test, so the dictionary is taken out again to keep later tests
    // from finding a mission.
    GameUserInfo::getInstance().privateDic = nullptr;
}

TEST_F(BoardScoreTest, NoMissionInAMiniPlayOrTheTutorial) {
    auto own = Dictionary::create();
    own->setText("missionIndex", "1");
    GameUserInfo::getInstance().privateDic = own;
    // Runs the two modes one at a time: mini play without the tutorial, then the tutorial without
    // mini play.
    for (bool tutorial : {false, true}) {
        app().isMiniPlay = !tutorial;
        app().isTutorialPlay = tutorial;
        build();
        EXPECT_EQ(board_->missionIndex, -1);
        EXPECT_EQ(board_->missionReward, 0);
        harness_->director().reset();
    }
    GameUserInfo::getInstance().privateDic = nullptr;
}

TEST_F(BoardScoreTest, TheTutorialNeverRaisesTheCombo) {
    app().isTutorialPlay = true;
    play();
    // Nine such events would start bonus time in normal play. Here the grade stays 0, so each pair
    // earns the plain 400.
    for (int n = 0; n < 12; ++n) pairAfter(0.5f);
    EXPECT_EQ(board_->comboGrade, 0);
    EXPECT_FALSE(board_->bonusActive);
    EXPECT_EQ(app().playScore, 12 * 400);
}

TEST_F(BoardScoreTest, TheBonusItemOpensTheGameInBonusTime) {
    app().startBonusItemOn = true;
    choose(10, "2");
    build();
    // The flow puts the game in play before the board starts, so the paid item is used.
    app().playState = GameApplication::Playing;
    board_->onPlay();
    EXPECT_TRUE(board_->bonusActive);
    // The paid start counts as two bonus times, which already shortens the window from 3.0 to 2.7
    // s. Grade 9 and streak 7 are the values the eighth combo event leaves when bonus time is
    // earned by playing.
    EXPECT_EQ(board_->bonusCount, 2);
    EXPECT_EQ(board_->comboGrade, 9);
    EXPECT_EQ(board_->comboStreak, 7);
    EXPECT_EQ(board_->bonusTicks, 25 + 25);  // 5 s more at level 2
    EXPECT_FALSE(app().startBonusItemOn);
    EXPECT_FLOAT_EQ(BoardRules::comboWindow(board_->bonusCount), 2.7f);
    pairAfter(2.6f);  // in the window of 2.7 s: combo 9 goes on
    EXPECT_EQ(board_->comboGrade, 10);
}

TEST_F(BoardScoreTest, ABonusItemIsNotSpentWhenPlayStartsOutsidePlay) {
    app().startBonusItemOn = true;
    build();
    app().playState = GameApplication::BoardDescending;
    board_->onPlay();
    EXPECT_FALSE(board_->bonusActive);
    // The flag is cleared when bonus time really begins, so a start that is refused leaves the
    // item for the later call.
    EXPECT_TRUE(app().startBonusItemOn);  // kept for a bonus time in play
    app().playState = GameApplication::Playing;
    board_->bonusTimeAction();
    EXPECT_TRUE(board_->bonusActive);
    EXPECT_FALSE(app().startBonusItemOn);
}

TEST_F(BoardScoreTest, TheThirteenthPlainEventBringsABomb) {
    play();
    paintQuiet();
    for (int n = 0; n < 12; ++n) pairAfter(10);
    // Each event adds 30 to the target, 12 * 30 = 360. The shown value follows at 30 a second and
    // needs 12 s, hence the run of 13; being equal to 360 does not yet bring a bomb.
    EXPECT_FLOAT_EQ(board_->bombGaugeTarget, 360);
    harness_->run(13);
    EXPECT_FLOAT_EQ(board_->bombGaugeValue(), 360);
    EXPECT_EQ(piecesWithMode(BoardRules::kBomb), 0);
    // The target goes to 390, and half a second is enough for the shown value to pass 360, after
    // which both return to 0.
    pairAfter(10);
    harness_->run(0.5);
    EXPECT_EQ(piecesWithMode(BoardRules::kBomb), 1);
    EXPECT_FLOAT_EQ(board_->bombGaugeValue(), 0);
    EXPECT_FLOAT_EQ(board_->bombGaugeTarget, 0);
}

TEST_F(BoardScoreTest, ABombWaitsWhileAPieceIsHeld) {
    play();
    paintQuiet();
    board_->heldPiece = at(0, 5);
    board_->makeBomb();
    harness_->run(0.5);
    EXPECT_EQ(piecesWithMode(BoardRules::kBomb), 0);
    // makeBomb is not called again: the waiting request goes through by itself soon after the
    // piece is let go.
    board_->heldPiece = nullptr;
    harness_->run(0.15);
    EXPECT_EQ(piecesWithMode(BoardRules::kBomb), 1);
}

TEST_F(BoardScoreTest, FloatingPointsAndTheScoreLabel) {
    play();
    const std::size_t children = board_->getChildrenCount();
    // This form takes an item mode and a piece count; three pieces without a combo give 3 * 200 =
    // 600.
    board_->updateCombo({200, 300}, BoardRules::kBlackHole, 3);
    Label* points = nullptr;
    // The score label is a Label as well, so it is skipped to find the floating one.
    for (const auto& child : board_->getChildren())
        if (auto* label = dynamic_cast<Label*>(child.get()); label && label != board_->scoreLabel.get()) points = label;
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->getString(), "600");
    EXPECT_EQ(points->getFontSize(), 30);
    EXPECT_EQ(points->getPosition(), Point(200, 300));
    harness_->run(1);
    EXPECT_EQ(board_->getChildrenCount(), children);  // risen, faded and gone
    EXPECT_EQ(board_->scoreLabel->getString(), "600");
}

}  // namespace
