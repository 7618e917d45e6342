/*
 * Drives the loading screen through a chain of service requests and then hands over to the intro
 * scene. Game info comes first and user info second; its success starts friends, the event
 * messages and, if there is a token, its upload. Finished steps set bits in progress_, and
 * checkLastWeek() moves on when the set is complete, through last week's ranking if a reward is
 * due. A failed request of the chain or a blocking event puts up an alert instead, whose tag tells
 * alertButtonAction() where to resume. Each onEnter() starts the chain afresh.
 */
#include "app/LoadLayer.h"

#include <cmath>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/core/String.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/Image.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "host/HostOperations.h"
#include "profile/JxCommonUtil.h"
#include "social/EventMessageLoader.h"
#include "social/EventNoticeLayer.h"
#include "social/IntroLayer.h"
#include "social/LastWeekRankingLayer.h"
#include "social/PendingGifts.h"
#include "social/SessionAuthorization.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

namespace {

// Notices and last week's ranking sit at kIndicatorZ + 1 = 101, above the indicator and below the
// alerts at 200.
constexpr int kIndicatorZ = 100;
constexpr int kAlertZ = 200;

// Versions are decimal fractions from two sources (the host, the service's text): equal ones
// must not block because of float rounding.
bool isOlderVersion(float app, float minimum) { return app + 1e-4f < minimum; }

} // namespace

RefPtr<Scene> LoadLayer::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

RefPtr<LoadLayer> LoadLayer::create() {
    auto layer = makeRef<LoadLayer>();
    layer->makeScreen();
    return layer;
}

std::string LoadLayer::userInfoServerRoot() {
    std::string configured = UserDefault::getInstance().getStringForKey("user_info_server_url");
    return configured.empty() ? GameApplication::getInstance().assetServerRoot : configured;
}

std::string LoadLayer::storePageUrl() {
    return UserDefault::getInstance().getStringForKey("store_page_url",
                                                      "https://play.google.com/store/apps/details?id=com.quorvex.Zumblo");
}

void LoadLayer::makeScreen() {
    const Common& common = Common::sharedUtil();
    Image::setPvrImagesHavePremultipliedAlpha(true);
    Common::loadImage("common.plist", this);
    Size win = common.screenSize();
    // Negative z orders keep the background and the clouds behind what onEnter() adds. This part
    // is built once, in create(), and outlasts each pass of loading.
    addChild(LayerColor::create({0, 255, 255, 255}, win.width, win.height), -2);
    common.makeCloud(this, -1);
}

void LoadLayer::onEnter() {
    Layer::onEnter();
    for (const char* sheet : {"mainMenu.plist", "mainAccessory.plist", "myRoomAnimation.plist"}) Common::loadImage(sheet, this);
    // The layer enters again when the intro scene it pushed is popped, so leftovers of the last
    // pass are taken off by tag before new ones are added.
    removeChildByTag(kLockTag);
    addChild(Common::sharedUtil().lockMenu("screenLockGray"), 1, kLockTag);
    removeChildByTag(kIndicatorTag);
    removeChildByTag(kNoticeTag);
    removeChildByTag(kLastWeekTag);
    addChild(ActivityIndicaterLayer::create(), kIndicatorZ, kIndicatorTag);
    progress_ = 0;
    rankingReward_ = false;
    wentHome_ = false;
    // Follows the resets, since its answers lead to bits in progress_ that a later reset would
    // wipe out.
    getGameInfo();
}

void LoadLayer::onExit() {
    removeChildByTag(kIndicatorTag);
    Layer::onExit();
}

// ---------------------------------------------------------------- the chain

void LoadLayer::getGameInfo() {
    JxCommonUtil::getGameInfo(guard_.wrap([this] {
                                  Log::info("onLoadGameInfoComplete");
                                  getUserInfo();
                              }),
                              guard_.wrap([this](const std::string& status, const std::string& message) {
                                  Log::info("onLoadGameInfoErrorComplete : %s, %s", status.c_str(), message.c_str());
                                  showConnectionAlert(kGameInfoAlert);
                              }));
}

