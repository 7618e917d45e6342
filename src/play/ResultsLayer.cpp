/*
 * Runs the end of a game as two strands that meet before the screen is left. On first entry the
 * layer builds its board, grants the rewards and, for an ordinary game, starts the uploads.
 * Meanwhile the player confirms the board and closes the panels, where each check method either
 * shows its panel or passes straight on to a later step. Both strands end in boardUpAction, which
 * tells the delegate once isUploadSettled holds. If the player gets there first, waitingToLeave_
 * makes the last successful upload call it again.
 */
#include "play/ResultsLayer.h"

#include "app/GameApplication.h"
#include "board/PaperDropLayer.h"
#include "bridge/GameFriends.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/core/Array.h"
#include "engine/scene/Label.h"
#include "profile/JxCommonUtil.h"
#include "social/FriendTableDataSource.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "ui/TableViewCell.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }
Common& common() { return Common::sharedUtil(); }
float S() { return Common::sharedUtil().screenScale(); }

constexpr int kBackgroundZ = 1;
constexpr int kBackdropZ = 2;
constexpr int kPanelZ = 3;
constexpr int kAlertZ = 100;
const Color3B kScoreColor{70, 15, 96};
const char* const kConnectionBoard = "check_server_connection_board.png";

RefPtr<Sprite> lowerLeft(const std::string& picture) {
    auto sprite = Sprite::createWithSpriteFrameName(picture);
    sprite->setAnchorPoint({0, 0});
    return sprite;
}

// An animation played, then paused, for ever (either pause may be 0).
RefPtr<Sprite> loopingAnimation(const std::string& name, int frames, float before, float after) {
    auto sprite = lowerLeft(Common::frameName(name, 1));
    sprite->setScale(2);
    RefPtr<FiniteTimeAction> animate = Common::createAnimate(name, frames, 0.1f);
    sprite->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(before), animate, DelayTime::create(after))));
    return sprite;
}

}  // namespace

RefPtr<ResultsLayer> ResultsLayer::create(ResultsLayerDelegate* delegate, Layer* board, const GameResult& result) {
    return RefPtr<ResultsLayer>(new ResultsLayer(delegate, board, result));
}

ResultsLayer::ResultsLayer(ResultsLayerDelegate* delegate, Layer* board, const GameResult& result)
    : delegate_(delegate), board_(board), result_(result) {
    // Results of a guest game have nothing to upload.
    resultUploaded_ = result.miniPlay;
    // Without a level-up there are no hearts to send, so this half counts as settled from the
    // start.
    heartsUploaded_ = result.miniPlay || !result.levelUp;
}

// Looks for the result alert first, then the hearts alert. Normally one of them at most is up,
// since the hearts are sent after the result has arrived.
Menu* ResultsLayer::retryMenu() const {
    for (int tag : {kUploadRetryTag, kHeartRetryTag})
        if (auto* alert = dynamic_cast<AlertLayer*>(getChildByTag(tag))) return alert->getYesMenu();
    return nullptr;
}

void ResultsLayer::after(float delay, std::function<void()> fn) {
    runAction(Sequence::create(DelayTime::create(delay), CallFunc::create(std::move(fn))));
}

void ResultsLayer::onEnter() {
    Layer::onEnter();
    // A node can enter the stage more than once, for example when a scene pushed above it is
    // popped. Without this flag the gold would be granted and the result uploaded again.
    if (started_) return;
    started_ = true;
    start();
}

void ResultsLayer::start() {
    Common::loadImage("common.plist", this);
    // The board has to exist before the numbers and animations below, which are added to it as
    // children.
    makeGameOverBoard();
    grant();
    addResultNumber(result_.expGained, 60);
    addResultNumber(result_.honey, 120);
    addResultNumber(result_.levelBonus, 205);
    gameOverBackground_->setVisible(true);
    addBoardAnimations();
    // The board waits 0.3 s and drops for 1.5 s, landing at 1.8 s, so the count begins just before
    // it comes to rest.
    after(1.7f, [this] { gameOverScoreAninStart(); });
    if (!result_.miniPlay && !app().isReplayPlay) updateResult();
}

