/*
 * Checks the board's rules as plain calculations: the tests hand numbers, small arrays and piece
 * views to free functions and compare the results, with no board object built. The tests for
 * dealing and refilling seed the generator through Common::srand right before the draw, so the
 * seed fixes the outcome; the party test passes its draws in as a function instead. Cells are
 * written column first, then row, with row 0 at the top, while y grows upward from the bottom row.
 */
#include "board/BoardRules.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/Common.h"

namespace {

using namespace BoardRules;

// The values follow the order of the letters in "RGBY", so a kind can index that string directly
// when a dealt cell is turned into text.
constexpr int R = 0, G = 1, B = 2, Y = 3;

// The last argument limits how many flags are looked at, and getIndex counts set flags from 0. The
// set positions here are 1, 2, 4 and 5, so entry 2 is position 4.
TEST(BoardRulesFlags, CountAndIndex) {
    int flags[] = {0, 1, 1, 0, 1, 1};
    EXPECT_EQ(getCount(flags, 6), 4);
    EXPECT_EQ(getCount(flags, 3), 2);
    EXPECT_EQ(getIndex(flags, 0, 6), 1);
    EXPECT_EQ(getIndex(flags, 2, 6), 4);
    EXPECT_EQ(getIndex(flags, 3, 6), 5);
    // With five flags in view only positions 1, 2 and 4 are set, so entry 3 is absent and gives 0.
    // A hit at position 0 would give 0 too; getCount tells the two cases apart.
    EXPECT_EQ(getIndex(flags, 3, 5), 0);  // no such entry
    EXPECT_EQ(getIndex(flags, 9, 6), 0);
}

TEST(BoardRulesDeal, TutorialSeedDealsTheLessonBoard) {
    // Rows from the top; each cell left kind then right kind; K is the king (yellow).
    const char* table[kRows][kColumns] = {
        {"RB", "GY", "GB", "RB", "YB"}, {"GB", "YG", "BY", "RB", "K"},  {"RB", "GB", "RG", "YG", "YG"},
        {"RG", "BY", "GR", "YB", "RB"}, {"GR", "YR", "YR", "GB", "GR"}, {"BY", "RG", "RG", "RB", "GB"},
    };
    auto letter = [](int kind) { return std::string(1, "RGBY"[kind]); };
    // The second run shows that seeding again restores the whole deal and that nothing carries
    // over from the first one.
    for (int run = 0; run < 2; ++run) {
        Common::srand(3483);
        Deal d = deal(Y, kKindCount);
        EXPECT_EQ(d.kingColumn, 4);
        EXPECT_EQ(d.kingRow, 1);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const Kinds& k = d.cells[row][column];
                // The king has the same kind on both halves and would read "YY", so its cell is
                // replaced by the table's mark; its real kinds are checked after the loop.
                std::string shown = (row == d.kingRow && column == d.kingColumn)
                                        ? "K"
                                        : letter(k.left) + letter(k.right);
                EXPECT_EQ(shown, table[row][column]) << "row " << row << " column " << column;
            }
        EXPECT_EQ(d.cells[1][4], (Kinds{Y, Y}));
    }
}

TEST(BoardRulesDeal, NoDealtBoardHasAReadyMatch) {
    // Gathers the king's cells over the whole range of seeds, to be checked once the loop is done.
    bool kingSeen[kRows][kColumns] = {};
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        Common::srand(seed);
        int kingColor = static_cast<int>(seed % kColorCount);
        Deal d = deal(kingColor, kKindCount);
        kingSeen[d.kingRow][d.kingColumn] = true;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const Kinds& k = d.cells[row][column];
                bool king = row == d.kingRow && column == d.kingColumn;
                // The king is exempt because its two halves are equal by design; other pieces must
                // have two different halves, or they would break the deal's rule on their own.
                if (!king) {
                    ASSERT_NE(k.left, k.right) << "seed " << seed;
                    ASSERT_GE(k.left, 0);
                    ASSERT_LT(k.right, kKindCount);
                }
                // Each pair of facing halves is compared once, from its right-hand piece, so
                // column 0 has nothing to compare. The king is not exempt here: its neighbours
                // must not match it either.
                if (column > 0) {
                    ASSERT_NE(d.cells[row][column - 1].right, k.left)
                        << "seed " << seed << " row " << row << " column " << column;
                }
            }
    }
    for (auto& row : kingSeen)
        for (bool seen : row) EXPECT_TRUE(seen);  // the king can stand in every cell
}

