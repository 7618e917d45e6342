/*
 * Builds the settings panel and carries out what its switches and buttons start: sound and push
 * settings, web pages, event notices, logout and withdrawal. A failed server call shows an alert
 * whose tag tells alertButtonAction which call a Yes repeats. Withdrawal is a chain of three
 * calls, each started by the success of the one before: event messages, user info, then
 * unregistering. withdrawal_ holds the running step, and answers to another step are dropped.
 * Logout and a finished withdrawal both end in finishLogout, which hands over to delegate_.
 */
#include "social/SetupLayer.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/action/Actions.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/String.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Sprite.h"
#include "host/HostOperations.h"
#include "play/PlayLayer.h"
#include "profile/JxCommonUtil.h"
#include "social/EventMessageLoader.h"
#include "social/EventNoticeLayer.h"
#include "social/FriendCodeView.h"
#include "social/SessionAuthorization.h"
#include "ui/AlertLayer.h"
#include "ui/PanelSlide.h"
#include "ui/Common.h"

namespace {

constexpr int kAlertZ = 30;
constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kOn = "on_status.png";
constexpr const char* kOff = "off_status.png";

GameApplication& app() { return GameApplication::getInstance(); }
const Common& common() { return Common::sharedUtil(); }
Point at(float x, float y) { return Common::ccnp(x, y); }

RefPtr<MenuItemSprite> stateItem(const char* normal, const char* pressed) {
    return MenuItemSprite::create(Sprite::createWithSpriteFrameName(normal), Sprite::createWithSpriteFrameName(pressed));
}

// The message server's answer {"success":true}; anything else is a failure.
bool serverSaysSuccess(const HttpResponse& response) {
    if (!response.isSucceed()) return false;
    RefPtr<Dictionary> answer = JsonDictionaryConverter::dictionaryFromJson(response.text());
    if (!answer) return false;
    std::string success = answer->textForKey("success");
    // The value is tested as text: "1" and "true" pass, while empty text, "0" and "false" fail.
    return !success.empty() && success != "0" && success != "false";
}

// A setting stored as empty text counts as not set and gives the fallback.
std::string settingOr(const char* key, const std::string& fallback) {
    std::string configured = UserDefault::getInstance().getStringForKey(key);
    return configured.empty() ? fallback : configured;
}

} // namespace

RefPtr<SetupLayer> SetupLayer::create() {
    auto layer = makeRef<SetupLayer>();
    layer->makeScreen();
    return layer;
}

// The parts are joined as they stand, so assetServerRoot must end with a slash; webSiteUrl and the
// message server's base address depend on their own final slash in the same way.
std::string SetupLayer::communityUrl() {
    return settingOr("community_url", app().assetServerRoot + "community/");
}

std::string SetupLayer::webSiteUrl() { return settingOr("web_site_url", app().assetServerRoot + "web/"); }

// The id and device text are percent-encoded so that a space or "&" in them cannot break the
// query. The result is a quoted JSON string, the form openWebView takes, and not a bare address.
std::string SetupLayer::mailFormAddress(const std::string& base, const std::string& userId, float version,
                                        const std::string& device) {
    char ver[32];
    // Two decimals are always written: 1.5 becomes "1.50".
    std::snprintf(ver, sizeof ver, "%4.2f", version);
    std::string address = base + "mail_form_M.php?userId=" + HttpRequest::percentEncode(userId) + "&ver=" + ver +
                          "&info=" + HttpRequest::percentEncode(device);
    return JsonDictionaryConverter::toCompactJson(String::create(address).get());
}

// ---------------------------------------------------------------- building

