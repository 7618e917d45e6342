#include <gtest/gtest.h>

#include "board/HintSearch.h"

namespace {

using BoardRules::Cell;
using BoardRules::PieceView;
using HintSearch::Grid;
using HintSearch::Kind;

// Kinds 0..5. Column c holds (c, 0) in odd columns and (c, 5) in even ones: the lefts of a row
// differ, neighbouring rights differ, and no right half equals any left half of the next
// columns: no hint of any kind.
Grid quiet() {
    Grid grid;
    for (auto& row : grid)
        for (int c = 0; c < BoardRules::kColumns; ++c) row[c] = PieceView{c, c % 2 ? 0 : 5};
    return grid;
}

int first() { return 0; }

}  // namespace

TEST(HintSearch, FindsTheFirstKindOfHintThatExists) {
    Grid none = quiet();
    EXPECT_EQ(HintSearch::find(none, first).kind, Kind::None);

    Grid tap = quiet();
    tap[2][1] = {2, 0};  // (1, 2) shares its left half with (2, 2): spun, it matches
    auto hint = HintSearch::find(tap, first);
    EXPECT_EQ(hint.kind, Kind::Tap);
    EXPECT_EQ(hint.first, (Cell{1, 2}));

    Grid drag = quiet();
    drag[3][0] = {0, 1};  // its right half meets the left half of every piece in column 1
    hint = HintSearch::find(drag, first);
    EXPECT_EQ(hint.kind, Kind::Drag);
    EXPECT_EQ(hint.first, (Cell{0, 3}));
    EXPECT_EQ(hint.second.column, 1);
}

TEST(HintSearch, ATapHintNeverPointsAtTheKing) {
    Grid grid = quiet();
    grid[0][4] = {1, 1, 0, 0, true};  // the king, whose right half (3, 0)'s right half matches
    grid[0][3] = {3, 1};
    EXPECT_TRUE(HintSearch::tapCandidates(grid).empty());
    grid[0][3] = {1, 2};  // now spinning (3, 0) matches the king's left half: the hint is (3, 0)
    EXPECT_EQ(HintSearch::tapCandidates(grid), std::vector<Cell>{(Cell{3, 0})});
    for (auto [s, t] : HintSearch::dragPairs(grid)) EXPECT_NE(s, (Cell{4, 0}));
}

TEST(HintSearch, PiecesWithItemsAreLeftOutAndCollectionsStopPastTen) {
    Grid grid = quiet();
    grid[2][1] = {2, 0, 3};  // would be a tap hint, but carries a fire
    EXPECT_TRUE(HintSearch::tapCandidates(grid).empty());

    Grid many = quiet();
    for (auto& row : many) row[0] = {0, 1};  // every row's first piece meets all of column 1
    EXPECT_EQ(HintSearch::dragPairs(many).size(), HintSearch::kMaxPairs + 1);
}

TEST(HintSearch, DelayShrinksWithTheHintItemsLevel) {
    struct Case {
        bool item;
        int level;
        float seconds;
    } cases[] = {{false, 2, 3.0f}, {true, 0, 2.7f}, {true, 1, 2.4f}, {true, 2, 2.1f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(HintSearch::delay(c.item, c.level), c.seconds) << c.level;
}
