#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/BoardFixture.h"

namespace {

using namespace BoardRules;

// The board of seed 26 (king at column 2, row 0), painted quiet and in play.
class BoardItemsTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        // Painting needs dealt pieces, so the game starts first.
        play();
        paintQuiet();
    }
    // A new game whose only chosen item is the mode at the level, painted quiet.
    void replayWith(int mode, int level) {
        // The old scene goes before the new game is built, and the item is chosen ahead of play.
        // Pieces fetched earlier belong to the old game, while owner_ keeps its counts, so callers
        // that compare them clear them by hand.
        harness_->director().reset();
        app().selectedItemArray = Array::create();
        choose(mode, std::to_string(level));
        play();
        paintQuiet();
    }
    // Uses the item of the piece at a cell as a touch would.
    void use(int column, int row, int mode) {
        at(column, row)->functionWithMode(mode);
        board_->itemAction(at(column, row));
    }
    // Columns in which something falls.
    std::set<int> fallingColumns() {
        // To be called straight after an item is used: moveDir goes back to 0 when a piece lands,
        // and the set would then be empty.
        std::set<int> columns;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (at(column, row)->moveDir != 0) columns.insert(column);
        return columns;
    }
    std::vector<ScoringBoard::Event> eventsOf(int item) {
        std::vector<ScoringBoard::Event> found;
        for (const auto& e : board_->events)
            if (e.item == item) found.push_back(e);
        return found;
    }
};

TEST_F(BoardItemsTest, ARowFireChainsIntoAColumnFireAndLeavesAThirdFireAlone) {
    // Both fires lie in the row being cleared. The nearer one becomes a column fire for later and
    // the farther one stays as it is, so the row counts 5 - 2 = 3 pieces.
    at(2, 3)->functionWithMode(kRowFire);
    at(4, 3)->functionWithMode(kColumnFire);
    use(0, 3, kRowFire);
    ASSERT_EQ(eventsOf(kRowFire).size(), 1u);
    EXPECT_EQ(eventsOf(kRowFire)[0].count, 3);  // columns 0, 1 and 3 of the row
    EXPECT_EQ(eventsOf(kRowFire)[0].point, cellPosition(0, 3) + Point(56, 0));
    EXPECT_EQ(at(2, 3)->itemMode, kColumnFire);  // at once, its look unchanged
    EXPECT_EQ(at(4, 3)->itemMode, kColumnFire);
    EXPECT_EQ(audio_->count("playEffect", "sound/firebomb.mp3"), 1);

    // The chained fire waits: no report at 0.25 s, one by 0.35 s. Its count of 5 includes the
    // chained piece itself.
    harness_->run(0.25);
    EXPECT_TRUE(eventsOf(kColumnFire).empty());
    harness_->run(0.1);
    ASSERT_EQ(eventsOf(kColumnFire).size(), 1u);
    EXPECT_EQ(eventsOf(kColumnFire)[0].count, 5);  // the column but the king
    EXPECT_EQ(at(4, 3)->itemMode, kColumnFire);    // neither destroyed nor chained
    harness_->run(1);
    EXPECT_EQ(eventsOf(kColumnFire).size(), 1u);
}

TEST_F(BoardItemsTest, AChainedFireOnAMovingPieceIsOnlyCleared) {
    at(3, 4)->functionWithMode(kRowFire);
    use(0, 4, kRowFire);
    ZeluLayer* chained = at(3, 4);
    EXPECT_EQ(chained->itemMode, kColumnFire);
    // The move lasts 1 s, so the piece is still under way when the chained fire comes due at about
    // 0.3 s.
    board_->zeluMove(chained, 1, 3, 4, false, false, 0);  // it moves when its turn comes
    harness_->run(0.35);
    EXPECT_TRUE(eventsOf(kColumnFire).empty());
    EXPECT_EQ(chained->itemMode, 0);
    EXPECT_EQ(at(3, 4), chained);
}

