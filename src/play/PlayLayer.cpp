/*
 * Runs one game from the loading page to the results. The layer builds its screen behind the
 * loading page, lowers the board, may offer an item, plays the ready animation and then starts the
 * clock, which ends the game through two time-up steps. The app-wide playState records how far the
 * game has come, and the ending steps check it first, so a repeated or late call does nothing.
 * Most waits are delayed actions on this layer, which onExit cancels together with the schedules.
 * Board, lesson, purchases and results work through this layer's public steps.
 */
#include "play/PlayLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"
#include "engine/platform/NotificationCenter.h"
#include "engine/render/Animation.h"
#include "engine/scene/LayerColor.h"
#include "play/GameResult.h"
#include "play/ResultsLayer.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "ui/Common.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }
Common& common() { return Common::sharedUtil(); }
float S() { return Common::sharedUtil().screenScale(); }
// Draws from the sequence init seeds with srand48, so one more or one fewer draw, even for a mere
// effect, shifts the later ones. The modulo must not be zero.
int randomBelow(int modulo) { return static_cast<int>(lrand48() % modulo); }

constexpr int kDimZ = 1;
constexpr int kBoardZ = 1;
// While paused the veil lies over the board, so the game is darkened under the pause board.
constexpr int kPausedDimZ = 4;
constexpr int kPauseBoardZ = 5;
// The veil darkens what lies below it, as the screens' lock veils do, instead of hiding it.
constexpr int kReadyZ = 6;
constexpr int kEffectZ = 2000;

// The veil's own place is under the board (both at z 1, the board arriving later); a pause lifts
// it over the board, and putting it back re-adds the board after it.
void liftVeil(Node& layer, Node* veil, Node* board, bool overBoard) {
    if (!veil) return;
    layer.reorderChild(veil, overBoard ? kPausedDimZ : kDimZ);
    if (!overBoard && board) layer.reorderChild(board, kBoardZ);
}

// The lengths are repeated where the lists are used, randomBelow(5) for the tips and
// randomBelow(7) for the star colours, so a changed list needs its number changed too.
const char* const kLoadingTips[] = {"blackhole", "bonustime", "thunder", "upgrade", "ice"};
const Color3B kStarColors[] = {{255, 80, 80}, {255, 170, 40}, {255, 240, 60}, {90, 240, 90},
                               {70, 200, 255}, {150, 110, 255}, {255, 110, 220}};

}  // namespace

RefPtr<Scene> PlayLayer::scene(std::optional<std::uint32_t> seed) {
    auto scene = Scene::create();
    scene->addChild(create(seed), 0, kTag);
    return scene;
}

RefPtr<PlayLayer> PlayLayer::create(std::optional<std::uint32_t> seed) {
    RefPtr<PlayLayer> layer(new PlayLayer());
    layer->init(seed);
    return layer;
}

bool PlayLayer::init(std::optional<std::uint32_t> seed) {
    // A given seed wins over the app's next one. Both random sources start from it, and seed_
    // keeps the value in use.
    const auto start = seed ? *seed : GameApplication::getInstance().nextGameSeed();
    seed_ = start;
    Common::srand(start);
    srand48(start);
    addChild(LayerColor::create({24, 18, 40, 255}));
    return true;
}

void PlayLayer::makeLoadingPage() {
    auto page = LayerColor::create({0, 0, 0, 255});
    const float s = S();
    for (const char* picture : {"loading_page_background_characters.png", "loading_page_background_light.png"}) {
        auto sprite = Sprite::createWithSpriteFrameName(picture);
        sprite->setPosition(common().ccsp(160, 240));
        sprite->setScale(s);
        page->addChild(sprite);
    }
    auto words = Common::createAnimateSprite("loading_words_ani", 6, 0.2f);
    words->setPosition(common().ccsp(160, 190));
    words->setScale(s);
    page->addChild(words);
    auto tip = Sprite::createWithSpriteFrameName(std::string(kLoadingTips[randomBelow(5)]) + "_item_consulting_on_loading_page.png");
    tip->setAnchorPoint({0.5f, 0});
    tip->setPosition(common().cclp(160, 40));
    tip->setScale(s);
    page->addChild(tip);
    // The huge z keeps the page over everything makeScreen adds beneath it; endLoading finds it
    // again by its tag.
    addChild(page, 999999, kLoadingPageTag);
}

void PlayLayer::after(float delay, std::function<void()> fn) {
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create(std::move(fn))));
}

