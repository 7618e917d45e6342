#include "app/LoadLayer.h"

#include <algorithm>

#include "bridge/GameUserInfo.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Menu.h"
#include "server/DeviceTokenRoute.h"
#include "social/EventNoticeLayer.h"
#include "social/HomeFixture.h"
#include "social/PictureCache.h"
#include "support/SceneSearch.h"

namespace {

// The message server's answers, given to setMessageAnswer. EventType decides what happens:
// checkVersion and maintenance can hold the loading screen, while a notice opens a board.
constexpr const char* kCheckVersion = "{\"success\":true,\"event\":[{\"EventType\":\"checkVersion\",\"EventId\":\"v\"}]}";
constexpr const char* kMaintenance = "{\"success\":true,\"event\":[{\"EventType\":\"maintenance\",\"EventId\":\"m\"}]}";
// ImageName has to match the name given to cacheNoticePicture, and EventId is what shownEventId
// reports while this notice is open.
constexpr const char* kOneNotice =
    "{\"success\":true,\"event\":[{\"EventType\":\"notice\",\"EventId\":\"w\",\"ImageName\":\"event_welcome.png\"}]}";

// The centre, in window points, of the button of the first menu with this tag below root.
Vec2 buttonCentre(Node* root, int menuTag) {
    // A negative x means nothing found yet, and stays so if no menu matches, which tapButton
    // checks. The search still visits the remaining nodes, but the x test keeps the first match.
    Vec2 centre{-1, -1};
    SceneSearch::forEachShown(root, [&](Node& node) {
        auto* menu = dynamic_cast<Menu*>(&node);
        if (centre.x < 0 && menu && menu->getTag() == menuTag && !menu->getChildren().empty())
            centre = SceneSearch::centre(*menu->getChildren().front());
    });
    return centre;
}

} // namespace

class LoadLayerTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        setPlayer(1000, 10, 0, 5);
    }
    // The alert's confirm button, as a tap on it reports it.
    void confirm(LoadLayer* layer, int tag) {
        // A failed assertion here leaves only this helper, not the test that called it. The action
        // is called on the layer directly, so it works even where a real touch would be blocked.
        AlertLayer* shown = alert(layer, tag);
        ASSERT_NE(shown, nullptr) << "alert " << tag;
        layer->alertButtonAction(shown, AlertLayer::kYesButton);
    }
};

TEST_F(LoadLayerTest, ChainLoadsInOrderSendsTheDeviceTokenAndGoesHome) {
    // The token has to be in place before loading starts, because the chain sends it along the
    // way.
    app().deviceToken = "push-token-of-this-phone";
    LoadLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(framesUntil([this] { return home() != nullptr; }));
    // Home asks for the record again when it enters; the loading chain came before.
    std::vector<std::string> expected{"LoadGameInfo", "LoadGameUserInfo", "LoadGameFriends"};
    std::vector<std::string> sent = actions();
    // Fewer than three entries would make begin() + 3 below run past the end, so this has to stop
    // the test.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3), expected);
    EXPECT_EQ(layer->progress(), LoadLayer::kAllDone);
    ASSERT_EQ(messageRequests().size(), 1u);
    EXPECT_EQ(messageRequests()[0], "{\"KakaoId\":" + GameUserInfo::getInstance().userId + "}");
    std::string session = UserDefault::getInstance().getStringForKey("access_token");
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(messageAuthorizations(), std::vector<std::string>{"Bearer " + session}) << "the session proves the id";
    long long me = std::stoll(GameUserInfo::getInstance().userId);
    // The token is stored some time after home appears, so the test polls the service's store
    // instead of reading it once.
    ASSERT_TRUE(framesUntil([&] { return !DeviceTokenRoute::storedToken(*service_, me).empty(); }));
    EXPECT_EQ(DeviceTokenRoute::storedToken(*service_, me), "push-token-of-this-phone");
}

TEST_F(LoadLayerTest, NoMessageServerStillGoesHome) {
    // A message server that is down (the answer is no JSON) leaves no events and no reward.
    setMessageAnswer("<html>down</html>");
    startLoading();
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
}

