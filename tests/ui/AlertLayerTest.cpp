/*
 * Builds alerts and activity indicators in a simulated 640 x 960 window and checks their layout,
 * pictures, touch handling and reports to a delegate. The fixture registers blank frames of known
 * sizes, so expected positions can be worked out by hand, and a button's picture is recognised by
 * comparing its frame with the cached ones. A typical test creates a layer, adds it to the running
 * scene, steps a frame, taps a point, then reads the recorded presses, the counted touches or the
 * silent audio engine's call log. Frame cache, shared metrics, application and audio engine are
 * process-wide, so they are set up before each test; the metrics alone are not put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "support/EngineHarness.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/DiamondAlert.h"
#include "ui/GoldAlert.h"

namespace {

// One report from an alert. The pointer serves only to check which alert reported; it does not
// keep that alert alive.
struct Press {
    AlertLayer* alert;
    int button;
};

// Appends each report instead of overwriting the last, so a test can tell one press from two, and
// none from one, by the size of the list.
class RecordingDelegate : public AlertLayerDelegate {
public:
    void alertButtonAction(AlertLayer* alert, int button) override { presses.push_back({alert, button}); }
    std::vector<Press> presses;
};

// A screen below the overlays: counts the touches it is offered.
class CountingLayer : public Layer {
public:
    int touches = 0;
    // Returning true claims the touch, so this layer behaves like a real screen that would react
    // if an overlay let the touch through.
    bool ccTouchBegan(Touch*) override {
        ++touches;
        return true;
    }
};

// A 640 x 960 window (screen scale 1, so node units are window points) with the pictures the
// alerts use loaded at known sizes.
class AlertFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Set again for each test because PlacementOnTheScreenAndInTheDesignFrame leaves the
        // shared metrics at 720 x 1280, which would shift the positions that later tests expect.
        Common::resetShared(harness_.director().getWinSize());
        GameApplication::reset();
        // install() hands back the engine it replaces; it is kept so that TearDown can reinstall
        // it.
        previousAudio_ = AudioEngine::install(audio_);
        for (const char* lock : {"screenLockGray.png", "screenLockDarkBrown.png", "clearBackground.png"})
            addFrame(lock, 160, 240);
        addFrame("board_200x100.png", 200, 100);
        addFrame("loading_ani_circle.png", 100, 100);
        addFrame("lack_gold_board.png", 540, 380);
        addFrame("lack_diamond_board.png", 540, 380);
        // Each button needs two frames, normal (1) and pressed (2). frameName turns "yes_button"
        // and 1 into "yes_button_01.png", the form that picture() looks up.
        for (const char* button : {"yes_button", "no_button", "confirm_button", "x_button", "buy_gold_button",
                                   "buy_diamond_button", "buy_button"}) {
            addFrame(Common::frameName(button, 1), 60, 40);
            addFrame(Common::frameName(button, 2), 60, 40);
        }
        scene_ = harness_.runScene();
    }
    void TearDown() override {
        // Only the names this fixture added are taken out of the shared cache, so a frame added
        // elsewhere under another name stays.
        for (const auto& name : added_) SpriteFrameCache::getInstance().removeSpriteFrameByName(name);
        AudioEngine::install(previousAudio_);
        GameApplication::reset();
    }
    // Registers an opaque white picture, four bytes a pixel (60 x 40 takes 9600 bytes). Each name
    // gets a texture of its own, so although the pictures look alike, isFrameDisplayed can still
    // tell one from another. The name is remembered for TearDown.
    void addFrame(const std::string& name, int w, int h) {
        auto texture = Texture2D::createWithPixels(
            w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255), true, name);
        SpriteFrameCache::getInstance().addSpriteFrame(SpriteFrame::createWithTexture(texture), name);
        added_.push_back(name);
    }
    // Where each button menu stands, by tag.
    static std::map<int, Point> buttonPositions(const AlertLayer& alert) {
        // A tag without a child gets no entry, so the size of the map is the number of button
        // menus present. Reading a missing tag with [] afterwards would insert an origin point,
        // which is why callers check the size or know the type's buttons first.
        std::map<int, Point> at;
        for (int tag : {AlertLayer::kYesTag, AlertLayer::kNoTag, AlertLayer::kCloseTag})
            if (Node* menu = alert.getChildByTag(tag)) at[tag] = menu->getPosition();
        return at;
    }
    // Name of the normal picture of the first item in the menu with this tag. An empty string
    // means there is no such menu or its item has no sprite, and "?" means a sprite showing none
    // of the listed button frames. A new button picture must be added to this list, as well as to
    // SetUp, before a test can expect it. The menu must have at least one child, because front()
    // is called unchecked.
    static std::string picture(const AlertLayer& alert, int tag) {
        auto* menu = alert.getChildByTag(tag);
        auto* item = menu ? dynamic_cast<MenuItemSprite*>(menu->getChildren().front().get()) : nullptr;
        auto* sprite = item ? dynamic_cast<Sprite*>(item->getNormalImage()) : nullptr;
        if (!sprite) return "";
        for (const auto& name : {"yes_button_01.png", "no_button_01.png", "confirm_button_01.png", "x_button_01.png",
                                 "buy_gold_button_01.png", "buy_diamond_button_01.png", "buy_button_01.png"})
            if (sprite->isFrameDisplayed(SpriteFrameCache::getInstance().spriteFrameByName(name))) return name;
        return "?";
    }

    // Declared first so that it is destroyed last, after the scene reference and the delegate
    // below it.
    EngineHarness harness_{{640, 960}};
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    RefPtr<Scene> scene_;
    RecordingDelegate delegate_;
    std::vector<std::string> added_;
};

// The board of 200 x 100 stands at (320, 480): h/2 = 50, 0.22 w = 44.
TEST_F(AlertFixture, LayoutsPlaceButtonsByTypeWithAndWithoutBoardSizes) {
    struct Case {
        const char* board;
        int type;
        std::map<int, Point> expected;
    };
    // Tags are 3 for yes, 4 for no and 5 for close. With the 200 x 100 board, type 0 puts its
    // buttons at 320 + 44 = 364 and 320 - 44 = 276, on the lower edge at 480 - 50 = 430. Type 1
    // keeps its x values and moves only y: yes to the lower edge, no to the upper one at 480 + 50
    // = 530. Type 3 sits 8 above the lower edge, with close 6 below the upper. An empty name or a
    // board that is not loaded gives the fixed positions, and types 4 and -1 give no buttons.
    const Case cases[] = {
        {"", 0, {{3, {440, 310}}, {4, {200, 310}}}},
        {"board_200x100.png", 0, {{3, {364, 430}}, {4, {276, 430}}}},
        {"", 1, {{3, {440, 310}}, {4, {530, 310}}}},
        {"board_200x100.png", 1, {{3, {440, 430}}, {4, {530, 530}}}},
        {"", 2, {{3, {440, 310}}}},
        {"not_loaded_board.png", 2, {{3, {440, 310}}}},
        {"board_200x100.png", 2, {{3, {440, 430}}}},
        {"", 3, {{3, {440, 310}}, {4, {200, 310}}, {5, {486, 310}}}},
        {"board_200x100.png", 3, {{3, {364, 438}}, {4, {276, 438}}, {5, {486, 524}}}},
        {"board_200x100.png", 4, {}},
        {"board_200x100.png", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.board) + " type " + std::to_string(c.type));
        auto alert = AlertLayer::createWithBoardName(c.board, c.type, &delegate_, 40);
        auto at = buttonPositions(*alert);
        // Stops here on a wrong count, since at[tag] below would quietly create an entry for a
        // missing button.
        ASSERT_EQ(at.size(), c.expected.size());
        for (const auto& [tag, point] : c.expected) {
            EXPECT_NEAR(at[tag].x, point.x, 0.01f) << "tag " << tag;
            EXPECT_NEAR(at[tag].y, point.y, 0.01f) << "tag " << tag;
        }
        EXPECT_EQ(alert->getTag(), 40);
        // Holds for the cases without a loaded board and without buttons too: the board sprite and
        // the lock behind it exist whatever the name and type.
        ASSERT_NE(alert->getBoradSprite(), nullptr);
        EXPECT_EQ(alert->getBoradSprite()->getPosition(), Point(320, 480));
        EXPECT_NE(alert->getChildByTag(AlertLayer::kLockTag), nullptr);
    }
    // The same tag can show different pictures: the no button of type 1 is an x, and the single
    // yes button of type 2 reads as confirm.
    EXPECT_EQ(picture(*AlertLayer::createWithBoardName("", 1, nullptr, 0), 4), "x_button_01.png");
    EXPECT_EQ(picture(*AlertLayer::createWithBoardName("", 2, nullptr, 0), 3), "confirm_button_01.png");
    EXPECT_EQ(picture(*AlertLayer::createWithBoardName("", 3, nullptr, 0), 5), "x_button_01.png");
}

TEST_F(AlertFixture, LackOfMoneyAlertsHaveTheirBoardAndButtons) {
    struct Case {
        RefPtr<AlertLayer> alert;
        const char* board;
        const char* buy;
    };
    const Case cases[] = {{GoldAlert::create(), "lack_gold_board.png", "buy_gold_button_01.png"},
                          {DiamondAlert::create(), "lack_diamond_board.png", "buy_diamond_button_01.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // Frames are compared rather than sizes, because both boards are 540 x 380 and a size
        // check could not tell them apart.
        EXPECT_TRUE(c.alert->getBoradSprite()->isFrameDisplayed(SpriteFrameCache::getInstance().spriteFrameByName(c.board)));
        EXPECT_EQ(picture(*c.alert, AlertLayer::kYesTag), c.buy);
        EXPECT_EQ(picture(*c.alert, AlertLayer::kNoTag), "x_button_01.png");
        auto at = buttonPositions(*c.alert);
        EXPECT_EQ(at[AlertLayer::kYesTag], Point(440, 340));
        EXPECT_EQ(at[AlertLayer::kNoTag], Point(530, 630));
        // The x picture belongs to the no button here, so these alerts have no separate close
        // button and a press on the x reports 1.
        EXPECT_EQ(at.count(AlertLayer::kCloseTag), 0u);
    }
}

TEST_F(AlertFixture, ButtonsReportYesAsZeroAndEveryOtherAsOneWithAClick) {
    struct Case {
        RefPtr<AlertLayer> alert;
        std::vector<std::pair<int, int>> tagAndReport;
    };
    Case cases[] = {
        {AlertLayer::createWithBoardName("board_200x100.png", 3, nullptr, 1), {{3, 0}, {4, 1}, {5, 1}}},
        {AlertLayer::createWithBoardName("", 1, nullptr, 2), {{3, 0}, {4, 1}}},
        {AlertLayer::createWithBoardName("", 2, nullptr, 3), {{3, 0}}},
        {GoldAlert::create(), {{3, 0}, {4, 1}}},
        {DiamondAlert::create(), {{3, 0}, {4, 1}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.alert->getTag());
        // The alerts were created without this delegate, so the test also shows that one set after
        // the buttons were built receives their presses.
        c.alert->setDelegate(&delegate_);
        scene_->addChild(c.alert, 10);
        harness_.step();
        auto at = buttonPositions(*c.alert);
        for (auto [tag, report] : c.tagAndReport) {
            // Both records are emptied before each tap, so a count of one belongs to this tap
            // alone. The recording delegate leaves the alert in place, which lets the next button
            // be tapped on the same alert.
            delegate_.presses.clear();
            audio_->clear();
            harness_.tap(at[tag]);
            ASSERT_EQ(delegate_.presses.size(), 1u) << "tag " << tag;
            EXPECT_EQ(delegate_.presses[0].alert, c.alert.get());
            EXPECT_EQ(delegate_.presses[0].button, report) << "tag " << tag;
            EXPECT_EQ(audio_->count("playEffect", "sound/click.mp3"), 1);
        }
        // Taken off the scene before the next case, otherwise the old alert would still lie there
        // and could catch taps meant for the next one.
        c.alert->removeFromParent();
        harness_.step();
    }
}

TEST_F(AlertFixture, TouchesUnderAnAlertReachNothing) {
    auto below = makeRef<CountingLayer>();
    below->setTouchEnabled(true);
    scene_->addChild(below);
    int belowPresses = 0;
    auto button = MenuItemSprite::create(Sprite::createWithSpriteFrameName("yes_button_01.png"),
                                         Sprite::createWithSpriteFrameName("yes_button_02.png"),
                                         [&](Ref*) { ++belowPresses; });
    auto screenMenu = Menu::create(button);
    screenMenu->setPosition({100, 800});
    scene_->addChild(screenMenu);
    harness_.step();
    // Shows that the screen's button works before the alert arrives; without this, an unchanged
    // count later would prove nothing.
    harness_.tap({100, 800});
    ASSERT_EQ(belowPresses, 1);

    // The alert closes itself from its delegate, as the screens do.
    struct Closing : AlertLayerDelegate {
        // This removes the alert while its own press is still being delivered. The test's
        // reference keeps the object alive, so its parent can still be read afterwards.
        void alertButtonAction(AlertLayer* alert, int) override { alert->removeFromParent(); }
    } closing;
    auto alert = AlertLayer::createWithBoardName("board_200x100.png", 2, &closing, 0);
    scene_->addChild(alert, 10);
    harness_.step();
    // The points are the covered button, two opposite corners and the middle of the board. None is
    // on the alert's own button, which type 2 puts at (440, 430).
    for (Point p : {Point(100, 800), Point(5, 5), Point(320, 480), Point(635, 955)}) harness_.tap(p);
    EXPECT_EQ(belowPresses, 1);
    // The count runs from the start of the test, so it also covers the first tap, which the
    // screen's menu kept from the layer.
    EXPECT_EQ(below->touches, 0);

    harness_.tap(buttonPositions(*alert)[AlertLayer::kYesTag]);
    EXPECT_EQ(alert->getParent(), nullptr);
    harness_.step();
    // With the alert gone the same point reaches the button again, so the blocking ends with the
    // alert.
    harness_.tap({100, 800});
    EXPECT_EQ(belowPresses, 2);
}

TEST_F(AlertFixture, CallerAdjustments) {
    auto alert = AlertLayer::createWithBoardName("", 0, &delegate_, 0);
    scene_->addChild(alert);
    alert->setYesMenuPosition({50, 60});
    alert->setNoMenuPosition({70, 80});
    EXPECT_EQ(alert->getYesMenu()->getPosition(), Point(50, 60));
    EXPECT_EQ(alert->getNoMenu()->getPosition(), Point(70, 80));
    // Takes the base name without number or extension, whereas setLockScreen below takes the full
    // frame name.
    alert->setYesMenuSpriteWithCStr("buy_button");
    EXPECT_EQ(picture(*alert, AlertLayer::kYesTag), "buy_button_01.png");
    alert->setLockScreen("screenLockDarkBrown.png");
    auto* lockItem = dynamic_cast<MenuItemSprite*>(alert->getChildByTag(AlertLayer::kLockTag)->getChildren().front().get());
    auto brown = SpriteFrameCache::getInstance().spriteFrameByName("screenLockDarkBrown.png");
    EXPECT_TRUE(dynamic_cast<Sprite*>(lockItem->getNormalImage())->isFrameDisplayed(brown));
    // The pressed picture must change as well, or the old lock colour would flash up whenever the
    // lock is touched.
    EXPECT_TRUE(dynamic_cast<Sprite*>(lockItem->getSelectedImage())->isFrameDisplayed(brown));

    harness_.step();
    alert->setButtonEnabled(false);
    // The taps go to the positions set above, so they would hit the moved buttons if these were
    // enabled. After enabling, the single report also shows that the ignored taps were not kept
    // and delivered late.
    harness_.tap({50, 60});
    harness_.tap({70, 80});
    EXPECT_TRUE(delegate_.presses.empty());
    alert->setButtonEnabled(true);
    harness_.tap({70, 80});
    ASSERT_EQ(delegate_.presses.size(), 1u);
    EXPECT_EQ(delegate_.presses[0].button, 1);
}

// create() builds an empty screen that a caller builds again with its own board: one board (the
// one given, where the caller's parts are found) and one pair of buttons remain.
TEST_F(AlertFixture, AScreenBuiltAgainKeepsOneBoardAndOneSetOfButtons) {
    auto alert = AlertLayer::create();
    auto board = Sprite::createWithSpriteFrameName("lack_gold_board.png");
    alert->makeScreen(board, 0);
    EXPECT_EQ(alert->getBoradSprite(), board.get());
    for (int tag : {AlertLayer::kLockTag, AlertLayer::kBoardTag, AlertLayer::kYesTag, AlertLayer::kNoTag}) {
        const auto& children = alert->getChildren();
        // Counts the direct children with the tag, because getChildByTag returns a single node and
        // would hide a duplicate left by the first build.
        EXPECT_EQ(std::count_if(children.begin(), children.end(), [tag](const RefPtr<Node>& c) { return c->getTag() == tag; }), 1)
            << "tag " << tag;
    }
}

TEST_F(AlertFixture, PlacementOnTheScreenAndInTheDesignFrame) {
    auto plain = AlertLayer::createWithBoardName("", 2, &delegate_, 0);
    EXPECT_EQ(plain->getPosition(), Point(0, 0));
    EXPECT_FLOAT_EQ(plain->getScale(), 1);
    // The first alert was built at scale 1; from here the shared metrics are those of a 720 x 1280
    // window, where the scale is 1.125 and the design frame starts 100 above the bottom. The
    // AtBase alert must take both from the metrics, with its anchor at the corner so that scaling
    // starts there.
    const Common& common = Common::resetShared({720, 1280});
    auto based = AlertLayer::createWithBoardNameAtBase("", 2, &delegate_, 0);
    EXPECT_EQ(based->getPosition(), common.ccspZero());
    EXPECT_FLOAT_EQ(based->getScale(), common.screenScale());
    EXPECT_EQ(based->getAnchorPoint(), Point(0, 0));

    // A plain create() still has a board, of size zero, and both button menus, so callers can use
    // the getters without a null check.
    auto empty = AlertLayer::create();
    EXPECT_EQ(empty->getDelegate(), nullptr);
    EXPECT_EQ(empty->getBoradSprite()->getContentSize(), Size(0, 0));
    EXPECT_NE(empty->getYesMenu(), nullptr);
    EXPECT_NE(empty->getNoMenu(), nullptr);
}

TEST_F(AlertFixture, ActivityIndicatorTurnsAndSwallowsTouches) {
    auto below = makeRef<CountingLayer>();
    below->setTouchEnabled(true);
    scene_->addChild(below);
    auto indicator = ActivityIndicaterLayer::create();
    scene_->addChild(indicator, 10);
    harness_.step();
    Node* circle = indicator->getChildByTag(ActivityIndicaterLayer::kCircleTag);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->getPosition(), Point(320, 480));
    EXPECT_TRUE(static_cast<Sprite*>(circle)->getTexture()->smoothFiltering());
    // Measured from the angle after the first frame, so only the 30 steps count: 180 degrees, or 6
    // a step.
    float start = circle->getRotation();
    harness_.steps(30);
    EXPECT_NEAR(circle->getRotation() - start, 180, 0.01f);
    harness_.tap({320, 480});
    EXPECT_EQ(below->touches, 0);

    struct Case {
        RefPtr<ActivityIndicaterLayer> layer;
        const char* lock;
    };
    // The three ways to create the layer differ in the lock picture. The last takes the name
    // without its extension: "screenLockDarkBrown" shows the frame "screenLockDarkBrown.png".
    for (const Case& c : {Case{ActivityIndicaterLayer::create(), "screenLockGray.png"},
                          Case{ActivityIndicaterLayer::createWithClearScreen(), "clearBackground.png"},
                          Case{ActivityIndicaterLayer::initWithBackgroundFileCName("screenLockDarkBrown"),
                               "screenLockDarkBrown.png"}}) {
        auto* item = dynamic_cast<MenuItemSprite*>(c.layer->getChildByTag(1)->getChildren().front().get());
        EXPECT_TRUE(dynamic_cast<Sprite*>(item->getNormalImage())
                        ->isFrameDisplayed(SpriteFrameCache::getInstance().spriteFrameByName(c.lock)))
            << c.lock;
        EXPECT_EQ(c.layer->getPosition(), Point(0, 0));
    }
}

}  // namespace
