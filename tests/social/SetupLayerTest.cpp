/*
 * Drives the settings panel over a running home screen: switches are activated, other buttons are
 * pressed by tag, and alerts are answered through the panel's own handler. Effects are checked in
 * the panel's children, in the application and player records, in the requests counted and in the
 * service's tables. Logout and withdrawal end in a call to the panel's delegate, which a recorder
 * counts. Failures are injected into one request at a time and then healed, so a test can follow
 * the retry offered by an alert to its end.
 */
#include "social/SetupLayer.h"

#include <gtest/gtest.h>

#include "bridge/GameUserInfo.h"
#include "engine/director/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "host/desktop/DesktopHostOperations.h"
#include "profile/JxCommonUtil.h"
#include "server/MessageRoute.h"
#include "social/EventNoticeLayer.h"
#include "social/HomeFixture.h"
#include "social/RankingArt.h"

namespace {

// Counts calls instead of setting flags, so a logout reported twice shows up as 2.
struct SetupRecorder : SetupLayerDelegate {
    int exits = 0;
    int logouts = 0;
    void setupLayerExit(SetupLayer*) override { ++exits; }
    void setupLayerLogout(SetupLayer*) override { ++logouts; }
};

} // namespace

class SetupLayerTest : public HomeFixture {
protected:
    // The base comes first because the art takes its measures from the director's window size. The
    // sheets follow the art, which adds the search path they are found on. The art also empties
    // the player record, so a test sets its player after this.
    void SetUp() override {
        HomeFixture::SetUp();
        art_ = std::make_unique<RankingArt>();
        for (const char* sheet : {"setup.plist", "common.plist", "play.plist"})
            SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet);
        app().setConfigDic(content());
    }
    // Reverse order of SetUp: the art restores the search paths, the heart interval and the
    // content tables before the base is taken down.
    void TearDown() override {
        art_.reset();
        HomeFixture::TearDown();
    }
    // The panel is added to the running scene, not to home, and reports to the recorder, so home
    // does not react to a logout here. The scene keeps the panel alive; the returned pointer is
    // valid until it is removed.
    SetupLayer* open() {
        auto layer = SetupLayer::create();
        layer->setDelegate(&recorder_);
        Director::getInstance().getRunningScene()->addChild(layer, 100);
        frame();
        return layer.get();
    }
    SetupLayer* enterSettings() {
        setPlayer(0, 0, 0, 5);
        // Only an EXPECT is possible in a function that returns a value, so a missing home is
        // reported but does not stop the test.
        EXPECT_NE(reachHome(), nullptr);
        // Drops the requests of login and loading, so that the counts in the tests start at zero.
        clearActions();
        return open();
    }
    // Activates the switch's own item, so its shown state takes part. Compare press, which hands
    // the panel a bare item carrying just a tag.
    static void touch(SetupLayer* layer, int tag) {
        MenuItem* item = layer->switchItem(tag);
        ASSERT_NE(item, nullptr);
        item->activate();
    }
    // The alert must be a direct child of the panel under the given tag. A missing alert fails
    // with its tag in the message but ends only this helper.
    void answer(SetupLayer* layer, int tag, int button) {
        auto* shown = dynamic_cast<AlertLayer*>(layer->getChildByTag(tag));
        ASSERT_NE(shown, nullptr) << "alert " << tag;
        layer->alertButtonAction(shown, button);
    }
    static void press(SetupLayer* layer, int tag) {
        auto item = MenuItem::create();
        item->setTag(tag);
        layer->buttonAction(item.get());
    }
    // Counts the player accounts in the service, without friends. The starting -1 keeps a query
    // that gave no row from passing for zero accounts.
    int accounts() {
        int n = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            for (const StoreRow& row : store.query("SELECT COUNT(*) FROM accounts WHERE kind = 0")) n = std::stoi(row.text(0));
        });
        return n;
    }

    SetupRecorder recorder_;
    std::unique_ptr<RankingArt> art_;
};

TEST_F(SetupLayerTest, SwitchedOffEffectsShowOffWhenThePanelOpensAgain) {
    SetupLayer* layer = enterSettings();
    touch(layer, SetupLayer::kEffectsSwitch);
    EXPECT_TRUE(app().getFxMute());
    touch(layer, SetupLayer::kMusicSwitch);
    EXPECT_TRUE(app().getBgmMute());
    layer->removeFromParent();
    // A new panel knows nothing of the old one's switches, so index 1, the off position, can come
    // only from the state kept by the application.
    SetupLayer* again = open();
    EXPECT_EQ(dynamic_cast<MenuItemToggle*>(again->switchItem(SetupLayer::kEffectsSwitch))->getSelectedIndex(), 1u);
    EXPECT_EQ(dynamic_cast<MenuItemToggle*>(again->switchItem(SetupLayer::kMusicSwitch))->getSelectedIndex(), 1u);
    // One touch on the reopened switch must turn the sound on again; had it been shown in the
    // wrong position, the touch would mute what is already muted.
    touch(again, SetupLayer::kEffectsSwitch);
    EXPECT_FALSE(app().getFxMute());
}

