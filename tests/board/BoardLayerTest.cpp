/*
 * Plays the board through touches and frames of the engine harness, then compares its grid, its
 * pieces and its reports. RecordingBoard turns the board's outgoing calls into lists, so a combo
 * or a used item is noted and has no further effect, and Owner counts game overs. A typical test
 * builds the board, paints it quiet, recolours a few pieces so that one known match can arise,
 * touches, and lets settle run until nothing moves. Grid and drawn position are checked
 * separately, because the grid changes at once while pieces still travel.
 */
#include "board/BoardLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "board/BoardLayerDelegate.h"
#include "engine/audio/NullAudioEngine.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"

namespace {

using BoardRules::kColumns;
using BoardRules::kRows;
// The kinds in the order of the letters RGBY, which the dealing test uses as an index.
constexpr int R = 0, G = 1, B = 2, Y = 3;

// The board with its reports written down.
class RecordingBoard : public BoardLayer {
public:
    static RefPtr<RecordingBoard> create(BoardLayerDelegate* owner) {
        RefPtr<RecordingBoard> board(new RecordingBoard());
        board->init(owner);
        return board;
    }
    struct Combo {
        Point point;
        int count;
    };
    // Counts as the board passes them: 2 or 3 for a plain match, -2 or -3 when the king takes
    // part.
    std::vector<Combo> combos;
    // One kind for each matching pair, the left pair first: a triple joined by G and then R gives
    // {G, R}.
    std::vector<int> energies;
    std::vector<Point> absorbs;
    // Plain pointers to pieces the grid owns, good for comparing while the board lives.
    std::vector<ZeluLayer*> items;

    void updateCombo(Point point, int count) override { combos.push_back({point, count}); }
    void updateKingEnergy(int kind) override { energies.push_back(kind); }
    void makeAbsorbParticle(Point point) override { absorbs.push_back(point); }
    // Only noted, so the touched item keeps its mode and clears nothing.
    void itemAction(ZeluLayer* piece) override { items.push_back(piece); }
};

class Owner : public BoardLayerDelegate {
public:
    // Set by build. gameOverAction reads through it, so it must point at the running board before
    // a game can end.
    BoardLayer* board = nullptr;
    int gameOvers = 0;
    bool movingAtGameOver = false;
    void gameOverAction() override {
        ++gameOvers;
        // Once true it stays true, so a single report made during a fall is still visible after
        // later ones.
        movingAtGameOver |= board->checkMove();
    }
};

// A running board on a 640 x 960 window (screen scale 1), placed away from the window's corner.
class BoardTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kSeed = 26;  // deals the king at column 2, row 0
    // With an offset in both directions, a window point taken for a board point would land on the
    // wrong cell.
    const Point origin{40, 100};

    // The window the board is shown in; the board is scaled by the screen scale.
    virtual Size windowSize() const { return {640, 960}; }

    void SetUp() override {
        harness_ = std::make_unique<EngineHarness>(windowSize());
        // The scale comes from the same window size the harness got, 1 at 640 x 960 and 0.5 at 320
        // x 480, so the tests' window points and the board agree.
        scale_ = Common::resetShared(windowSize()).screenScale();
        // install hands back the engine it replaces, which TearDown puts in again so that later
        // tests are not left with this one's recorder.
        previousAudio_ = AudioEngine::install(audio_);
        GameApplication::reset();
        // Touches are ignored in other states, so tests start in Playing and change it themselves.
        app().playState = GameApplication::Playing;
    }
    void TearDown() override {
        // The scene goes first, while the audio engine and the application state it ran with are
        // still in place.
        harness_->director().reset();
        AudioEngine::install(previousAudio_);
        GameApplication::reset();
    }

    GameApplication& app() { return GameApplication::getInstance(); }

    RecordingBoard& build(std::uint32_t seed = kSeed) {
        // The deal draws from this generator, so the seed has to be set before layoutZelu. Tests
        // that name the king's cell depend on that.
        Common::srand(seed);
        board_ = RecordingBoard::create(&owner_);
        owner_.board = board_.get();
        // With the anchor in the corner, origin is the board's lower left corner, as window()
        // assumes.
        board_->setAnchorPoint({0, 0});
        board_->setScale(scale_);
        board_->setPosition(origin);
        board_->layoutZelu();
        auto scene = Scene::create();
        scene->addChild(board_);
        harness_->runScene(scene);
        // Comes last, when the pieces are laid out and the scene is running.
        board_->onPlay();
        return *board_;
    }

