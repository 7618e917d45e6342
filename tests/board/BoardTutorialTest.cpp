#include "board/BoardFixture.h"

#include <string>

namespace {

// The lesson's board (dealt from the tutorial's seed), in play, touched through the window.
class BoardTutorial : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        app().isTutorialPlay = true;
        play();
    }
    static Point centreOf(int column, int row) {
        return Point(40, 100) + Point(56.0f * column + 28, 52.0f * (BoardRules::kRows - 1 - row) + 26) * 2;
    }
    void tap(int column, int row) {
        harness_->touchBegan(centreOf(column, row));
        harness_->run(0.1);
        harness_->touchEnded(centreOf(column, row));
        settleSpins();
    }
    // Past the end of any spin (0.12 s), which the board's motion does not show.
    void settleSpins() {
        settle();
        harness_->run(0.2);
    }
    void drag(int column, int row, int toColumn, int toRow) {
        harness_->touchBegan(centreOf(column, row));
        harness_->step();
        harness_->touchMoved(centreOf(toColumn, toRow));
        harness_->step();
        harness_->touchEnded(centreOf(toColumn, toRow));
        settle();
    }
    // A cell as the table writes it: left then right kind, K for the king.
    std::string cell(int column, int row) {
        static const char kNames[] = "RGBY";
        const ZeluLayer* piece = at(column, row);
        if (piece->isKing) return "K";
        return {kNames[piece->leftKind], kNames[piece->rightKind]};
    }
    std::string row(int r) {
        std::string text;
        for (int c = 0; c < BoardRules::kColumns; ++c) text += (c ? " " : "") + cell(c, r);
        return text;
    }
};

}  // namespace

TEST_F(BoardTutorial, DealsTheLessonsBoardWithItsBomb) {
    const char* expected[] = {"RB GY GB RB YB", "GB YG BY RB K",  "RB GB RG YG YG",
                              "RG BY GR YB RB", "GR YR YR GB GR", "BY RG RG RB GB"};
    for (int r = 0; r < BoardRules::kRows; ++r) EXPECT_EQ(row(r), expected[r]) << "row " << r;
    EXPECT_EQ(board_->kingColorIndex, Y);
    EXPECT_EQ(at(0, 1)->itemMode, BoardRules::kBomb);
    EXPECT_EQ(board_->helpState, 0);
}

TEST_F(BoardTutorial, ATouchAtAWaitingStepOnlyMovesTheLessonOn) {
    const std::string before = row(3);
    tap(2, 3);
    EXPECT_EQ(board_->helpState, 1);
    EXPECT_FALSE(board_->touchActive);
    EXPECT_EQ(row(3), before);
}

TEST_F(BoardTutorial, AGuidedTapTakesOnlyItsCellAndSpinsWithoutTheTest) {
    board_->helpState = 6;
    tap(3, 3);  // another cell: refused
    EXPECT_EQ(board_->helpState, 6);
    EXPECT_EQ(cell(3, 3), "YB");
    tap(2, 1);
    EXPECT_EQ(board_->helpState, 7);
    EXPECT_EQ(cell(2, 1), "YB");
}

TEST_F(BoardTutorial, ADragThatStopsShortIsUndoneAndTheExpectedOneLands) {
    board_->helpState = 26;
    drag(1, 2, 2, 2);  // one column: short of column 3
    EXPECT_EQ(row(2), "RB GB RG YG YG");
    EXPECT_EQ(board_->helpState, 26);
    EXPECT_EQ(at(1, 2)->iIndex, 1);

    drag(1, 2, 3, 2);
    EXPECT_EQ(board_->helpState, 27);
    EXPECT_EQ(row(2), "RB RG YG GB YG");  // nothing is tested: the script settles the match
    for (int c = 0; c < BoardRules::kColumns; ++c) EXPECT_EQ(at(c, 2)->iIndex, c);
}

TEST_F(BoardTutorial, StepTwentyMakesTheFirstMatch) {
    board_->helpState = 16;
    tap(1, 0);
    EXPECT_EQ(board_->helpState, 17);
    EXPECT_EQ(cell(1, 0), "YG");  // spun, not tested yet
    EXPECT_TRUE(board_->events.empty());

    board_->helpState = 20;
    board_->helpMatch();
    ASSERT_EQ(board_->events.size(), 1u);
    EXPECT_EQ(board_->events[0].count, 2);  // (1, 0)'s right G with (2, 0)'s left G
}

TEST_F(BoardTutorial, TheNextButtonsMovesAreTheOnesTheStepsShow) {
    struct Case {
        int step;
        int row;
        const char* after;
    } cases[] = {
        {26, 2, "RB RG YG GB YG"},  // slide right, as the player would
        {6, 1, "GB YG YB RB K"},    // spin (2, 1)
    };
    for (const Case& c : cases) {
        board_->helpState = c.step;
        board_->helpNext();
        settleSpins();
        EXPECT_EQ(row(c.row), c.after) << c.step;
    }
}
