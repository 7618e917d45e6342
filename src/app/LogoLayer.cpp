/*
 * Runs a timed picture sequence and an asset update side by side, the update reporting back
 * through onProgress, onError and onSuccess. The two meet in done_: onSuccess sets it, and
 * finishSplash, or the repeating checkDownLoadFinish after it, reads it to open the login screen.
 * The check raises silenceCounter_ and progress clears it, so a stall shows. The alert's tag
 * serves as state too: while that child exists, stall counting and the waiting display hold still.
 */
#include "app/LogoLayer.h"

#include "app/GameApplication.h"
#include "app/MainScene.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/Gauge.h"

namespace {

// A picture drawn for the whole 640 x 960 screen, stretched over the window.
RefPtr<Sprite> fullScreenPicture(const Common& common, const char* frame) {
    auto sprite = Sprite::createWithSpriteFrameName(frame);
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition({0, 0});
    sprite->setScaleX(common.horizontalFactor());
    sprite->setScaleY(common.verticalFactor());
    return sprite;
}

} // namespace

RefPtr<Scene> LogoLayer::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

RefPtr<LogoLayer> LogoLayer::create() { return makeRef<LogoLayer>(); }

LogoLayer::LogoLayer() {
    // A start (or a start over) begins with no pictures held from before.
    TextureCache::getInstance().removeAllTextures();
}

LogoLayer::~LogoLayer() = default;

Common& LogoLayer::common() const { return Common::sharedUtil(); }

void LogoLayer::onEnter() {
    Layer::onEnter();
    // Entered again when the game starts over: the whole sequence runs anew.
    unscheduleAllSelectors();
    // Takes away the last run's pictures, gauge and alert. An old logo left here would make
    // makeLoginPictures return early, without a fresh hidden set.
    removeAllChildren();
    makeScreen();
    scheduleOnce(schedule_selector(&LogoLayer::logoSequence), kLogoDelay);
    startDownload();
    // Still true after an earlier successful run; left so, finishSplash would open the login on
    // the old result.
    done_ = false;
    silenceCounter_ = 0;
}

void LogoLayer::onExit() {
    deleteDownloader();
    Layer::onExit();
}

void LogoLayer::makeScreen() {
    Image::setPvrImagesHavePremultipliedAlpha(true);
    Common::loadImage("splash.plist", this);
    addChild(fullScreenPicture(common(), "kakao_splash.png"), 0, kSplashTag);
    // The first frame shows the splash alone: the rest, from the larger login sheet, is made
    // in the next frame, well before the logo shows.
    scheduleOnce([this](float) { makeLoginPictures(); }, "loginPictures", 0);
}

// Reached from the next-frame timer and again from logoSequence: the first call builds the nodes,
// and the logo's tag turns the other into a no-op. The nodes start unseen, by opacity 0 or
// setVisible(false), and are revealed later.
void LogoLayer::makeLoginPictures() {
    if (getChildByTag(kLogoTag)) return;
    Common::loadImage("login.plist", this);
    const Common& c = common();
    auto background = fullScreenPicture(c, "login_main_page.png");
    background->setOpacity(0);
    addChild(background, 0, kBackgroundTag);
    auto logo = fullScreenPicture(c, "company_logo.png");
    logo->setOpacity(0);
    addChild(logo, 0, kLogoTag);

    auto gauge = Gauge::create(Common::ccnr(30, 60, 262, 13), 0, {235, 70, 255, 255});
    gauge->setAnchorPoint({0, 0});
    gauge->setPosition(c.ccspZero());
    gauge->setScale(c.screenScale());
    gauge->setVisible(false);
    addChild(gauge, 1, kGaugeTag);
    auto cap = Sprite::createWithSpriteFrameName("preloader_cap.png");
    cap->setAnchorPoint({0, 0});
    cap->setPosition(c.ccsp(26, 55));
    cap->setScale(c.screenScale());
    cap->setVisible(false);
    addChild(cap, 2, kGaugeCapTag);
}

void LogoLayer::startDownload() {
    deleteDownloader();
    downloader_ = std::make_unique<AssetsDownload>(this, GameApplication::getInstance().assetServerRoot);
    Log::info("~~~~~~~~Strat AssetDownload ~~~~~~~~~~~~~~~~");
    downloader_->startDownload();
}

void LogoLayer::deleteDownloader() {
    if (!downloader_) return;
    // Waits for the worker to end, so a new one never meets it in the asset directory.
    downloader_.reset();
    Log::info("download delete");
}