TEST_F(BoardItemsTest, ThunderBandsByLevel) {
    // The thunder piece at (0, 5) shows red on its left half; red lies in the even columns.
    struct Case {
        const char* name;
        int level;
        bool columnTwoWithoutRed;
        std::set<int> columns;
        int count;
    } cases[] = {
        {"level 0 takes column 2", 0, false, {2}, 5},
        {"level 0 tries columns 3, 4 when 2 holds no red", 0, true, {4}, 6},
        {"level 1 takes the band 1..3", 1, false, {2}, 5},
        {"level 2 sweeps the board", 2, false, {0, 2, 4}, 17},
    };
    // After painting, red lies in columns 0, 2 and 4 only. Column 2 gives 5 because the king sits
    // on top of it, column 4 gives 6, and the full sweep gives 6 + 5 + 6 = 17, the thunder piece
    // in column 0 included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        replayWith(kThunder, c.level);
        if (c.columnTwoWithoutRed)
            for (int row = 1; row < kRows; ++row) at(2, row)->setBothIndex(B, G);
        use(0, 5, kThunder);
        EXPECT_EQ(fallingColumns(), c.columns);
        ASSERT_EQ(eventsOf(kThunder).size(), 1u);
        EXPECT_EQ(eventsOf(kThunder)[0].count, c.count);
        EXPECT_EQ(owner_.thunders, 1);
        owner_.thunders = 0;
    }
}

TEST_F(BoardItemsTest, ACornerBombTakesItsTwoByTwoBlockAndDefusesItems) {
    // Inside the block of columns 0 and 1, rows 4 and 5, so a chain would show up as a thunder
    // event.
    at(1, 4)->functionWithMode(kThunder);
    use(0, 5, kBomb);
    ASSERT_EQ(eventsOf(kBomb).size(), 1u);
    EXPECT_EQ(eventsOf(kBomb)[0].count, 4);
    EXPECT_EQ(fallingColumns(), (std::set<int>{0, 1}));
    EXPECT_TRUE(eventsOf(kThunder).empty());  // cleared, not used
    EXPECT_EQ(piecesWithMode(kThunder), 0);
    EXPECT_EQ(piecesWithMode(kBomb), 0);
    EXPECT_EQ(owner_.shakes, 1);
    harness_->run(0.45);
    EXPECT_EQ(owner_.unshakes, 1);
}

TEST_F(BoardItemsTest, FreezeMakesLevelPlusFourIcePieces) {
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        replayWith(kFreeze, level);
        use(1, 2, kFreeze);
        // The modes change at once, on 4, 5 and 6 pieces for levels 0 to 2; the ice look follows
        // and is checked after 0.35 s.
        EXPECT_EQ(piecesWithMode(kIce), level + 4);
        EXPECT_EQ(at(1, 2)->itemMode, 0);  // the freeze piece itself is not frozen
        EXPECT_TRUE(board_->events.empty());
        harness_->run(0.35);
        for (auto& row : board_->grid)
            for (auto& piece : row) {
                if (piece->itemMode == kIce) {
                    EXPECT_NE(piece->itemOverlay(), nullptr);
                }
            }
    }
}

TEST_F(BoardItemsTest, IceBreaksAndScoresOneAtRestOrOnItsWay) {
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "on its way" : "at rest");
        replayWith(kFreeze, 0);
        audio_->clear();
        if (moving) {
            at(3, 3)->setPosition(cellPosition(3, 2));
            board_->zeluMove(at(3, 3), 1, 3, 3, true, false, 0);
            harness_->run(0.3);
        }
        use(3, 3, kIce);
        ASSERT_EQ(eventsOf(kIce).size(), 1u);
        EXPECT_EQ(eventsOf(kIce)[0].count, 1);
        EXPECT_EQ(fallingColumns(), std::set<int>{3});
        EXPECT_EQ(audio_->count("playEffect", "sound/crash_ice.mp3"), 1);
    }
}

// An item that runs out while its piece falls leaves the match test to the landing: a test in
// mid-air would clear pieces beside a cell the piece has not reached.
TEST_F(BoardItemsTest, AnItemExpiringOnAFallingPieceIsTestedWhereItLands) {
    ZeluLayer* piece = at(1, 3);
    piece->setBothIndex(G, R);  // its green left half meets the green right half at column 0
    at(0, 3)->setBothIndex(B, G);
    piece->functionWithMode(kRowFire);
    harness_->run(9.7);  // the item runs out 10 s after it came
    ASSERT_EQ(piece->itemMode, kRowFire);
    board_->events.clear();
    piece->setPosition(cellPosition(1, 1));
    board_->zeluMove(piece, 0.6f, 1, 3, true, false, 0);
    harness_->run(0.4);
    ASSERT_NE(piece->moveDir, 0);
    EXPECT_EQ(piece->itemMode, 0);
    EXPECT_TRUE(board_->events.empty()) << "no match while the piece is in mid-air";
    harness_->run(0.4);
    EXPECT_FALSE(board_->events.empty()) << "the landing matches";
}

