// Home's panels at each window size: the alerts of the settings and the message box stand centred
// on the window at its scale, under a veil over the whole window, and a tap on a button reaches
// it; my room opens once home's panels have risen.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/render/DrawList.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/MenuItem.h"
#include "shop/MyRoomLayer.h"
#include "social/HomeFixture.h"
#include "social/MessageBoxLayer.h"
#include "social/RankingArt.h"
#include "social/SetupLayer.h"
#include "support/WindowSizes.h"
#include "ui/TableView.h"

// Each test runs once per window size on top of HomeFixture. SetUp walks a player into home, so a
// test body starts with home on screen and its panels still coming down.
class HomePanelsAtWindowSize : public AtWindowSize<HomeFixture> {
protected:
    void SetUp() override {
        AtWindowSize<HomeFixture>::SetUp();
        art_ = std::make_unique<RankingArt>();
        // The sheets are loaded before home is reached, so the named frames are in the cache when
        // home and its panels are built.
        for (const char* sheet : {"setup.plist", "common.plist", "play.plist", "mainMenu.plist"})
            SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
        app().setConfigDic(content());
        setPlayer(0, 0, 0, 5);
        home_ = reachHome();
        // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use
        // home_ without checking it again.
        ASSERT_NE(home_, nullptr);
    }
    void TearDown() override {
        art_.reset();
        AtWindowSize<HomeFixture>::TearDown();
    }
    // Home's button with the tag, pressed once its panels have come down.
    template <class Panel>
    Panel* openFromHome(int buttonTag, int panelTag) {
        seconds(2.5);
        // The handler gets a bare item that carries just the tag, so this press does not go
        // through touch handling. Only the alert buttons are tested with a finger.
        auto item = MenuItem::create();
        item->setTag(buttonTag);
        home_->buttonRealAction(item.get());
        seconds(2.5);  // the panel's drop-in
        // The cast gives null when the child under the tag is of another type, so callers assert
        // the result before using it.
        return dynamic_cast<Panel*>(home_->getChildByTag(panelTag));
    }
    static AlertLayer* alertOn(Node* panel, int tag) { return dynamic_cast<AlertLayer*>(panel->getChildByTag(tag)); }
    // A finger on the alert's button: the panel hears it and takes the alert away.
    void tapButton(Node* panel, int alertTag, int buttonTag) {
        RefPtr<Node> keep(panel);  // a logout takes the panel away
        AlertLayer* alert = alertOn(panel, alertTag);
        ASSERT_NE(alert, nullptr) << "alert " << alertTag;
        // The tap goes to the button's centre as worked out from the alert itself, so it lands
        // only if the drawn place and the touched place agree at this window size.
        harness_->tap(alertButtonCentre(alert, buttonTag));
        frame();
        EXPECT_EQ(alertOn(panel, alertTag), nullptr) << "the tap on button " << buttonTag << " of alert " << alertTag
                                                     << " did not reach it";
    }
    // Calls the settings handler directly, so a failure in these tests points at the alert and not
    // at the settings' own buttons.
    static void press(SetupLayer* settings, int tag) {
        auto item = MenuItem::create();
        item->setTag(tag);
        settings->buttonAction(item.get());
    }