// The final score is handed to the application for guest and replay games too, but those stop
// before any money is added. The level-5 diamonds are credited here, well before their alert
// appears, so closing that alert pays nothing.
void ResultsLayer::grant() {
    app().playScore = result_.finalScore;
    if (result_.miniPlay || app().isReplayPlay) return;
    JxCommonUtil::addGoldMoney(result_.honey);
    if (result_.level5Gift) JxCommonUtil::addDiamondMoney(GameResult::kLevel5Diamonds);
}

void ResultsLayer::makeGameOverBoard() {
    const Size screen = common().screenSize();
    gameOverBackground_ = Sprite::createWithSpriteFrameName("gameover_background.png");
    gameOverBackground_->setPosition(common().centerPoint());
    // Stretches the picture to fill the screen, each axis on its own: 320 wide on a 640 wide
    // screen gives a scale of 2. The test keeps a picture without a size from causing a division
    // by zero.
    if (const Size size = gameOverBackground_->getContentSize(); size.width > 0 && size.height > 0) {
        gameOverBackground_->setScaleX(screen.width / size.width);
        gameOverBackground_->setScaleY(screen.height / size.height);
    }
    // Where the picture is opaque this multiplies it with the colours behind, so it darkens the
    // game instead of covering it.
    gameOverBackground_->setBlendFunc({BlendFunc::DstColor, BlendFunc::OneMinusSrcAlpha});
    gameOverBackground_->setVisible(false);
    addChild(gameOverBackground_, kBackgroundZ);

    gameOverBoard_ = Sprite::createWithSpriteFrameName("gameover_board.png");
    // Parked above the top edge of the screen. endAction sends the board back to this same height.
    gameOverBoard_->setPosition({common().ccsp(160, 0).x, screen.height + 360 * S()});
    gameOverBoard_->setScale(S());
    for (const char* string : {"gameover_board_under_left_string.png", "gameover_board_under_right_string.png",
                               "gameover_board_upper_left_string.png", "gameover_board_upper_right_string.png"})
        gameOverBoard_->addChild(lowerLeft(string), -1);
    scoreLabel_ = IncrementLabel::create("0", "Zalderdash.ttf", 78);
    scoreLabel_->setColor(kScoreColor);
    scoreLabel_->setPosition(Common::ccnp(140, 108));
    gameOverBoard_->addChild(scoreLabel_, 1);
    // waitingMenu_ follows the button the player is expected to press next. The confirm button is
    // the first; later panels put their own in its place.
    waitingMenu_ = Common::createSingleItemMenu("confirm_button_on_gameover_board", this,
                                                menu_selector(&ResultsLayer::endAction), Common::ccnp(140, -3), 1, 1);
    gameOverBoard_->addChild(waitingMenu_, 1);
    addChild(gameOverBoard_, kPanelZ);
    // The confirm button can be pressed while this drop is still running, which is why endAction
    // stops the board's actions.
    gameOverBoard_->runAction(Sequence::create(
        DelayTime::create(0.3f), EaseElasticInOut::create(MoveTo::create(1.5f, common().ccsp(160, 360)), 1.0f)));

    auto backdrop = Sprite::createWithSpriteFrameName("gameover_background_ani_image.png");
    backdrop->setPosition(common().centerPoint());
    // This blend adds light without passing full white: a channel at 0.6 with 0.5 laid over it
    // becomes 0.5 × 0.4 + 0.6 = 0.8.
    backdrop->setBlendFunc({BlendFunc::OneMinusDstColor, BlendFunc::One});
    backdrop->setScale(4 * S());
    backdrop->setOpacity(0);
    // Invisible until 2 s, shortly after the board lands at 1.8 s, and fully shown at 3 s. The
    // rotation runs as a separate action, so it goes on regardless of the fade.
    backdrop->runAction(Sequence::create(DelayTime::create(2), FadeIn::create(1)));
    backdrop->runAction(RepeatForever::create(RotateBy::create(20, 360)));
    addChild(backdrop, kBackdropZ, kBackdropTag);
}

