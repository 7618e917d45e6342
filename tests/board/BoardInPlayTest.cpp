#include <gtest/gtest.h>

#include "board/BoardRules.h"
#include "play/PlayFixture.h"

namespace {

// The board as the play screen starts it: state 2 first, then the board's own start of play.
class BoardInPlayTest : public PlayFixture {};

TEST_F(BoardInPlayTest, TheBonusItemBoughtBeforeTheGameOpensItInBonusTime) {
    app().startBonusItemOn = true;
    auto item = Dictionary::create();
    item->setText("itemIndex", "10");
    item->setText("itemLevel", "1");
    app().selectedItemArray->addObject(item);
    PlayLayer& play = startPlaying();
    BoardLayer* board = play.board();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->bonusActive);
    EXPECT_EQ(board->bonusCount, 2);
    EXPECT_EQ(board->bonusTicks, 25 + 10);  // 2 s more at level 1
    EXPECT_FALSE(app().startBonusItemOn);   // spent, and used
    EXPECT_FLOAT_EQ(BoardRules::comboWindow(board->bonusCount), 2.7f);
    harness_->run(6.9);
    EXPECT_TRUE(board->bonusActive);
    harness_->run(0.3);
    EXPECT_FALSE(board->bonusActive);
}

}  // namespace