// The id plate reaches 4 px below the player's id: the withdrawal button's face starts below it.
TEST_F(SetupLayerTest, TheWithdrawalButtonStandsClearBelowThePlayersIdPlate) {
    SetupLayer* layer = enterSettings();
    seconds(2.5);  // lowered
    Node* board = layer->getChildByTag(SetupLayer::kBoardTag);
    ASSERT_NE(board, nullptr);
    // Both boxes are in window coordinates and leave out the pictures' empty margins, so they can
    // be compared although the nodes differ. Y grows upwards: with the id's bottom at 200, the
    // face's top may be at most 196.
    const Rect id = RankingArt::drawnBox(board->getChildByTag(SetupLayer::kUserIdTag));
    const Rect face = RankingArt::drawnBox(board->getChildByTag(SetupLayer::kWithdrawalButton));
    EXPECT_LE(face.maxY(), id.minY() - 4) << "face top " << face.maxY() << ", id bottom " << id.minY();
    EXPECT_LT(face.minX(), id.minX()) << "the id stands over the button";
}

TEST_F(SetupLayerTest, TheMessageSwitchAsksOnlyWhenTurningMessagesOff) {
    SetupLayer* layer = enterSettings();
    ASSERT_TRUE(layer->messageSwitchShowsOn());
    touch(layer, SetupLayer::kMessageSwitch);
    ASSERT_NE(layer->getChildByTag(SetupLayer::kMessageOffAlert), nullptr);
    // Gives a request sent too early the time to be recorded; without these frames the zero below
    // would prove little.
    frames(2);
    EXPECT_EQ(count("BlockMessage"), 0) << "nothing is sent before the answer";
    answer(layer, SetupLayer::kMessageOffAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return !layer->messageSwitchShowsOn(); }));
    EXPECT_TRUE(GameUserInfo::getInstance().messageBlocked);

    touch(layer, SetupLayer::kMessageSwitch);
    EXPECT_EQ(layer->getChildByTag(SetupLayer::kMessageOffAlert), nullptr) << "unblocking asks nothing";
    ASSERT_TRUE(framesUntil([&] { return layer->messageSwitchShowsOn(); }));
    // Blocking and unblocking use the same action, so two means one request for each direction.
    EXPECT_EQ(count("BlockMessage"), 2);
}

TEST_F(SetupLayerTest, AddressesAreEncodedThenQuotedForTheWebView) {
    // Each value is encoded before the whole address is quoted, so the only bare quotes left are
    // the outer pair. In the id, & becomes %26, = becomes %3D and each quote %22; the version 1.5
    // is written with two decimals as 1.50; the Korean letter becomes its three UTF-8 bytes and
    // the backslash %5C.
    EXPECT_EQ(SetupLayer::mailFormAddress("http://w/", "12&x=\"3\"", 1.5f, "Pixel 7 \"한\"\\"),
              "\"http://w/mail_form_M.php?userId=12%26x%3D%223%22&ver=1.50&info=Pixel%207%20%22%ED%95%9C%22%5C\"");
    // On the desktop the host opens both pages in the player's browser.
    std::vector<std::vector<std::string>> launched;
    // The launcher only notes its arguments, so no browser starts. It refers to the local list, so
    // the previous host operations must be back before this test ends.
    auto previous = HostOperations::install(std::make_shared<DesktopHostOperations>([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    }));
    SetupLayer* layer = enterSettings();
    press(layer, SetupLayer::kMailButton);
    press(layer, SetupLayer::kCommunityButton);
    ASSERT_TRUE(framesUntil([&] { return launched.size() == 2; }));
    HostOperations::install(previous);
    const std::string mail = launched[0].back(), community = launched[1].back();
    EXPECT_EQ(launched[0].front(), "xdg-open");
    // A match at position 0 means the address starts with the server root: the quotes meant for
    // the web view are not passed to the desktop launcher.
    EXPECT_EQ(mail.rfind(app().assetServerRoot + "web/mail_form_M.php?userId=", 0), 0u) << mail;
    EXPECT_EQ(community, app().assetServerRoot + "community/");
}