// ------------------------------------------------------------------ entering and building

void PlayLayer::onEnter() {
    Layer::onEnter();
    // Entering again must not build a second screen on top of the first.
    if (entered_) return;
    entered_ = true;
    // Read once the screen before has left the stage and let go of its sheets.
    Common::loadImage("play.plist", this);
    makeLoadingPage();
    setKeypadEnabled(true);
    NotificationCenter& center = NotificationCenter::getInstance();
    center.addObserver(this, "EnterForeground", [](Ref*) { Log::info("play: back in the foreground"); });
    center.addObserver(this, "EnterBackground", [this](Ref*) {
        // In a tutorial pauseAction leaves the scene instead of pausing, so going to the
        // background must not call it there.
        if (!app().isTutorialPlay && !app().isPaused) pauseAction();
    });
    app().playState = GameApplication::Entered;
    // The rest of the build runs in the next frame, after the loading page has been drawn once.
    scheduleOnce([this](float) { realInit(); }, "realInit", 0);
    // The page shows for at least 2.5 seconds; endLoading waits longer if the screen is not built
    // by then.
    after(2.5f, [this] { endLoading(); });
}

void PlayLayer::realInit() {
    if (app().isTutorialPlay) Common::loadImage("help.plist", this);
    makeScreen();
}

// Scales width and height separately, so the picture fills the screen whatever its proportions. A
// picture without a size keeps its scale, which avoids a division by zero. The returned pointer is
// not owned by the caller: the layer holds the sprite as its child.
Sprite* PlayLayer::stretchedToScreen(const std::string& picture, int z) {
    auto sprite = Sprite::createWithSpriteFrameName(picture);
    const Size screen = common().screenSize();
    const Size size = sprite->getContentSize();
    sprite->setPosition(common().ccsp(160, 240));
    if (size.width > 0 && size.height > 0) {
        sprite->setScaleX(screen.width / size.width);
        sprite->setScaleY(screen.height / size.height);
    }
    addChild(sprite, z);
    return sprite.get();
}

void PlayLayer::makeScreen() {
    // The screen draws from its own sheets only: the sky holds its sheet, alerts hold the common one
    // while they show, the results hold what they draw.
    for (const char* sheet : {"playAnimation.plist", "playAniSmall1.plist", "playAniSmall2.plist"})
        Common::loadImage(sheet, this);
    common().makeCloud(this, 0);
    stretchedToScreen("screenLockGray.png", 0)->setBlendFunc(Common::kVeilBlend);  // tints the sky

    Sprite* warning = stretchedToScreen("alert_star_yellow_background.png", 2);
    warning->setTag(kEdgeWarningTag);
    // Kept transparent and hidden until showEdgeWarning flashes it in the last seconds.
    warning->setOpacity(0);
    warning->setVisible(false);

    makeTimer();
    dimSprite_ = stretchedToScreen("screenLockDarkBrown.png", kDimZ);
    dimSprite_->setOpacity(0);
    dimSprite_->setBlendFunc(Common::kVeilBlend);
    makePauseBoard();

    // The board waits above the top edge until it descends.
    board_ = BoardLayer::create(this);
    board_->setAnchorPoint({0, 0});
    board_->setPosition({common().ccsp(20, 60).x, common().screenSize().height + 120 * S()});
    board_->setScale(S());
    board_->makeScreen();
    showClockCharacter(board_->kingName);
    auto pause = Common::createSingleItemMenu("pause_button", this, menu_selector(&PlayLayer::pauseAction),
                                              Common::ccnp(260, 390), 1, 1);
    // The pause button stays dead during the descent and the ready animation; onPlay enables it.
    pause->setEnabled(false);
    board_->addChild(pause, 10, kPauseMenuTag);
    if (app().isTutorialPlay && !app().isMiniPlay) {
        pause->setVisible(false);
        makeTutorialBackButton();
        // The lesson gets the start and the exit as callbacks. Its exit calls menuAction without a
        // sender, which skips the closing steps and the click of a button press.
        lesson_ = TutorialLesson::create(this, board_.get(), [this] { onPlay(); }, [this] { menuAction(); });
        addChild(lesson_, 0, TutorialLesson::kNodeTag);
    }
    addChild(board_, kBoardZ);
    // Set last, because endLoading takes it as the sign that board_ and the other parts exist.
    screenReady_ = true;
}