    // Every plain piece: (R, G) in even columns, (B, B) in odd ones. No pair is ready, no single
    // spin makes one, and no half shows the king's yellow.
    void paintQuiet() {
        // A pair is ready when the halves that touch are of one kind. Here they read G-B and B-R
        // across the columns, and after spinning an even piece B-G and R-B, so a match can only
        // come from pieces a test recolours.
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                ZeluLayer* piece = at(column, row);
                if (piece->isKing) continue;
                if (column % 2 == 0) piece->setBothIndex(R, G);
                else piece->setBothIndex(B, B);
            }
    }

    ZeluLayer* at(int column, int row) { return board_->grid[row][column].get(); }
    // Window point of a design point of the board.
    Point window(float x, float y) const { return origin + Point(2 * x, 2 * y) * scale_; }
    // A cell is 56 x 52 design points and row 0 is at the top while y grows upwards. For (0, 5)
    // the centre is (28, 26), which is window point (96, 152) at scale 1 and (68, 126) at scale
    // 0.5.
    Point centreOf(int column, int row) const {
        return window(56.0f * column + 28, 52.0f * (kRows - 1 - row) + 26);
    }
    // The cell's lower left corner in the board's own units, two to a design point and untouched
    // by the scale: (2, 0) gives (224, 520).
    Point cellPosition(int column, int row) const {
        return {112.0f * column, 104.0f * (kRows - 1 - row)};
    }
    // The default hold is short enough for a spin; 0.35 s already counts as a long press.
    void tap(int column, int row, float hold = 0.1f) {
        harness_->touchBegan(centreOf(column, row));
        harness_->run(hold);
        harness_->touchEnded(centreOf(column, row));
    }
    // The finger is down for two frames only, which makes this a fast move to the penalty rules.
    // The motion is one jump, so the board has to work out any cells in between.
    void drag(Point from, Point to) {
        harness_->touchBegan(from);
        harness_->step();
        harness_->touchMoved(to);
        harness_->step();
        harness_->touchEnded(to);
    }
    // Something still moves, spins or waits under the finger.
    bool busy() {
        // A held piece counts as busy, so settle called with a finger still on a piece runs to its
        // limit.
        if (board_->checkMove() || board_->heldPiece) return true;
        for (auto& row : board_->grid)
            for (auto& piece : row)
                if (piece->spinning) return true;
        return false;
    }
    // Runs frames until the board has been quiet for a tenth of a second.
    void settle(double limit = 5) {
        // One quiet frame is not enough, since a landing may start another match and fall; any
        // motion sets the count back to 0. After the limit it returns without complaint, and the
        // checks that follow have to notice.
        double quiet = 0;
        for (double t = 0; t < limit && quiet < 0.1; t += EngineHarness::kFrame) {
            harness_->step();
            quiet = busy() ? 0 : quiet + EngineHarness::kFrame;
        }
    }

    std::unique_ptr<EngineHarness> harness_;
    float scale_ = 1;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    Owner owner_;
    RefPtr<RecordingBoard> board_;
};

// ------------------------------------------------------------------------------ dealing

TEST_F(BoardTest, TutorialSeedDealsTheLessonBoard) {
    app().isTutorialPlay = true;
    Common::srand(1);  // whatever the clock gave: the tutorial re-seeds
    board_ = RecordingBoard::create(&owner_);
    // Set before the deal, so that the king is laid out in this kind.
    board_->kingColorIndex = Y;
    board_->layoutZelu();
    // Left half, then right half, with K for the king; the rows run from the top of the board
    // down.
    const char* table[kRows][kColumns] = {
        {"RB", "GY", "GB", "RB", "YB"}, {"GB", "YG", "BY", "RB", "K"},  {"RB", "GB", "RG", "YG", "YG"},
        {"RG", "BY", "GR", "YB", "RB"}, {"GR", "YR", "YR", "GB", "GR"}, {"BY", "RG", "RG", "RB", "GB"},
    };
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            ZeluLayer* piece = at(column, row);
            std::string shown = piece->isKing ? "K" : std::string(1, "RGBY"[piece->leftKind]) + "RGBY"[piece->rightKind];
            EXPECT_EQ(shown, table[row][column]) << "row " << row << " column " << column;
            EXPECT_EQ(piece->iIndex, column);
            EXPECT_EQ(piece->jIndex, row);
            EXPECT_EQ(piece->getPosition(), cellPosition(column, row));
            EXPECT_EQ(piece->getZOrder(), piece->isKing ? 2 : 0);
        }
    EXPECT_EQ(board_->kingPiece, at(4, 1));
    EXPECT_EQ(board_->kingPiece->leftKind, Y);
}

