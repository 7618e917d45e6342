/*
 * Chooses between the loading screen and the login menu by the game service's answers. doAuth
 * asks, and its handlers either push the loading scene or build the menu; a successful login does
 * not move on by itself but asks again through doAuth. movedOn_ records that the loading scene was
 * pushed: it stops a second push and makes onEnter ask anew on return. showLoginMenu rebuilds the
 * menu, while hideLoginMenu just makes it invisible.
 */
#include "app/MainScene.h"

#include "app/AgreeReadLayer.h"
#include "app/GameApplication.h"
#include "app/LoadLayer.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "play/PlayLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

namespace {

RefPtr<MenuItemSprite> pictureItem(const char* normal, const char* pressed) {
    return MenuItemSprite::create(Sprite::createWithSpriteFrameName(normal), Sprite::createWithSpriteFrameName(pressed));
}

} // namespace

RefPtr<Scene> MainScene::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

RefPtr<MainScene> MainScene::create() {
    auto layer = makeRef<MainScene>();
    layer->makeScreen();
    return layer;
}

Common& MainScene::common() const { return Common::sharedUtil(); }

void MainScene::makeScreen() {
    movedOn_ = false;
    // Asked while the screen is still being built. A refusal or an error puts off the menu to a
    // later frame, so the sheet and background below are in place before it.
    doAuth();
    Common::loadImage("login.plist", this);
    auto background = Sprite::createWithSpriteFrameName("login_main_page.png");
    background->setAnchorPoint({0, 0});
    background->setScaleX(common().horizontalFactor());
    background->setScaleY(common().verticalFactor());
    addChild(background, 0, kBackgroundTag);
}

// While movedOn_ is false nothing is asked, as makeScreen has done so at creation. Returning from
// the terms or a guest game leaves it false too, so the menu and its tick stay as they were.
void MainScene::onEnter() {
    Layer::onEnter();
    // Back from the loading screen (a log-out): ask again.
    if (movedOn_) {
        // Cleared before asking, because onAuthComplete drops an authorised answer while it is
        // set.
        movedOn_ = false;
        doAuth();
    }
}

void MainScene::doAuth() {
    KakaoNativeExtension::getInstance().auth(
        guard_.wrap([this](bool authorized) { onAuthComplete(authorized); }),
        guard_.wrap([this](const std::string& status, const std::string& message) { onAuthErrorComplete(status, message); }));
}

// ---------------------------------------------------------------- service answers

void MainScene::onAuthComplete(bool authorized) {
    Log::info("-----------------------onAuthComplete .... %s", authorized ? "authorized" : "not authorized");
    if (!authorized) {
        scheduleOnce([this](float) { showLoginMenu(); }, "showLoginMenu", 0);
        return;
    }
    // A repeated authorised answer must not push a second loading scene.
    if (movedOn_) return;
    movedOn_ = true;
    TextureCache::getInstance().removeAllTextures();
    pushLoadingScene();
}

void MainScene::onAuthErrorComplete(const std::string& status, const std::string& message) {
    Log::info("onLoginErrorComplete : %s, %s", status.c_str(), message.c_str());
    // The player can still log in or play as a guest.
    scheduleOnce([this](float) { showLoginMenu(); }, "showLoginMenu", 0);
}

void MainScene::onLoginComplete() {
    Log::info("onLoginComplete");
    hideLoginMenu();
    scheduleOnce([this](float) { doAuth(); }, "doAuth", 0);
}

void MainScene::onLoginErrorComplete(const std::string& status, const std::string& message) {
    Log::info("onLoginErrorComplete : %s, %s", status.c_str(), message.c_str());
    // Builds a new menu instead of unhiding the old one, so the terms box is unticked again and
    // has to be ticked before the next try.
    showLoginMenu();
}

void MainScene::pushLoadingScene() { Director::getInstance().pushScene(LoadLayer::scene()); }

// ---------------------------------------------------------------- the menu

MainScene::LoginButton MainScene::loginButtonFor(float windowWidth) {
    // Tested from the widest down, limits excluded: 960 pixels gives the small picture at 2.0, 640
    // the normal one at 1.0, and exactly 620 the small one at 1.0. With the 620 test first, 960
    // would get the normal picture.
    if (windowWidth > 950) return {"kakao_login_button_small", 2.0f};
    if (windowWidth > 620) return {"kakao_login_button", 1.0f};
    return {"kakao_login_button_small", 1.0f};
}