void PlayLayer::makeTimer() {
    const float s = S();
    auto string = Sprite::createWithSpriteFrameName("pulling_string.png");
    string->setPosition(common().ccsp(150, 10));
    string->setScale(s);
    auto clock = Sprite::createWithSpriteFrameName("timer_clock.png");
    clock->setPosition(Common::ccnp(237, 18));
    string->addChild(clock);
    timeLabel_ = Label::create("60", "Zalderdash.ttf", 24);
    timeLabel_->setColor(Color3B::white());
    // White digits over the clock's white face need an outline to be read.
    timeLabel_->enableStroke({90, 40, 20}, 2);
    timeLabel_->setPosition(Common::ccnp(237, 16));
    string->addChild(timeLabel_, 1);
    addChild(string, 1, kTimerStringTag);

    // The cap runs along the whole bottom edge under the string, at the strip's height.
    auto cap = Sprite::createWithSpriteFrameName("timer_animation_cap.png");
    cap->setAnchorPoint({0, 0});
    const float capWidth = cap->getContentSize().width;
    // Stretched in width only, to span the screen; a picture of zero width falls back to the
    // common scale.
    cap->setScaleX(capWidth > 0 ? common().screenSize().width / capWidth : s);
    cap->setScaleY(s);
    addChild(cap, 1);

    auto character = Sprite::create();
    character->setPosition(common().ccsp(35, 23));
    character->setScale(s);
    addChild(character, 1, kClockCharacterTag);
}

// Without a king on the board "pandy" pulls the clock. The first frame is shown at once, while the
// animation is only prepared here and started by startFuncStep2.
void PlayLayer::showClockCharacter(const std::string& king) {
    // The king who pulls the clock is the one standing on the board.
    const std::string stem = "character_pull_clock_" + (king.empty() ? std::string("pandy") : king) + "_ani";
    if (auto* character = dynamic_cast<Sprite*>(getChildByTag(kClockCharacterTag)))
        character->setDisplayFrameWithName(Common::frameName(stem, 1));
    auto animation = Animation::createWithNumberedFrames(stem, 1, 5, 0.08f);
    animation->setLoops(0);
    clockAnimation_ = Animate::create(animation);
}

void PlayLayer::makePauseBoard() {
    pauseBoard_ = Sprite::createWithSpriteFrameName("pause_board.png");
    pauseBoard_->setPosition(common().ccsp(160, 367));
    pauseBoard_->setScale(S());
    pauseBoard_->setVisible(false);
    const Size size = pauseBoard_->getContentSize();
    for (const char* string : {"pause_board_leftunderstring.png", "pause_board_leftupperstring.png",
                               "pause_board_rightupperstring.png", "pause_board_rightunderstring.png"}) {
        auto sprite = Sprite::createWithSpriteFrameName(string);
        sprite->setPosition({size.width / 2, size.height / 2});
        pauseBoard_->addChild(sprite, -1);
    }
    resumeMenu_ = Common::createSingleItemMenu("resume_button", this, menu_selector(&PlayLayer::resumeAction),
                                               Common::ccnp(160, 50), 1, 1);
    mainMenuMenu_ = Common::createSingleItemMenu("mainmenu_button", this, menu_selector(&PlayLayer::menuAction),
                                                 Common::ccnp(160, -28), 1, 1);
    pauseBoard_->addChild(resumeMenu_, 1);
    pauseBoard_->addChild(mainMenuMenu_, 1);
    // The two buttons are switched together with the board's visibility, so a hidden pause board
    // takes no presses.
    setPauseMenusEnabled(false);
    addChild(pauseBoard_, kPauseBoardZ);
}

void PlayLayer::makeTutorialBackButton() {
    const Dictionary* own = GameUserInfo::getInstance().privateDic.get();
    // Without a private dictionary the player counts as a returning one and gets the plain button.
    const bool firstVisit = own && own->intForKey("first") != 0;
    const float s = S();
    auto back = Common::createSingleItemMenu(firstVisit ? "back_buttonR" : "back_button", this,
                                             menu_selector(&PlayLayer::tutorialBackAction), {0, 0}, 1, 0.75f * s);
    // Above the top edge until the board comes down. The item is scaled, not the menu: a menu
    // scales about the window's centre and would carry the button off the screen.
    back->setPosition({common().ccsp(280, 0).x, common().screenSize().height + 450 * 2 * s});
    addChild(back, 999, kTutorialBackTag);
}

void PlayLayer::tutorialBackAction(Ref*) {
    if (lesson_) lesson_->helpBackAction();
}

