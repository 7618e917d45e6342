#include "board/BoardFixture.h"

#include "board/HintSearch.h"

namespace {

// A played board with its pieces painted column by column, so the hint that exists is known.
class BoardHint : public BoardFixture {
protected:
    int markersShown() {
        int n = 0;
        for (Sprite* m : {board_->hintMarker.get(), board_->hintMarkerA.get(), board_->hintMarkerB.get()})
            n += m->getUserData() ? 1 : 0;
        return n;
    }
    // Every piece but the king as (left, right) by column parity.
    void paint(int evenLeft, int evenRight, int oddLeft, int oddRight) {
        for (int row = 0; row < BoardRules::kRows; ++row)
            for (int column = 0; column < BoardRules::kColumns; ++column)
                if (!at(column, row)->isKing)
                    at(column, row)->setBothIndex(column % 2 ? oddLeft : evenLeft, column % 2 ? oddRight : evenRight);
    }
    void expectHintBetween(double before, double after) {
        harness_->run(before);
        EXPECT_EQ(markersShown(), 0) << before;
        harness_->run(after - before);
        EXPECT_GT(markersShown(), 0) << after;
        EXPECT_FALSE(board_->hintCounting);  // one hint per wait
    }
};

}  // namespace

TEST_F(BoardHint, ShowsAfterThreeQuietSeconds) {
    play();
    paint(R, G, B, Y);  // a tap-and-drag hint only
    expectHintBetween(2.95, 3.05);
}

TEST_F(BoardHint, ShowsAfterTwoPointOneSecondsWithTheHintItemAtLevelTwo) {
    app().hintItemOn = true;
    choose(BoardRules::kHintItem, "2");
    play();
    paint(R, G, B, Y);
    expectHintBetween(2.05, 2.15);
}

TEST_F(BoardHint, MarkersFollowTheKindOfMoveThatExists) {
    play();
    paint(R, G, B, R);  // no tap hint; the odd columns' right R meets the even columns' left R
    board_->showHint();
    EXPECT_EQ(markersShown(), 2);
    EXPECT_EQ(board_->hintMarker->getUserData(), nullptr);
    EXPECT_NE(board_->hintMarkerA->getUserData(), nullptr);

    // No move of any kind: every piece but the king carries an item.
    for (auto& row : board_->grid)
        for (auto& piece : row)
            if (!piece->isKing) piece->functionWithMode(BoardRules::kIce);
    board_->showHint();
    EXPECT_EQ(markersShown(), 0);
}

TEST_F(BoardHint, TheItemTimerPassesOverTheMarkedPieces) {
    play();
    paint(R, G, B, R);
    board_->showHint();
    ASSERT_EQ(markersShown(), 2);
    auto* a = static_cast<ZeluLayer*>(board_->hintMarkerA->getUserData());
    auto* b = static_cast<ZeluLayer*>(board_->hintMarkerB->getUserData());
    // Every other piece carries an item: only the marked ones could take a new one.
    for (auto& row : board_->grid)
        for (auto& piece : row)
            if (piece.get() != a && piece.get() != b && !piece->isKing) piece->functionWithMode(BoardRules::kIce);
    auto item = Dictionary::create();
    item->setText("itemIndex", std::to_string(BoardRules::kFreeze));
    for (int n = 0; n < 20; ++n) board_->functionTimer(item.get());
    EXPECT_EQ(a->itemMode, 0);
    EXPECT_EQ(b->itemMode, 0);
}

TEST_F(BoardHint, ATouchHidesTheHintAndItsEndArmsItAgain) {
    play();
    paint(R, G, B, R);
    board_->showHint();
    ASSERT_GT(markersShown(), 0);
    const Point cell(96, 152);  // the centre of (0, 5) on the window
    harness_->touchBegan(cell);
    EXPECT_EQ(markersShown(), 0);
    EXPECT_FALSE(board_->hintCounting);
    harness_->touchEnded(cell);
    EXPECT_TRUE(board_->hintCounting);
}