void ResultsLayer::addResultNumber(int value, float x) {
    auto label = Label::create(Common::formatedString(value), "Zalderdash.ttf", 25);
    // The board is pale: white digits would not read on it.
    label->setColor(kScoreColor);
    // Anchored at the middle of the bottom edge, so numbers of different lengths stay centred on x
    // and share a baseline.
    label->setAnchorPoint({0.5f, 0});
    label->setPosition(Common::ccnp(x, 73));
    gameOverBoard_->addChild(label, 1);
}

void ResultsLayer::addBoardAnimations() {
    gameOverBoard_->addChild(loopingAnimation("star_ani_on_gameover_board", 12, 0, 2), 1);
    gameOverBoard_->addChild(loopingAnimation("honey_ani_on_gameover_board", 19, 1, 1), 1);
}

void ResultsLayer::gameOverScoreAninStart() {
    scoreLabel_->start(0, result_.finalScore, 1);
    app().playEffect("sound/board_down.mp3");
    app().playEffect("sound/score_count.mp3");
}

// ------------------------------------------------------------------ uploads

void ResultsLayer::updateResult() {
    // The callbacks hold a bare this and run when the answer comes, so they go through guard_,
    // which is bound to this layer. The retry alert calls this method again with the same result.
    JxCommonUtil::updateResult(guard_.wrap([this] { onUpdateResultComplete(); }),
                               guard_.wrap([this](const std::string& status, const std::string& message) {
                                   onUpdateResultErrorComplete(status, message);
                               }),
                               result_.finalScore, result_.expGained);
}

void ResultsLayer::onUpdateResultComplete() {
    Log::info("results: the result is uploaded");
    resultUploaded_ = true;
    // On a level-up the hearts are still to be sent, so a waiting player is held until
    // onUpdateHeartComplete. Otherwise this was the last upload and the layer can leave now.
    if (result_.levelUp) updateHeart(GameResult::kLevelUpHearts);
    else if (waitingToLeave_) boardUpAction();
}

void ResultsLayer::onUpdateResultErrorComplete(const std::string& status, const std::string& message) {
    Log::info("results: the result upload failed (%s %s); offering a retry", status.c_str(), message.c_str());
    showRetryAlert(kUploadRetryTag, 0);
}

// The count is passed both as the amount and as the tag given to the callbacks. That is how the
// failure handler knows how many hearts a retry has to send.
void ResultsLayer::updateHeart(int hearts) {
    JxCommonUtil::updateHeart(guard_.wrap([this](int tag) { onUpdateHeartComplete(tag); }),
                              guard_.wrap([this](const std::string& status, const std::string& message, int tag) {
                                  onUpdateHeartErrorComplete(status, message, tag);
                              }),
                              hearts, hearts);
}

void ResultsLayer::onUpdateHeartComplete(int hearts) {
    Log::info("results: %d level-up hearts are uploaded", hearts);
    heartsUploaded_ = true;
    if (waitingToLeave_) boardUpAction();
}

void ResultsLayer::onUpdateHeartErrorComplete(const std::string& status, const std::string& message, int hearts) {
    Log::info("results: the level-up hearts failed (%s %s); offering a retry", status.c_str(), message.c_str());
    showRetryAlert(kHeartRetryTag, hearts);
}

void ResultsLayer::showRetryAlert(int tag, int payload) {
    // A second failure does not stack another alert on one that is already up.
    if (getChildByTag(tag)) return;
    auto alert = AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this, tag);
    // The payload is kept in the alert and read back by alertButtonAction. For hearts it is the
    // number to send again; the result upload needs none and passes 0.
    alert->setUserValue(payload);
    addChild(alert, kAlertZ, tag);
}