TEST_F(BoardTest, NoDealtBoardHasAReadyMatch) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        build(seed);
        // checkNeighbor reports a match it finds, so asking at each piece and finding no combo
        // shows that the deal left none ready. One seed could be luck, hence forty.
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) board_->checkNeighbor(at(column, row));
        EXPECT_TRUE(board_->combos.empty()) << "seed " << seed;
        // Drops this seed's scene before the next build runs another.
        harness_->director().reset();
    }
}

// ------------------------------------------------------------------------------ taps

TEST_F(BoardTest, TapSpinsLongPressDoesNotKingOnlyCounts) {
    build();
    paintQuiet();
    struct Case {
        const char* name;
        int column, row;
        float hold;
        bool spins;
    } cases[] = {
        {"short tap", 0, 3, 0.1f, true},
        {"long press", 2, 3, 0.35f, false},
        {"king", 2, 0, 0.1f, false},
    };
    for (const auto& c : cases) {
        ZeluLayer* piece = at(c.column, c.row);
        int left = piece->leftKind, right = piece->rightKind;
        // The sound log and the touch count run on from case to case, so each case compares with
        // the values just before its tap.
        int moves = audio_->count("playEffect", "sound/move.mp3");
        int kingTouches = board_->kingTouchCount;
        tap(c.column, c.row, c.hold);
        settle();
        EXPECT_EQ(piece->leftKind, c.spins ? right : left) << c.name;
        EXPECT_EQ(piece->rightKind, c.spins ? left : right) << c.name;
        EXPECT_EQ(audio_->count("playEffect", "sound/move.mp3"), moves + (c.spins ? 1 : 0)) << c.name;
        EXPECT_EQ(piece->getPosition(), cellPosition(c.column, c.row)) << c.name;
        EXPECT_EQ(piece->moveDir, 0) << c.name;
        // Touches on the king add up, and a touch on another piece sets the count back to 0.
        EXPECT_EQ(board_->kingTouchCount, piece->isKing ? kingTouches + 1 : 0) << c.name;
        // Keeps the next tap from following quickly enough to count towards the quick touch
        // penalty.
        harness_->run(0.3);
    }
    EXPECT_EQ(board_->failcounter, 0);  // a spin that matches nothing is no failed move
    EXPECT_TRUE(board_->combos.empty());
}

TEST_F(BoardTest, TouchesOutsideOrOnItemsDoNotHoldAPiece) {
    build();
    paintQuiet();
    harness_->touchBegan(window(-20, 100));  // beside the board
    EXPECT_TRUE(board_->touchActive);
    EXPECT_EQ(board_->heldPiece, nullptr);
    // A touch that began without a piece does not pick one up by sliding onto the board.
    harness_->touchMoved(window(100, 100));
    harness_->touchEnded(window(100, 100));
    EXPECT_FALSE(board_->touchActive);

    harness_->touchBegan(window(-5, 3));  // just outside: pulled onto the edge, column 0 row 5
    EXPECT_EQ(board_->heldPiece, at(0, 5));
    harness_->touchEnded(window(-5, 3));
    settle();

    at(1, 4)->functionWithMode(6);
    harness_->run(0.3);
    tap(1, 4);
    // The item is handed over for use once, and the piece is not held or spun.
    ASSERT_EQ(board_->items.size(), 1u);
    EXPECT_EQ(board_->items[0], at(1, 4));
    EXPECT_FALSE(board_->touchActive);  // the item took the touch
    EXPECT_TRUE(board_->hintCounting);
}

// ------------------------------------------------------------------------------ drags

