#include "app/LoadLayer.h"

#include <algorithm>

#include "bridge/GameUserInfo.h"
#include "engine/platform/UserDefault.h"
#include "server/DeviceTokenRoute.h"
#include "social/HomeFixture.h"

namespace {

constexpr const char* kCheckVersion = "{\"success\":true,\"event\":[{\"EventType\":\"checkVersion\",\"EventId\":\"v\"}]}";
constexpr const char* kMaintenance = "{\"success\":true,\"event\":[{\"EventType\":\"maintenance\",\"EventId\":\"m\"}]}";

} // namespace

class LoadLayerTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        setPlayer(1000, 10, 0, 5);
    }
    // The alert's confirm button, as a tap on it reports it.
    void confirm(LoadLayer* layer, int tag) {
        AlertLayer* shown = alert(layer, tag);
        ASSERT_NE(shown, nullptr) << "alert " << tag;
        layer->alertButtonAction(shown, AlertLayer::kYesButton);
    }
};

TEST_F(LoadLayerTest, ChainLoadsInOrderSendsTheDeviceTokenAndGoesHome) {
    app().deviceToken = "push-token-of-this-phone";
    LoadLayer* layer = startLoading();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(framesUntil([this] { return home() != nullptr; }));
    // Home asks for the record again when it enters; the loading chain came before.
    std::vector<std::string> expected{"LoadGameInfo", "LoadGameUserInfo", "LoadGameFriends"};
    std::vector<std::string> sent = actions();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3), expected);
    EXPECT_EQ(layer->progress(), LoadLayer::kAllDone);
    ASSERT_EQ(messageRequests().size(), 1u);
    EXPECT_EQ(messageRequests()[0], "{\"KakaoId\":" + GameUserInfo::getInstance().userId + "}");
    std::string session = UserDefault::getInstance().getStringForKey("access_token");
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(messageAuthorizations(), std::vector<std::string>{"Bearer " + session}) << "the session proves the id";
    long long me = std::stoll(GameUserInfo::getInstance().userId);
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
        ASSERT_TRUE(framesUntil([this] { return home() != nullptr; }));
        std::vector<std::string> after = actions();
        after.pop_back();  // home's own record request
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
    EXPECT_EQ(actions(), std::vector<std::string>{"WebView"});
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
    EXPECT_EQ(actions()[1], "LoadGameInfo");
}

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
    confirm(layer, LoadLayer::kMaintenanceAlert);
    // Still under maintenance: the board comes back after the retry.
    ASSERT_TRUE(framesUntil([&] { return alert(layer, LoadLayer::kMaintenanceAlert) != nullptr; }));
    EXPECT_EQ(home(), nullptr);
    setMessageAnswer("{\"success\":true,\"event\":[{\"EventType\":\"other\"}]}");
    clearActions();
    confirm(layer, LoadLayer::kMaintenanceAlert);
    frames(30);
    EXPECT_TRUE(actions().empty()) << "the retry waits a second";
    EXPECT_TRUE(framesUntil([this] { return home() != nullptr; }));
}