// The button number is ignored: whichever button is pressed, a failed upload is tried again and
// the gift alert leads on to the ranking.
void ResultsLayer::alertButtonAction(AlertLayer* alert, int) {
    // Removing the alert from its parent may release the last reference to it, so it is held until
    // this method returns.
    RefPtr<AlertLayer> keep(alert);
    const int tag = alert->getTag();
    const int payload = alert->getUserValue();
    // The old alert has to go before the retry. If the new attempt failed at once, showRetryAlert
    // would find the tag still in use and show nothing.
    alert->removeFromParent();
    if (tag == kUploadRetryTag) updateResult();
    else if (tag == kHeartRetryTag) updateHeart(payload);
    else if (tag == kLevel5GiftTag) checkRankingChamge();
}

// ------------------------------------------------------------------ the panels

void ResultsLayer::endAction(Ref*) {
    // A second press must not start another run of the panels.
    if (confirmed_) return;
    confirmed_ = true;
    waitingMenu_->setEnabled(false);
    // The button itself stays on the board as its child. Clearing the reference makes
    // waitingMenu() return null while the board moves away.
    waitingMenu_ = nullptr;
    // The board takes no more touches; an alert already shown keeps its own.
    if (board_) board_->setTouchEnabled(false);
    // Ends a drop still in progress, since two moves would fight over the position. The first
    // panel check follows 0.8 s later: 0.5 s of movement and a 0.3 s pause.
    gameOverBoard_->stopAllActions();
    gameOverBoard_->runAction(Sequence::create(MoveTo::create(0.5f, {common().ccsp(160, 0).x, common().screenSize().height + 360 * S()}),
                                               DelayTime::create(0.3f), CallFunc::create([this] { checkNewRecord(); })));
    removeChildByTag(kBackdropTag);
    app().playEffect("sound/click.mp3");
}

// Builds what the record and level-up panels share and makes the x button the one waited for. The
// falling paper is added beside the panel, not inside it, so it has its own tag and closePanel
// must remove both.
Sprite* ResultsLayer::showPanel(int tag, const char* title, SEL_MenuHandler close, const char* sound) {
    auto panel = Sprite::createWithSpriteFrameName("highscore_choicegift_levelup_board.png");
    panel->setPosition(common().centerPoint());
    panel->setScale(S());
    panel->addChild(lowerLeft(title), 1);
    auto sparkle = Common::createAnimateSprite("highscore_ani", 2, 0.5f);
    sparkle->setAnchorPoint({0, 0});
    panel->addChild(sparkle, 2);
    waitingMenu_ = Common::createSingleItemMenu("x_button", this, close, Common::ccnp(250, 280), 1, 1);
    panel->addChild(waitingMenu_, 3);
    addChild(panel, kPanelZ, tag);
    auto paper = PaperDropLayer::create();
    paper->setPosition(common().ccspZero());
    paper->setScale(S());
    addChild(paper, kPanelZ, kPaperTag);
    app().playEffect(sound);
    // The plain pointer stays valid because the layer owns the panel as a child, until closePanel
    // removes it. Callers use it straight away to add their own content.
    return panel.get();
}

void ResultsLayer::closePanel(int tag) {
    removeChildByTag(tag);
    removeChildByTag(kPaperTag);
    // The x button went with the panel, so it is no longer on offer.
    waitingMenu_ = nullptr;
    app().playEffect("sound/click.mp3");
}

void ResultsLayer::checkNewRecord() {
    // First link of the chain. Without a record the next check runs at once, in the same call.
    if (!result_.newRecord) {
        checkLevelUp();
        return;
    }
    Sprite* panel = showPanel(kRecordPanelTag, "newrecord_title.png", menu_selector(&ResultsLayer::endNewRecord), "sound/highscore.mp3");
    panel->addChild(lowerLeft("newrecord_point_panel.png"), 1);
    auto score = Label::create(Common::formatedString(result_.finalScore), "Zalderdash.ttf", 50);
    score->setColor(kScoreColor);
    score->setAnchorPoint({0.5f, 0});
    score->setPosition(Common::ccnp(137, 27));
    panel->addChild(score, 2);
    // The middle of the board says what the number below is.
    addRays(panel);
    addWords(panel, "이번 주 최고 점수!", 44, 170);
    addWords(panel, "친구 랭킹에 새 기록이 올라가요", 26, 120);
}