TEST(BoardRulesRefill, NewKindsAvoidTheNeighboursAtTheTop) {
    // left column's right kinds at the top two rows: R, G; right column's left kinds: B, R.
    std::array<int, kRows> leftRights = {R, G, B, B, B, B};
    std::array<int, kRows> rightLefts = {B, R, G, G, G, G};
    for (std::uint32_t seed = 1; seed < 200; ++seed) {
        Common::srand(seed);
        Kinds k = refillKinds(2, leftRights, rightLefts, kKindCount);
        // The left column's top two rows rule out R and G, which leaves B or Y. That column also
        // holds B from its third row down, and B is still accepted, so the lower rows do not
        // count.
        ASSERT_TRUE(k.left == B || k.left == Y) << seed;
        // The right half must differ from the new left half as well as from B and R at the top of
        // the right column. After a left B that leaves G or Y, after a left Y only G.
        ASSERT_NE(k.right, k.left);
        ASSERT_NE(k.right, B);
        ASSERT_NE(k.right, R);
    }
}

// An edge column has no neighbour on one side, and the array passed for that side is filled with
// yellow. If it were read, yellow would be ruled out there and the seen flag would stay false. The
// -1 entries on the other side equal no kind and so rule nothing out.
TEST(BoardRulesRefill, EdgeColumnsIgnoreTheMissingSide) {
    std::array<int, kRows> junk = {Y, Y, Y, Y, Y, Y};
    std::array<int, kRows> none = {-1, -1, -1, -1, -1, -1};
    bool leftYellowSeen = false, rightYellowSeen = false;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        Common::srand(seed);
        Kinds first = refillKinds(0, junk, none, kKindCount);
        leftYellowSeen |= first.left == Y;
        Common::srand(seed);
        Kinds last = refillKinds(4, none, junk, kKindCount);
        rightYellowSeen |= last.right == Y;
        ASSERT_NE(first.left, first.right);
        ASSERT_NE(last.left, last.right);
    }
    EXPECT_TRUE(leftYellowSeen);
    EXPECT_TRUE(rightYellowSeen);
}

TEST(BoardRulesRefill, AllKindsRuledOutStillGivesKinds) {
    // Two kinds on the board, both ruled out on the left: the fallback avoids the top neighbour.
    std::array<int, kRows> leftRights = {0, 1, 0, 0, 0, 0};
    std::array<int, kRows> rightLefts = {1, 0, 0, 0, 0, 0};
    for (std::uint32_t seed = 1; seed < 100; ++seed) {
        Common::srand(seed);
        Kinds k = refillKinds(2, leftRights, rightLefts, 3);
        ASSERT_GE(k.left, 0);
        ASSERT_LT(k.left, 3);
        ASSERT_GE(k.right, 0);
        ASSERT_LT(k.right, 3);
    }
}

// One row of the joint table: a piece, its neighbours and the expected result. An empty optional
// stands for no piece on that side and reaches testJoints as a null pointer.
struct JointCase {
    const char* name;
    PieceView piece;
    std::optional<PieceView> left, right;
    bool leftJoint, rightJoint;
    // Number of joined pieces including the middle one, 0 without a match, and negative when the
    // king is among the joined pieces.
    int count;
};

TEST(BoardRulesMatch, Joints) {
    // A joint needs facing halves to be equal: plainGR to the left of plainRB meets R with R, and
    // plainBG to its right meets B with B. Swapped, they face G to R and B to G, and nothing
    // joins.
    const PieceView plainRB{R, B}, plainGR{G, R}, plainBG{B, G}, king{Y, Y, 0, 0, true};
    // A neighbour that is moving, held, spinning or carrying an item does not join even if its
    // kinds fit, yet the other side is still judged by itself: the moving case keeps its right
    // joint and counts 2. The sign follows the joined pieces alone, so a king that stands beside
    // the match without fitting leaves the count at plus 2.
    const JointCase cases[] = {
        {"pair on the left", plainRB, plainGR, std::nullopt, true, false, 2},
        {"pair on the right", plainRB, std::nullopt, plainBG, false, true, 2},
        {"triple", plainRB, plainGR, plainBG, true, true, 3},
        {"no match", plainRB, plainBG, plainGR, false, false, 0},
        {"moving neighbour", plainRB, PieceView{G, R, 0, 2}, plainBG, false, true, 2},
        {"held neighbour", plainRB, PieceView{G, R, 0, 3}, std::nullopt, false, false, 0},
        {"item neighbour", plainRB, PieceView{G, R, 3, 0}, std::nullopt, false, false, 0},
        {"spinning neighbour", plainRB, PieceView{-1, -1}, std::nullopt, false, false, 0},
        {"king as neighbour", PieceView{Y, B}, king, std::nullopt, true, false, -2},
        {"king in the middle", king, PieceView{G, Y}, PieceView{Y, R}, true, true, -3},
        {"king next to no match", plainRB, king, plainBG, false, true, 2},
    };
    for (const auto& c : cases) {
        Match m = testJoints(c.piece, c.left ? &*c.left : nullptr, c.right ? &*c.right : nullptr);
        EXPECT_EQ(m.leftJoint, c.leftJoint) << c.name;
        EXPECT_EQ(m.rightJoint, c.rightJoint) << c.name;
        EXPECT_EQ(m.count(), c.count) << c.name;
    }
}