TEST_F(LoadLayerTest, AFailedStepShowsTheConnectionAlertAndConfirmRepeatsOnlyIt) {
    struct Case {
        const char* action;
        int alertTag;
    };
    for (Case c : {Case{"LoadGameInfo", LoadLayer::kGameInfoAlert}, Case{"LoadGameUserInfo", LoadLayer::kUserInfoAlert},
                   Case{"LoadGameFriends", LoadLayer::kFriendsAlert}}) {
        SCOPED_TRACE(c.action);
        harness_->director().reset();
        clearActions();
        fail(c.action);
        LoadLayer* layer = startLoading();
        ASSERT_TRUE(framesUntil([&] { return alert(layer, c.alertTag) != nullptr; }));
        frames(5);
        EXPECT_EQ(home(), nullptr) << "no home after a failure";
        std::vector<std::string> before = actions();
        heal();
        confirm(layer, c.alertTag);
        // Home asks for the record and then the friends again once it is there, a frame or more
        // later; both are waited for, so that none reaches the next case.
        auto sent = [&](const char* step) { return (std::string(step) == c.action ? 2 : 1) + 1; };
        ASSERT_TRUE(framesUntil([&] {
            return home() != nullptr && count("LoadGameUserInfo") == sent("LoadGameUserInfo") &&
                   count("LoadGameFriends") == sent("LoadGameFriends");
        }));
        std::vector<std::string> after = actions();
        after.erase(std::find(after.rbegin(), after.rend(), "LoadGameUserInfo").base() - 1, after.end());  // home's
        ASSERT_GT(after.size(), before.size());
        EXPECT_EQ(after[before.size()], c.action) << "the failed step is the one repeated";
        for (const char* step : {"LoadGameInfo", "LoadGameUserInfo", "LoadGameFriends"})
            EXPECT_EQ(std::count(after.begin(), after.end(), step), std::string(step) == c.action ? 2 : 1) << step;
    }
}

TEST_F(LoadLayerTest, AnOlderApplicationIsBlockedUntilItIsUpdated) {
    setMessageAnswer(kCheckVersion);
    host_->version = HostOperations::versionFloat(ZUMBLO_VERSION) - 0.05f;  // the service asks for this build's
    LoadLayer* layer = startLoading();
    ASSERT_TRUE(framesUntil([&] { return alert(layer, LoadLayer::kNewVersionAlert) != nullptr; }));
    seconds(2);
    EXPECT_EQ(home(), nullptr);
    EXPECT_NE(layer->progress() & LoadLayer::kEventMessagesLoaded, 0);
    EXPECT_EQ(layer->progress() & LoadLayer::kEventsDone, 0);

    // Confirm opens the store page and asks again a second later; now the version is current.
    host_->version = HostOperations::versionFloat(ZUMBLO_VERSION);
    clearActions();
    confirm(layer, LoadLayer::kNewVersionAlert);
    frames(2);
    EXPECT_EQ(host_->opened.size(), 1u) << "the host opens the store page";
    EXPECT_TRUE(actions().empty()) << "the web view is the host's, not the service's";
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
    EXPECT_EQ(actions()[0], "LoadGameInfo");
}

// The boundary case: only a version below the required one blocks, an equal one passes.
TEST_F(LoadLayerTest, TheSameVersionAsTheMinimumIsNotBlocked) {
    setMessageAnswer(kCheckVersion);
    LoadLayer* layer = startLoading();
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
    EXPECT_EQ(alert(layer, LoadLayer::kNewVersionAlert), nullptr);
}

TEST_F(LoadLayerTest, MaintenanceBlocksUntilItIsOver) {
    setMessageAnswer(kMaintenance);
    LoadLayer* layer = startLoading();
    ASSERT_TRUE(framesUntil([&] { return alert(layer, LoadLayer::kMaintenanceAlert) != nullptr; }));
    // The server still answers with maintenance at this first confirm, so the retry has to end at
    // the same alert.
    confirm(layer, LoadLayer::kMaintenanceAlert);
    // Still under maintenance: the board comes back after the retry.
    ASSERT_TRUE(framesUntil([&] { return alert(layer, LoadLayer::kMaintenanceAlert) != nullptr; }));
    EXPECT_EQ(home(), nullptr);
    // An event type that asks for nothing here lets the next retry through to home.
    setMessageAnswer("{\"success\":true,\"event\":[{\"EventType\":\"other\"}]}");
    clearActions();
    confirm(layer, LoadLayer::kMaintenanceAlert);
    // Thirty frames have to stay short of the retry's delay; a request among them would mean it
    // was sent at once.
    frames(30);
    EXPECT_TRUE(actions().empty()) << "the retry waits a second";
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
}