TEST_F(BoardItemsTest, PaintMeltsLevelPlusFourPiecesAndSparesOneThatMoved) {
    // Chosen after play has begun, yet the count follows it: 1 + 4 = 5.
    choose(kPaint, "1");
    use(4, 5, kPaint);
    ASSERT_EQ(eventsOf(kPaint).size(), 1u);
    EXPECT_EQ(eventsOf(kPaint)[0].count, 5);  // reported at once
    EXPECT_EQ(piecesWithMode(kMelting), 5);
    ZeluLayer* moved = nullptr;
    for (auto& row : board_->grid)
        for (auto& piece : row)
            if (piece->itemMode == kMelting && !moved) moved = piece.get();
    // The move leads to the piece's own cell and lasts 1 s, longer than the 0.65 s after which the
    // melting is checked to be over.
    board_->zeluMove(moved, 1, moved->iIndex, moved->jIndex, false, false, 0);
    harness_->run(0.35);
    EXPECT_NE(moved->itemOverlay(), nullptr);  // melting shown
    harness_->run(0.3);
    EXPECT_EQ(piecesWithMode(kMelting), 0);
    EXPECT_EQ(moved->itemMode, 0);  // only cleared: it was on its way
    EXPECT_EQ(board_->grid[moved->jIndex][moved->iIndex].get(), moved);
}

TEST_F(BoardItemsTest, BlackHoleTakesItsNeighboursByLevel) {
    struct Case {
        int level;
        int column, row;
        int count;
    } cases[] = {{0, 0, 3, 1}, {0, 2, 3, 2}, {1, 2, 3, 4}, {2, 2, 3, 8}, {2, 3, 1, 7}};  // (2, 0) is the king
    // The hole itself is not counted. At level 0 the edge column has one side neighbour and column
    // 2 has two. Level 2 takes the full ring of 8, or 7 at (3, 1), where the king is one of the
    // ring.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " at " << c.column << "," << c.row);
        replayWith(kBlackHole, c.level);
        ZeluLayer* hole = at(c.column, c.row);
        use(c.column, c.row, kBlackHole);
        ASSERT_EQ(eventsOf(kBlackHole).size(), 1u);
        EXPECT_EQ(eventsOf(kBlackHole)[0].count, c.count);
        EXPECT_EQ(hole->itemMode, 0);  // the hole stays, now plain
    }
}

TEST_F(BoardItemsTest, CrossFireReachByLevel) {
    const std::pair<int, int> cases[] = {{0, 7}, {1, 8}, {2, 9}};  // at (2, 5); reach 5 meets the king
    // The row ends after five columns at any of these levels, so a longer reach shows only up the
    // column, one piece more per level.
    for (auto [level, count] : cases) {
        SCOPED_TRACE(level);
        replayWith(kCrossFire, level);
        use(2, 5, kCrossFire);
        ASSERT_EQ(eventsOf(kCrossFire).size(), 1u);
        EXPECT_EQ(eventsOf(kCrossFire)[0].count, count);
        EXPECT_EQ(owner_.shakes, 1);
        owner_.shakes = 0;
    }
}

TEST_F(BoardItemsTest, EffectsNeverDestroyMovingPieces) {
    ZeluLayer* falling = at(1, 5);
    board_->zeluMove(falling, 1, 1, 5, true, false, 0);
    use(0, 5, kRowFire);
    EXPECT_EQ(eventsOf(kRowFire)[0].count, 4);  // all of the row but the falling piece
    EXPECT_EQ(at(1, 5), falling);
}