// The event button shows the notices the loading showed, and says there is none only when none runs.
TEST_F(SetupLayerTest, TheEventButtonShowsTheRunningEvents) {
    SetupLayer* layer = enterSettings();
    // Set after home is reached, so that nothing from the loading remains in the list.
    JxCommonUtil::setActionEvent(Array::create().get());
    press(layer, SetupLayer::kEventButton);
    EXPECT_NE(layer->getChildByTag(SetupLayer::kNoEventAlert), nullptr);
    answer(layer, SetupLayer::kNoEventAlert, AlertLayer::kYesButton);

    auto events = Array::create();
    auto event = Dictionary::create();
    event->setText("EventId", "7");
    event->setText("ImageName", "event_welcome.png");
    events->addObject(event);
    JxCommonUtil::setActionEvent(events.get());
    // The same open panel is pressed again, so it has to read the events at each press and not
    // once when it is created.
    press(layer, SetupLayer::kEventButton);
    EXPECT_EQ(layer->getChildByTag(SetupLayer::kNoEventAlert), nullptr);
    auto* notices = dynamic_cast<EventNoticeLayer*>(layer->getChildByTag(SetupLayer::kNoticesTag));
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices->noticeCount(), 1u);
}

TEST_F(SetupLayerTest, LogoutTellsTheOpenerOnceTheServiceAnswered) {
    SetupLayer* layer = enterSettings();
    fail("Logout");
    press(layer, SetupLayer::kLogoutButton);
    ASSERT_TRUE(framesUntil([&] { return layer->getChildByTag(SetupLayer::kLogoutFailedAlert) != nullptr; }));
    EXPECT_EQ(recorder_.logouts, 0);
    heal();
    answer(layer, SetupLayer::kLogoutFailedAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return recorder_.logouts == 1; }));
    // One request that failed and one from the retry; the recorder was told only after the second.
    EXPECT_EQ(count("Logout"), 2);
}

TEST_F(SetupLayerTest, AWithdrawalWhoseDeleteUserFailsStartsOverAndThenDeletesTheAccount) {
    SetupLayer* layer = enterSettings();
    // Copied, because the withdrawal and the later login change the record.
    std::string oldId = GameUserInfo::getInstance().userId;
    fail("DeleteUser");
    press(layer, SetupLayer::kWithdrawalButton);
    answer(layer, SetupLayer::kWithdrawalAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return layer->getChildByTag(SetupLayer::kDeleteUserFailedAlert) != nullptr; }));
    EXPECT_EQ(count("DeleteUser"), 1);
    EXPECT_EQ(count("Unregister"), 0);
    heal();
    answer(layer, SetupLayer::kDeleteUserFailedAlert, AlertLayer::kYesButton);
    // Checked without a frame in between: the answer itself must put the withdrawal back to its
    // first step, not to the one that failed.
    EXPECT_EQ(layer->withdrawal(), SetupLayer::Withdrawal::DeletingMessages) << "from step 1 again";
    ASSERT_TRUE(framesUntil([&] { return recorder_.logouts == 1; }));
    // The Unregister request carries a DeleteUser of its own: its answer must not start step 3 again.
    EXPECT_EQ(count("DeleteUser"), 3);
    EXPECT_EQ(count("Unregister"), 1);
    EXPECT_EQ(accounts(), 0) << "the account is gone from the service";

    // A late second answer of an earlier step runs nothing again.
    KakaoResponseHandler::getInstance().onSuccessComplete("{\"action\":\"DeleteUser\",\"result\":{}}");
    frames(2);
    EXPECT_EQ(count("Unregister"), 1);
    EXPECT_EQ(recorder_.logouts, 1);

    // Logging in again must create an account, since the old one no longer exists in the service.
    bridge().login({}, {});
    frames(3);
    bridge().loadGameUserInfo({}, {}, -1);
    frames(3);
    EXPECT_FALSE(GameUserInfo::getInstance().userId.empty());
    EXPECT_NE(GameUserInfo::getInstance().userId, oldId) << "a new login makes a new player";
}