void LoadLayer::getUserInfo() {
    JxCommonUtil::getUserInfo(guard_.wrap([this](int) {
                                  Common::logObject("userDic", GameUserInfo::getInstance().privateDic.get());
                                  // Gifts handed out by the message server whose upload failed last time.
                                  PendingGifts::grantKept();
                                  // Friends and event messages do not wait for each other and may
                                  // finish in either order; checkLastWeek() sorts that out.
                                  getFriends();
                                  // A token that arrives after this point is not sent until user
                                  // info loads again.
                                  if (GameApplication::getInstance().deviceToken) {
                                      Log::info("deviceToken --- is not NULL");
                                      sendDeviceToken();
                                  }
                                  getEventMessage();
                              }),
                              guard_.wrap([this](const std::string& status, const std::string& message, int) {
                                  Log::info("onLoadGameUserInfoErrorComplete : %s, %s", status.c_str(),
                                            message.c_str());
                                  showConnectionAlert(kUserInfoAlert);
                              }),
                              -1);
}

void LoadLayer::getFriends() {
    JxCommonUtil::getFriends(guard_.wrap([this] {
                                 Log::info("onLoadGameFriendsComplete");
                                 finishStep(kFriendsLoaded);
                             }),
                             guard_.wrap([this](const std::string& status, const std::string& message) {
                                 Log::info("onLoadGameFriendsErrorComplete : %s, %s", status.c_str(), message.c_str());
                                 showConnectionAlert(kFriendsAlert);
                             }));
}

void LoadLayer::getEventMessage() {
    progress_ &= ~kEventMessagesLoaded;  // loaded again after a block's retry: the old ones are stale
    auto loader = EventMessageLoader::create();
    loader->setDelegate(this, guard_);
    loader->startDownload();
}

void LoadLayer::completionHandler(EventMessageLoader* loader) {
    // The reward flag and the bit are stored before checkEvent(): should the notices end at once,
    // finishStep() runs inside that call and needs both.
    rankingReward_ = loader->isRankingReward();
    progress_ |= kEventMessagesLoaded;
    checkEvent();
    checkLastWeek();
}

void LoadLayer::sendDeviceToken() {
    const std::optional<std::string>& token = GameApplication::getInstance().deviceToken;
    if (!token) return;
    auto request = HttpRequest::create(HttpRequest::Type::Post, userInfoServerRoot() + kDeviceTokenPath);
    request->setTag("pushDeviceId");
    request->setFormData({{"userId", JxCommonUtil::getUserIdCStr()}, {"deviceToken", *token}});
    SessionAuthorization::sign(*request);
    request->setAllowsFileAddresses(false);
    // The token is never logged: the form text carries it.
    Log::info("postStr = userId=%s&deviceToken=(hidden)", JxCommonUtil::getUserIdCStr().c_str());
    request->setResponseCallback(guard_.wrap([this](const HttpResponse& response) { onDeviceTokenSent(response); }));
    // The upload has no bit in progress_: its answer is only logged, and a failure does not hold
    // up the loading.
    HttpClient::getInstance().send(request);
}

void LoadLayer::onDeviceTokenSent(const HttpResponse& response) {
    Log::info("loadLayer onHttpRequestCompleted");
    Log::info("HTTP Status Code: %ld, tag = %s", response.status, response.tag().c_str());
    Log::info(response.isSucceed() ? "deviceToken sendSucceed" : "deviceToken semd error");
}

void LoadLayer::checkEvent() {
    Array* events = JxCommonUtil::getActionEvents();
    if (events) {
        for (const RefPtr<Ref>& object : *events) {
            auto* event = dynamic_cast<Dictionary*>(object.get());
            if (!event) continue;
            std::string type = event->textForKey("EventType");
            if (type == "checkVersion") {
                float app = HostOperations::getInstance().getAppVersionFloat();
                float minimum = JxCommonUtil::getDeviceMinVersion();
                Log::info("deviceVersionFloat=%f,minVersionFloat=%f", app, minimum);
                // With app 1.5 and minimum 1.6 the test is 1.5001 < 1.6, so it blocks; two
                // readings of 1.6 a rounding error apart pass. A version that is new enough does
                // not end the loop, so a later maintenance event can still block.
                if (isOlderVersion(app, minimum)) {
                    showBlockAlert(kNewVersionText, kNewVersionAlert);
                    // Returning without opening the notices means this pass does not set
                    // kEventsDone, which holds the screen until the retry after the alert.
                    return;
                }
            } else if (type == "maintenance") {
                showBlockAlert(kMaintenanceText, kMaintenanceAlert);
                return;
            }
        }
    }
    openNotices(events);
}

