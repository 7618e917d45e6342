#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameFriends.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "host/HostAnswerRouter.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "main/GameServiceConnection.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "social/EventMessageLoader.h"
#include "social/EventNoticeLayer.h"
#include "social/InvitationLayer.h"
#include "social/LastWeekRankingLayer.h"
#include "social/MessageBoxLayer.h"
#include "social/RankingArt.h"
#include "support/TempDirectory.h"
#include "social/ServiceWindowFixture.h"
#include "support/WindowSizes.h"
#include "support/WindowTestRun.h"
#include "ui/TableView.h"
#include "ui/Common.h"

// The message box, the invitation panel and an event notice in a window of each size, against the
// game service and the message and invitation servers this program runs (in this process, over
// loopback HTTP), with the build's art. Each picture is written to the file that
// $ZUMBLO_MESSAGEBOX_SCREENSHOT, $ZUMBLO_INVITATION_SCREENSHOT, $ZUMBLO_NOTICE_SCREENSHOT or
// $ZUMBLO_LASTWEEK_SCREENSHOT names, when set (the size's name before the extension at the sizes
// other than 640 x 960).
class SocialWindowTest : public AtWindowSize<ServiceWindowFixture> {
protected:
    // The player's record, friends and the message server's lists, as the loading screen leaves them.
    void loadPlayer() {
        KakaoNativeExtension& bridge = KakaoNativeExtension::getInstance();
        int answered = 0, failed = 0;
        auto ok = [&] { ++answered; };
        auto err = [&](const std::string&, const std::string&) { ++failed; };
        bridge.init(ok, err);
        bridge.tokenListener(ok, err);
        bridge.login(ok, err);
        bridge.loadGameInfo(ok, err);
        bridge.loadGameUserInfo([&](int) { ++answered; }, [&](const std::string&, const std::string&, int) { ++failed; },
                                -1);
        bridge.loadGameFriends(ok, err);
        ASSERT_TRUE(framesUntil([&] { return answered + failed == 6; }));
        ASSERT_EQ(failed, 0);
    }
    // A new screen with the home screen's sky, for the layer made next.
    Scene* newScreen() {
        Director::getInstance().reset();
        Common::loadImage("common.plist");  // the clouds' sheet
        auto scene = Scene::create();
        scene->addChild(LayerColor::create({0, 255, 255, 255}));
        Common::sharedUtil().makeCloud(scene.get(), 0);
        Director::getInstance().runWithScene(scene);
        return scene.get();
    }
    // In every row the list shows, the texts end before the row's button, which stays in the row.
    static void expectTextsClearOfButtons(TableView* table, std::initializer_list<int> texts, int button) {
        ASSERT_NE(table, nullptr);
        unsigned rows = 0;
        for (; TableViewCell* cell = table->cellAtIndex(rows); ++rows) {
            const unsigned i = rows;
            SCOPED_TRACE("row " + std::to_string(i));
            const Rect buttonBox = RankingArt::drawnBox(cell->getChildByTag(button), cell);
            for (int tag : texts) EXPECT_LE(RankingArt::drawnBox(cell->getChildByTag(tag), cell).maxX(), buttonBox.minX());
            EXPECT_LE(buttonBox.maxX(), RankingArt::drawnBox(cell->getChildByTag(100), cell).maxX() + 1);
        }
        EXPECT_GE(rows, 3u);
    }
    void save(const char* variable) {
        window_.saveScreenshot(
            WindowTestRun::withSuffix(WindowTestRun::namedFile(variable, dir_.file(std::string(variable) + ".png")), screenshotSuffix(GetParam())));
    }
};

INSTANTIATE_TEST_SUITE_P(Windows, SocialWindowTest, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(SocialWindowTest, MessageBoxInvitationsAndANotice) {
    loadPlayer();
    Scene* screen = newScreen();
    auto box = MessageBoxLayer::create();
    MessageBoxLayer* shownBox = box.get();
    screen->addChild(box, 1);
    // The welcome heart of the service and the welcome gifts of the message server.
    ASSERT_TRUE(framesUntil([&] { return shownBox->numberOfCellsInTableView(shownBox->table()) >= 3; }));
    framesUntil([] { return false; }, 150);
    save("ZUMBLO_MESSAGEBOX_SCREENSHOT");
    expectTextsClearOfButtons(shownBox->table(), {MessageBoxLayer::kCellFirstLineTag, MessageBoxLayer::kCellSecondLineTag},
                              MessageBoxLayer::kCellButtonTag);

    screen = newScreen();
    auto panel = InvitationLayer::create();
    InvitationLayer* shownPanel = panel.get();
    screen->addChild(panel, 1);
    ASSERT_TRUE(framesUntil([&] { return shownPanel->isCountKnown(); }));
    EXPECT_GT(shownPanel->numberOfCellsInTableView(shownPanel->table()), 5u);
    framesUntil([] { return false; }, 150);
    save("ZUMBLO_INVITATION_SCREENSHOT");
    expectTextsClearOfButtons(shownPanel->table(), {InvitationLayer::kCellNameTag}, InvitationLayer::kCellButtonTag);

    bool finished = false;
    screen = newScreen();
    auto notices = EventNoticeLayer::create([&] { finished = true; });
    EventNoticeLayer* shownNotices = notices.get();
    screen->addChild(notices, 1);
    shownNotices->start(JxCommonUtil::getActionEvents());
    ASSERT_GT(shownNotices->noticeCount(), 0u) << "the box's download brought the notices";
    ASSERT_TRUE(framesUntil([&] { return shownNotices->shownNotice() == 0; }));
    framesUntil([] { return false; }, 20);
    save("ZUMBLO_NOTICE_SCREENSHOT");
    EXPECT_FALSE(finished);

    screen = newScreen();
    screen->addChild(LastWeekRankingLayer::create([] {}), 1);
    framesUntil([] { return false; }, 60);
    save("ZUMBLO_LASTWEEK_SCREENSHOT");
}