// The loading screen with the generated sheets, so that locks and veils cover the window as a
// player sees them, and touched through the engine's touch path.
class LoadLayerTouchTest : public LoadLayerTest {
protected:
    void SetUp() override {
        LoadLayerTest::SetUp();
        savedSearchPaths_ = FileUtils::getInstance().searchPaths();
        FileUtils::getInstance().addSearchPath(std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/", true);
    }
    void TearDown() override {
        // The scenes go before the sprite frames and search paths they use. Both belong to shared
        // instances, so anything left here would reach the tests that follow.
        harness_->director().reset();
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
        LoadLayerTest::TearDown();
    }
    // A notice picture as if fetched before (the loopback server here serves none).
    static void cacheNoticePicture(const std::string& name) {
        auto bytes = FileUtils::readData(std::string(ZUMBLO_BINARY_DIR) + "/assets/event/ver1.2/" + name);
        ASSERT_TRUE(bytes && !bytes->empty()) << name;
        // The file is stored under the path derived from the notice's own picture address, which
        // is where the layer looks for it.
        ASSERT_TRUE(PictureCache::store(PictureCache::imagePath(EventNoticeLayer::pictureUrl(name)), *bytes));
    }
    // Null while no notice board is open, which the tests use as the sign that it is still
    // waiting.
    static EventNoticeLayer* notices(LoadLayer* layer) {
        return dynamic_cast<EventNoticeLayer*>(layer->getChildByTag(LoadLayer::kNoticeTag));
    }
    // Unlike confirm, this sends a real tap at the button's position, so whatever lies on top
    // receives it first.
    void tapButton(Node* root, int menuTag) {
        Vec2 at = buttonCentre(root, menuTag);
        ASSERT_GE(at.x, 0) << "no button " << menuTag;
        harness_->tap(at);
        frame();
    }

private:
    std::vector<std::string> savedSearchPaths_;
};

TEST_F(LoadLayerTouchTest, TheFriendsAlertAnswersItsConfirmWhenTheNoticesArriveAndTheNoticesAnswerAfterIt) {
    cacheNoticePicture("event_welcome.png");
    setMessageAnswer(kOneNotice);
    fail("LoadGameFriends");
    holdMessages();  // the friends step's failure first, then the notices, on every machine
    LoadLayer* layer = startLoading();
    ASSERT_TRUE(framesUntil([&] { return alert(layer, LoadLayer::kFriendsAlert) != nullptr; }));
    releaseMessages();
    ASSERT_TRUE(framesUntil([&] {
        return alert(layer, LoadLayer::kFriendsAlert) && (layer->progress() & LoadLayer::kEventMessagesLoaded);
    }));
    frames(5);
    EXPECT_EQ(notices(layer), nullptr) << "the notices wait for the alert's confirm";

    // The friends step fails again: its new alert stands over the notice that opened meanwhile.
    tapButton(alert(layer, LoadLayer::kFriendsAlert), AlertLayer::kYesTag);
    EXPECT_EQ(count("LoadGameFriends"), 2) << "the confirm answered";
    ASSERT_NE(notices(layer), nullptr);
    EXPECT_EQ(notices(layer)->shownEventId(), "w");
    ASSERT_TRUE(framesUntil([&] { return alert(layer, LoadLayer::kFriendsAlert) != nullptr; }));
    tapButton(notices(layer), EventNoticeLayer::kCloseTag);
    EXPECT_EQ(notices(layer)->shownEventId(), "w") << "the notice under the alert takes no touch";

    heal();
    tapButton(alert(layer, LoadLayer::kFriendsAlert), AlertLayer::kYesTag);
    ASSERT_TRUE(framesUntil([&] { return (layer->progress() & LoadLayer::kFriendsLoaded) != 0; }));
    EXPECT_EQ(count("LoadGameFriends"), 3);
    EXPECT_EQ(home(), nullptr) << "home waits for the notice";
    tapButton(notices(layer), EventNoticeLayer::kCloseTag);
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
}