void SetupLayer::makeScreen() {
    // Comes before the sprites below, which look up their frames by name.
    Common::loadImage("setup.plist", this);
    auto veil = common().lockMenuN("screenLockDarkBrown");
    veil->setVisible(false);
    addChild(veil, 0, kVeilTag);
    auto board = Node::create();
    // The board waits 480 points above its resting height of 120, so the drop at the end of this
    // method brings it in from above. Its children are placed relative to it, which is why some
    // have a negative y.
    board->setPosition(at(0, 480 + 120));
    addChild(board, 1, kBoardTag);
    board_ = board.get();
    for (const char* name : {"setting_board.png", "setting_board_left_string.png", "setting_board_right_string.png"})
        board->addChild(Common::spriteAt(name, at(160, 240)));
    addSwitches(board.get());
    addButtons(board.get());
    auto userId = Label::create(JxCommonUtil::getUserIdCStr(), "", 14);
    userId->setAnchorPoint({0, 0});
    userId->setPosition(at(66.5f, -18));
    board->addChild(userId, 2, kUserIdTag);
    // A public server's friend code beside the id (touched, it is copied).
    if (auto code = FriendCodeView::create(at(166.5f, -18), 14, Color3B::white())) board->addChild(code, 2, kFriendCodeTag);

    veil->setVisible(true);
    PanelSlide::dropIn(board.get(), at(0, 120));
    setKeypadEnabled(true);
}

void SetupLayer::addSwitches(Node* board) {
    // Index 0 is the on picture and index 1 the off picture, an order soundToggle relies on. Each
    // state shows the opposite picture while pressed.
    auto toggle = [this](int tag, bool off) {
        auto item = MenuItemToggle::create([this](Ref* sender) { soundToggle(sender); }, stateItem(kOn, kOff),
                                           stateItem(kOff, kOn));
        item->setSelectedIndex(off ? 1 : 0);
        item->setTag(tag);
        return item;
    };
    // A plain item and not a toggle: a toggle flips as soon as it is touched, but this picture may
    // change only after the block itself has changed, and turning messages off first asks the
    // player.
    auto message = stateItem(kOn, kOn);
    message->setCallback([this](Ref* sender) { soundToggle(sender); });
    message->setTag(kMessageSwitch);
    messageItem_ = message.get();
    // Mute flags already mean "off" and go in directly; the push permission means "on" and is
    // negated.
    auto menu = Menu::create(toggle(kEffectsSwitch, app().getFxMute()), toggle(kMusicSwitch, app().getBgmMute()),
                             toggle(kPushSwitch, !HostOperations::getInstance().isPushAllowed()), message);
    menu->alignItemsVerticallyWithPadding(0);
    menu->setPosition(at(212, 149));
    board->addChild(menu, 2, kSwitchMenuTag);
    // Needs messageItem_ set, and replaces the provisional on picture with the one for the current
    // messageBlocked.
    redrawMessageSwitch();
}

void SetupLayer::addButtons(Node* board) {
    struct Button {
        const char* name;
        float x, y;
        int tag;
    };
    auto action = menu_selector(&SetupLayer::buttonAction);
    // The tag is given twice: to the item, where buttonAction reads it, and to the menu that holds
    // it, so the board can find the menu.
    for (const Button& b : {Button{"event_button", 110, 70, kEventButton},
                            Button{"homepage_button_on_setting_board", 210, 70, kCommunityButton},
                            Button{"customer_button", 110, 30, kMailButton},
                            Button{"tutorial_button_on_setting_board", 210, 30, kTutorialButton},
                            Button{"game_withdrawal", 78, -23, kWithdrawalButton}})
        board->addChild(Common::createSingleItemMenu(b.name, this, action, at(b.x, b.y), b.tag, 1), 2, b.tag);

    // The logout button's picture follows the window's width in pixels.
    float width = common().screenSize().width;
    float s = common().screenScale();
    // A width of 600 gives the small picture at 1/s, 640 the large one at 1/s, and 960 the small
    // one at 2/s. Dividing by s cancels the screen scale the panel stands at. Exactly 950 still
    // takes the large picture.
    const char* stem = width > 950 || width <= 620 ? "logout_small" : "logout";
    float scale = (width > 950 ? 2 : 1) / s;
    auto logoutMenu = Common::createSingleItemMenu(stem, this, action, at(208, -13), kLogoutButton, scale);
    // Anchoring at the right edge keeps that edge in place whichever picture was chosen.
    if (Node* item = logoutMenu->getChildByTag(kLogoutButton)) item->setAnchorPoint({1, 0.5f});
    board->addChild(logoutMenu, 2, kLogoutButton);
    board->addChild(Common::createSingleItemMenu("back_button", this, menu_selector(&SetupLayer::backButtonAction),
                                                 at(260, 300), kBackTag, 1),
                    2, kBackTag);
}

