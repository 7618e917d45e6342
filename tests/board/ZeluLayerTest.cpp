/*
 * Checks a board piece on a dealt board, with time moved forward by a test harness: what its
 * halves show, how a spin hides its kinds and brings them back swapped, when an item on it runs
 * out, and how a later move replaces an earlier one. The fixture puts one board in the running
 * scene and gives the pieces other than the king kinds that cannot match. Tests then call the
 * piece or the board directly and run the harness, because spins, moves and item expiry advance
 * only with it. Play state, tutorial flag and content sit in the GameApplication singleton, so it
 * is reset around each test.
 */
#include "board/ZeluLayer.h"

#include <gtest/gtest.h>

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "board/BoardLayerDelegate.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "profile/ContentTables.h"
#include "support/EngineHarness.h"
#include "ui/Common.h"

namespace {

// Kind indexes as setBothIndex takes them; Y is 3, the index whose image is yellow.png.
constexpr int R = 0, G = 1, B = 2, Y = 3;

// Replaces the board's combo step with a counter, so a test can tell whether a landed move went on
// to score.
class CheckCountingBoard : public BoardLayer {
public:
    static RefPtr<CheckCountingBoard> create() {
        RefPtr<CheckCountingBoard> board(new CheckCountingBoard());
        board->init(nullptr);
        return board;
    }
    int combos = 0;
    void updateCombo(Point, int) override { ++combos; }
};

// One board on screen; the pieces are those it dealt.
class PieceTest : public ::testing::Test {
protected:
    // The singletons are reset first, since a later reset would drop the play state set here. The
    // seed makes the deal repeatable. The kinds written at the end keep meeting halves different
    // along a row: G meets B and B meets R, and spinning a piece only exchanges R and G, neither
    // of which equals B.
    void SetUp() override {
        GameApplication::reset();
        Common::resetShared(harness_.director().getWinSize());
        GameApplication::getInstance().playState = GameApplication::Playing;
        Common::srand(26);
        board_ = CheckCountingBoard::create();
        board_->setAnchorPoint({0, 0});
        board_->layoutZelu();
        auto scene = Scene::create();
        scene->addChild(board_);
        harness_.runScene(scene);
        // Nothing on this board matches, whatever spins: (R, G) | (B, B) | (R, G) ...
        for (auto& row : board_->grid)
            for (int c = 0; c < BoardRules::kColumns; ++c)
                if (!row[c]->isKing) row[c]->setBothIndex(c % 2 ? B : R, c % 2 ? B : G);
    }
    void TearDown() override { GameApplication::reset(); }

    // Arguments are column then row, while the grid is indexed row first. The pointer is borrowed
    // from the grid's reference.
    ZeluLayer* piece(int column = 0, int row = 4) { return board_->grid[row][column].get(); }