TEST_F(BoardTest, FastDragFromColumnZeroToFourShiftsTheRow) {
    build();
    paintQuiet();
    const int row = 3;
    // Remembered by pointer, since after painting pieces of one kind look alike and only identity
    // shows who went where.
    ZeluLayer* before[kColumns];
    for (int c = 0; c < kColumns; ++c) before[c] = at(c, row);

    harness_->touchBegan(centreOf(0, row));
    harness_->step();
    harness_->touchMoved(centreOf(4, row));  // one motion across the row
    // The grid is right straight after the motion, before any frame: the four passed pieces each
    // step one column left and the held one is entered in column 4.
    for (int c = 0; c < kColumns - 1; ++c) EXPECT_EQ(at(c, row), before[c + 1]) << c;
    EXPECT_EQ(at(4, row), before[0]);
    EXPECT_EQ(board_->currentCol, 4);
    EXPECT_EQ(before[0]->iIndex, 0);  // the held piece takes its new cell at the release
    harness_->run(0.1);
    harness_->touchEnded(centreOf(4, row));
    settle();

    for (int c = 0; c < kColumns; ++c) {
        ZeluLayer* piece = at(c, row);
        EXPECT_EQ(piece, c < 4 ? before[c + 1] : before[0]) << c;
        EXPECT_EQ(piece->iIndex, c);
        EXPECT_EQ(piece->jIndex, row);
        EXPECT_EQ(piece->getPosition(), cellPosition(c, row)) << c;
        EXPECT_EQ(piece->moveDir, 0);
        EXPECT_EQ(piece->getZOrder(), 0);
    }
    EXPECT_EQ(board_->heldPiece, nullptr);
}

TEST_F(BoardTest, SmallMovesFollowTheFingerUntilTheDirectionLocks) {
    build();
    paintQuiet();
    const Point start = centreOf(1, 3);
    harness_->touchBegan(start);
    harness_->touchMoved(start + Point(6, 4));  // 3 x 2 design points: still undecided
    EXPECT_EQ(board_->dragDir, 0);
    EXPECT_EQ(at(1, 3)->getPosition(), cellPosition(1, 3) + Point(6, 4));
    harness_->touchMoved(start + Point(6, -12));  // 6 design points down: vertical from here on
    EXPECT_EQ(board_->dragDir, 2);
    // The sideways offset of 6 from the undecided phase is taken back when the direction locks.
    EXPECT_FLOAT_EQ(at(1, 3)->getPositionX(), cellPosition(1, 3).x);
    harness_->touchMoved(start + Point(200, -12));  // sideways now only slides it no further
    EXPECT_EQ(board_->dragDir, 2);
    EXPECT_FLOAT_EQ(at(1, 3)->getPositionX(), cellPosition(1, 3).x);
    harness_->touchEnded(start);
    settle();
    EXPECT_EQ(at(1, 3)->getPosition(), cellPosition(1, 3));
}

TEST_F(BoardTest, APieceCaughtWhileFallingStaysHeldUntilTheRelease) {
    build();
    paintQuiet();
    ZeluLayer* p = at(1, 3);
    p->setBothIndex(R, G);  // matches nothing in column 2 either
    p->setPosition(cellPosition(1, 1));
    // The grid already has the piece at (1, 3) while it is drawn near row 1. The touch below aims
    // at the grid cell, and that is where it is found.
    board_->zeluMoveWithBounceOut(p, 0.2f, 1, 3, true, false);  // still falling into (1, 3)
    harness_->touchBegan(centreOf(1, 3));
    ASSERT_EQ(board_->heldPiece, p);
    harness_->run(0.3);  // past the time the fall would have ended
    // 3 marks a held piece. If the end of the old fall still reached it, moveDir would be 0 here
    // and the piece would drop out of the player's hand.
    EXPECT_EQ(p->moveDir, 3);
    EXPECT_EQ(p->getZOrder(), 999);
    harness_->touchMoved(centreOf(2, 3));
    EXPECT_EQ(at(2, 3), p);
    EXPECT_GT(p->getZOrder(), at(1, 3)->getZOrder());  // in front of the piece it passed
    harness_->touchEnded(centreOf(2, 3));
    settle();
    EXPECT_EQ(p->iIndex, 2);
    EXPECT_EQ(p->getPosition(), cellPosition(2, 3));
    EXPECT_EQ(p->moveDir, 0);
    EXPECT_EQ(p->getZOrder(), 0);
}

TEST_F(BoardTest, ADragBegunOnAFallingPieceKeepsUpWithTheFinger) {
    build();
    paintQuiet();
    const int row = 3;
    ZeluLayer* p = at(0, row);
    p->setPosition(cellPosition(0, 1));
    board_->zeluMoveWithBounceOut(p, 0.2f, 0, row, true, false);  // still falling
    harness_->touchBegan(centreOf(0, row));
    ASSERT_EQ(board_->heldPiece, p);
    // Three frames are shorter than the 0.2 s fall, so the fall must not hold back the steps of
    // the drag.
    for (int c = 1; c <= 3; ++c) {  // across three columns while it would still be falling
        harness_->step();
        harness_->touchMoved(centreOf(c, row));
    }
    EXPECT_EQ(board_->currentCol, 3);
    harness_->touchEnded(centreOf(3, row));
    settle();
    EXPECT_EQ(at(3, row), p);
    EXPECT_EQ(p->getPosition(), cellPosition(3, row));
}