    std::unique_ptr<RankingArt> art_;
    // Not owned. Once home has been left this pointer must not be followed, so tests then ask
    // home() instead.
    IntroLayer* home_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Windows, HomePanelsAtWindowSize, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(HomePanelsAtWindowSize, TheSettingsAlertsStandCentredAndTheirButtonsTakeTheTouch) {
    auto* settings = openFromHome<SetupLayer>(IntroLayer::kSettingButtonTag, IntroLayer::kSettingsTag);
    ASSERT_NE(settings, nullptr);

    press(settings, SetupLayer::kWithdrawalButton);
    expectAlertFits(alertOn(settings, SetupLayer::kWithdrawalAlert), windowSize());
    tapButton(settings, SetupLayer::kWithdrawalAlert, AlertLayer::kNoTag);
    EXPECT_EQ(settings->withdrawal(), SetupLayer::Withdrawal::None) << "no is no";

    // The failure is set up before the press, because the press is what sends the logout request.
    fail("Logout");
    press(settings, SetupLayer::kLogoutButton);
    ASSERT_TRUE(framesUntil([&] { return alertOn(settings, SetupLayer::kLogoutFailedAlert) != nullptr; }));
    expectAlertFits(alertOn(settings, SetupLayer::kLogoutFailedAlert), windowSize());
    // The service must answer again before yes is tapped: that tap repeats the logout, which would
    // otherwise fail a second time.
    heal();
    tapButton(settings, SetupLayer::kLogoutFailedAlert, AlertLayer::kYesTag);
    EXPECT_TRUE(framesUntil([&] { return home() == nullptr; })) << "the retried logout leaves home";
}

TEST_P(HomePanelsAtWindowSize, TheMessageBoxAlertsStandCentredAndTheirButtonsTakeTheTouch) {
    auto* box = openFromHome<MessageBoxLayer>(IntroLayer::kMessageButtonTag, IntroLayer::kMessageBoxTag);
    ASSERT_NE(box, nullptr);
    fail("AcceptAllGameMessages");
    box->receiveAllButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return alertOn(box, MessageBoxLayer::kAcceptAllFailedAlert) != nullptr; }));
    expectAlertFits(alertOn(box, MessageBoxLayer::kAcceptAllFailedAlert), windowSize());
    heal();
    // Forgets the failed request, so that the count of 1 below can only be the one sent by the
    // confirm.
    clearActions();
    tapButton(box, MessageBoxLayer::kAcceptAllFailedAlert, AlertLayer::kYesTag);
    EXPECT_TRUE(framesUntil([&] { return count("AcceptAllGameMessages") == 1; })) << "the confirm receives all again";
}

TEST_P(HomePanelsAtWindowSize, MyRoomOpensOnceHomesPanelsHaveRisen) {
    seconds(2.5);
    // The position at rest, read after the drop-in; taken earlier, the panel would still be moving
    // and the comparison below would mean nothing.
    const Point upperDown = home_->upperPanel()->getPosition();
    auto item = MenuItem::create();
    item->setTag(IntroLayer::kMyRoomTag);
    // This goes through buttonAction, which lets the panels rise first, while openFromHome calls
    // buttonRealAction and gets its panel without that step.
    home_->buttonAction(item.get());
    seconds(0.2);
    EXPECT_EQ(home(), home_) << "my room waits for the panels";
    // The y axis points up, so a panel on its way out has a larger y than at rest.
    EXPECT_GT(home_->upperPanel()->getPositionY(), upperDown.y) << "the upper panel rises";
    seconds(0.4);
    EXPECT_NE(topLayer<MyRoomLayer>(), nullptr);
}

// The message box's list clips its rows to its place on the board, at the window's scale.
TEST_P(HomePanelsAtWindowSize, TheMessageBoxListClipsItsRowsToItsPlaceOnTheBoard) {
    auto* box = openFromHome<MessageBoxLayer>(IntroLayer::kMessageButtonTag, IntroLayer::kMessageBoxTag);
    ASSERT_NE(box, nullptr);
    TableView* list = box->table();
    ASSERT_NE(list, nullptr);
    // Draws one frame with the box in place, so the draw list read below holds its clip.
    frame();
    const Point origin = list->convertToWorldSpace({0, 0});
    const float s = Common::sharedUtil().screenScale();
    const DrawCommand* clip = nullptr;  // home's ranking below clips too
    // The clip is recognised by its corner lying within one pixel of the list's. The loop runs on
    // after a match, so the last such clip is kept.
    for (const DrawCommand& command : harness_->drawList().commands())
        if (command.kind == DrawKind::PushScissor && command.scissor.origin.distance(origin) < 1) clip = &command;
    ASSERT_NE(clip, nullptr) << "no clip at the list's corner " << origin.x << ", " << origin.y;
    // The expected width follows the scale: 546 pixels at a scale of 1, 273 at a scale of 0.5. One
    // pixel of rounding is allowed.
    EXPECT_NEAR(clip->scissor.size.width, 273 * 2 * s, 1) << "the clip is the list's width at the window's scale";
    EXPECT_NEAR(list->getViewSize().width, 273 * 2 * s, 1);
}