void MainScene::showLoginMenu() {
    // Tags 3 to 7 are the menu; the background (1) and the alerts (8, 9) lie outside. A new menu
    // item needs a tag within this range, or a rebuild would add it twice and hideLoginMenu would
    // leave it visible.
    for (int tag = kTermsToggleTag; tag <= kGuestButtonTag; ++tag) removeChildByTag(tag);
    const Common& c = common();
    float s = c.screenScale();

    // The callback is empty because the box is read later, by isTermsChecked. The order of the
    // pictures sets the indexes: 0 is unticked, 1 is ticked.
    auto toggle = MenuItemToggle::create(MenuItem::Callback(),
                                         pictureItem("policy_terms_uncheck_status_button_01.png",
                                                     "policy_terms_uncheck_status_button_02.png"),
                                         pictureItem("policy_terms_checked_status_button_01.png",
                                                     "policy_terms_checked_status_button_02.png"));
    toggle->setScale(s);
    // A bare pointer, replaced at every rebuild because the loop above removed the menu that owned
    // the previous toggle.
    termsToggle_ = toggle.get();
    auto toggleMenu = Menu::create(toggle);
    toggleMenu->setPosition(c.ccsp(70, 90));
    addChild(toggleMenu, 1, kTermsToggleTag);

    addChild(Common::createSingleItemMenu("game_policy_button", this, menu_selector(&MainScene::agreeReadAction),
                                          c.ccsp(130, 90), kTermsButtonTag, s),
             1, kTermsButtonTag);
    auto words = Sprite::createWithSpriteFrameName("agree_words.png");
    words->setPosition(c.ccsp(215, 90));
    words->setScale(s);
    addChild(words, 1, kAgreeWordsTag);

    float windowWidth = Director::getInstance().getWinSizeInPixels().width;
    LoginButton login = loginButtonFor(windowWidth);
    Log::info("!!!!kakao_login_button  winW= %f", windowWidth);
    // Takes its scale from the window's pixel width, unlike its neighbours, which use s.
    addChild(Common::createSingleItemMenu(login.picture, this, menu_selector(&MainScene::loginAction), c.ccsp(160, 50),
                                          kLoginButtonTag, login.scale),
             1, kLoginButtonTag);
    addChild(Common::createSingleItemMenu("guest_login_button", this, menu_selector(&MainScene::guestAction),
                                          c.ccsp(160, 10), kGuestButtonTag, s),
             1, kGuestButtonTag);
}

void MainScene::hideLoginMenu() {
    for (int tag = kTermsToggleTag; tag <= kGuestButtonTag; ++tag)
        if (Node* item = getChildByTag(tag)) item->setVisible(false);
}

// The lookup by tag confirms that the menu owning the toggle is still a child before the bare
// pointer is followed.
bool MainScene::isTermsChecked() const { return termsToggle_ && getChildByTag(kTermsToggleTag) && termsToggle_->getSelectedIndex() == 1; }

// ---------------------------------------------------------------- actions

void MainScene::loginAction(Ref*) {
    Log::info("selectIndex = %d", termsToggle_ ? static_cast<int>(termsToggle_->getSelectedIndex()) : 0);
    if (!isTermsChecked()) {
        showAlert(kPolicyBoard, 2, kPolicyAlertTag);
        Log::info("unselected");
        return;
    }
    Log::info("selected");
    // Stays hidden until the service answers: a failed login builds the menu anew, a successful
    // one keeps it hidden while doAuth asks.
    hideLoginMenu();
    // The messenger's login leaves the game for a while; coming back must keep this screen.
    GameApplication::getInstance().keepSceneOnForeground = true;
    KakaoNativeExtension::getInstance().login(
        guard_.wrap([this] { onLoginComplete(); }),
        guard_.wrap([this](const std::string& status, const std::string& message) { onLoginErrorComplete(status, message); }));
}

void MainScene::guestAction(Ref*) { showAlert(kGuestBoard, 0, kGuestAlertTag); }

void MainScene::agreeReadAction(Ref*) { Director::getInstance().pushScene(AgreeReadLayer::scene()); }

void MainScene::showAlert(const char* board, int type, int tag) {
    // A second tap while the same alert stands adds nothing.
    if (getChildByTag(tag)) return;
    addChild(AlertLayer::createWithBoardNameAtBase(board, type, this, tag), 10, tag);
}

void MainScene::alertButtonAction(AlertLayer* alert, int button) {
    // Read before the removal below, which may release the alert. The policy alert, or another
    // button on the guest notice, just closes.
    bool startGuestGame = alert->getTag() == kGuestAlertTag && button == AlertLayer::kYesButton;
    alert->removeFromParent();
    if (startGuestGame) miniPlay();
}

void MainScene::miniPlay() {
    Common::loadImage("common.plist", this);
    GameApplication::getInstance().prepareGuestGame();
    // The sheet and the guest game are prepared first, since scene() creates the play screen in
    // this call. movedOn_ stays false, so coming back does not ask the service again.
    Director::getInstance().pushScene(PlayLayer::scene());
}