// On a small window the board is scaled down; touches still find their cells and drags their steps.
class SmallScreenBoardTest : public BoardTest {
protected:
    Size windowSize() const override { return {320, 480}; }
};

TEST_F(SmallScreenBoardTest, DragsFindTheirCells) {
    build();
    paintQuiet();
    ASSERT_FLOAT_EQ(scale_, 0.5f);
    const int row = 2;
    ZeluLayer* held = at(0, row);
    ZeluLayer* second = at(1, row);
    harness_->touchBegan(centreOf(0, row));
    EXPECT_EQ(board_->heldPiece, held);
    harness_->touchMoved(centreOf(2, row));
    EXPECT_EQ(at(0, row), second);
    EXPECT_EQ(board_->currentCol, 2);
    // The finger went 112 window points, which at scale 0.5 are 224 units. Without dividing by the
    // scale the piece would trail at half the distance.
    EXPECT_FLOAT_EQ(held->getPositionX(), 224);  // node units of the board: two cells to the right
    harness_->touchEnded(centreOf(2, row));
    settle();
    EXPECT_EQ(at(2, row), held);
    EXPECT_EQ(held->getPosition(), cellPosition(2, row));
}

// ------------------------------------------------------------------------------ matches

TEST_F(BoardTest, TripleByTapMakesRowFireAndRecyclesItsEnds) {
    build();
    paintQuiet();
    const int row = 4;
    ZeluLayer* a = at(1, row);
    ZeluLayer* p = at(2, row);
    ZeluLayer* b = at(3, row);
    // After the spin the row reads B|G, G|R, R|B, so the middle piece matches on both sides at
    // once. Before it, no halves agree.
    a->setBothIndex(B, G);
    p->setBothIndex(R, G);  // a spin shows G | R
    b->setBothIndex(R, B);
    tap(2, row);
    settle();

    ASSERT_EQ(board_->combos.size(), 1u);
    EXPECT_EQ(board_->combos[0].count, 3);
    // For a triple the point is the centre of the middle piece, half of 112 and half of 104 from
    // its corner.
    EXPECT_EQ(board_->combos[0].point, cellPosition(2, row) + Point(56, 52));
    EXPECT_EQ(board_->energies, (std::vector<int>{G, R}));
    // The middle piece stays and becomes an item: 3 after a tap, 4 after a vertical drag.
    EXPECT_EQ(p->itemMode, 3);
    EXPECT_EQ(at(2, row), p);
    // The ends went to the top of their columns with new kinds; the pieces above fell one row.
    EXPECT_EQ(a->jIndex, 0);
    // Recycled pieces are the same objects moved to row 0, so a pointer to a matched piece stays
    // usable but its kinds change.
    EXPECT_EQ(b->jIndex, 0);
    EXPECT_EQ(at(1, 0), a);
    EXPECT_EQ(at(3, 0), b);
    EXPECT_EQ(a->getPosition(), cellPosition(1, 0));
    EXPECT_NE(a->leftKind, a->rightKind);
    for (int r = 1; r <= row; ++r) EXPECT_EQ(at(1, r)->getPosition(), cellPosition(1, r));
}

TEST_F(BoardTest, TripleByVerticalDragMakesColumnFire) {
    build();
    paintQuiet();
    const int row = 4;
    at(1, row)->setBothIndex(B, G);
    at(3, row)->setBothIndex(R, B);
    ZeluLayer* p = at(2, row - 1);
    ZeluLayer* x = at(2, row);
    // One row higher its neighbours are blue and nothing matches. Dropped into row 4 it meets G on
    // its left and R on its right, so the drag alone completes the triple.
    p->setBothIndex(G, R);
    drag(centreOf(2, row - 1), centreOf(2, row));
    settle();

    EXPECT_EQ(at(2, row), p);
    EXPECT_EQ(at(2, row - 1), x);
    ASSERT_EQ(board_->combos.size(), 1u);
    EXPECT_EQ(board_->combos[0].count, 3);
    EXPECT_EQ(p->itemMode, 4);
    // A drag that ends in a match is not counted as failed.
    EXPECT_EQ(board_->failcounter, 0);
}