TEST_F(BoardItemsTest, ChosenItemsArriveOnTimersAndStopWithPlay) {
    harness_->director().reset();
    app().selectedItemArray = Array::create();
    choose(kBomb, "0");
    choose(kThunder, "0");
    choose(kBonusTimeItem, "0");  // no board look: never placed
    // Fixes the random draws, so the arrival times are the same in each run.
    srand48(1);
    play();
    paintQuiet();
    // Most pieces carrying the mode at once, over the given seconds.
    auto most = [this](double seconds, int mode) {
        int seen = 0;
        for (double t = 0; t < seconds; t += EngineHarness::kFrame) {
            harness_->step();
            seen = std::max(seen, piecesWithMode(mode));
        }
        return seen;
    };
    EXPECT_EQ(most(2.9, kThunder), 0);  // 3 s at the earliest
    // 2.9 s are already used up, so this looks until 29.1 s into play.
    EXPECT_GE(most(26.2, kThunder), 1);
    EXPECT_EQ(piecesWithMode(kBonusTimeItem), 0);
    EXPECT_EQ(piecesWithMode(kBomb), 0);  // bombs come from the gauge only
    app().playState = GameApplication::TimeUp;
    for (auto& row : board_->grid)
        for (auto& piece : row) piece->functionWithMode(0);
    EXPECT_EQ(most(60, kThunder), 0);
}

// ------------------------------------------------------------------------------ the end of the game

class EndOfGameTest : public BoardItemsTest {
protected:
    // The first step runs in state TimeUp and the second in AfterPlay, with no frame in between.
    // Bombs still on the board then need harness time to go off.
    void timeUp() {
        app().playState = GameApplication::TimeUp;
        board_->gameOverAction1();
        app().playState = GameApplication::AfterPlay;
        board_->gameOverAction2();
    }
};

TEST_F(EndOfGameTest, WithoutBombsTheGameEndsAtOnce) {
    timeUp();
    EXPECT_EQ(owner_.gameOvers, 1);
    EXPECT_EQ(owner_.bonusShows, 0);
}

TEST_F(EndOfGameTest, BombsExplodeOnePerSecondAfterTwoAndTheGameEndsAfterTheLast) {
    // The bombs sit far apart, so the first blast, in columns 0 and 1, neither reaches nor shifts
    // the second one in column 4.
    at(0, 5)->functionWithMode(kBomb);
    at(4, 1)->functionWithMode(kBomb);
    timeUp();
    EXPECT_TRUE(board_->bombsRemaining);
    EXPECT_EQ(owner_.bonusShows, 1);
    // Counted from the time up: two bombs at 1.95 s, one at 2.05 s, still one at 2.9 s, none at 3
    // s.
    harness_->run(1.95);
    EXPECT_EQ(piecesWithMode(kBomb), 2);
    harness_->run(0.1);
    EXPECT_EQ(piecesWithMode(kBomb), 1);
    EXPECT_EQ(at(4, 1)->itemMode, kBomb);  // the lowest first
    harness_->run(0.85);
    EXPECT_EQ(owner_.gameOvers, 0);
    EXPECT_EQ(piecesWithMode(kBomb), 1);
    harness_->run(0.1);
    EXPECT_EQ(piecesWithMode(kBomb), 0);
    EXPECT_EQ(owner_.gameOvers, 0);  // the last explosion's pieces still fall
    settle();
    harness_->run(0.5);
    EXPECT_GE(owner_.gameOvers, 1);
    EXPECT_FALSE(owner_.movingAtGameOver);
    EXPECT_EQ(eventsOf(kBomb).size(), 2u);
}

TEST_F(EndOfGameTest, ABombOnAFallingPieceIsStillUsedAndTheGameEnds) {
    at(0, 5)->functionWithMode(kBomb);
    ZeluLayer* falling = at(4, 1);
    falling->functionWithMode(kBomb);
    timeUp();
    // The fall lasts 4 s, but this bomb is due at 3 s. At 3.1 s it is spent while its piece still
    // falls, which holds the game over back; 4.6 s is past the landing.
    board_->zeluMove(falling, 4, 4, 1, true, false, 0);  // still on its way when its turn comes
    harness_->run(3.1);
    EXPECT_EQ(piecesWithMode(kBomb), 0);
    EXPECT_FALSE(board_->bombsRemaining);
    EXPECT_EQ(owner_.gameOvers, 0);
    harness_->run(1.5);
    EXPECT_EQ(owner_.gameOvers, 1);
}

}  // namespace