MenuItem* SetupLayer::switchItem(int tag) const {
    Node* menu = board_->getChildByTag(kSwitchMenuTag);
    return menu ? dynamic_cast<MenuItem*>(menu->getChildByTag(tag)) : nullptr;
}

// Judges by the frame on display and not by messageBlocked, so it tells what the player sees, even
// while a change is awaiting its answer.
bool SetupLayer::messageSwitchShowsOn() const {
    auto* shown = dynamic_cast<Sprite*>(messageItem_->getNormalImage());
    return shown && shown->isFrameDisplayed(Sprite::createWithSpriteFrameName(kOn)->displayFrame());
}

void SetupLayer::redrawMessageSwitch() {
    const char* frame = GameUserInfo::getInstance().messageBlocked ? kOff : kOn;
    messageItem_->setNormalImage(Sprite::createWithSpriteFrameName(frame));
    messageItem_->setSelectedImage(Sprite::createWithSpriteFrameName(frame));
    // frame points to one of the two constants themselves, so comparing pointers is enough here.
    // The item carries "1" while messages are allowed and "0" while they are blocked.
    messageItem_->setUserObject(String::create(frame == kOn ? "1" : "0"));
}

// ---------------------------------------------------------------- switches and buttons

void SetupLayer::soundToggle(Ref* sender) {
    app().playEffect(kClick);
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    auto* toggle = dynamic_cast<MenuItemToggle*>(item);
    // The toggle has already flipped when this runs, so the index is the new state and 1 means
    // switched off. The message switch is no toggle and gives false, which its case does not use.
    bool second = toggle && toggle->getSelectedIndex() != 0;
    switch (item->getTag()) {
    case kEffectsSwitch: app().setFxMute(second); break;
    case kMusicSwitch: app().setBgmMute(second); break;
    case kPushSwitch:
        if (second) HostOperations::getInstance().unRegisterPushDevice();
        else HostOperations::getInstance().registerPushDevice();
        break;
    case kMessageSwitch:
        // Unblocking happens at once; blocking waits for a Yes on the alert, which reaches
        // toggleMessageBlock through alertButtonAction.
        if (GameUserInfo::getInstance().messageBlocked) toggleMessageBlock();
        else showAlert("message_off_notice_board_in_setting.png", 0, kMessageOffAlert);
        break;
    default: break;
    }
}

void SetupLayer::toggleMessageBlock() {
    // Only success redraws the switch. After a failure it keeps its old picture, and a Yes on the
    // alert tries again.
    JxCommonUtil::toggleMessageBlock(guard_.wrap([this] { redrawMessageSwitch(); }),
                                     guard_.wrap([this](const std::string&, const std::string&) {
                                         showAlert(kConnectionBoard, 2, kMessageFailedAlert);
                                     }));
}

void SetupLayer::buttonAction(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    app().playEffect(kClick);
    switch (item->getTag()) {
    case kEventButton: showEvents(); break;
    case kCommunityButton:
        openWebView(JsonDictionaryConverter::toCompactJson(String::create(communityUrl()).get()));
        break;
    case kMailButton:
        openWebView(mailFormAddress(webSiteUrl(), JxCommonUtil::getUserIdCStr(),
                                    HostOperations::getInstance().getAppVersionFloat(),
                                    HostOperations::getInstance().getDeviceVersionStr()));
        break;
    case kTutorialButton:
        // Set before PlayLayer::scene() builds the scene, so the flag is in place during its
        // construction. pushScene leaves this panel's scene on the stack underneath.
        app().isTutorialPlay = true;
        app().stopBackgroundMusic();
        Director::getInstance().pushScene(PlayLayer::scene());
        break;
    case kLogoutButton: logout(); break;
    case kWithdrawalButton: showAlert("withdrawal_notice_board.png", 0, kWithdrawalAlert); break;
    default: break;
    }
}