TEST_F(BoardTest, KingPairReportsMinusTwoAndRemovesOnlyTheOtherPiece) {
    build();
    paintQuiet();
    ZeluLayer* king = board_->kingPiece;
    ASSERT_EQ(king, at(2, 0));
    ZeluLayer* n = at(1, 0);
    n->setBothIndex(Y, R);  // a spin shows R | Y against the king's yellow
    tap(1, 0);
    settle();

    ASSERT_EQ(board_->combos.size(), 1u);
    EXPECT_EQ(board_->combos[0].count, -2);
    // For a pair the point is the middle of the shared edge, 112 to the right of the left piece's
    // corner.
    EXPECT_EQ(board_->combos[0].point, cellPosition(1, 0) + Point(112, 52));
    EXPECT_EQ(board_->energies, std::vector<int>{Y});
    ASSERT_EQ(board_->absorbs.size(), 1u);
    // The king's left edge, where the matched half touches it.
    EXPECT_EQ(board_->absorbs[0], cellPosition(2, 0) + Point(0, 26));
    EXPECT_EQ(at(2, 0), king);
    EXPECT_EQ(king->getPosition(), cellPosition(2, 0));
    EXPECT_EQ(n->itemMode, 0);
    // In row 0 the top of the column is the piece's own cell, so only the new kinds tell that it
    // was recycled.
    EXPECT_EQ(at(1, 0), n);  // recycled: back at the top of its column with new kinds
    EXPECT_NE(n->rightKind, Y);
}

TEST_F(BoardTest, TripleAroundTheKingReportsMinusThreeAndMakesNoItem) {
    build();
    paintQuiet();
    ZeluLayer* king = board_->kingPiece;
    ASSERT_EQ(king, at(2, 0));
    ZeluLayer* a = at(1, 0);
    ZeluLayer* b = at(3, 0);
    // Yellow faces the king from both sides. The match is asked for directly, since the king
    // cannot be spun into one.
    a->setBothIndex(B, Y);
    b->setBothIndex(Y, R);
    board_->checkNeighbor(king);
    settle();

    ASSERT_EQ(board_->combos.size(), 1u);
    EXPECT_EQ(board_->combos[0].count, -3);
    // Two pairs, both yellow, and one absorb for each of the two pieces taken.
    EXPECT_EQ(board_->energies, (std::vector<int>{Y, Y}));
    EXPECT_EQ(board_->absorbs.size(), 2u);
    // A plain middle piece would turn into an item here; the king stays as it is.
    EXPECT_EQ(king->itemMode, 0);
    EXPECT_EQ(at(2, 0), king);
    EXPECT_EQ(king->getPosition(), cellPosition(2, 0));
    EXPECT_EQ(at(1, 0), a);  // both ends recycled to the top of their columns
    EXPECT_EQ(at(3, 0), b);
    EXPECT_NE(a->rightKind, Y);
    EXPECT_NE(b->leftKind, Y);
}

TEST_F(BoardTest, FallingPiecesMatchOnlyWhenTheyLand) {
    build();
    paintQuiet();
    const int row = 3;
    at(1, row)->setBothIndex(R, B);  // a spin shows B | R, matching the R of (2, row)
    ZeluLayer* q = at(2, row - 1);
    q->setBothIndex(R, B);          // falls into (2, row), next to the B of (3, row)
    // Repainted because the blue of the quiet board would match the B of q in its old row, before
    // anything falls.
    at(3, row - 1)->setBothIndex(R, G);
    ZeluLayer* waiting = at(3, row);

    tap(1, row);
    harness_->run(0.1);  // the spin ends at 0.12 s after the tap
    // Stops in the frame of the first match, while the pieces above are still in the air.
    for (int i = 0; i < 30 && board_->combos.empty(); ++i) harness_->step();
    ASSERT_EQ(board_->combos.size(), 1u);
    EXPECT_EQ(board_->combos[0].count, 2);
    // A check that looked only at the grid would see q beside its partner now and match too early.
    ASSERT_EQ(at(2, row), q);  // the grid already shows where it is going
    EXPECT_EQ(q->moveDir, 2);
    ZeluLayer* tapped = at(1, 0);  // the spun piece went with its match, back to the top
    EXPECT_EQ(tapped->moveDir, 2);
    EXPECT_GT(tapped->getPositionY(), cellPosition(1, 0).y);

    board_->checkNeighbor(waiting);  // its neighbour is still in the air
    EXPECT_EQ(board_->combos.size(), 1u);
    harness_->step();
    EXPECT_EQ(board_->combos.size(), 1u);

    settle();
    // At least two: the recycled pieces get new kinds and may match again when they land.
    ASSERT_GE(board_->combos.size(), 2u);
    EXPECT_EQ(board_->combos[1].count, 2);
    EXPECT_EQ(board_->combos[1].point, cellPosition(2, row) + Point(112, 52));
}

