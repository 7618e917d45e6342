/*
 * Runs a root layer that pushes a game the first time it is entered and is entered again when that
 * game's scene pops. The count of started games tells the two entries apart; the options choose
 * between replay, tutorial and guest game.
 */
#include "main/MiniPlayLauncher.h"

#include "app/GameApplication.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "play/PlayContent.h"
#include "play/PlayLayer.h"
#include "play/ReplayRecorder.h"
#include "ui/Common.h"

RefPtr<MiniPlayLauncher> MiniPlayLauncher::create(Options options) {
    auto launcher = makeRef<MiniPlayLauncher>();
    launcher->options_ = options;
    launcher->makeScreen();
    return launcher;
}

RefPtr<Scene> MiniPlayLauncher::scene() {
    auto scene = Scene::create();
    scene->addChild(RefPtr<Node>(this));
    return scene;
}

void MiniPlayLauncher::makeScreen() {
    Common::loadImage("login.plist", this);
    Common& common = Common::sharedUtil();
    auto background = Sprite::createWithSpriteFrameName("login_main_page.png");
    background->setPosition(common.ccsp(160, 240));
    background->setScale(common.screenScale());
    addChild(background);
    auto guest = Common::createSingleItemMenu("guest_login_button", this, menu_selector(&MiniPlayLauncher::miniPlayAction),
                                              common.ccsp(160, 60), 1, common.screenScale());
    addChild(guest, 1);
}

void MiniPlayLauncher::miniPlayAction(Ref*) { miniPlay(); }

void MiniPlayLauncher::miniPlay() {
    PlayContent::ensureLoaded();
    GameApplication& app = GameApplication::getInstance();
    if (options_.replay) {
        // A replay wins over the tutorial flag and brings its own seed, so options_.seed is
        // ignored. The pointer is read at each start, so the replay must outlive this layer.
        ReplayRecorder::applyStart(*options_.replay);
        ++gamesStarted_;
        Director::getInstance().pushScene(PlayLayer::scene(options_.replay->seed));
        return;
    }
    if (options_.tutorial) {
        app.isMiniPlay = false;
        app.isTutorialPlay = true;
    } else {
        app.prepareGuestGame();
    }
    ++gamesStarted_;
    Director::getInstance().pushScene(PlayLayer::scene(options_.seed));
}

void MiniPlayLauncher::onEnter() {
    Layer::onEnter();
    // miniPlay() counts before it pushes, so coming back from the first game finds 1 and starts
    // nothing by itself.
    if (gamesStarted_ == 0) {
        miniPlay();
        return;
    }
    // Otherwise the layer stays, and its guest button starts another game with the same options.
    if (options_.quitAfterGame) {
        Log::info("mini play: the game is over; quitting");
        Director::getInstance().end();
    }
}
