#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>

#include "main/AutoPlayer.h"
#include "support/TempDirectory.h"

namespace {

using Grid = AutoPlayer::Grid;
using Move = AutoPlayer::Move;
using Piece = AutoPlayer::Piece;

constexpr int R = 0, G = 1, B = 2, Y = 3;

// Six rows of five pieces in which no two touching halves match: (R, G) in even columns,
// (B, B) in odd ones.
Grid quietGrid() {
    Grid grid(6, std::vector<Piece>(5));
    for (auto& row : grid)
        for (int c = 0; c < 5; ++c) row[c] = c % 2 ? Piece{B, B} : Piece{R, G};
    return grid;
}

std::string run(const std::string& arguments) {
    std::string command = std::string(ZUMBLO_BINARY_DIR) + "/zumblo " + arguments + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

}  // namespace

TEST(AutoPlayerMoves, ATapSpinsAndADragShiftsThePiecesItPasses) {
    Grid grid = quietGrid();
    grid[2][1] = {Y, B};
    struct Case {
        Move move;
        Piece atFrom, atTo;
    };
    const Case cases[] = {
        {{1, 2, 1, 2}, {B, Y}, {B, Y}},     // a tap: the halves change places
        {{1, 2, 3, 2}, {R, G}, {Y, B}},     // right along the row: column 2 moves back to 1
        {{1, 2, 0, 2}, {R, G}, {Y, B}},     // left: column 0 moves to 1
        {{1, 2, 1, 5}, {B, B}, {Y, B}},     // down the column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.move.toColumn) + "," + std::to_string(c.move.toRow));
        Grid after = AutoPlayer::afterMove(grid, c.move);
        EXPECT_EQ(after[c.move.row][c.move.column].left, c.atFrom.left);
        EXPECT_EQ(after[c.move.row][c.move.column].right, c.atFrom.right);
        EXPECT_EQ(after[c.move.toRow][c.move.toColumn].left, c.atTo.left);
        EXPECT_EQ(after[c.move.toRow][c.move.toColumn].right, c.atTo.right);
    }
}

TEST(AutoPlayerMoves, TheBestMoveMakesTheMostJointsAndItemsComeFirstButBombs) {
    Grid grid = quietGrid();
    grid[0][2] = {G, B};  // spun to (B, G), its left half matches column 1's right half
    grid[0][3] = {R, B};
    auto moves = AutoPlayer::rankMoves(grid);
    ASSERT_FALSE(moves.empty());
    EXPECT_GE(moves[0].gain, 1);
    EXPECT_NE(std::find(moves.begin(), moves.end(), Move{2, 0, 2, 0, 1}), moves.end());

    grid[4][4] = {R, G, 7};          // an item to touch
    grid[5][0] = {R, G, 6};          // a bomb: left for the end of the game
    grid[3][3] = {Y, Y, 0, true};    // the king is never held
    moves = AutoPlayer::rankMoves(grid);
    EXPECT_EQ(moves[0], (Move{4, 4, 4, 4, 5}));
    for (const Move& m : moves) {
        EXPECT_FALSE(m.column == 0 && m.row == 5) << "the bomb";
        EXPECT_FALSE(m.column == 3 && m.row == 3) << "the king";
    }
}

TEST(AutoPlayerGame, ASeededFastGameIsPlayedWholeAndTheSameOnEveryRun) {
    TempDirectory dir;
    const std::string arguments = "--headless --mini-play --autoplay --seed 7 --fast --quit-after 120 --data-dir " + dir.path();
    const std::string first = run(arguments);
    const std::regex line(R"(result score=(\d+) maxCombo=(\d+) state=(\d+) frames=(\d+) season=(\d+) honey=(\d+)\n)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, line)) << first;
    EXPECT_GT(std::stoi(m[1]), 50000);  // well above zero: the bot makes matches all game long
    EXPECT_EQ(m[3], "5");               // through time up and the end to the board's game over
    EXPECT_LT(std::stoi(m[4]), 120 * 60);  // and it quit when the game popped, before the limit
    EXPECT_EQ(run(arguments), first);
}