TEST_F(BoardTest, TheHeldPieceStaysWhileItsColumnFallsPastIt) {
    build();
    paintQuiet();
    ZeluLayer* column[kRows];
    for (int r = 0; r < kRows; ++r) column[r] = at(0, r);
    harness_->touchBegan(centreOf(0, 2));
    ASSERT_EQ(board_->heldPiece, column[2]);
    // Takes out the piece in row 4 as a match would, with the finger still on row 2.
    board_->changeRowColumn(column[4]);
    harness_->run(0.5);
    EXPECT_EQ(at(0, 0), column[4]);
    EXPECT_EQ(at(0, 1), column[0]);
    EXPECT_EQ(at(0, 2), column[2]);
    // The piece from row 1 falls two rows, passing the held cell; the one from row 3 falls a
    // single row, and row 5 lies below the gap and stays.
    EXPECT_EQ(at(0, 3), column[1]);
    EXPECT_EQ(at(0, 4), column[3]);
    EXPECT_EQ(at(0, 5), column[5]);
    EXPECT_EQ(column[1]->getPosition(), cellPosition(0, 3));
    EXPECT_EQ(column[2]->moveDir, 3);
    harness_->touchEnded(centreOf(0, 2));
    settle();
    EXPECT_EQ(column[2]->getPosition(), cellPosition(0, 2));
    EXPECT_EQ(column[2]->jIndex, 2);
}

// ------------------------------------------------------------------------------ penalties

TEST_F(BoardTest, FourthQuickTouchIsPenalised) {
    build();
    paintQuiet();
    // Different pieces in even columns, so no spin makes a match and none is touched twice.
    const BoardRules::Cell cells[] = {{0, 1}, {2, 2}, {4, 3}, {0, 4}, {2, 5}};
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(board_->comboLock, 0) << "before touch " << n + 1;
        harness_->touchBegan(centreOf(cells[n].column, cells[n].row));
        harness_->run(0.05);
        harness_->touchEnded(centreOf(cells[n].column, cells[n].row));
        harness_->run(0.05);
    }
    // The first touch follows no other and is not quick, so five touches 0.1 s apart give a count
    // of 4. Before the fifth the count is 3 and the lock still 0.
    EXPECT_EQ(board_->quickTouchCount, 4);
    EXPECT_EQ(board_->comboLock, 10);
    EXPECT_EQ(board_->comboGrade, 0);
}

TEST_F(BoardTest, FourthTouchOnTheKingIsPenalised) {
    build();
    paintQuiet();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(board_->comboLock, 0) << "before touch " << n;
        tap(2, 0);
        // A tap comes about every 0.4 s, too slow to be quick, so the lock below can only come
        // from the king's count.
        harness_->run(0.3);
    }
    EXPECT_EQ(board_->kingTouchCount, 4);
    EXPECT_EQ(board_->comboLock, 10);
    EXPECT_EQ(board_->quickTouchCount, 0);
}

TEST_F(BoardTest, ThreeFastFailedDragsArePenalised) {
    build();
    paintQuiet();
    // A grade above 0, so that the penalty's reset to 0 can be seen.
    board_->comboGrade = 5;
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(board_->comboLock, 0) << "before drag " << n;
        // The drags go to and fro between columns 0 and 1: first 0 to 1, then back. Neither order
        // of the two pieces makes a match.
        int from = n % 2 == 1 ? 0 : 1;
        drag(centreOf(from, 4), centreOf(1 - from, 4));
        harness_->run(0.25);
        EXPECT_EQ(board_->failcounter, n);
    }
    EXPECT_EQ(board_->comboLock, 10);
    EXPECT_EQ(board_->comboGrade, 0);
    EXPECT_TRUE(board_->combos.empty());
}

TEST_F(BoardTest, SlowFailedDragsAreNotPenalised) {
    build();
    paintQuiet();
    for (int n = 1; n <= 3; ++n) {
        int from = n % 2 == 1 ? 0 : 1;
        drag(centreOf(from, 4), centreOf(1 - from, 4));
        // The same three drags with 0.6 s after each in place of 0.25 s: they still count as
        // failed, but the pace decides about the lock.
        harness_->run(0.6);
    }
    EXPECT_EQ(board_->failcounter, 3);
    EXPECT_EQ(board_->comboLock, 0);
}