TEST(BoardRulesScore, ComboWindowShrinksWithBonusTimesToOneAndAHalfSeconds) {
    // The first bonus time costs nothing; each later one takes 0.3 s off until the floor of 1.5 s.
    // For 4 that is 3.0 - 3 * 0.3 = 2.1, and 6 already reaches the floor.
    const std::pair<int, float> cases[] = {{0, 3.0f}, {1, 3.0f}, {2, 2.7f}, {4, 2.1f}, {6, 1.5f}, {7, 1.5f}, {20, 1.5f}};
    for (auto [bonusCount, window] : cases) EXPECT_FLOAT_EQ(comboWindow(bonusCount), window) << bonusCount;
}

// A plain piece is worth 200 and a piece in a king match 50, plus 20 for each grade above the
// first; bonus time doubles the sum. A pair at grade 5 gives 2 * (200 + 4 * 20) = 560, or 1120 in
// bonus time.
TEST(BoardRulesScore, EventPoints) {
    struct Case {
        const char* name;
        int count;
        bool king;
        int grade;
        bool bonus;
        int points;
    } cases[] = {
        {"plain pair outside a combo", 2, false, 0, false, 400},
        {"pair at grade 1 (no combo yet)", 2, false, 1, false, 400},
        {"pair at grade 5", 2, false, 5, false, 560},
        {"pair at grade 5 in bonus time", 2, false, 5, true, 1120},
        {"king triple outside a combo", 3, true, 0, false, 150},
        {"king triple at grade 3", 3, true, 3, false, 3 * (50 + 40)},
        {"item event of no pieces", 0, false, 4, true, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(eventPoints(c.count, c.king, c.grade, c.bonus), c.points) << c.name;
}

// Missions 0 to 2 look at the combo grade and 3 to 5 at the score. Grade 20 is not enough for
// mission 0 but 21 is, while a score equal to its threshold counts as met. Numbers outside 0 to 5
// are not met and pay 0, which lets -1 stand for no mission.
TEST(BoardRulesScore, MissionsAndRewards) {
    struct Case {
        int mission;
        int grade;
        long long score;
        bool met;
    } cases[] = {{0, 20, 0, false},        {0, 21, 0, true},         {1, 41, 0, true},  {2, 60, 0, false},
                 {3, 0, 99999, false},     {3, 0, 100000, true},     {4, 0, 200000, true}, {5, 99, 299999, false},
                 {-1, 99, 999999, false},  {6, 99, 999999, false}};
    for (const auto& c : cases)
        EXPECT_EQ(missionMet(c.mission, c.grade, c.score), c.met) << c.mission << " " << c.grade << " " << c.score;
    const int rewards[] = {1000, 1500, 2000, 1000, 1500, 2000};
    for (int m = 0; m < kMissionCount; ++m) EXPECT_EQ(missionFullReward(m), rewards[m]);
    EXPECT_EQ(missionFullReward(-1), 0);
    EXPECT_EQ(missionFullReward(6), 0);
}

// A band is a first and last index, both included. Level 0 gives five single lanes starting at the
// middle one, level 1 three overlapping bands of three, level 2 one band over everything. The
// comparison covers the order as well as the contents.
TEST(BoardRulesItems, ThunderBandsByLevel) {
    using Bands = std::vector<std::pair<int, int>>;
    EXPECT_EQ(thunderBands(0), (Bands{{2, 2}, {3, 3}, {4, 4}, {0, 0}, {1, 1}}));
    EXPECT_EQ(thunderBands(1), (Bands{{1, 3}, {2, 4}, {0, 2}}));
    EXPECT_EQ(thunderBands(2), (Bands{{0, 4}}));
}

TEST(BoardRulesItems, BlocksCrossesAndHoles) {
    // The block is clipped at the board's edge: around the bottom left corner four of nine cells
    // remain, listed row by row from the top.
    EXPECT_EQ(blockAround({0, 5}, 1), (std::vector<Cell>{{0, 4}, {1, 4}, {0, 5}, {1, 5}}));
    EXPECT_EQ(blockAround({2, 2}, 1).size(), 9u);
    EXPECT_EQ(crossAround({2, 5}, crossReach(0)).size(), 7u);  // 3 rows up, the whole row
    // The row gives 5 cells and the column adds those above it: 2 at level 0, 3 at level 1 and 5
    // at level 2, where the column is complete.
    EXPECT_EQ(crossAround({2, 5}, crossReach(1)).size(), 8u);
    EXPECT_EQ(crossAround({2, 5}, crossReach(2)).size(), 10u);
    EXPECT_EQ(blackHoleNeighbours({0, 3}, 0), (std::vector<Cell>{{1, 3}}));
    // Level 1 takes the four cells that share a side, level 2 the diagonals too. Cells off the
    // board are dropped, so a corner keeps 3 of 8.
    EXPECT_EQ(blackHoleNeighbours({2, 3}, 1), (std::vector<Cell>{{2, 2}, {1, 3}, {3, 3}, {2, 4}}));
    EXPECT_EQ(blackHoleNeighbours({2, 3}, 2).size(), 8u);
    EXPECT_EQ(blackHoleNeighbours({4, 0}, 2).size(), 3u);
}

TEST(BoardRulesItems, DropRotationGaugeAndBonusTicks) {
    // The angle is 0 along negative y and 180 along positive y, and its sign is opposite to that
    // of x.
    EXPECT_FLOAT_EQ(dropRotation(0, 10), 180);
    EXPECT_FLOAT_EQ(dropRotation(0, -10), 0);
    EXPECT_FLOAT_EQ(dropRotation(10, 10), -135);
    EXPECT_FLOAT_EQ(dropRotation(-10, 10), 135);
    EXPECT_EQ(bonusItemTicks(0), 0);
    EXPECT_EQ(bonusItemTicks(1), 10);  // 2 s
    EXPECT_EQ(bonusItemTicks(2), 25);  // 5 s

    // The arguments are the shown value, the target and the seconds passed. The gauge climbs 30 a
    // second, so 10 becomes 40.
    EXPECT_FLOAT_EQ(bombGaugeStep(10, 100, 1).shown, 40);
    EXPECT_FLOAT_EQ(bombGaugeStep(90, 100, 1).shown, 100);  // never past the target
    EXPECT_FLOAT_EQ(bombGaugeStep(100, 50, 1).shown, 100);  // it never falls back
    EXPECT_FALSE(bombGaugeStep(350, 360, 1).full);           // 360 is not yet past it
    // Half a second adds 15, and 370 is past 360: the gauge reports full and starts again from 0.
    GaugeStep full = bombGaugeStep(355, 390, 0.5f);
    EXPECT_TRUE(full.full);
    EXPECT_FLOAT_EQ(full.shown, 0);
}

TEST(BoardRulesBattle, PatternAndDamage) {
    const DoctorTarget expected[] = {DoctorTarget::Plain, DoctorTarget::Plain, DoctorTarget::King, DoctorTarget::Plain,
                                     DoctorTarget::Item,  DoctorTarget::King,  DoctorTarget::Item,  DoctorTarget::Plain};
    for (int step = 0; step < 8; ++step) EXPECT_EQ(doctorTarget(step), expected[step]) << step;
    // Damage is the first value less the second, but at least 1, so a stronger defence cannot
    // cancel a hit.
    EXPECT_EQ(kingDamage(8, 3), 5);
    EXPECT_EQ(kingDamage(8, 8), 1);
    EXPECT_EQ(kingDamage(2, 30), 1);
}

TEST(BoardRulesBattle, APartyChoosesTenUsableCellsEachOnce) {
    // A cell uses two draws, column then row, wrapped to the board: draws 6 and 7 give column 1,
    // row 1. Columns repeat after five cells and rows after three, so the first 15 cells differ
    // and ten can be found.
    long next = 0;
    auto counting = [&next] { return next++; };  // columns 0, 2, 4, 1, 3 ... rows 1, 3, 5, 1 ...
    auto all = [](Cell) { return true; };
    std::vector<Cell> ten = partyCells(counting, all);
    ASSERT_EQ(ten.size(), 10u);
    for (std::size_t a = 0; a < ten.size(); ++a)
        for (std::size_t b = a + 1; b < ten.size(); ++b) EXPECT_FALSE(ten[a] == ten[b]);

    // The call must return although a second cell can't turn up, so the number of draws is bounded
    // and the result may hold fewer than ten.
    auto same = [] { return 7L; };  // every draw the same cell: it is taken once
    EXPECT_EQ(partyCells(same, all).size(), 1u);
    next = 0;
    std::vector<Cell> topRow = partyCells(counting, [](Cell c) { return c.row == 0; });  // special elsewhere
    EXPECT_LE(topRow.size(), 5u);
    for (Cell c : topRow) EXPECT_EQ(c.row, 0);
    EXPECT_TRUE(partyCells(counting, [](Cell) { return false; }).empty());
}

}  // namespace

namespace {

using namespace BoardRules;

TEST(BoardRulesGeometry, BoundsAndCells) {
    EXPECT_TRUE(isInBoard(0, 0));
    // The board is 5 * 56 = 280 wide and 6 * 52 = 312 high. The lower edges belong to it, the
    // upper ones do not.
    EXPECT_TRUE(isInBoard(279.9f, 311.9f));
    EXPECT_FALSE(isInBoard(280, 10));
    EXPECT_FALSE(isInBoard(10, 312));
    EXPECT_FALSE(isInBoard(-0.1f, 10));
    // The one-axis checks accept 448 and 520 where the two-axis check refuses the point, so they
    // can't stand in for each other at those values.
    EXPECT_TRUE(isInInterBoardX(448));
    EXPECT_FALSE(isInInterBoard(448, 0));
    EXPECT_TRUE(isInInterBoardY(520));
    EXPECT_FALSE(isInInterBoard(0, 520));

    struct Case {
        float x, y;
        Cell cell;
    } cells[] = {{0, 0, {0, 5}}, {55.9f, 51.9f, {0, 5}}, {56, 52, {1, 4}}, {279.9f, 311.9f, {4, 0}}, {140, 156, {2, 2}}};
    // Rows count against y: (56, 52) is column 56 / 56 = 1 and row 5 - 52 / 52 = 4.
    for (const auto& c : cells) EXPECT_EQ(touchCell(c.x, c.y), c.cell) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(cellX(4), 224);
    EXPECT_FLOAT_EQ(cellY(0), 260);
    EXPECT_FLOAT_EQ(cellY(5), 0);
}

TEST(BoardRulesGeometry, PointsJustOutsideArePulledOntoTheEdge) {
    struct Case {
        float x, y, wantX, wantY;
    } cases[] = {{-5, -5, 0, 0},          {285, 317, 279.9f, 311.9f}, {-10, 100, -10, 100},
                 {290, 322, 290, 322},    {100, 100, 100, 100},       {280, 312, 280, 312}};
    for (const auto& c : cases) {
        float x = c.x, y = c.y;
        pullOntoBoard(x, y);
        EXPECT_FLOAT_EQ(x, c.wantX) << c.x;
        EXPECT_FLOAT_EQ(y, c.wantY) << c.y;
    }
}

TEST(BoardRulesGeometry, CellsPassedByADrag) {
    EXPECT_TRUE(passedColumns(56, 0).empty());            // exactly half a cell: not yet
    EXPECT_EQ(passedColumns(57, 0), std::vector<int>{1});
    // The list holds the cells in the order they are crossed, without the starting one, and ends
    // at the last column although 448 lies far beyond it.
    EXPECT_EQ(passedColumns(448, 0), (std::vector<int>{1, 2, 3, 4}));  // one fast motion to column 4
    EXPECT_EQ(passedColumns(0, 3), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(passedColumns(280, 2), std::vector<int>{});
    EXPECT_EQ(passedRows(520, 5), (std::vector<int>{4, 3, 2, 1, 0}));  // bottom to top
    EXPECT_EQ(passedRows(0, 0), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(passedRows(52, 5).empty());
    // Row 5 has its centre at y 26, so 52 is exactly half a cell away and 53 is the first whole
    // step past it.
    EXPECT_EQ(passedRows(53, 5), std::vector<int>{4});
}

}  // namespace