void ResultsLayer::endNewRecord(Ref*) {
    // Once the panel is gone, a repeated press ends here; otherwise the following panels would be
    // started twice.
    if (!getChildByTag(kRecordPanelTag)) return;
    closePanel(kRecordPanelTag);
    checkLevelUp();
}

void ResultsLayer::checkLevelUp() {
    // Without a level-up the level-5 gift step is skipped as well, because it is reached through
    // endLevelUp.
    if (!result_.levelUp) {
        checkRankingChamge();
        return;
    }
    Sprite* panel = showPanel(kLevelUpPanelTag, "levelup_title.png", menu_selector(&ResultsLayer::endLevelUp), "sound/level_up.mp3");
    addRays(panel);
    // The level reached, and the hearts it gives (uploaded with the result).
    auto level = Label::create("Lv. " + std::to_string(result_.newLevel), "Zalderdash.ttf", 96);
    level->setColor(kScoreColor);
    level->setPosition(Common::ccnp(140, 165));
    panel->addChild(level, 2);
    // Shows the same constant that onUpdateResultComplete sends, so the panel and the upload
    // agree.
    auto gift = PriceTag::create(PriceTag::Currency::Heart, GameResult::kLevelUpHearts, 36);
    gift->setPosition(Common::ccnp(140, 95));
    panel->addChild(gift, 2);
    addWords(panel, "레벨 업 선물을 받았어요", 26, 60);
}

// The rays sit at z 0, beneath the title at 1 and the words and numbers at 2, and make one turn in
// 3 seconds.
void ResultsLayer::addRays(Sprite* panel) {
    auto ray = Sprite::createWithSpriteFrameName("ray_ani.png");
    ray->setScale(2);
    ray->setPosition(Common::ccnp(140, 150));
    ray->runAction(RepeatForever::create(RotateBy::create(3, 360)));
    panel->addChild(ray, 0);
}

void ResultsLayer::addWords(Sprite* panel, const std::string& words, float size, float y) {
    auto label = Label::create(words, "", size);
    label->setColor(kScoreColor);
    label->setPosition(Common::ccnp(140, y));
    panel->addChild(label, 2);
}

void ResultsLayer::endLevelUp(Ref*) {
    if (!getChildByTag(kLevelUpPanelTag)) return;
    closePanel(kLevelUpPanelTag);
    checkLevel5Gift();
}

void ResultsLayer::checkLevel5Gift() {
    if (!result_.level5Gift) {
        checkRankingChamge();
        return;
    }
    // This step uses an alert instead of a panel, so its button comes back through
    // alertButtonAction, which continues with the ranking.
    auto alert = AlertLayer::createWithBoardNameAtBase("gift_diamond_for_level5_board.png", 2, this, kLevel5GiftTag);
    waitingMenu_ = alert->getYesMenu();
    addChild(alert, kAlertZ, kLevel5GiftTag);
}