    // Declared before board_, so it is destroyed after it and the engine outlives the fixture's
    // reference to the board.
    EngineHarness harness_;
    RefPtr<CheckCountingBoard> board_;
};

TEST_F(PieceTest, NamesTintsAndSpecialPieces) {
    EXPECT_EQ(ZeluLayer::pngString(3), "yellow.png");
    EXPECT_EQ(ZeluLayer::nameString(5), "purple");
    struct Case {
        int kind;
        int tint;
    } tints[] = {{0, 0x0000FF}, {1, 0x00FFD6}, {2, 0xFFD500}, {3, 0x50D2FB}, {4, 0xFFFFFF}, {5, 0xFD00CA},
                 {-1, 0xFFFFFF}, {6, 0xFFFFFF}};
    // Kinds -1 and 6 lie just outside 0 to 5 and fall back to white, which is also the tint of
    // kind 4. A spinning half holds -1, so that value does occur in play.
    for (const auto& c : tints) EXPECT_EQ(BoardLayer::getZeluColor(c.kind), c.tint) << c.kind;

    ZeluLayer* p = piece();
    EXPECT_FALSE(p->isSpecial());
    // Moving, carrying an item and being the king each make a piece special by itself, so one
    // cause is taken away before the next is tried.
    p->moveDir = 1;
    EXPECT_TRUE(p->isSpecial());
    p->moveDir = 0;
    p->functionWithMode(5);
    EXPECT_TRUE(p->isSpecial());
    p->functionWithMode(0);
    EXPECT_FALSE(p->isSpecial());
    EXPECT_TRUE(board_->kingPiece->isSpecial());
}

TEST_F(PieceTest, HalvesShowTheirKinds) {
    ZeluLayer* p = piece();
    ASSERT_NE(p->leftSprite(), nullptr);
    // The left half is anchored on its right edge and the right half on its left edge, so both are
    // placed by the seam between them.
    EXPECT_EQ(p->leftSprite()->getAnchorPoint(), Point(1, 0.5f));
    EXPECT_EQ(p->rightSprite()->getAnchorPoint(), Point(0, 0.5f));
    EXPECT_TRUE(p->rightSprite()->isFlipX());
    EXPECT_EQ(p->leftSprite()->getPosition(), Point(56, 52));
    p->setBothIndex(Y, B);
    EXPECT_EQ(p->leftSprite()->missingName(), "yellow.png");
    EXPECT_EQ(p->rightSprite()->missingName(), "blue.png");
    EXPECT_EQ(board_->kingPiece->leftSprite()->missingName(), board_->kingImageName);
}

TEST_F(PieceTest, SpinTakesTwelveHundredthsAndMatchesNothingMeanwhile) {
    ZeluLayer* p = piece();
    // The kinds read -1 for the whole spin, so no neighbour can match a half that is turning. At
    // 0.1 s they are still hidden; at 0.15 s, past the 0.12 s spin, (R, G) has become (G, R).
    p->swap(true);
    EXPECT_EQ(p->leftKind, -1);
    EXPECT_TRUE(p->spinning);
    EXPECT_TRUE(p->movedByPlayer);
    harness_.run(0.1);
    EXPECT_EQ(p->rightKind, -1);
    harness_.run(0.05);
    EXPECT_EQ(p->leftKind, G);
    EXPECT_EQ(p->rightKind, R);
    EXPECT_FALSE(p->spinning);
    EXPECT_FLOAT_EQ(p->leftSprite()->getScale(), 1);
    EXPECT_FLOAT_EQ(p->rightSprite()->getScale(), 1);
}

TEST_F(PieceTest, SpinAskedForDuringASpinWaitsForIt) {
    ZeluLayer* p = piece();
    p->swap(false);
    harness_.run(0.05);
    // Both requests arrive while the first spin runs and must both be kept. Three spins turn (R,
    // G) into (G, R); with one request lost, two spins would end on (R, G) again.
    p->swap(false);
    p->swap(false);
    harness_.run(0.6);
    EXPECT_EQ(p->leftKind, G);  // three spins in all
    EXPECT_EQ(p->rightKind, R);
    EXPECT_FALSE(p->spinning);
}

TEST_F(PieceTest, ClearingAnItemRestoresKindsOfAnInterruptedSpin) {
    ZeluLayer* p = piece();
    p->swap(true);
    harness_.run(0.05);
    // At 0.05 s the kinds are hidden as -1, so the piece has to bring back the ones it had before
    // the spin: (R, G), not the swapped pair.
    p->functionWithMode(0);
    EXPECT_EQ(p->leftKind, R);
    EXPECT_EQ(p->rightKind, G);
    EXPECT_FALSE(p->spinning);
    harness_.run(0.3);
    EXPECT_EQ(p->leftKind, R);  // the cut spin does not finish later
    EXPECT_FLOAT_EQ(p->leftSprite()->getScale(), 1);
}

TEST_F(PieceTest, ItemsExpireAfterTenSecondsOfPlay) {
    struct Case {
        const char* name;
        int mode;
        bool tutorial;
        bool expires;
    } cases[] = {{"thunder", 5, false, true}, {"row fire", 3, false, true}, {"bomb", 6, false, false},
                 {"row fire in the tutorial", 3, true, false}, {"column fire in the tutorial", 4, true, true},
                 {"ice", 1, false, true}};
    for (const auto& c : cases) {
        GameApplication::getInstance().isTutorialPlay = c.tutorial;
        ZeluLayer* p = piece();
        p->functionWithMode(c.mode);
        EXPECT_EQ(p->leftSprite()->isVisible(), c.mode == 1) << c.name;  // ice keeps the halves visible
        ASSERT_NE(p->itemOverlay(), nullptr);
        // 9.9 s and then 0.2 s more bracket the ten second limit: the item must still be there
        // before it and be gone at 10.1 s.
        harness_.run(9.9);
        EXPECT_EQ(p->itemMode, c.mode) << c.name;
        harness_.run(0.2);
        EXPECT_EQ(p->itemMode, c.expires ? 0 : c.mode) << c.name;
        // Clears the items that do not expire, so the next case starts from a plain piece.
        p->functionWithMode(0);
        EXPECT_EQ(p->itemOverlay(), nullptr);
        EXPECT_TRUE(p->leftSprite()->isVisible());
    }
}

TEST_F(PieceTest, ItemsDoNotExpireOutsidePlay) {
    ZeluLayer* p = piece();
    p->functionWithMode(5);
    GameApplication::getInstance().playState = GameApplication::TimeUp;
    // Longer than an item's whole life, yet none of it counts, because the state is TimeUp. The
    // ten seconds of Playing that follow use the item up.
    harness_.run(10.1);
    EXPECT_EQ(p->itemMode, 5);
    GameApplication::getInstance().playState = GameApplication::Playing;
    harness_.run(10);
    EXPECT_EQ(p->itemMode, 0);
}

TEST_F(PieceTest, ASecondMoveCancelsTheFirstMovesCheck) {
    ZeluLayer* p = piece(0, 4);
    ZeluLayer* q = piece(0, 3);
    // p would match q's row neighbour (1, 3) = (B, B) from a right kind of B at (0, 3).
    p->setBothIndex(R, B);
    piece(1, 4)->setBothIndex(G, B);  // but not where it starts
    board_->zeluMoveWithBounceOut(p, 0.2f, 0, 3, true, false);
    harness_.run(0.1);
    board_->zeluMoveWithBounceOut(p, 0.2f, 0, 4, true, false);  // back before it lands
    // Sets the slot by hand so that (0, 3) holds q again, whatever the moves of p wrote there.
    board_->grid[3][0] = q;
    harness_.run(0.15);  // past the first move's end: its end step must not have run
    // 0.25 s have passed: the first move was due to end at 0.2 s and the second, started at 0.1 s,
    // ends at 0.3 s. A moveDir of 0 here would mean the first move's end step had run.
    EXPECT_EQ(p->moveDir, 2);
    harness_.run(0.35);
    EXPECT_EQ(board_->combos, 0);
    EXPECT_EQ(p->jIndex, 4);
    EXPECT_EQ(p->moveDir, 0);
    // Rows count from the top and are 104 apart, so row 4 of 6 lies at (5 - 4) * 104 = 104.
    EXPECT_EQ(p->getPosition(), Point(0, 104));
}

TEST_F(PieceTest, DelayedFallWaitsBeforeMoving) {
    ZeluLayer* p = piece(0, 4);
    board_->zeluMoveWithBounceOut(p, 0.2f, 0, 4, false, true);
    EXPECT_EQ(p->moveDir, 2);
    // The move itself takes 0.2 s, so a piece still moving at 0.4 s shows that the delay came
    // first. By 0.65 s it has landed.
    harness_.run(0.4);
    EXPECT_EQ(p->moveDir, 2);
    harness_.run(0.25);
    EXPECT_EQ(p->moveDir, 0);
}

}  // namespace