// Step 1 asks the message server to delete all of the player's gifts (MessageId -1); only its
// success leads on to DeleteUser, and a failure is retried from its alert.
TEST_F(SetupLayerTest, WithdrawalStepOneDeletesEveryEventMessageOfThePlayerFirst) {
    SetupLayer* layer = enterSettings();
    long long userId = std::stoll(GameUserInfo::getInstance().userId);
    MessageRoute::addGift(*service_, userId, "honey", 500);
    MessageRoute::addGift(*service_, userId, "diamond", 2);
    auto gifts = [&] {
        long long n = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            n = store.queryInteger("SELECT COUNT(*) FROM event_messages WHERE user_id = ?", {userId});
        });
        return n;
    };
    ASSERT_EQ(gifts(), 2);

    // Points just the message server at a path that does not answer. The game service still works,
    // so a DeleteUser sent too early would be counted.
    UserDefault::getInstance().setStringForKey("message_server_url", app().assetServerRoot + "no/such/server/");
    press(layer, SetupLayer::kWithdrawalButton);
    answer(layer, SetupLayer::kWithdrawalAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return layer->getChildByTag(SetupLayer::kDeleteMessagesFailedAlert) != nullptr; }));
    EXPECT_EQ(count("DeleteUser"), 0) << "no step 2 without step 1";
    EXPECT_EQ(gifts(), 2);

    UserDefault::getInstance().setStringForKey("message_server_url", "");
    // Confirming the alert repeats step 1 and carries on through the remaining steps; the
    // withdrawal button is not pressed a second time.
    answer(layer, SetupLayer::kDeleteMessagesFailedAlert, AlertLayer::kYesButton);
    ASSERT_TRUE(framesUntil([&] { return recorder_.logouts == 1; }));
    EXPECT_EQ(gifts(), 0);
    EXPECT_EQ(accounts(), 0);
}

TEST(SetupLogoutButton, ItsPictureAndScaleFollowTheWindowWidth) {
    struct Case {
        float width;
        const char* frame;
        float scaleTimesS;
    };
    // The pairs stand on both sides of each limit: up to 620 the small picture, from 621 to 950
    // the large one, from 951 the small one again at twice the size.
    for (const Case& c : {Case{600, "logout_small_01.png", 1}, Case{620, "logout_small_01.png", 1},
                          Case{621, "logout_01.png", 1}, Case{950, "logout_01.png", 1},
                          Case{951, "logout_small_01.png", 2}}) {
        SCOPED_TRACE(c.width);
        EngineHarness harness(Size{c.width, c.width * 1.5f}, TimeValue{1'700'000'000, 0});
        RankingArt art;
        SpriteFrameCache::getInstance().addSpriteFramesWithFile("setup.plist");
        // Has to come before the panel is created, because the picture and scale are read straight
        // after creation, with no frame in between.
        Common::resetShared({c.width, c.width * 1.5f});
        auto layer = SetupLayer::create();
        Node* board = layer->getChildByTag(SetupLayer::kBoardTag);
        // The menu and the item inside it carry the same tag: the first lookup finds the menu on
        // the board, the second its item.
        auto* item = dynamic_cast<MenuItemSprite*>(
            board->getChildByTag(SetupLayer::kLogoutButton)->getChildByTag(SetupLayer::kLogoutButton));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(RankingArt::shows(item->getNormalImage(), c.frame));
        // The item's own scale is divided by the screen scale, so the product is the plain factor:
        // 1, or 2 in the widest case.
        EXPECT_FLOAT_EQ(item->getScale() * Common::sharedUtil().screenScale(), c.scaleTimesS);
    }
}

TEST_F(SetupLayerTest, HomeOpensTheSettingsAndALogoutReturnsBelowHomeAndLoading) {
    setPlayer(0, 0, 0, 5);
    IntroLayer* layer = reachHome();
    ASSERT_NE(layer, nullptr);
    auto item = MenuItem::create();
    item->setTag(IntroLayer::kSettingButtonTag);
    layer->buttonRealAction(item.get());
    auto* settings = dynamic_cast<SetupLayer*>(layer->getChildByTag(IntroLayer::kSettingsTag));
    ASSERT_NE(settings, nullptr);
    // Home must stop reacting while the settings cover it, and become active again once they are
    // gone.
    EXPECT_FALSE(layer->isActive());
    settings->backButtonAction(nullptr);
    ASSERT_TRUE(framesUntil([&] { return layer->getChildByTag(IntroLayer::kSettingsTag) == nullptr; }));
    EXPECT_TRUE(layer->isActive());

    layer->buttonRealAction(item.get());
    settings = dynamic_cast<SetupLayer*>(layer->getChildByTag(IntroLayer::kSettingsTag));
    ASSERT_NE(settings, nullptr);
    press(settings, SetupLayer::kLogoutButton);
    // Here home itself is the panel's delegate, unlike in the tests above, so the logout has to
    // remove both home and the loading layer. The home pointer must not be used after this.
    ASSERT_TRUE(framesUntil([&] { return home() == nullptr && loadLayer() == nullptr; }));
    EXPECT_TRUE(Director::getInstance().getRunningScene()->getChildren().empty())
        << "the (empty) screen under loading, the login's place, is shown";
    EXPECT_EQ(count("Logout"), 1);
}