void PlayLayer::startTutorial() {
    if (lesson_) lesson_->startFuncHelp();
    else startFuncStep1();  // a tutorial without its button (a mini play) plays as any game
}

void PlayLayer::setPauseMenusEnabled(bool enabled) {
    resumeMenu_->setEnabled(enabled);
    mainMenuMenu_->setEnabled(enabled);
}

// One veil serves the ready animation, the time-up sign, the bonus banner and the pause, and the
// last call decides. It does nothing before makeScreen has created the veil.
void PlayLayer::setDimmed(bool dimmed) {
    if (dimSprite_) dimSprite_->setOpacity(dimmed ? 255 : 0);
}

// ------------------------------------------------------------------ the start

void PlayLayer::endLoading() {
    if (!screenReady_) {
        // Asks again every tenth of a second, since removing the page early would show a
        // half-built screen and menuDown needs the board.
        after(0.1f, [this] { endLoading(); });
        return;
    }
    removeChildByTag(kLoadingPageTag);
    menuDown();
}

void PlayLayer::menuDown() {
    after(0.7f, [] { app().playEffect("sound/board_down.mp3"); });
    app().playState = GameApplication::BoardDescending;
    auto descend = EaseElasticInOut::create(MoveTo::create(1.5f, common().ccsp(20, 60)), 1.0f);
    if (Node* back = getChildByTag(kTutorialBackTag))
        back->runAction(EaseElasticInOut::create(MoveTo::create(1.5f, common().ccsp(280, 450)), 1.0f));
    // The tutorial has its own start; every other game goes to the offer step.
    board_->runAction(Sequence::create(descend, CallFunc::create([this] {
        if (app().isTutorialPlay) startTutorial();
        else startFuncStep0();
    })));
}

void PlayLayer::startFuncStep0() {
    const Array* selected = app().selectedItemArray.get();
    // An offer needs a normal game, exactly two selected items and a one in three draw. The draw
    // comes last, so it is not made when the other conditions already fail.
    if (!app().isMiniPlay && selected && selected->count() == 2 && randomBelow(3) == 2) {
        // The last entry is kept for the time extension; with fewer than two entries there is
        // nothing to offer (and no modulo by zero).
        const Array* purchases = ContentTables::playPurchases();
        const long offers = purchases ? static_cast<long>(purchases->count()) - 1 : 0;
        if (offers < 1) Log::info("play: no pre-game offer (the content has %ld purchase entries)", offers + 1);
        // With 5 purchase entries offers is 4 and the index runs from 0 to 3, leaving entry 4 out.
        // Two draws are tried, possibly of the same entry; once an offer is up, the function
        // returns without starting the game.
        for (int attempt = 0; offers >= 1 && attempt < 2; ++attempt) {
            const int index = static_cast<int>(lrand48() % offers);
            const Dictionary* offer = purchases->dictionaryAtIndex(static_cast<std::size_t>(index));
            if (offer && offerNewItem(index)) return;
        }
    }
    startFuncStep1();
}

bool PlayLayer::offerNewItem(int purchaseIndex) { return purchase_.offerNewItem(purchaseIndex); }

void PlayLayer::startFuncStep1() {
    // The clock starts a little below zero. The shown second changes when elapsed_ has moved more
    // than 1 past it, so the first change comes about 1.3 seconds after play begins.
    elapsed_ = -0.3f;
    shownSecond_ = 0;
    setDimmed(true);
    // 30 frames of 0.06 seconds last 1.8 seconds, which is the 1.2 second wait here plus the 0.6
    // seconds of startFuncStep2. Change the three together, or the sprite is removed before or
    // after its last frame.
    readySprite_ = Common::createSingleAnimateSprite("ready_start_ani", 30, 0.06f);
    readySprite_->setPosition(common().ccsp(160, 240));
    readySprite_->setScale(2 * S());
    addChild(readySprite_, kReadyZ);
    board_->doctorMoveUp();
    app().playEffect("sound/ready_go.mp3");
    after(1.2f, [this] { startFuncStep2(); });
}

void PlayLayer::startFuncStep2() {
    // The character begins to pull 0.6 seconds before play starts. onClose clears clockAnimation_,
    // hence the check.
    if (Node* character = getChildByTag(kClockCharacterTag); character && clockAnimation_)
        character->runAction(clockAnimation_);
    after(0.6f, [this] { startFuncStep3(); });
}

void PlayLayer::startFuncStep3() {
    if (readySprite_) readySprite_->removeFromParent();
    readySprite_ = nullptr;
    setDimmed(false);
    onPlay();
}