void LoadLayer::openNotices(const Array* events) {
    // The friends step runs beside the events: while its connection alert stands the notices
    // wait for its confirm. Opened later, their veil would take the touches of the alert drawn
    // above them.
    if (getChildByTag(kNoticeTag) || getChildByTag(kFriendsAlert)) return;
    auto notices = EventNoticeLayer::create(guard_.wrap([this] { finishStep(kEventsDone); }));
    addChild(notices, kIndicatorZ + 1, kNoticeTag);
    notices->start(events);
    if (notices->noticeCount() > 0) removeChildByTag(kIndicatorTag);
}

void LoadLayer::finishStep(int bit) {
    progress_ |= bit;
    checkLastWeek();
}

void LoadLayer::checkLastWeek() {
    Log::info("!!!! finish = 0x%02X", progress_);
    // A step that finishes early turns back at the first test. The other two keep a late or
    // repeated step from leaving twice or stacking a second ranking.
    if (progress_ != kAllDone || wentHome_ || getChildByTag(kLastWeekTag)) return;
    if (!rankingReward_) return goMainMenu();
    removeChildByTag(kIndicatorTag);
    addChild(LastWeekRankingLayer::create(guard_.wrap([this] { goMainMenu(); })), kIndicatorZ + 1, kLastWeekTag);
}

void LoadLayer::goMainMenu() {
    if (wentHome_) return;
    wentHome_ = true;
    // Pushed rather than replaced, so this layer stays below and loads everything again when it is
    // returned to.
    Director::getInstance().pushScene(IntroLayer::scene());
}

// ---------------------------------------------------------------- alerts

void LoadLayer::showConnectionAlert(int tag) {
    removeChildByTag(kIndicatorTag);
    // One alert per tag: a step that fails again while its alert stands adds no second one. The
    // tag also stays on the alert, where alertButtonAction() reads it to pick the step.
    if (getChildByTag(tag)) return;
    addChild(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this, tag), kAlertZ, tag);
}

void LoadLayer::showBlockAlert(const char* text, int tag) {
    removeChildByTag(kIndicatorTag);
    if (getChildByTag(tag)) return;
    auto alert = AlertLayer::createWithBoardNameAtBase(kBlockBoard, 2, this, tag);
    auto label = Label::create(text, "", 32);
    label->setPosition(Common::ccnp(120, 60));
    if (Sprite* board = alert->getBoradSprite()) board->addChild(label);
    addChild(alert, kAlertZ, tag);
}

void LoadLayer::retryGameInfoLater() {
    // Starts at game info, not at the events, so user info, friends and events are all fetched
    // afresh once the delay has passed.
    scheduleOnce([this](float) { getGameInfo(); }, "retryGameInfo", kRetryDelay);
}

void LoadLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Read before the alert leaves its parent, which may hold the last reference to it.
    int tag = alert->getTag();
    alert->removeFromParent();
    if (button != AlertLayer::kYesButton) return;
    switch (tag) {
    case kGameInfoAlert: getGameInfo(); break;
    case kUserInfoAlert: getUserInfo(); break;
    case kFriendsAlert:
        getFriends();
        // openNotices() turns back while the friends alert stands. That alert is gone by now, so
        // waiting notices open here; without this call kEventsDone would not be set for them and
        // loading would not end.
        if (progress_ & kEventMessagesLoaded) checkEvent();  // the notices that waited for it
        break;
    case kHomeAlert: goMainMenu(); break;
    case kNewVersionAlert:
        KakaoNativeExtension::getInstance().webView(
            {}, {}, JsonDictionaryConverter::toCompactJson(String::create(storePageUrl()).get()), 0);
        // The version is judged again after the visit to the store, so the alert returns while the
        // app is still too old.
        retryGameInfoLater();
        break;
    case kMaintenanceAlert: retryGameInfoLater(); break;
    default: break;
    }
}
