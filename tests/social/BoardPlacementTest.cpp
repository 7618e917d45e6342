// The boards of the home screen, the social panels and the pause board, and the splash screen's
// gauge, at their places on a screen of each window size with the generated art: what they draw
// stays on the screen, their lists lie on them and their buttons on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "social/RankingArt.h"
#include "support/WindowSizes.h"
#include "ui/Common.h"

namespace {

// A picture (a button by its stem) or, without one, a list's rectangle; at a design point of the
// board (from its lower-left corner) or of the screen.
struct Part {
    std::string frame;
    Rect place;  // a picture's centre in place.origin; a list's rectangle
    bool onBoard = true;  // lies on the board's drawn part (not a button hanging off its edge)
};

struct BoardCase {
    const char* board;
    Point centre;  // design point on the screen
    bool partsOnScreen;  // the parts' places are screen points, not the board's
    std::vector<Part> parts;
};

bool inside(const Rect& inner, const Rect& outer, float slack = 1) {
    return inner.minX() >= outer.minX() - slack && inner.minY() >= outer.minY() - slack &&
           inner.maxX() <= outer.maxX() + slack && inner.maxY() <= outer.maxY() + slack;
}

std::string text(const Rect& r) {
    return "(" + std::to_string(int(r.minX())) + ", " + std::to_string(int(r.minY())) + ") - (" +
           std::to_string(int(r.maxX())) + ", " + std::to_string(int(r.maxY())) + ")";
}

class BoardPlacementTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        Director::getInstance().reset();
        Director::getInstance().setWinSize(GetParam().points());
        art_ = std::make_unique<RankingArt>();
        for (const char* sheet : {"play.plist", "common.plist"})
            ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet)) << sheet;
    }
    void TearDown() override {
        art_.reset();
        Director::getInstance().reset();
    }
    Rect windowRect() const { return {0, 0, GetParam().points().width, GetParam().points().height}; }
    static std::string frameOf(const std::string& name) {
        return SpriteFrameCache::getInstance().hasSpriteFrame(name) ? name : Common::frameName(name, 1);
    }
    std::unique_ptr<RankingArt> art_;
};