bool PlayLayer::isTutorialClockless() const { return app().isTutorialPlay; }

void PlayLayer::onPlay() {
    const Dictionary* own = GameUserInfo::getInstance().privateDic.get();
    // In the first lesson the pause button stays disabled, as pressing it in a tutorial would
    // leave the scene.
    const bool firstLesson = app().isTutorialPlay && own && own->intForKey("first") != 0;
    if (auto* pause = dynamic_cast<Menu*>(board_->getChildByTag(kPauseMenuTag))) pause->setEnabled(!firstLesson);
    if (app().isTutorialPlay) {
        app().playBackgroundMusic("sound/tutorial_bgm.mp3");
    } else {
        app().playBackgroundMusic("sound/game_bgm.mp3");
        // The bonus track is started and paused at once, so that it only has to be resumed when
        // bonus time needs it.
        app().playBackgroundMusic2("sound/bonustime.mp3");
        app().pauseBackgroundMusic2();
    }
    // The score is cleared and the state set before the board is told to play, so the board starts
    // with both in place.
    app().playScore = 0;
    app().playState = GameApplication::Playing;
    board_->onPlay();
    beepLock_ = timeExtended_ = newRecord_ = false;
    schedule([this](float dt) { playTimer(dt); }, "playTimer", 0);
}

// ------------------------------------------------------------------ the clock

void PlayLayer::playTimer(float dt) {
    // A tutorial has no time limit, and without the clock it has no shake, no warnings and no
    // time-up either.
    if (isTutorialClockless()) return;
    elapsed_ += dt;
    if (shaking_) {
        const float r1 = static_cast<float>(randomBelow(10)), r2 = static_cast<float>(randomBelow(10));
        // Each draw gives 0 to 9, so at amplitude 2 the layer jumps between -10 and 8 on both
        // axes. shakeOff puts it back to zero.
        setPosition({(r1 - 5) * shakeAmplitude_, (r2 - 5) * shakeAmplitude_});
    }
    if (Node* string = getChildByTag(kTimerStringTag))
        string->setPosition(common().ccsp(std::min(150.0f, 150 - 3.4333334f * elapsed_), 10));

    // The shown second moves by at most one per call. After a long frame it catches up over the
    // next calls, so no second is skipped, nor the warning that goes with it.
    if (std::fabs(elapsed_ - shownSecond_) <= 1) return;
    shownSecond_ += elapsed_ > shownSecond_ ? 1 : -1;
    timeLabel_->setString(std::to_string(std::max(0, static_cast<int>(kGameSeconds - shownSecond_))));
    if (shownSecond_ < 50) return;
    if (shownSecond_ >= kGameSeconds) {
        // The timer stays scheduled after time is up and can come here again. Clamping keeps the
        // label at zero, and the state check in afterPlayAction1 ignores the repeated calls.
        shownSecond_ = kGameSeconds;
        if (Node* warning = getChildByTag(kEdgeWarningTag)) warning->setOpacity(0);
        afterPlayAction1();
        return;
    }
    // An extended game gets no warnings. The lock lasts 0.9 seconds, just short of a clock second,
    // so it opens again for the next regular beep but swallows those of a clock catching up.
    if (timeExtended_ || beepLock_) return;
    beepLock_ = true;
    // Seconds 50 to 55 use the first beep, from 56 on the second.
    app().playEffect(shownSecond_ > 55 ? "sound/1sec_beep_2.mp3" : "sound/1sec_beep.mp3");
    after(0.9f, [this] { beepLock_ = false; });
    showEdgeWarning();
    createAlertSprite();
}

void PlayLayer::showEdgeWarning() {
    Node* warning = getChildByTag(kEdgeWarningTag);
    if (!warning) return;
    // Ends a flash still running, whose fade-out would otherwise dim the new one. A flash takes
    // 0.95 seconds, so at normal pace it is over before the next.
    warning->stopAllActions();
    warning->setVisible(true);
    warning->setOpacity(255);
    warning->runAction(Sequence::create(FadeIn::create(0.05f), TintTo::create(0.4f, 253, 146, 97),
                                        TintTo::create(0.4f, 254, 228, 151), FadeOut::create(0.1f)));
}