// ------------------------------------------------------------------------------ game over

TEST_F(BoardTest, AfterTimeUpGameOverWaitsForTheLastFall) {
    build();
    paintQuiet();
    at(1, 3)->setBothIndex(R, B);  // a spin shows B | R, matching (2, 3)
    tap(1, 3);
    for (int i = 0; i < 30 && board_->combos.empty(); ++i) harness_->step();
    ASSERT_EQ(board_->combos.size(), 1u);
    // Set only after the match, because the tap needs the Playing state.
    app().playState = GameApplication::AfterPlay;  // time is up while pieces fall
    ASSERT_TRUE(board_->checkMove());
    // The check stands before the step, so it covers each moment in which something still moves;
    // the report may come in the very frame that ends the last motion.
    while (board_->checkMove()) {
        EXPECT_EQ(owner_.gameOvers, 0);
        harness_->step();
    }
    harness_->run(0.5);
    EXPECT_EQ(owner_.gameOvers, 1);
    EXPECT_FALSE(owner_.movingAtGameOver);
}

TEST_F(BoardTest, AfterTimeUpAnItemPieceLandingLastEndsTheGame) {
    build();
    paintQuiet();
    ZeluLayer* fire = at(1, 2);
    // An item piece has no match to look for when it lands, but the landing must still lead to the
    // end of the game.
    fire->functionWithMode(3);
    app().playState = GameApplication::AfterPlay;
    board_->zeluMoveWithBounceOut(fire, 0.2f, 1, 2, true, false);  // the board's last motion
    harness_->run(0.1);
    EXPECT_EQ(owner_.gameOvers, 0);
    harness_->run(0.2);
    EXPECT_EQ(fire->moveDir, 0);
    EXPECT_EQ(owner_.gameOvers, 1);
}

TEST_F(BoardTest, BombsLeftHoldTheGameOver) {
    build();
    paintQuiet();
    app().playState = GameApplication::AfterPlay;
    board_->bombsRemaining = true;
    // Nothing moves and nothing matches, so this call gets as far as the game over question, and
    // bombsRemaining alone decides the answer.
    board_->checkNeighbor(at(0, 5));
    EXPECT_EQ(owner_.gameOvers, 0);
    board_->bombsRemaining = false;
    board_->checkNeighbor(at(0, 5));
    EXPECT_EQ(owner_.gameOvers, 1);
}

// ------------------------------------------------------------------------------ cancelled touches

TEST_F(BoardTest, CancelledTouchEndsLikeAReleaseWithoutSpin) {
    build();
    paintQuiet();
    ZeluLayer* piece = at(0, 4);
    harness_->touchBegan(centreOf(0, 4));
    harness_->touchCancelled(centreOf(0, 4));  // a short touch taken away is no tap
    settle();
    EXPECT_EQ(piece->leftKind, R);
    EXPECT_EQ(board_->heldPiece, nullptr);
    EXPECT_FALSE(board_->touchActive);

    ZeluLayer* moved = at(0, 4);
    ZeluLayer* displaced = at(1, 4);
    harness_->touchBegan(centreOf(0, 4));
    harness_->touchMoved(centreOf(1, 4));
    // The dispatcher takes the touch away itself, without a point, after the piece has already
    // changed columns.
    harness_->director().getTouchDispatcher().cancelAllTouches();
    settle();
    EXPECT_EQ(at(1, 4), moved);
    EXPECT_EQ(at(0, 4), displaced);
    // The held piece's own indices are updated at the cancel just as at a release; otherwise they
    // would disagree with the grid.
    EXPECT_EQ(moved->iIndex, 1);
    EXPECT_EQ(moved->getPosition(), cellPosition(1, 4));
    EXPECT_EQ(board_->failcounter, 1);  // it counts as the player's move
}

TEST_F(BoardTest, NoTouchesOutsidePlayOrWhilePaused) {
    build();
    paintQuiet();
    // One state from before play and one from after it: the touch must not pick up a piece in
    // either.
    for (int state : {GameApplication::BoardDescending, GameApplication::TimeUp}) {
        app().playState = state;
        harness_->touchBegan(centreOf(0, 4));
        EXPECT_EQ(board_->heldPiece, nullptr);
        harness_->touchEnded(centreOf(0, 4));
    }
    app().playState = GameApplication::Playing;
    app().isPaused = true;
    harness_->touchBegan(centreOf(0, 4));
    EXPECT_FALSE(board_->touchActive);
    harness_->touchEnded(centreOf(0, 4));
}

}  // namespace