INSTANTIATE_TEST_SUITE_P(Windows, BoardPlacementTest, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(BoardPlacementTest, BoardsStayOnTheScreenWithTheirListsAndButtons) {
    const Common& common = Common::sharedUtil();
    const float s = common.screenScale();
    const std::vector<BoardCase> cases = {
        {"home_ranking_board.png", {160, 343}, true,  // on the upper panel, come down to (0, 5)
         {{"", {22, 128, 273, 232}}, {"buy_button", {92, 453, 0, 0}}, {"buy_button", {213, 453, 0, 0}},
          {"buy_strawberry_button", {256, 413, 0, 0}}}},
        {"messagebox_board.png", {160, 330}, false,
         {{"", {22, 64, 273, 212}}, {"back_button", {260, 385, 0, 0}}, {"receive_all_strawberry_button", {79, 37, 0, 0}}}},
        {"invitation_board.png", {160, 330}, false,
         {{"", {22, 113, 273, 220}}, {"back_button", {260, 435, 0, 0}}, {"invitations_reward_cap.png", {71, 65, 0, 0}},
          {"invitations_reward_cap.png", {161, 65, 0, 0}}, {"invitations_reward_cap.png", {247, 65, 0, 0}}}},
        {"lastweek_ranking_board.png", {160, 340}, false,
         {{"", {22, 60, 273, 232}}, {"confirm_wide_button", {160, 0, 0, 0}, false}}},
        {"pause_board.png", {160, 367}, false,
         {{"resume_button", {160, 50, 0, 0}}, {"mainmenu_button", {160, -28, 0, 0}, false}}},
    };
    for (const BoardCase& c : cases) {
        SCOPED_TRACE(c.board);
        auto board = Sprite::createWithSpriteFrameName(c.board);
        ASSERT_FALSE(board->isPlaceholder());
        board->setScale(s);
        board->setPosition(common.ccsp(c.centre.x, c.centre.y));
        const Rect drawn = RankingArt::drawnBox(board.get());
        EXPECT_TRUE(inside(drawn, windowRect(), s)) << text(drawn);  // a pixel of the art's margin
        // Parts placed on the board are placed from its lower-left corner.
        const Point origin = c.partsOnScreen ? common.ccspZero()
                                             : Point{board->getPositionX() - s * board->getContentSize().width / 2,
                                                     board->getPositionY() - s * board->getContentSize().height / 2};
        for (const Part& part : c.parts) {
            SCOPED_TRACE(part.frame.empty() ? "the list" : part.frame);
            Rect place{origin.x + 2 * s * part.place.minX(), origin.y + 2 * s * part.place.minY(),
                       2 * s * part.place.size.width, 2 * s * part.place.size.height};
            if (!part.frame.empty()) {
                auto picture = Sprite::createWithSpriteFrameName(frameOf(part.frame));
                ASSERT_FALSE(picture->isPlaceholder());
                picture->setScale(s);
                picture->setPosition(place.origin);
                place = RankingArt::drawnBox(picture.get());
                EXPECT_TRUE(inside(place, windowRect(), s)) << text(place);
            }
            if (part.onBoard) {
                EXPECT_TRUE(inside(place, drawn, 2 * s)) << text(place) << " on " << text(drawn);
            }
        }
    }
}

// The main-menu button hangs below the pause board: both ropes run from behind the board into
// the button.
TEST_P(BoardPlacementTest, TheMainMenuButtonHangsFromThePauseBoard) {
    auto board = Sprite::createWithSpriteFrameName("pause_board.png");
    board->setPosition({320, 734});
    const Size size = board->getContentSize();
    for (const char* name : {"pause_board_leftunderstring.png", "pause_board_rightunderstring.png"}) {
        auto rope = Sprite::createWithSpriteFrameName(name);
        rope->setPosition({size.width / 2, size.height / 2});
        board->addChild(rope);
    }
    auto button = Sprite::createWithSpriteFrameName(Common::frameName("mainmenu_button", 1));
    button->setPosition(Common::ccnp(160, -28));
    board->addChild(button);
    const Rect boardBox{board->getPositionX() - size.width / 2, board->getPositionY() - size.height / 2, size.width,
                        size.height};
    const Rect buttonBox = RankingArt::drawnBox(button.get());
    EXPECT_LT(buttonBox.maxY(), boardBox.minY()) << "the button hangs below the board";
    for (std::size_t i = 0; i < 2; ++i) {
        const Rect rope = RankingArt::drawnBox(board->getChildren()[i].get());
        SCOPED_TRACE(text(rope));
        EXPECT_GT(rope.maxY(), boardBox.minY());
        EXPECT_LT(rope.minY(), buttonBox.maxY());
        EXPECT_TRUE(rope.minX() > buttonBox.minX() && rope.maxX() < buttonBox.maxX());
    }
}

// The splash screen's download gauge: its cap frames it and the blinking words sit inside it.
TEST_P(BoardPlacementTest, TheSplashGaugeSitsInItsCapWithItsWords) {
    ASSERT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile("login.plist"));
    const Rect gauge{60, 120, 524, 26};  // design (30, 60), 262 x 13
    auto cap = Sprite::createWithSpriteFrameName("preloader_cap.png");
    cap->setAnchorPoint({0, 0});
    cap->setPosition({52, 110});
    auto words = Sprite::createWithSpriteFrameName("downloading_title.png");
    words->setPosition({320, 134});
    EXPECT_TRUE(inside(gauge, RankingArt::drawnBox(cap.get()), 0)) << text(RankingArt::drawnBox(cap.get()));
    EXPECT_TRUE(inside(RankingArt::drawnBox(words.get()), gauge, 2)) << text(RankingArt::drawnBox(words.get()));
}

}  // namespace