// A piece's item animation takes the content's look with the same defaults as every other reader:
// a scale or speed left empty, or a frame count past the engine's limit, falls back to them.
TEST_F(PieceTest, AnItemsAnimationFallsBackToTheContentDefaults) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> look;
        float scale;
    };
    // The expected values are read from a default-built ItemAnimation, so the test follows the
    // defaults if they change.
    const ContentTables::ItemAnimation defaults;
    const std::vector<Case> cases = {
        {"no values", {}, defaults.scale},
        {"empty values", {{"numberOfAni", ""}, {"scale", ""}, {"speed", ""}}, defaults.scale},
        {"too many frames", {{"numberOfAni", "2147483647"}, {"scale", "1.5"}}, 1.5f},
    };
    // The default animation's frames, one texture each.
    std::vector<RefPtr<SpriteFrame>> frames;
    // Each frame gets its own texture and is registered under its numbered name, starting at 1, so
    // frames[4] is the fifth frame.
    for (int n = 1; n <= defaults.frames; ++n) {
        frames.push_back(SpriteFrame::createWithTexture(Texture2D::createWithPixels(1, 1, {255, 255, 255, 255}, false)));
        SpriteFrameCache::getInstance().addSpriteFrame(frames.back(), Common::frameName("blackhole_item_ani", n));
    }
    constexpr int kBlackHole = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto look = Dictionary::create();
        look->setText("ani4Play", "blackhole_item_ani");
        for (const auto& [key, value] : c.look) look->setText(key, value);
        auto items = Array::create();
        // The item array is indexed by mode, so eight empty entries for modes 0 to 7 put the look
        // at index 8.
        for (int mode = 0; mode < kBlackHole; ++mode) items->addObject(Dictionary::create());
        items->addObject(look);
        auto config = Dictionary::create();
        config->setObject(items, "itemArray");
        GameApplication::getInstance().setConfigDic(config);
        auto board = CheckCountingBoard::create();  // its pieces read the content as they are laid out
        board->layoutZelu();
        harness_.director().getRunningScene()->addChild(board);
        // The deal may put the king in (0, 4); there is one king, so the piece beside it will then
        // do.
        ZeluLayer* shown = board->grid[4][0]->isKing ? board->grid[4][1].get() : board->grid[4][0].get();
        shown->functionWithMode(kBlackHole);
        auto* overlay = dynamic_cast<Sprite*>(shown->itemOverlay());
        ASSERT_NE(overlay, nullptr);
        EXPECT_FLOAT_EQ(overlay->getScale(), c.scale);
        // The harness makes 60 steps a second. Stopping four and a half frame times in lands in
        // the middle of the fifth frame, away from a change of frame where rounding could decide.
        harness_.steps(static_cast<int>(4.5f * defaults.secondsPerFrame * 60));
        EXPECT_TRUE(overlay->isFrameDisplayed(frames[4].get())) << "the fifth frame shows after four and a half";
        board->removeFromParent();
    }
    // The frame cache is shared by the whole process, so frames left in it would be seen by later
    // tests.
    for (int n = 1; n <= defaults.frames; ++n)
        SpriteFrameCache::getInstance().removeSpriteFrameByName(Common::frameName("blackhole_item_ani", n));
}