void PlayLayer::createAlertSprite() {
    const Size screen = common().screenSize();
    // Sends 20 stars from both the bottom and top edges and 30 from both sides, 100 in all, moving
    // inwards. The added half centres them in their slots: the first of 20 sits at 2.5% of the
    // width, the last at 97.5%.
    for (int k = 0; k < 20; ++k) {
        const float x = screen.width * (static_cast<float>(k) + 0.5f) / 20;
        createStarSprite({x, 0}, {0, 1});
        createStarSprite({x, screen.height}, {0, -1});
    }
    for (int k = 0; k < 30; ++k) {
        const float y = screen.height * (static_cast<float>(k) + 0.5f) / 30;
        createStarSprite({0, y}, {1, 0});
        createStarSprite({screen.width, y}, {-1, 0});
    }
}

void PlayLayer::createStarSprite(Point at, Vec2 direction) {
    const float width = common().screenSize().width;
    auto star = Sprite::createWithSpriteFrameName("alert_star_white.png");
    star->setColor({255, 204, 0});
    star->setBlendFunc(BlendFunc::additive());
    const float dx = static_cast<float>(randomBelow(10) - 5) * width / 150;
    const float dy = static_cast<float>(randomBelow(10) - 5) * width / 150;
    star->setPosition(at + Vec2(dx, dy));
    // The draw varies the size between 0.5 and 1.4 times the common scale.
    star->setScale(S() * (1 + static_cast<float>(randomBelow(10) - 5) / 10));
    // Called anew for the tint, the turn and the shrinking, giving 0.35 to 0.44 seconds. All of
    // them end before the 0.5 second fade, whose sequence removes the star.
    auto seconds = [] { return 0.4f + static_cast<float>(randomBelow(10) - 5) / 100; };
    star->runAction(TintTo::create(seconds(), 255, 0, 0));
    star->runAction(RotateBy::create(seconds(), 180));
    star->runAction(ScaleTo::create(seconds(), 0));
    star->runAction(MoveBy::create(0.4f, direction * (width / 18)));
    star->runAction(Sequence::create(FadeOut::create(0.5f), RemoveSelf::create()));
    addChild(star, 3);
}

// ------------------------------------------------------------------ time up and the end

void PlayLayer::afterPlayAction1() {
    // Only a running game can run out of time, so the sign, the sound and the next step come once
    // per time-up.
    if (app().playState != GameApplication::Playing) return;
    app().playState = GameApplication::TimeUp;
    // Cleared with both tracks paused, since pauseMusic and resumeMusic choose the track by this
    // flag.
    board_->bonusActive = false;
    app().pauseBackgroundMusic();
    app().pauseBackgroundMusic2();
    if (Node* character = getChildByTag(kClockCharacterTag)) character->stopAllActions();
    board_->gameOverAction1();
    setDimmed(true);
    auto timeUp = Sprite::createWithSpriteFrameName("timeup.png");
    timeUp->setPosition(common().centerPoint());
    timeUp->setScale(S());
    addChild(timeUp, 3, kTimeUpTag);
    app().stopAllEffect();
    app().playEffect("sound/timesup.mp3");
    after(2, [this] { afterPlayAction2(); });
}

void PlayLayer::afterPlayAction2() {
    if (app().playState != GameApplication::TimeUp) return;
    app().playState = GameApplication::AfterPlay;
    removeChildByTag(kTimeUpTag);
    setDimmed(false);
    // The extension is offered at most once, not in a mini play, and only above 70% of the season
    // score: with 100000 the game must have passed 70000. While the offer is up the board's second
    // ending step is held back.
    if (!app().isMiniPlay && !timeExtended_ &&
        app().playScore > static_cast<int>(static_cast<double>(JxCommonUtil::getSeasonScore()) * 0.7) && offerTimeExtension())
        return;
    board_->gameOverAction2();
}

void PlayLayer::timeExtensionAccepted() {
    // Accepts only while the ended game waits for the answer, and not a second time.
    if (app().playState != GameApplication::AfterPlay || timeExtended_) return;
    removeChildByTag(kTimeExtensionOfferTag);
    auto count = Sprite::createWithSpriteFrameName("3.png");
    count->setPosition(common().ccsp(160, 240));
    // The tag matters beyond finding the sprite: while it is a child, gameOverAction refuses to
    // end the game.
    addChild(count, 3, kCountdownTag);
    showCountStep(count.get(), 0);
}

