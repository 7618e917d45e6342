#include <gtest/gtest.h>

#include <string>

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "play/PlayLayer.h"
#include "play/PlayPurchase.h"
#include "profile/ContentTables.h"
#include "social/RankingArt.h"
#include "support/WindowTestRun.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// A guest game paused in a window with the generated art and content: the pause board over the
// board. The picture is written to $ZUMBLO_PAUSE_SCREENSHOT when that is set.
TEST(PauseBoardWindow, ThePausedGameShowsItsBoard) {
    WindowTestRun window;
    std::string error;
    if (!window.open(error)) {
        GTEST_SKIP() << "no window: " << error;
    }
    {
        RankingArt art;
        Common::loadImage("common.plist");  // the veil under the board, as home leaves it loaded
        GameApplication& app = GameApplication::getInstance();
        app.setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
        app.isMiniPlay = true;
        Director::getInstance().runWithScene(PlayLayer::scene(7));
        ASSERT_TRUE(window.framesUntil([&] { return app.playState == GameApplication::Playing; }, 900, 0));
        window.frames(30);
        auto* play = dynamic_cast<PlayLayer*>(Director::getInstance().getRunningScene()->getChildByTag(PlayLayer::kTag));
        ASSERT_NE(play, nullptr);
        play->pauseAction();
        window.frames(10);
        EXPECT_TRUE(play->pauseBoard()->isVisible());
        window.saveScreenshotIfNamed("ZUMBLO_PAUSE_SCREENSHOT");
        Director::getInstance().reset();
        app.setConfigDic(Dictionary::create());
        GameApplication::reset();
    }
    window.close();
}

// The in-game offers of a guest game in a window: the upgrade offer's card and the time
// extension's clock stand inside their boards, under the question. The pictures are written to
// $ZUMBLO_OFFER_SCREENSHOT and $ZUMBLO_TIME_OFFER_SCREENSHOT when those are set.
TEST(PauseBoardWindow, TheInGameOffersKeepTheirCardInsideTheirBoard) {
    WindowTestRun window;
    std::string error;
    if (!window.open(error)) {
        GTEST_SKIP() << "no window: " << error;
    }
    {
        RankingArt art;
        Common::loadImage("common.plist");
        GameApplication& app = GameApplication::getInstance();
        app.setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
        app.isMiniPlay = true;
        Director::getInstance().runWithScene(PlayLayer::scene(7));
        ASSERT_TRUE(window.framesUntil([&] { return app.playState == GameApplication::Playing; }, 900, 0));
        auto* play = dynamic_cast<PlayLayer*>(Director::getInstance().getRunningScene()->getChildByTag(PlayLayer::kTag));
        ASSERT_NE(play, nullptr);
        struct Offer {
            int tag;
            const char* screenshot;
        };
        for (const Offer& offer : {Offer{PlayPurchase::kNewItemOfferTag, "ZUMBLO_OFFER_SCREENSHOT"},
                                   Offer{PlayPurchase::kTimeExtensionOfferTag, "ZUMBLO_TIME_OFFER_SCREENSHOT"}}) {
            SCOPED_TRACE(offer.screenshot);
            const bool shown = offer.tag == PlayPurchase::kNewItemOfferTag ? play->purchase().offerNewItem(0)
                                                                            : play->purchase().offerTimeExtension();
            ASSERT_TRUE(shown);
            auto* alert = dynamic_cast<AlertLayer*>(play->getChildByTag(offer.tag));
            ASSERT_NE(alert, nullptr);
            window.frames(10);
            window.saveScreenshotIfNamed(offer.screenshot);
            Sprite* board = alert->getBoradSprite();
            const Rect boardBox = RankingArt::drawnBox(board);
            // The board's own pictures lie at its lower left; the card or clock is the centred one.
            for (const RefPtr<Node>& part : board->getChildren()) {
                if (part->getAnchorPoint() == Point{0, 0}) continue;
                const Rect box = RankingArt::drawnBox(part.get());
                EXPECT_GE(box.minX(), boardBox.minX());
                EXPECT_LE(box.maxX(), boardBox.maxX());
                EXPECT_GE(box.minY(), boardBox.minY());
                EXPECT_LE(box.maxY(), boardBox.minY() + boardBox.size.height * 0.7f) << "under the question";
            }
            alert->removeFromParent();
        }
        Director::getInstance().reset();
        app.setConfigDic(Dictionary::create());
        GameApplication::reset();
    }
    window.close();
}