// The running events' notices, as the loading showed them (also those refused for today: the
// player asked for them); the no-event board only when none runs.
void SetupLayer::showEvents() {
    const Array* events = JxCommonUtil::getActionEvents();
    if (EventNoticeLayer::noticesIn(events) == 0) {
        showAlert("no_event_notice_board.png", 2, kNoEventAlert);
        return;
    }
    // A finished notice layer hides itself and stays until the next one replaces it.
    if (auto* shown = dynamic_cast<EventNoticeLayer*>(getChildByTag(kNoticesTag))) {
        // Notices still running are left alone, so a second touch cannot stack another set over
        // them; a finished layer is removed before its tag is used again.
        if (!shown->isFinished()) return;
        shown->removeFromParent();
    }
    auto notices = EventNoticeLayer::create([] {});
    addChild(notices, kAlertZ, kNoticesTag);
    notices->start(events, true);
}

// The web view's answers are not looked at.
void SetupLayer::openWebView(const std::string& quotedAddress) {
    KakaoNativeExtension::getInstance().webView({}, {}, quotedAddress, 0);
}

// The tag does two jobs: an alert with the same tag is replaced instead of stacked, and
// alertButtonAction reads it to choose what a Yes does. A new alert that should act on Yes
// therefore needs its own tag and a case there.
void SetupLayer::showAlert(const char* board, int type, int tag) {
    removeChildByTag(tag);
    // The panel already stands at the design origin at the screen scale: its alerts do not again.
    auto alert = AlertLayer::createWithBoardName(board, type, this, tag);
    addChild(alert, kAlertZ, tag);
}

void SetupLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Read before the removal, which may release the last reference to the alert.
    int tag = alert->getTag();
    alert->removeFromParent();
    app().playEffect(kClick);
    if (button != AlertLayer::kYesButton) return;
    switch (tag) {
    case kMessageOffAlert:
    case kMessageFailedAlert: toggleMessageBlock(); break;
    case kLogoutFailedAlert: logout(); break;
    // A retry after failed user info deletion starts again from the messages, which is harmless
    // because the server also reports success when none are left. Only a failed unregistering
    // resumes at its own step, as the user info is gone by then.
    case kWithdrawalAlert:
    case kDeleteUserFailedAlert:
    case kDeleteMessagesFailedAlert: deleteEventMessage(); break;
    case kUnregisterFailedAlert: unregister(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- logout and withdrawal

void SetupLayer::logout() {
    JxCommonUtil::logout(guard_.wrap([this] { finishLogout(); }),
                         guard_.wrap([this](const std::string&, const std::string&) {
                             showAlert(kConnectionBoard, 2, kLogoutFailedAlert);
                         }));
}

// Reached only from success callbacks, so a failed logout leaves the music playing and the panel
// open.
void SetupLayer::finishLogout() {
    app().stopBackgroundMusic();
    if (delegate_) delegate_->setupLayerLogout(this);
}

bool SetupLayer::takeStep(Withdrawal step) {
    // Only compares and changes nothing: the caller sets the next step itself. A second answer to
    // DeletingMessages that arrives during DeletingUser is dropped here and cannot start the
    // deletion twice.
    if (withdrawal_ != step) {
        Log::info("settings: a withdrawal answer for a step that is not running; ignored");
        return false;
    }
    return true;
}

// Step 1: the player's event messages on the message server (id -1: all of them; the server
// answers success also when there were none).
void SetupLayer::deleteEventMessage() {
    withdrawal_ = Withdrawal::DeletingMessages;
    const std::string& userId = JxCommonUtil::getUserIdCStr();
    // The id goes into the JSON as a bare number, so it must be digits only: "12345" gives
    // "KakaoId":12345, while an empty id or "a12" gives 0.
    bool numeric = !userId.empty() && userId.find_first_not_of("0123456789") == std::string::npos;
    auto request = HttpRequest::create(HttpRequest::Type::Post, EventMessageLoader::baseUrl() + "deleteMessage.php");
    request->setRequestData("{\"KakaoId\":" + (numeric ? userId : std::string("0")) + ",\"MessageId\":-1}");
    SessionAuthorization::sign(*request);
    request->setAllowsFileAddresses(false);
    request->setResponseCallback(guard_.wrap([this](const HttpResponse& response) {
        if (!takeStep(Withdrawal::DeletingMessages)) return;
        if (serverSaysSuccess(response)) {
            // Moves withdrawal_ on to DeletingUser before this callback returns, so the first step
            // cannot be taken again.
            deleteUserInfo();
            return;
        }
        Log::info("settings: deleting the event messages failed (status %ld%s%s)", static_cast<long>(response.status),
                  response.error.empty() ? "" : ", ", response.error.c_str());
        // Cleared before the alert, so no step counts as running while the player decides; a Yes
        // sets the step anew.
        withdrawal_ = Withdrawal::None;
        showAlert(kConnectionBoard, 2, kDeleteMessagesFailedAlert);
    }));
    HttpClient::getInstance().send(request);
}

void SetupLayer::deleteUserInfo() {
    // Set before the call, so that even an answer arriving during it finds its step running.
    withdrawal_ = Withdrawal::DeletingUser;
    JxCommonUtil::deleteUserInfo(guard_.wrap([this] {
                                     if (takeStep(Withdrawal::DeletingUser)) unregister();
                                 }),
                                 guard_.wrap([this](const std::string&, const std::string&) {
                                     if (!takeStep(Withdrawal::DeletingUser)) return;
                                     withdrawal_ = Withdrawal::None;
                                     showAlert(kConnectionBoard, 2, kDeleteUserFailedAlert);
                                 }));
}

void SetupLayer::unregister() {
    withdrawal_ = Withdrawal::Unregistering;
    JxCommonUtil::unregister(guard_.wrap([this] {
                                 if (!takeStep(Withdrawal::Unregistering)) return;
                                 // Done matches none of the steps the callbacks test for, so any
                                 // further answer is ignored and finishLogout runs once for this
                                 // withdrawal.
                                 withdrawal_ = Withdrawal::Done;
                                 finishLogout();
                             }),
                             guard_.wrap([this](const std::string&, const std::string&) {
                                 if (!takeStep(Withdrawal::Unregistering)) return;
                                 withdrawal_ = Withdrawal::None;
                                 showAlert(kConnectionBoard, 2, kUnregisterFailedAlert);
                             }));
}

// ---------------------------------------------------------------- closing

void SetupLayer::backButtonAction(Ref*) {
    app().playEffect(kClick);
    // Stops a drop still under way, which would pull against the slide out. It also cancels an
    // earlier slide when back is pressed twice, so a press during the slide restarts it and the
    // delegate is told once, at its end.
    board_->stopAllActions();
    board_->runAction(Sequence::create(MoveTo::create(0.4f, at(0, 550)), CallFunc::create([this] {
                                           // The delegate may remove this layer from its parent in
                                           // setupLayerExit; the extra reference keeps it alive
                                           // until the callback has ended.
                                           RefPtr<Node> keep = this;
                                           getChildByTag(kVeilTag)->setVisible(false);
                                           if (delegate_) delegate_->setupLayerExit(this);
                                       })));
}

// The device's back key, enabled at the end of makeScreen, closes the panel just as the button
// does; the sender is not used, so null will do.
void SetupLayer::keyBackClicked() { backButtonAction(nullptr); }