// Calls itself through an action on the sprite, one second per picture: 0 to 3 show 3, 2, 1 and
// go, and step 4 removes the sprite and restarts play after about four seconds. The bare pointer
// holds because the layer keeps the sprite as its child until then.
void PlayLayer::showCountStep(Sprite* count, int step) {
    static const char* const kPictures[] = {"3.png", "2.png", "1.png", "go.png"};
    if (step == 4) {
        count->removeFromParent();
        incrementStart();
        return;
    }
    count->setDisplayFrameWithName(kPictures[step]);
    count->setScale(0.1f * S());
    count->runAction(Sequence::create(EaseElasticOut::create(ScaleTo::create(0.5f, S()), 0.5f), DelayTime::create(0.5f),
                                      CallFunc::create([this, count, step] { showCountStep(count, step + 1); })));
}

void PlayLayer::incrementStart() {
    app().playState = GameApplication::Playing;
    // With 50.1 against 49 the difference is over 1, so the next tick shows second 50 and the
    // player gets the time from there to the end. The timer was never unscheduled and needs no
    // restart.
    elapsed_ = 50.1f;
    shownSecond_ = 49;
    // Silences the warnings for the added time and rules out a second offer.
    timeExtended_ = true;
    board_->bonusTimeAction();
}

bool PlayLayer::offerTimeExtension() { return purchase_.offerTimeExtension(); }

void PlayLayer::gameOverAction() {
    if (app().playState != GameApplication::AfterPlay) return;
    // A board settling under the time-extension offer, or during an accepted one's countdown,
    // does not end the game: the offer's answer decides (a refusal ends it through the board).
    if (getChildByTag(kTimeExtensionOfferTag) || getChildByTag(kCountdownTag)) return;
    // Stops the clock and closes the board before the results show. The state set next makes
    // further calls return at the first check.
    onClose();
    app().playState = GameApplication::Results;
    Log::info("play: game over, score %d, best combo %d", app().playScore, app().maxCombo);
    showResults();
}

void PlayLayer::showResults() {
    const GameResult result = GameResult::compute(app().playScore, board_->missionReward, app().isMiniPlay);
    addChild(ResultsLayer::create(this, board_.get(), result), 2, kResultsTag);
}

void PlayLayer::resultsFinished() {
    auto up = MoveTo::create(0.5f, {board_->getPosition().x, common().screenSize().height + 120 * S()});
    // The board goes back above the top edge, then the game is left. menuAction gets no sender
    // because gameOverAction has already done the closing.
    board_->runAction(Sequence::create(DelayTime::create(1), up, CallFunc::create([this] { menuAction(); })));
}

void PlayLayer::banusTimeStartAction() {
    Log::info("play: bombs are left at the end: the bonus banner, then they explode");
    setDimmed(true);
    auto sunlight = Sprite::createWithSpriteFrameName("bonustime_back_sunlight.png");
    sunlight->setPosition(common().centerPoint());
    sunlight->setScale(2 * S());
    sunlight->runAction(Sequence::create(RotateBy::create(2, 360), RemoveSelf::create()));
    addChild(sunlight, 3);
    auto banner = Sprite::createWithSpriteFrameName("bonustime.png");
    banner->setPosition(common().centerPoint());
    banner->setScale(S());
    banner->runAction(Sequence::create(DelayTime::create(2), RemoveSelf::create()));
    addChild(banner, 3);
    // Matches the two seconds of the banner and the sunlight, so veil and pictures go together.
    after(2, [this] { setDimmed(false); });
    app().playEffect("sound/bonustimeMant.mp3");
}

// ------------------------------------------------------------------ effects the board asks for

void PlayLayer::makeThunder() {
    auto flash = Common::createAnimateAndSprite("thunder_view_ani", 2, 0.2f);
    // The animation arrives as the sprite's user object. It is held by a reference of its own
    // before the sprite's is cleared, so clearing cannot destroy it.
    RefPtr<Ref> animate(flash->getUserObject());
    flash->setUserObject(nullptr);
    flash->setPosition(common().centerPoint());
    const Size size = flash->getContentSize();
    if (size.width > 0 && size.height > 0) {
        flash->setScaleX(common().screenSize().width / size.width);
        flash->setScaleY(common().screenSize().height / size.height);
    }
    if (auto* frames = dynamic_cast<Animate*>(animate.get()))
        flash->runAction(Sequence::create(RefPtr<FiniteTimeAction>(frames), RemoveSelf::create()));
    else flash->runAction(Sequence::create(DelayTime::create(0.4f), RemoveSelf::create()));
    addChild(flash, kEffectZ);
}

// Only sets the flag; playTimer moves the layer, so there is no shake while the clock is not
// running.
void PlayLayer::shakeOn() {
    shaking_ = true;
    shakeAmplitude_ = 2.0f;
}