// The logo appears 3 seconds after onEnter and stays for 1, so finishSplash runs about 4 seconds
// in, however early the update ended.
void LogoLayer::logoSequence(float) {
    makeLoginPictures();
    getChildByTag(kLogoTag)->setOpacity(255);
    scheduleOnce(
        [this](float) {
            getChildByTag(kSplashTag)->setVisible(false);
            getChildByTag(kBackgroundTag)->setOpacity(255);
            getChildByTag(kLogoTag)->setVisible(false);
            finishSplash();
        },
        "logoEnd", kLogoSeconds);
}

// An update that ended during the pictures leads straight to the login, with no gauge shown.
void LogoLayer::finishSplash() {
    if (done_) {
        goLogin();
        return;
    }
    showWaiting();
    getChildByTag(kGaugeTag)->setVisible(true);
    getChildByTag(kGaugeCapTag)->setVisible(true);
    schedule(schedule_selector(&LogoLayer::checkDownLoadFinish), kCheckInterval);
}

void LogoLayer::showWaiting() {
    // With the alert up nothing is added; alertButtonAction calls again once it is gone. The tag
    // checks below keep repeated calls from adding a second indicator or title.
    if (getChildByTag(kAlertTag)) return;
    // Over the pictures, under the gauge, so the progress reads clearly through the veil.
    if (!getChildByTag(kIndicatorTag)) addChild(ActivityIndicaterLayer::create(), 0, kIndicatorTag);
    if (!getChildByTag(kDownloadingTitleTag)) {
        auto title = Sprite::createWithSpriteFrameName("downloading_title.png");
        title->setPosition(common().ccsp(160, 67));
        title->setScale(common().screenScale());
        title->runAction(RepeatForever::create(
            Sequence::create(Show::create(), DelayTime::create(0.5f), Hide::create(), DelayTime::create(0.5f))));
        addChild(title, 3, kDownloadingTitleTag);
    }
}

void LogoLayer::checkDownLoadFinish(float) {
    Log::debug("checkDownLoadFinish ... ");
    if (done_) {
        unschedule(schedule_selector(&LogoLayer::checkDownLoadFinish));
        goLogin();
        return;
    }
    if (getChildByTag(kAlertTag)) return;
    // Raised before the comparison, so the 101st check without progress trips it: 101 x 0.1 s,
    // just over 10 seconds. The checks begin in finishSplash, so silence during the splash and
    // logo is not counted.
    if (++silenceCounter_ > kSilenceLimit) {
        Log::info("time  out....");
        showConnectionAlert();
        // The alert is already up at this point, so the canceled branch of onError has no need to
        // show one.
        if (downloader_) downloader_->stopDownload();
    }
}

void LogoLayer::goLogin() { Director::getInstance().pushScene(MainScene::scene()); }

void LogoLayer::showConnectionAlert() {
    if (getChildByTag(kAlertTag)) return;
    addChild(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this, kAlertTag), 20, kAlertTag);
}

// ---------------------------------------------------------------- the update's reports

void LogoLayer::onProgress(int percent) {
    silenceCounter_ = 0;
    // Progress can arrive before makeLoginPictures has made the gauge; the cast then gives null
    // and the rate is skipped. 45 percent becomes 0.45, where an integer division would give 0.
    if (auto* gauge = dynamic_cast<Gauge*>(getChildByTag(kGaugeTag))) gauge->setRate(percent / 100.0f);
}

void LogoLayer::onError(int errorCode) {
    Log::info("onError %d", errorCode);
    if (downloader_ && downloader_->isCanceled()) {
        Log::info("~~~~ user cancel ...");
    } else {
        showConnectionAlert();
        if (downloader_) downloader_->stopDownload();
    }
    deleteDownloader();
}

// Leaves the login to finishSplash or the check, since the splash or logo may still be showing.
void LogoLayer::onSuccess() {
    std::string path = FileUtils::getInstance().getWritablePath() + "assets/" + AssetsDownload::kConfigName;
    RefPtr<Dictionary> content = AssetsDownload::readContentFile(path);
    if (!content) {
        // Without it the next update fetches the whole archive again.
        Log::warning("the content file is unusable; it is deleted and fetched again");
        FileUtils::removeFile(path);
        onError(AssetsDownload::kContentError);
        return;
    }
    // Stored before done_ is set, so the configuration is in place when the login screen is
    // pushed.
    GameApplication::getInstance().setConfigDic(content);
    done_ = true;
    deleteDownloader();
}

// Either button restarts the update. The alert has to go first, as showWaiting returns at once
// while its tag is found, and the count goes back to 0 to give the new download its full time.
void LogoLayer::alertButtonAction(AlertLayer* alert, int) {
    alert->removeFromParent();
    silenceCounter_ = 0;
    startDownload();
    showWaiting();
}