void ResultsLayer::checkRankingChamge() {
    waitingMenu_ = nullptr;
    const Array* friends = GameFriends::getInstance().friendArray.get();
    // Ranks are indices into the friend list and a smaller one is better: going from 4 to 2 is a
    // climb, from 2 to 2 is not. With 5 friends, myRank 4 is the last usable row. A negative
    // myRank turns into a huge number in the cast and skips the climb too.
    if (result_.newRank >= result_.myRank || !friends || static_cast<std::size_t>(result_.myRank) >= friends->count()) {
        boardUpAction();
        return;
    }
    auto climb = Layer::create();
    climb->setAnchorPoint({0, 0});
    climb->setPosition(common().ccspZero());
    climb->setScale(S());
    // The arrows vanish at 0.9 s, while the rows are still passing each other between 0.5 s and
    // 1.3 s.
    for (auto [x, y, turned] : {std::tuple{295.0f, 260.0f, true}, std::tuple{30.0f, 220.0f, false}}) {
        auto arrow = Sprite::createWithSpriteFrameName("under_arrow.png");
        arrow->setPosition(Common::ccnp(x, y));
        if (turned) arrow->setRotation(180);
        arrow->runAction(Sequence::create(DelayTime::create(0.9f), RemoveSelf::create()));
        climb->addChild(arrow, 1);
    }
    // The ranking rows draw from home's sheets: the climb holds them while it shows.
    for (const char* sheet : {"mainMenu.plist", "mainAccessory.plist"}) Common::loadImage(sheet, climb.get());
    auto rows = FriendTableDataSource::create();
    rows->setFriends(GameFriends::getInstance().friendArray.get());
    // Only the row at the new rank is shown being overtaken. Going from 4 to 2 uses rows 2 and 4
    // and leaves row 3 out.
    auto friendRow = rows->makeCell(nullptr, result_.newRank, false);
    auto ownRow = rows->makeCell(nullptr, result_.myRank, false);
    // The player climbs with this game's score: the row's season score is the one it beats.
    rows->setScoreWithScore(ownRow.get(), result_.finalScore);
    friendRow->setPosition(Common::ccnp(4, 252));
    ownRow->setPosition(Common::ccnp(47, 166));
    climb->addChild(friendRow, 0, kClimbFriendRowTag);
    climb->addChild(ownRow, 0, kClimbOwnRowTag);
    auto ease = [](Point to) { return EaseElasticInOut::create(MoveTo::create(0.8f, to), 1.8f); };
    // The rows swap heights 252 and 166. The friend's row arrives at 0.5 + 0.8 = 1.3 s and
    // triggers the exchange of ranks; the player's row waits another 1.5 s, so the new order can
    // be read until 2.8 s.
    friendRow->runAction(Sequence::create(DelayTime::create(0.5f), ease(Common::ccnp(4, 166)),
                                          CallFunc::create([this] { changeRanking(); })));
    ownRow->runAction(Sequence::create(DelayTime::create(0.5f), ease(Common::ccnp(47, 252)), DelayTime::create(1.5f),
                                       CallFunc::create([this] { endRankingChamge(); })));
    // changeRanking runs after this method has returned and gets the data source back from the
    // climb node.
    climb->setUserObject(rows);
    addChild(climb, kPanelZ, kClimbTag);
    after(0.7f, [] { app().playEffect("sound/board_down.mp3"); });
}

void ResultsLayer::changeRanking() {
    Node* climb = getChildByTag(kClimbTag);
    auto* rows = climb ? dynamic_cast<FriendTableDataSource*>(climb->getUserObject()) : nullptr;
    if (!rows) return;
    // The two rows trade ranks once they stand in each other's place. The player's row is then
    // given this game's score again.
    rows->changeRank(climb->getChildByTag(kClimbFriendRowTag), result_.myRank);
    Node* own = climb->getChildByTag(kClimbOwnRowTag);
    rows->changeRank(own, result_.newRank);
    rows->setScoreWithScore(own, result_.finalScore);
}

void ResultsLayer::endRankingChamge() {
    removeChildByTag(kClimbTag);
    boardUpAction();
}

void ResultsLayer::boardUpAction() {
    // Both the panels and the upload callbacks can lead here; the delegate must be told a single
    // time.
    if (left_) return;
    if (!isUploadSettled()) {
        // Leaving now would drop the game's score, honey and experience with the screen.
        if (!waitingToLeave_) Log::info("results: waiting for the upload before leaving");
        // From now on the success callbacks call this method again. A failed upload leaves the
        // flag set, so a later successful retry still lets the player go.
        waitingToLeave_ = true;
        return;
    }
    left_ = true;
    // Kept as the last step, because the delegate may take the screen down in response.
    if (delegate_) delegate_->resultsFinished();
}