void PlayLayer::shakeOff() {
    shaking_ = false;
    setPosition({0, 0});
}

// Sends one star up from 200 design points below the bottom edge, at an x from -20 to 319. Its
// scale factor is 0.5 to 0.95 and its flight lasts 1 to 1.9 seconds, after which it removes
// itself.
void PlayLayer::makeStarForBonusTime() {
    auto star = Sprite::createWithSpriteFrameName("star_bonustime.png");
    star->setScale(S() * (0.5f + static_cast<float>(randomBelow(10)) / 20));
    star->setPosition(common().ccsp(static_cast<float>(randomBelow(340) - 20), -200));
    star->setColor(kStarColors[randomBelow(7)]);
    const float seconds = 1 + static_cast<float>(randomBelow(10)) / 10;
    star->runAction(Sequence::create(MoveBy::create(seconds, Common::ccnp(0, 880) * S()), RemoveSelf::create()));
    addChild(star, 3);
}

// ------------------------------------------------------------------ pause and quit

void PlayLayer::pauseMusic() {
    // In bonus time the second track is the one playing, so that one is paused; resumeMusic makes
    // the same choice.
    if (board_ && board_->bonusActive) app().pauseBackgroundMusic2();
    else app().pauseBackgroundMusic();
}

void PlayLayer::resumeMusic() {
    if (board_ && board_->bonusActive) app().resumeBackgroundMusic2();
    else app().resumeBackgroundMusic();
}

// Shared by the button, the back key and the move to the background. A tutorial is left at once;
// any other game pauses only while playing and not paused already.
void PlayLayer::pauseAction(Ref*) {
    if (app().isTutorialPlay) {
        Director::getInstance().popScene();
        return;
    }
    if (app().playState != GameApplication::Playing || app().isPaused) return;
    pauseMusic();
    setDimmed(true);
    liftVeil(*this, dimSprite_.get(), board_.get(), true);
    pauseBoard_->setVisible(true);
    app().isPaused = true;
    setPauseMenusEnabled(true);
    app().playEffect("sound/click.mp3");
    // Comes after the veil, the board and the buttons are set, so the halted game already has its
    // pause screen in place.
    Director::getInstance().pause();
}

void PlayLayer::resumeAction(Ref*) {
    if (!app().isPaused) return;
    setDimmed(false);
    // Returns the veil to its place under the board, undoing the lift in pauseAction; otherwise
    // later dimming would cover the board.
    liftVeil(*this, dimSprite_.get(), board_.get(), false);
    resumeMusic();
    pauseBoard_->setVisible(false);
    app().isPaused = false;
    setPauseMenusEnabled(false);
    app().playEffect("sound/click.mp3");
    Director::getInstance().resume();
}

void PlayLayer::menuAction(Ref* sender) {
    // A sender means a pressed button, in the middle of a game that still has to be closed. The
    // results and the lesson call without one.
    if (sender) {
        onClose();
        app().playEffect("sound/click.mp3");
    }
    setPauseMenusEnabled(false);
    // The director outlives this scene, so a pause left on would freeze the scene below. The app's
    // isPaused flag is cleared for the same reason: pauseAction refuses while it is set.
    if (Director::getInstance().isPaused()) Director::getInstance().resume();
    app().isPaused = false;
    Director::getInstance().popScene();
    // A normal game also takes the scene beneath it off the stack; a mini play or a tutorial
    // returns to that scene.
    if (!app().isMiniPlay && !app().isTutorialPlay) Director::getInstance().popScene();
}

// Stops what the clock drives but leaves the layer on stage, since the results still show over it.
// The board may be missing if the game is closed before it was built.
void PlayLayer::onClose() {
    if (board_) board_->onClose();
    unschedule("playTimer");
    if (Node* character = getChildByTag(kClockCharacterTag)) character->stopAllActions();
    clockAnimation_ = nullptr;
}

void PlayLayer::keyBackClicked() { pauseAction(); }

void PlayLayer::onExit() {
    // The observers hold a bare pointer to this layer, so they must go before it does.
    NotificationCenter::getInstance().removeAllObservers(this);
    app().stopBackgroundMusic();
    app().stopBackgroundMusic2();
    unschedule("playTimer");
    // Cancels the waits made by after(), whose callbacks would otherwise act on a game already
    // left.
    stopAllActions();
    unscheduleAllSelectors();
    Layer::onExit();
}
