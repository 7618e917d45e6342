/*
 * Checks which buttons ScreenButtons reports on a running scene and how AutoPlayer uses them to
 * get past a board that says there are no hearts. The fixture builds menus out of plain square
 * pictures registered in the shared sprite frame cache, since buttons are looked up by picture
 * name. The search tests compare the names found with those asked for. The last test steps bot and
 * engine together for 70 seconds of game time and records the frames in which buttons were
 * pressed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "main/AutoPlayer.h"
#include "main/ScreenButtons.h"
#include "support/EngineHarness.h"

namespace {

// A screen of buttons, each a one-item menu showing "<picture>_01.png", 80 points square.
class ScreenButtonsTest : public ::testing::Test {
protected:
    void SetUp() override { scene_ = harness_.runScene(); }
    void TearDown() override {
        // The cache outlives the test, so a picture left in it would still be loaded for the next
        // one.
        for (const auto& name : added_) SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
    }
    void addFrame(const std::string& name) {
        // A fully opaque white square: 80 * 80 pixels of four bytes, each 255.
        auto texture = Texture2D::createWithPixels(80, 80, std::vector<std::uint8_t>(80 * 80 * 4, 255), true, name);
        SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::createWithTexture(texture), name);
        added_.push_back(name);
    }
    RefPtr<MenuItemSprite> item(const std::string& picture) {
        addFrame(picture + "_01.png");
        return MenuItemSprite::create(Sprite::createWithSpriteFrameName(picture + "_01.png"), nullptr);
    }
    // The menu's item centred on the window point.
    Menu* add(RefPtr<MenuItem> button, Vec2 centre) {
        // With the anchor in the middle, the position given to the menu is also the centre of its
        // item, the point the overlap cases below rely on.
        button->setAnchorPoint({0.5f, 0.5f});
        auto menu = Menu::create(button);
        menu->setPosition(centre);
        scene_->addChild(menu);
        return menu.get();
    }
    std::vector<std::string> found(const std::vector<std::string>& pictures) {
        std::vector<std::string> names;
        for (const ScreenButtons::Button& button : ScreenButtons::find(pictures)) names.push_back(button.picture);
        return names;
    }

    EngineHarness harness_;
    RefPtr<Scene> scene_;
    std::vector<std::string> added_;
};

TEST_F(ScreenButtonsTest, OnlyButtonsATouchWouldReachAreFoundInTheOrderAsked) {
    add(item("shown"), {100, 100});
    add(item("hidden"), {300, 100})->setVisible(false);
    auto off = item("disabled");
    off->setEnabled(false);
    add(off, {500, 100});
    add(item("menu_off"), {100, 300})->setEnabled(false);
    add(item("outside"), {100, 1200});
    add(item("covered"), {300, 300});
    add(item("cover"), {320, 320});  // drawn later, over the centre of "covered"
    // Squares reach 40 points from their centre, so this one spans 280 to 360 across and 290 to
    // 370 up. It too lies over (300, 300), the centre of "covered", and nothing is added over its
    // own centre.
    add(item("on_top"), {320, 330});
    // A toggle shows one of its items at a time, so only the selected picture may be found:
    // "unticked" now, "ticked" once the index is 1.
    auto toggle = MenuItemToggle::create(MenuItem::Callback{}, item("unticked"), item("ticked"));
    add(toggle, {500, 500});

    const std::vector<std::string> all = {"on_top", "shown", "hidden", "disabled", "menu_off", "outside",
                                          "covered", "unticked", "ticked"};
    // The answer follows the list asked for, not the order in which the buttons were added:
    // "on_top" comes first although it was added after "shown".
    EXPECT_EQ(found(all), (std::vector<std::string>{"on_top", "shown", "unticked"}));
    EXPECT_EQ(found({"shown", "on_top"}), (std::vector<std::string>{"shown", "on_top"}));

    toggle->setSelectedIndex(1);
    EXPECT_EQ(found({"unticked", "ticked"}), (std::vector<std::string>{"ticked"}));
    EXPECT_TRUE(found({"not_loaded"}).empty());
}

TEST_F(ScreenButtonsTest, ThePicturesShownCountOnlyWhenVisible) {
    addFrame("board.png");
    auto board = Sprite::createWithSpriteFrameName("board.png");
    auto holder = Node::create();
    holder->addChild(board);
    scene_->addChild(holder);
    EXPECT_TRUE(ScreenButtons::shows("board.png"));
    // Hiding the parent is enough; the sprite's own visible flag is not touched.
    holder->setVisible(false);
    EXPECT_FALSE(ScreenButtons::shows("board.png"));
    EXPECT_FALSE(ScreenButtons::shows("other.png"));
}

// Home's start found no hearts: the bot closes the board and tries the start again a minute
// later, when a heart may have come back.
TEST_F(ScreenButtonsTest, WithoutHeartsTheBotClosesTheBoardAndTriesTheStartAgainAMinuteLater) {
    addFrame(AutoPlayer::kNoHeartsBoard);
    int frame = 0;
    std::vector<int> closedAt, startsAt;
    bool closing = false;
    RefPtr<Node> board;
    auto close = item("x_button");
    close->setCallback([&](Ref*) {
        closedAt.push_back(frame);
        // The callback only raises a flag. The board and the button's menu are removed after the
        // step, so the menu is not taken apart while it is still handling the press.
        closing = true;
    });
    auto showBoard = [&] {
        board = Node::create();
        board->addChild(Sprite::createWithSpriteFrameName(AutoPlayer::kNoHeartsBoard));
        scene_->addChild(board);
        // The tag lets the loop find this menu again to remove it. The item itself is held by
        // close, so it survives the removal and can go into a new menu when the board returns.
        add(close, {500, 800})->setTag(1);
    };
    auto start = item(AutoPlayer::kStartButton);
    start->setCallback([&](Ref*) {
        startsAt.push_back(frame);
        showBoard();  // still no hearts
    });
    add(start, {320, 200});
    showBoard();

    AutoPlayer bot(1);
    // 4200 frames at 60 a second: long enough for the first close, the wait of about a minute, one
    // new start and the second close, but too short for another start.
    for (; frame < 70 * 60; ++frame) {
        bot.beforeFrame(EngineHarness::kFrame);
        harness_.step();
        if (closing) {
            board->removeFromParent();
            scene_->removeChildByTag(1);
            closing = false;
        }
    }
    ASSERT_EQ(closedAt.size(), 2u);
    ASSERT_EQ(startsAt.size(), 1u);
    EXPECT_LT(closedAt[0], 3 * 60);
    // Frame numbers turn into seconds by dividing by 60. The start may not come before the full
    // wait has passed, counted from frame 0.
    EXPECT_GE(startsAt[0], static_cast<int>(AutoPlayer::kHeartWaitSeconds * 60));
    EXPECT_GT(closedAt[1], startsAt[0]);
}

}  // namespace
