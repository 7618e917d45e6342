/*
 * Runs the puzzle board and the battle played on it: it deals the pieces, turns touches into
 * moves, tests landed pieces for matching halves, refills columns and feeds score, combos, items,
 * king and doctor. A move enters the grid when it starts, so grid and screen differ until the
 * piece lands. Landings lead to runCheck(), whose matches call changeRowColumn(), which starts
 * falls that end in further checks. Tests wait while a piece is held. Delayed steps go through
 * later(). makeScreen() has to deal the board before onPlay() opens it to touches and starts the
 * timers.
 */
#include "board/BoardLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/GameApplication.h"
#include "board/BoardAnimation.h"
#include "board/AbsorbParticleLayer.h"
#include "board/BoardLayerDelegate.h"
#include "board/BoardWindowLayer.h"
#include "board/HintSearch.h"
#include "board/Lightning.h"
#include "board/MoveBeam.h"
#include "board/TutorialSteps.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/Actions.h"
#include "engine/input/Touch.h"
#include "engine/platform/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "ui/Common.h"

namespace {

using namespace BoardRules;

// One row for each colour kind, as red, green and blue. getZeluColor() packs a row into one
// number, and showMatchEffect() unpacks it again.
const int kColorTints[kColorCount][3] = {{255, 0, 0},     {214, 255, 0}, {0, 213, 255},
                                         {251, 210, 80},  {255, 255, 255}, {202, 0, 253}};

GameApplication& app() { return GameApplication::getInstance(); }

std::string formatFloat(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// Row 0 is the top row while y grows upwards, so the row is mirrored: the last row lies at y = 0.
// The result is the lower left corner of the cell, which fits the pieces' anchor of (0, 0).
Point cellPosition(int column, int row) {
    return {kCellWidthUnits * static_cast<float>(column), kCellHeightUnits * static_cast<float>(kRows - 1 - row)};
}

PieceView viewOf(const ZeluLayer* piece) {
    return {piece->leftKind, piece->rightKind, piece->itemMode, piece->moveDir, piece->isKing};
}

}  // namespace

RefPtr<BoardLayer> BoardLayer::create(BoardLayerDelegate* delegate) {
    RefPtr<BoardLayer> board(new BoardLayer());
    board->init(delegate);
    return board;
}

bool BoardLayer::init(BoardLayerDelegate* delegate) {
    delegate_ = delegate;
    colorNames = Array::createWithCapacity(kColorCount);
    for (int kind = 0; kind < kColorCount; ++kind) colorNames->addString(colorName(kind));
    // Has to come before layoutZelu(), which needs the king's index for his picture and his colour
    // for the deal.
    readBattleValues();
    return true;
}

// ------------------------------------------------------------------ dealing

void BoardLayer::layoutZelu() {
    boardWindow = BoardWindowLayer::create();
    addChild(boardWindow);
    // Seeded before deal() runs, because the lesson's steps name fixed cells of the board.
    if (app().isTutorialPlay) Common::srand(static_cast<std::uint32_t>(app().boardSeed));

    // A missing list or entry only leaves the name empty. That is logged, and the board is dealt
    // all the same.
    auto* kings = app().configDic()->arrayForKey("KCA");
    std::string imageName = kings && kings->dictionaryAtIndex(kingIndex)
                                ? kings->dictionaryAtIndex(kingIndex)->textForKey("imageName")
                                : std::string();
    if (imageName.empty()) Log::warning("board: no \"imageName\" for king %d in the content", kingIndex);
    kingName = imageName;
    kingImageName = "play_" + imageName + "_" + nameString(kingColorIndex) + ".png";

    Deal dealt = deal(kingColorIndex, kindCount);
    for (int row = kRows - 1; row >= 0; --row) {
        for (int column = 0; column < kColumns; ++column) {
            bool king = row == dealt.kingRow && column == dealt.kingColumn;
            RefPtr<ZeluLayer> piece = king ? ZeluLayer::createKing(kingColorIndex, column, row)
                                           : ZeluLayer::createWithKinds(dealt.cells[row][column], column, row);
            piece->board = this;
            piece->setAnchorPoint({0, 0});
            piece->setPosition(cellPosition(column, row));
            boardWindow->addChild(piece, king ? 2 : 0);
            grid[row][column] = piece;
            // A plain pointer is enough: removing a piece recycles the object instead of freeing
            // it, and the window holds it as a child.
            if (king) kingPiece = piece.get();
        }
    }
    decorateKing();
    makeHintMarkers();
}

ZeluLayer* BoardLayer::pieceAt(int column, int row) const {
    // Null beyond the edges lets callers ask for the neighbours of an edge cell without a test of
    // their own.
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return nullptr;
    return grid[row][column].get();
}

// ------------------------------------------------------------------ play

void BoardLayer::onEnter() {
    Layer::onEnter();
    // Taps, quick touches and failed moves are timed by this sum of frame times, read through
    // boardNow(), and not by the system clock. onClose() leaves it running.
    schedule([this](float dt) { boardSeconds_ += dt; }, "boardClock", 0);
    // Entering the scene a second time must not reset a game already under way.
    if (!gameStarted_) startGame();
}

void BoardLayer::startGame() {
    gameStarted_ = true;
    comboGrade = comboStreak = 0;
    sinceLastMatch = 0;
    app().maxCombo = 0;
    selectedItems = app().selectedItemArray ? app().selectedItemArray : Array::create();
    // -1 stands for no mission. Mini play and the tutorial keep it.
    missionIndex = -1;
    if (!app().isMiniPlay && !app().isTutorialPlay) {
        if (Dictionary* own = GameUserInfo::getInstance().privateDic.get()) missionIndex = own->intForKey("missionIndex");
        else Log::warning("board: no private profile, so the game has no mission");
    }
    // Until the mission is met only 40 percent of its reward counts: a full reward of 1000 stands
    // at 400. checkMission() raises it to the whole.
    missionReward = static_cast<int>(static_cast<float>(missionFullReward(missionIndex)) * 0.4f);
    if (app().isTutorialPlay) {
        helpState = 0;
        // The lesson's bomb, held and pushed like a plain piece later on.
        if (ZeluLayer* piece = pieceAt(0, 1)) piece->functionWithMode(kBomb);
    }
}

void BoardLayer::onPlay() {
    setTouchPriority(0);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    startHintCount();
    playing_ = true;

    bombGaugeTarget = 0;
    comboLock = 0;
    bonusActive = false;
    bonusCount = 0;
    if (app().startBonusItemOn) {
        // The item is spent by bonusTimeAction, which acts only in play: the flow must be in
        // state 2 by now, or the paid item would stay unused.
        if (app().playState != GameApplication::Playing)
            Log::warning("board: play started in state %d; the bonus-time item waits", app().playState);
        // The bought bonus starts as if a long combo had just been made. Streak 7 gives combo
        // sound 7 % 8 + 1 = 8 and stays at 7 while the bonus runs. bonusTimeAction() then raises
        // bonusCount from 1 to 2.
        bonusCount = 1;
        comboGrade = 9;
        comboStreak = 7;
        bonusTimeAction();
    }
    schedule([this](float dt) { boardTimer(dt); }, "boardTimer", 0);
    schedule([this](float dt) { bonusTimer(dt); }, "bonusTimer", 0.2f);
    schedule([this](float dt) { bombTimer(dt); }, "bombTimer", 0);
    schedule([this](float dt) { doctorTimer(dt); }, "doctorTimer", 0.5f);
    if (!app().isTutorialPlay) armItemTimers();
}

void BoardLayer::onClose() {
    // Stops touches and the four play timers only. Steps already queued with later() still fire,
    // which is why functionTimer() and kingAttack() look at playing_ again.
    setTouchEnabled(false);
    playing_ = false;
    for (const char* timer : {"boardTimer", "bonusTimer", "bombTimer", "doctorTimer"}) unschedule(timer);
}

void BoardLayer::onExit() {
    onClose();
    Layer::onExit();
}

void BoardLayer::later(float delay, std::function<void()> fn) {
    // Every delayed step has a key of its own: a key still in use would not be scheduled again.
    scheduleOnce([fn = std::move(fn)](float) { fn(); }, "later" + std::to_string(++laterCount_), delay);
}

// ------------------------------------------------------------------ moves

void BoardLayer::zeluMove(ZeluLayer* piece, float time, int i, int j, bool check, bool delayed, int easing) {
    // The other move methods all end here. The grid takes the piece at once, before the animation,
    // so tests and further falls already see the new layout. The cell it leaves is not cleared:
    // the caller has to put another piece there. Stopping the actions also drops the end step of
    // an earlier move, so a redirected piece lands only once.
    piece->stopAllActions();
    piece->beginMove();
    // moveDir is 0 at rest, 1 on a move along the row, 2 on a fall or a move along the column, and
    // 3 while held. Callers that mean something other than 2 set it after this call, since it is
    // overwritten here.
    piece->moveDir = 2;
    grid[j][i] = piece;
    piece->setZeluPosition(i, j);

    RefPtr<ActionInterval> move = MoveTo::create(time, cellPosition(i, j));
    switch (easing) {
        case 1: move = EaseBounceOut::create(move); break;
        case 2: move = EaseExponentialOut::create(move); break;
        case 3: move = EaseExponentialInOut::create(move); break;
        default: break;
    }
    // The end step runs on the piece itself, so a new move of the piece cancels it.
    auto finish = CallFunc::create([this, piece, check] {
        if (check) moveFinishWhithCheck(piece);
        else moveFinish(piece);
    });
    // The delay leaves time for an effect to show before the fall. The piece already counts as
    // moving during the 0.42 s, because moveDir was set above.
    if (delayed) piece->runAction(Sequence::create(DelayTime::create(0.42f), move, finish));
    else piece->runAction(Sequence::create(move, finish));
}

void BoardLayer::zeluMoveWithBounceOut(ZeluLayer* piece, float t, int i, int j, bool check, bool delayed) {
    zeluMove(piece, t, i, j, check, delayed, 1);
}

void BoardLayer::zeluMoveWithExponentialOut(ZeluLayer* piece, float t, int i, int j, bool check) {
    // The time is divided by five: a release passes 0.3 s, and the piece glides for 0.06 s.
    zeluMove(piece, t / 5, i, j, check, false, 2);
}

void BoardLayer::zeluMoveWithExponentialInOut(ZeluLayer* piece, float t, int i, int j, bool check) {
    zeluMove(piece, t / 5, i, j, check, false, 3);
}

void BoardLayer::moveFinish(ZeluLayer* piece) {
    // A piece caught by the finger while it moved stays held, in front, until the release.
    if (piece == heldPiece) return;
    piece->moveDir = 0;
    piece->setZOrder(piece->isKing ? 2 : 0);
}

void BoardLayer::moveFinishWhithCheck(ZeluLayer* piece) {
    // A piece caught by the finger in the meantime keeps its place in front and its moveDir of 3.
    // The release settles both.
    const bool held = piece == heldPiece;
    if (!held) piece->setZOrder(piece->isKing ? 2 : 0);
    // Taken before the test, because a match may recycle this very piece. A changed number
    // afterwards means that moveDir now belongs to the new move and must not be cleared.
    unsigned generation = piece->moveGeneration();
    CheckEnd end = runCheck(piece);
    // A piece that the test sent on a new move (recycled, or fallen further) keeps moving.
    if (piece->moveGeneration() != generation) return;
    piece->movedByPlayer = false;
    if (!held) piece->moveDir = 0;
    // The test stopped before its settling step: the game may still end with this landing.
    if (end == CheckEnd::StoppedEarly) checkAfterPlay();
}

bool BoardLayer::checkMove() const {
    // Held pieces (moveDir 3) and pieces waiting out a delay count as moving too, so the game
    // cannot end under either.
    for (const auto& row : grid)
        for (const auto& piece : row)
            if (piece && piece->moveDir != 0) return true;
    return false;
}

// ------------------------------------------------------------------ the match test

void BoardLayer::checkNeighbor(ZeluLayer* piece) { runCheck(piece); }

void BoardLayer::retryCheck(ZeluLayer* piece) {
    // On the piece's own timer, which a new move of the piece does not cancel.
    piece->scheduleOnce([this, piece](float) { checkNeighbor(piece); }, "checkNeighbor", 0.01f);
}

BoardLayer::CheckEnd BoardLayer::runCheck(ZeluLayer* piece) {
    // While a finger holds a piece the layout is not settled, so nothing is matched. The piece
    // asks again after 0.01 s, which repeats until the release.
    if (heldPiece) {
        retryCheck(piece);
        return CheckEnd::Deferred;
    }
    // A piece with an item, or with a negative kind on either half, takes no part as the tested
    // piece.
    if (piece->itemMode != 0 || piece->leftKind < 0 || piece->rightKind < 0) return CheckEnd::StoppedEarly;

    const int i = piece->iIndex, j = piece->jIndex;
    ZeluLayer* a = pieceAt(i - 1, j);
    ZeluLayer* b = pieceAt(i + 1, j);
    PieceView pView = viewOf(piece);
    PieceView aView = a ? viewOf(a) : PieceView{};
    PieceView bView = b ? viewOf(b) : PieceView{};
    // A joint is a pair of touching halves: the piece's left half with the right half of its left
    // neighbour, or its right half with the left half of its right neighbour. Only the row
    // matters; pieces above and below are not looked at.
    Match match = testJoints(pView, a ? &aView : nullptr, b ? &bView : nullptr);
    const unsigned generation = piece->moveGeneration();

    // Effects come first, while the pieces still stand in the matched cells. changeRowColumn()
    // below sends them to the top of their columns.
    if (match.leftJoint) {
        showMatchEffect(a, piece, piece->leftKind);
        if (piece->leftKind == kingColorIndex) makeAbsorbParticle(piece->getPosition() + Point(0, 26));
    }
    if (match.rightJoint) {
        showMatchEffect(piece, b, piece->rightKind);
        // The burst starts at the shared edge, which is the left edge of the right-hand piece. For
        // the left joint that piece is the tested one, here it is b.
        if (piece->rightKind == kingColorIndex) makeAbsorbParticle(b->getPosition() + Point(0, 26));
    }

    const int count = match.count();
    if (match.triple()) {
        // The points appear where the match is: in the middle of the piece for a triple, and at
        // the shared edge (x + 112) for a single joint.
        updateCombo(piece->getPosition() + Point(56, 52), count);
        showTripleEffect(piece);
        // The middle piece of a triple stays and becomes an item: mode 4 if it arrived along the
        // column or by falling (moveDir 2), else mode 3. The king never turns into one.
        if (!piece->isKing) piece->functionWithMode(piece->moveDir == 2 ? 4 : 3);
    } else if (match.leftJoint) {
        updateCombo(a->getPosition() + Point(112, 52), count);
    } else if (match.rightJoint) {
        updateCombo(piece->getPosition() + Point(112, 52), count);
    }

    // Matched neighbours leave unless they are the king. The tested piece leaves as well, except
    // after a triple, where it stays as the item made above. Each removal shifts its own column
    // only, so the three do not disturb each other's cells.
    if (match.leftJoint) {
        updateKingEnergy(aView.right);
        if (!a->isKing) changeRowColumn(a);
    }
    if (match.rightJoint) {
        updateKingEnergy(bView.left);
        if (!b->isKing) changeRowColumn(b);
        if (!match.triple() && !piece->isKing) changeRowColumn(piece);
    } else if (match.leftJoint && !piece->isKing) {
        changeRowColumn(piece);
    }

    if (match.any()) {
        if (piece->movedByPlayer) failcounter = 0;
    } else if (piece->movedByPlayer) {
        // Only moves by the player count as failures, and any match made by one clears the count.
        // From the third failure in a row on, one that follows the previous within half a second
        // costs the combo. That stops blind shuffling from keeping a combo alive.
        ++failcounter;
        if (failcounter > 2 && secondsSince(lastFailTime) < 0.5) applyPenalty();
        lastFailTime = boardNow();
    }

    // Settling step. A piece recycled by its own match is falling again and stays in motion.
    piece->movedByPlayer = false;
    if (piece->moveGeneration() == generation) piece->moveDir = 0;
    checkAfterPlay();
    return CheckEnd::Settled;
}

void BoardLayer::checkAfterPlay() {
    // After play each settled piece may be the last one. While bombs remain, explodeRemainBomb()
    // decides about the end instead.
    if (app().playState == GameApplication::AfterPlay && !bombsRemaining) checkGameOver();
}

void BoardLayer::checkGameOver() {
    // With something still moving this only gives up; a later landing that is tested asks again
    // through checkAfterPlay().
    if (checkMove()) return;
    if (delegate_) delegate_->gameOverAction();
}

void BoardLayer::applyPenalty() {
    // Besides losing its grade, the combo is locked: the next ten matches inside the combo window
    // each lower comboLock by one instead of raising comboGrade.
    comboGrade = 0;
    comboLock = 10;
}

// ------------------------------------------------------------------ removal and refill

void BoardLayer::changeRowColumn(ZeluLayer* piece, bool delayed) {
    // Takes the piece out of its cell, drops what lies above by one row and brings the same object
    // back at the top with new kinds. Removing row 3 sends rows 2, 1 and 0 to 3, 2 and 1, and the
    // piece itself to row 0.
    const int i = piece->iIndex, j = piece->jIndex;
    // A held piece keeps its cell and the others fall past it. With row 3 removed and row 1 held,
    // row 2 goes to 3, row 1 is skipped and row 0 goes to 2, so the recycled piece takes row 0.
    // With row 0 held, it enters at row 1.
    auto heldAt = [this, i](int row) { return heldPiece && grid[row][i].get() == heldPiece; };

    // Upwards from the gap, so that each piece is read from the grid before the next step writes
    // into its cell. The other direction would overwrite pieces that have not moved yet.
    for (int r = j; r >= 1; --r) {
        ZeluLayer* above = grid[r - 1][i].get();
        if (above == heldPiece) continue;
        zeluMoveWithBounceOut(above, 0.2f, i, heldAt(r) ? r + 1 : r, true, delayed);
        above->moveDir = 2;
    }

    // Set before the move starts, so the piece falls in from its entry height instead of sliding
    // up from the cell it left.
    piece->setPosition(Common::ccnp(cellX(i), 312));
    zeluMoveWithBounceOut(piece, 0.2f, i, heldAt(0) ? 1 : 0, true, delayed);
    piece->moveDir = 2;

    // For each row of this column, the halves that face it from the left and right columns, or -1
    // where there is no piece. refillKinds() gets all rows and not just the top one. It runs after
    // the falls have entered the grid.
    std::array<int, kRows> leftRights{}, rightLefts{};
    for (int r = 0; r < kRows; ++r) {
        ZeluLayer* left = pieceAt(i - 1, r);
        ZeluLayer* right = pieceAt(i + 1, r);
        leftRights[r] = left ? left->rightKind : -1;
        rightLefts[r] = right ? right->leftKind : -1;
    }
    Kinds kinds = refillKinds(i, leftRights, rightLefts, kindCount);
    piece->setBothIndex(kinds.left, kinds.right);
}

// ------------------------------------------------------------------ screen parts

void BoardLayer::makeScreen() {
    for (const char* picture :
         {"gameplay_background.png", "gameplay_background_leftstring.png", "gameplay_background_rightstring.png"}) {
        auto sprite = Sprite::createWithSpriteFrameName(picture);
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(Common::ccnp(-20, -23));
        addChild(sprite);
    }
    layoutZelu();
    makeScoreLabel();
    makeBonusFrames();
    makeBombGauge();
    makeDoctor();
    // The layer is not kept in a member; makeAbsorbParticle() finds it again by this tag.
    addChild(AbsorbParticleLayer::createWithBoardLayer(this), 0, AbsorbParticleLayer::kTag);
    warmUpEffects();
    preloadSounds();
}

void BoardLayer::warmUpEffects() {
    // Played once far off the screen, so their pictures are loaded before play.
    static const std::pair<const char*, int> kAnimations[] = {
        {"candy_match_particle_ani", 17}, {"bomb_effect_ani", 14},          {"item_touch_ani", 10},
        {"ice_effect_ani", 14},           {"touch_iced_character_ani", 8},  {"drop_paint_effect_ani", 19},
        {"blackhole_effect_ani", 30},     {"small_explosion", 10},          {"thunder_adjusted_character_ani", 17},
        {"combo_ani", 20},                {"created_goldbear_ani", 19},     {"bomb_gauge_full_ani", 19}};
    for (const auto& [name, frames] : kAnimations)
        createFuncAniWithName(name, frames, Common::ccnp(-1000, -1000), {0.3f, 0.3f}, 0.02f);
}

void BoardLayer::preloadSounds() {
    static const char* const kEffects[] = {
        "sound/enemy_weapon.mp3", "sound/fireworks_crowd.mp3", "sound/fireworks.mp3", "sound/firebomb.mp3",
        "sound/bomb.mp3", "sound/freeze_ice.mp3", "sound/crash_ice.mp3", "sound/watercolor.mp3",
        "sound/blackhole.mp3", "sound/thunder.mp3", "sound/match.mp3", "sound/user_energy_full_up_weapon.mp3",
        "sound/enemy_attacked.mp3", "sound/move.mp3", "sound/1sec_beep.mp3", "sound/enemy_weapon.mp3",
        "sound/1sec_beep_2.mp3", "sound/tutorial_reward_gold.mp3", "sound/click.mp3", "sound/timesup.mp3",
        "sound/bonustimeMant.mp3", "sound/board_down.mp3", "sound/score_count.mp3", "sound/use_lock_item.mp3",
        "sound/ready_go.mp3"};
    for (const char* effect : kEffects) app().preloadEffect(effect);
    for (int n = 1; n <= 8; ++n) app().preloadEffect("sound/combo/combo_0" + std::to_string(n) + ".mp3");
    // Both tracks are loaded and paused at once. After that, bonusTimeAction() and bonusTimer()
    // switch between them by pausing one and resuming the other.
    app().preloadBackgroundMusic("sound/game_bgm.mp3");
    app().pauseBackgroundMusic();
    app().preloadBackgroundMusic2("sound/bonustime.mp3");
    app().pauseBackgroundMusic2();
}

void BoardLayer::makeScoreLabel() {
    scoreLabel = Label::create("0", "Zalderdash.ttf", 30);
    // Anchored at its right edge, so a longer score grows to the left.
    scoreLabel->setAnchorPoint({1, 0});
    scoreLabel->setColor({124, 32, 0});
    scoreLabel->setPosition(Common::ccnp(255, 326));
    addChild(scoreLabel, 3);
}

void BoardLayer::makeBonusFrames() {
    bonusFrames = Array::createWithCapacity(4);
    for (const char* side : {"left", "right", "upper", "under"}) {
        auto frame = Common::createAnimateSprite(std::string("bonustime_") + side + "_ani", 10, 0.05f);
        frame->setAnchorPoint({0, 0});
        frame->setPosition(Common::ccnp(-20, -60));
        frame->setScale(2);
        frame->setVisible(false);
        addChild(frame, 4);
        bonusFrames->addObject(frame);
    }
}

void BoardLayer::makeBombGauge() {
    auto animation = Common::createAnimateSprite("bomb_item_guage", 9, 0.1f);
    animation->setScale(2);
    animation->setPosition(Common::ccnp(20, 393));
    // The tag lets gameOverAction1() stop this animation. Bar and cap are added one layer higher.
    addChild(animation, 0, kBombGaugeAnimationTag);
    bombGauge = BombGauge::create();
    bombGauge->setPosition(Common::ccnp(-36, 336));
    addChild(bombGauge, 1);
    auto cap = Sprite::createWithSpriteFrameName("bomb_item_guage_cap.png");
    cap->setPosition(Common::ccnp(20, 393));
    addChild(cap, 1);
}

// ------------------------------------------------------------------ combos and score

void BoardLayer::updateCombo(Point point, int count) { updateCombo(point, 0, count); }

void BoardLayer::updateCombo(Point point, int itemIndex, int count) {
    auto event = Dictionary::create();
    event->setText("keyX", formatFloat(point.x));
    event->setText("keyY", formatFloat(point.y));
    event->setText("keyItemIndex", std::to_string(itemIndex));
    event->setText("KeyNoOfZelu", std::to_string(count));
    updateComboWithObject(event.get());
}

void BoardLayer::updateComboWithObject(Dictionary* event) {
    const Point point(event->floatForKey("keyX"), event->floatForKey("keyY"));
    const int itemIndex = event->intForKey("keyItemIndex");
    const int pieces = event->intForKey("KeyNoOfZelu");
    // A negative count marks an event of the king: it scores by its absolute value and plays the
    // match sound, but changes neither combo nor bomb gauge.
    const bool kingEvent = pieces < 0;
    const int count = std::abs(pieces);

    if (kingEvent) {
        app().playEffect("sound/match.mp3");
    } else if (sinceLastMatch < comboWindow(bonusCount)) {
        // The tutorial does not raise the combo. In play a penalty is worked off first, and only
        // then does the grade rise.
        if (!app().isTutorialPlay) {
            if (comboLock > 0) --comboLock;
            else ++comboGrade;
        }
        app().maxCombo = std::max(app().maxCombo, comboGrade);
        // After a pause the first match has grade 0, and the second, inside the window, grade 1;
        // both sound plain and give the bomb gauge 30. From the third on, grade 2 and higher, the
        // combo is shown and each match gives 48.
        if (comboGrade <= 1) {
            if (itemIndex == 0) app().playEffect("sound/match.mp3");
            bombGaugeTarget += 30;
        } else {
            showCombo();
            // The eighth step of a streak (7 % 8 = 7) starts the bonus time. That sets
            // bonusActive, so the streak is not raised below and the eighth sound repeats until
            // bonusTimer() clears the streak.
            if (comboStreak % 8 == 7) bonusTimeAction();
            app().playEffect("sound/combo/combo_0" + std::to_string(comboStreak % 8 + 1) + ".mp3");
            bombGaugeTarget += 48;
            if (!bonusActive) ++comboStreak;
        }
    } else {
        comboGrade = comboStreak = 0;
        bombGaugeTarget += 30;
        if (itemIndex == 0) app().playEffect("sound/match.mp3");
    }
    // Every event restarts the combo window, those of the king and items that hit nothing
    // included.
    sinceLastMatch = 0;

    const int points = eventPoints(count, kingEvent, comboGrade, bonusActive);
    app().playScore += points;
    if (scoreLabel) scoreLabel->setString(Common::formatedString(app().playScore));
    showPoints(point, itemIndex, points);
    checkMission();
}

void BoardLayer::checkMission() {
    if (!missionMet(missionIndex, comboGrade, app().playScore)) return;
    // The reward goes from its 40 percent to the full amount, and the index goes back to -1,
    // meaning no mission.
    missionReward = missionFullReward(missionIndex);
    missionIndex = -1;
}

void BoardLayer::boardTimer(float dt) {
    // Outside play the combo window and the wait for a hint stand still, so neither runs out in
    // the meantime.
    if (app().playState != GameApplication::Playing) return;
    sinceLastMatch += dt;
    hintTimer += dt;
    if (app().isTutorialPlay) return;
    if (hintCounting && hintTimer > hintDelay()) showHint();
    if (doctorEnergy < 1 || !doctor) return;
    doctorBobTime += dt;
    doctor->bob(doctorBobTime);
}

void BoardLayer::showCombo() {
    auto burst = Common::createSingleAnimateSpriteWithRemove("combo_ani", 20, 0.03f);
    burst->setAnchorPoint({0.5f, 0.38f});
    burst->setPosition(Common::ccnp(70, 345));
    addChild(burst, 2000);

    // A quick combo replaces the number still on screen. The number is comboGrade - 1, so the
    // first combo shown, at grade 2, reads 1.
    removeChildByTag(kComboLabelTag);
    auto label = Label::create(std::to_string(comboGrade - 1), "zumblo.ttf", 60);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(Common::ccnp(70, 371));
    label->setOpacity(0);
    // Unseen for 0.3 s, then at once 1.6 times as large and faint. It fades in while shrinking by
    // 0.6, which ends at 1.6 x 0.6 = 0.96 of its size.
    label->runAction(Sequence::create(DelayTime::create(0.3f), Spawn::create(ScaleBy::create(0, 1.6f), FadeTo::create(0, 60)),
                                      Spawn::create(FadeIn::create(0.15f), ScaleBy::create(0.15f, 0.6f)),
                                      DelayTime::create(0.1f), FadeOut::create(0.2f), RemoveSelf::create()));
    addChild(label, 2000, kComboLabelTag);
}

void BoardLayer::showPoints(Point point, int itemIndex, int points) {
    auto label = Label::create(std::to_string(points), "zumblo.ttf", itemIndex == 0 ? 40 : 30);
    label->setAnchorPoint({0.5f, 0});
    label->setPosition(point);
    Color3B colour{255, 255, 255};
    if (itemIndex == kBlackHole) colour = {195, 0, 255};
    else if (itemIndex == kCrossFire) colour = {255, 0, 0};
    else if (itemIndex == kThunder) colour = {126, 244, 255};
    label->setColor(colour);
    label->runAction(Sequence::create(Spawn::create(MoveBy::create(0.9f, {0, 150}), FadeOut::create(0.9f)),
                                      RemoveSelf::create()));
    addChild(label, 2001);
}

// ------------------------------------------------------------------ bonus time

void BoardLayer::bonusTimeAction() {
    if (app().playState != GameApplication::Playing) return;
    // A bonus already running is not prolonged: neither ticks nor count change, and the bought
    // item stays unspent.
    if (!bonusActive) {
        app().pauseBackgroundMusic();
        app().resumeBackgroundMusic2();
        // Ticks are counted down by bonusTimer() every 0.2 s, so 25 of them last about 5 seconds.
        bonusTicks = 25;
        if (app().startBonusItemOn) {
            // Cleared as it is spent, so the extra ticks are granted for one bonus only.
            app().startBonusItemOn = false;
            bonusTicks += bonusItemTicks(getItemLevel(kBonusTimeItem));
        }
        ++bonusCount;
    }
    bonusActive = true;
}

void BoardLayer::bonusTimer(float) {
    // When play is interrupted the frames go dark but the ticks keep their value, and the bonus
    // goes on from there if play resumes.
    if (!bonusActive || app().playState != GameApplication::Playing) {
        showBonusFrames(false);
        return;
    }
    if (--bonusTicks > 0) {
        showBonusFrames(true);
        if (delegate_) delegate_->makeStarForBonusTime();
        createComboAni();
        return;
    }
    bonusActive = false;
    // The next bonus needs a full streak of eight again. comboGrade is kept, so the combo itself
    // goes on.
    comboStreak = 0;
    showBonusFrames(false);
    app().pauseBackgroundMusic2();
    app().resumeBackgroundMusic();
}

void BoardLayer::createComboAni() {
    // Two sounds alternate, three ticks or 0.6 s apart. With 25 ticks the first is heard at 22 (22
    // % 6 = 4) and the other at 19 (19 % 6 = 1).
    if (bonusTicks % 6 == 1) app().playEffect("sound/fireworks_crowd.mp3");
    else if (bonusTicks % 6 == 4) app().playEffect("sound/fireworks.mp3");
}

void BoardLayer::showBonusFrames(bool shown) {
    if (!bonusFrames) return;
    for (const auto& frame : *bonusFrames) static_cast<Node*>(frame.get())->setVisible(shown);
}

// ------------------------------------------------------------------ the battle: values and looks

void BoardLayer::readBattleValues() {
    const bool mini = app().isMiniPlay;
    kingIndex = mini ? 0 : JxCommonUtil::getKingIndex();
    // Mini play and the tutorial use fixed colour 3 instead of the player's. An index outside the
    // table falls back to 3 below, because later code uses it to name pictures and deal the
    // pieces.
    kingColorIndex = mini || app().isTutorialPlay ? 3 : JxCommonUtil::getKingColorIndex();
    if (kingColorIndex < 0 || kingColorIndex >= kColorCount) {
        Log::warning("board: king colour %d is no colour; the king plays yellow", kingColorIndex);
        kingColorIndex = 3;
    }
    const Dictionary* weapon = nullptr;
    if (mini) {
        weapon = ContentTables::weapons()->dictionaryAtIndex(0);
        const Dictionary* king = ContentTables::kings()->dictionaryAtIndex(static_cast<std::size_t>(kingIndex));
        kingAttackPower = king ? king->intForKey("attackPower") : 0;
        kingDefencePower = king ? king->intForKey("defencePower") : 0;
    } else {
        weapon = JxCommonUtil::getWeaponDic();
        kingAttackPower = JxCommonUtil::getCurrentAttackPower();
        kingDefencePower = JxCommonUtil::getCurrentDefencePower(true);
    }
    // The two texts are copied into a dictionary of the board's own, so weaponDic exists even
    // without a weapon. Its type is then empty, and kingAttack() turns that into "none".
    weaponDic = Dictionary::create();
    weaponDic->setText("type", weapon ? weapon->textForKey("type") : std::string());
    weaponDic->setText("imageName", weapon ? weapon->textForKey("imageName") : std::string());
    kingEnergy = 0;
    kingEnergyMax = 32;

    const Dictionary* enemy = ContentTables::doctor();
    doctorEnergy = doctorMaxEnergy = enemy->intForKey("energy");
    doctorPower = enemy->intForKey("power");
    doctorPoint = enemy->intForKey("point");
    if (doctorMaxEnergy <= 0) Log::warning("board: the content gives the doctor no energy; it starts beaten");
}

void BoardLayer::decorateKing() {
    if (!kingPiece) return;
    const Point centre = Common::ccnp(28, 26);
    if (!app().isMiniPlay) {
        const char* slots[] = {"WW", "WT", "WG", "WH"};
        // The four accessories get consecutive tags, starting at kKingAccessoryTag.
        for (int n = 0; n < 4; ++n) {
            auto accessory = JxCommonUtil::makeAccessoryForPlay(slots[n]);
            accessory->setAnchorPoint({0.5f, 0.5f});
            accessory->setPosition(centre);
            kingPiece->addChild(accessory, 3, kKingAccessoryTag + n);
        }
    }
    // The gauge lies between two pictures of its frame.
    auto frame = [this] {
        auto picture = Sprite::createWithSpriteFrameName("attack_gauge_background.png");
        picture->setAnchorPoint({0, 0});
        picture->setPosition(Common::ccnp(11, -0.5f));
        kingPiece->addChild(picture, 9999);
    };
    frame();
    kingPiece->addChild(Gauge::create(Common::ccnr(13, 3, 30, 3), 0, {250, 246, 153, 255}), 9999, kKingGaugeTag);
    frame();
}

Gauge* BoardLayer::kingGauge() const {
    return kingPiece ? dynamic_cast<Gauge*>(kingPiece->getChildByTag(kKingGaugeTag)) : nullptr;
}

void BoardLayer::makeDoctor() {
    doctor = DoctorLayer::create();
    addChild(doctor, 2002, DoctorLayer::kTag);
}

void BoardLayer::updateKingGuage() {
    if (Gauge* gauge = kingGauge()) gauge->setRate(static_cast<float>(kingEnergy) / static_cast<float>(kingEnergyMax));
}

void BoardLayer::doctorGuageUpdate() {
    // A doctor without energy in the content would make the rate a division by zero.
    if (doctor && doctorMaxEnergy > 0)
        doctor->gauge()->setRate(static_cast<float>(doctorEnergy) / static_cast<float>(doctorMaxEnergy));
}

Point BoardLayer::getKingPosition() const {
    return kingPiece ? kingPiece->getPosition() + Point(56, 52) : Point();
}

// ------------------------------------------------------------------ the battle: the king

void BoardLayer::updateKingEnergy(int kind) {
    // Each matched half in the king's colour adds 4 of the 32 that fill the gauge, so eight fill
    // it from empty. What is left over carries on: 30 + 4 = 34 leaves 2.
    if (kind != kingColorIndex) return;
    kingEnergy += 4;
    if (kingEnergy >= kingEnergyMax) {
        kingEnergy -= kingEnergyMax;
        if (app().isTutorialPlay || app().playState != GameApplication::Playing) return;
        if (doctorEnergy > 0) kingAttack();
        else kingParty();
    }
    updateKingGuage();
}

void BoardLayer::kingAttack() {
    // A waiting attack gives up when the game stops, and turns into the party once the doctor
    // is beaten: it never polls for ever.
    if (!playing_ || app().playState != GameApplication::Playing) return;
    if (doctorEnergy <= 0) {
        kingParty();
        return;
    }
    if (!doctor) {
        Log::warning("board: no doctor to attack");
        return;
    }
    // One attack at a time, and only at a doctor who stands still, since the flight aims at the
    // position read below. Otherwise the attack tries again every 0.1 s.
    if (doctorMoving || kingAttacking) {
        later(0.1f, [this] { kingAttack(); });
        return;
    }
    kingAttacking = true;
    const Point from = getKingPosition();
    const Point to = doctor->getPosition() + Common::ccnp(0, 30);
    const float distance = (to - from).length() / 2;  // design points
    std::string type = weaponDic ? weaponDic->textForKey("type") : std::string();
    if (type != "spin" && type != "move" && type != "beam" && type != "none") {
        Log::warning("board: weapon type \"%s\" is unknown; the king attacks without a weapon", type.c_str());
        type = "none";
    }
    // The flight time follows from the distance at 300 design points a second: 600 board units are
    // 300 points and take 1 s.
    launchWeapon(type, from, to, distance / 300);
}

void BoardLayer::launchWeapon(const std::string& type, Point from, Point to, float e) {
    // Whatever the type, kingAttackDone() has to follow after e seconds. Without it kingAttacking
    // would stay set, and neither another attack nor the doctor's drift could begin.
    if (type == "none") {
        later(e, [this] { kingAttackDone(nullptr); });
        return;
    }
    if (type == "beam") {
        RefPtr<MoveBeam> beam = MoveBeam::create(from, to, e, 10);
        addChild(beam, 2002);
        later(e, [this, beam] { kingAttackDone(beam.get()); });
        return;
    }
    auto weapon = Sprite::createWithSpriteFrameName("weapon_" + weaponDic->textForKey("imageName") + ".png");
    weapon->setPosition(from);
    addChild(weapon, 2002);
    if (type == "spin") {
        // One turn more than fits is started, so the weapon spins until it lands: a flight of 1 s
        // gets static_cast(3.33 + 1) = 4 turns of 0.3 s. Its removal on landing ends the rest.
        weapon->runAction(Repeat::create(RotateBy::create(0.3f, 360), static_cast<unsigned>(e / 0.3f + 1)));
        // A flight under 0.4 s has no room for a whole swing, and a count of zero is not handed to
        // Repeat.
        if (int skews = static_cast<int>(e / 0.4f); skews > 0)
            weapon->runAction(Repeat::create(Sequence::create(SkewBy::create(0.2f, 0, 30), SkewBy::create(0.2f, 0, -30)),
                                             static_cast<unsigned>(skews)));
        // Twice the size at half way, and 2 x 0.5 = the starting size on arrival.
        weapon->runAction(Sequence::create(ScaleBy::create(e / 2, 2), ScaleBy::create(e / 2, 0.5f)));
    } else {
        const Point d = from - to;
        // The picture points up at rotation 0: for a target straight above, d points down, atan2
        // gives -90 degrees and the result is -90 + 90 = 0.
        weapon->setRotation(-90.0f - static_cast<float>(std::atan2(d.y, d.x) * 180.0 / M_PI));
    }
    // A plain pointer, because the action runs on the sprite itself. A counted reference inside
    // the sprite's own action would make the two hold each other.
    Sprite* flying = weapon.get();
    weapon->runAction(Sequence::create(MoveTo::create(e, to), CallFunc::create([this, flying] { kingAttackDone(flying); })));
}

void BoardLayer::kingAttackDone(Node* weapon) {
    // Comes before the state test, so that the weapon leaves the screen even when it lands after
    // play.
    if (weapon) weapon->removeFromParent();
    if (app().playState != GameApplication::Playing || !doctor) {
        // Landing after play: the attack is over and counts nothing.
        kingAttacking = false;
        return;
    }
    // The damage is booked only when the shake has ended. kingAttacking stays set until then, so a
    // second attack cannot start in between.
    doctor->shake([this] { kingAttackDelayDone(); });
    auto hit = createFuncAniWithName("doctor_attacked_ani", 13, doctor->getPosition() + Common::ccnp(0, 30), {0.5f, 0.5f},
                                     0.01f);
    hit->setScale(2 * Common::sharedUtil().screenScale());
    hit->setZOrder(2002);
    app().playEffect("sound/enemy_attacked.mp3");
}

void BoardLayer::kingAttackDelayDone() {
    if (doctorEnergy <= 0) return;  // beaten already: its points are paid once
    // A hit also sets the doctor back: his attack pattern starts over, and so does his wait of
    // five seconds.
    doctorAttackStep = 0;
    doctorEnergy -= kingAttackPower;
    doctorAttackTimer = 0;
    if (doctorEnergy > 0) {
        kingAttacking = false;
        doctorGuageUpdate();
        return;
    }
    if (app().playState == GameApplication::Playing && doctor) doctor->flyOff();
    app().playScore += doctorPoint;
    if (scoreLabel) scoreLabel->setString(Common::formatedString(app().playScore));
}

void BoardLayer::kingParty() {
    // Draws the cells for the party; the second function lets only pieces without a special role
    // through.
    std::vector<Cell> chosen = partyCells([] { return lrand48(); },
                                          [this](Cell c) { return !pieceAt(c.column, c.row)->isSpecial(); });
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        // The piece is remembered, not its cell, because falls between the steps, 0.15 s apart,
        // may carry it elsewhere. The beam aims at where it is when its turn comes.
        RefPtr<ZeluLayer> piece(pieceAt(chosen[k].column, chosen[k].row));
        later(static_cast<float>(k) * 0.15f, [this, piece] { kingPartySub(piece.get()); });
    }
}

void BoardLayer::kingPartySub(ZeluLayer* piece) {
    // Tested again here and in kingPartyEnd(): since it was chosen, the piece may have become an
    // item, or play may have ended.
    if (piece->isSpecial() || app().playState != GameApplication::Playing) return;
    RefPtr<MoveBeam> beam = MoveBeam::create(getKingPosition(), centreOf(piece), 0.15f, 10 * Common::sharedUtil().screenScale());
    addChild(beam, 2002);
    app().playEffect("sound/user_energy_full_up_weapon.mp3");
    RefPtr<ZeluLayer> kept(piece);
    later(0.15f, [this, beam, kept] { kingPartyEnd(beam.get(), kept.get()); });
}

void BoardLayer::kingPartyEnd(Node* beam, ZeluLayer* piece) {
    beam->removeFromParent();
    if (piece->isSpecial() || app().playState != GameApplication::Playing) return;
    createFuncAniWithName("candy_match_particle_ani", 17, piece->getPosition(), {0.3f, 0.3f}, 0.02f);
    changeRowColumn(piece);
}

void BoardLayer::makeAbsorbParticle(Point point) {
    if (auto* particles = dynamic_cast<AbsorbParticleLayer*>(getChildByTag(AbsorbParticleLayer::kTag)))
        particles->makeParticleAt(point, kingColorIndex);
    // The king's own animation follows 0.7 s later, timed for the particles' arrival. It plays
    // even when there is no particle layer.
    later(0.7f, [this] { absorbAnimation(); });
}

void BoardLayer::absorbAnimation() {
    const Dictionary* king = ContentTables::kings()->dictionaryAtIndex(static_cast<std::size_t>(kingIndex));
    const std::string name = (king ? king->textForKey("imageName") : std::string()) + "_absorb_particles";
    createFuncAniWithName(name, 5, getKingPosition(), {0.5f, 0.5f}, 0.01f);
}

// ------------------------------------------------------------------ the battle: the doctor

void BoardLayer::doctorMoveUp() {
    if (doctor) doctor->moveUp();
}

void BoardLayer::doctorTimer(float dt) {
    // Neither timer advances in the tutorial, outside play or after the doctor is beaten, so no
    // attack is saved up meanwhile.
    if (app().isTutorialPlay || app().playState != GameApplication::Playing || doctorEnergy < 1 || !doctor) return;
    doctorAttackTimer += dt;
    doctorMoveTimer += dt;
    // Under five seconds he may only drift, and only if more than 3 s have passed since the last
    // drift and no move, shot or king's attack is under way.
    if (doctorAttackTimer < 5) {
        if (doctorMoving || doctorShooting || kingAttacking || doctorMoveTimer <= 3) return;
        doctorMoving = true;
        doctorMoveTimer = 0;
        // One of five places, -2 to 2 steps around the middle. In board units the middle is 2 x
        // 142 = 284, and the outer two are 2 x (142 - 33.6) = 216.8 and 351.2.
        const int posXindex = static_cast<int>(lrand48() % 5) - 2;
        doctor->drift(2 * (142 + static_cast<float>(posXindex) * 56 * 0.3f), [this] { doctorMoveDone(); });
        return;
    }
    doctorShooting = true;
    // Five seconds are taken off instead of clearing the timer, so a late tick loses nothing: 5.2
    // leaves 0.2.
    doctorAttackTimer -= 5;
    doctor->windUp([this] { doctorAttack(); });
}

void BoardLayer::doctorMoveDone() { doctorMoving = false; }

void BoardLayer::doctorAttack() {
    // Play may have ended or the doctor been beaten during the wind-up, so the conditions are
    // tested again.
    if (app().isTutorialPlay || app().playState != GameApplication::Playing || doctorEnergy <= 0) {
        doctorShooting = false;  // no shot: the doctor may drift again
        return;
    }
    // Steps through a fixed pattern of targets that wraps round at its length.
    // kingAttackDelayDone() sets the step back to 0.
    const DoctorTarget target = doctorTarget(doctorAttackStep);
    doctorAttackStep = (doctorAttackStep + 1) % kDoctorPatternLength;
    app().playEffect("sound/enemy_weapon.mp3");
    ZeluLayer* piece = target == DoctorTarget::King   ? doctorAttackToKing()
                       : target == DoctorTarget::Item ? doctorAttackToItem()
                                                      : doctorAttackToZelu();
    doctorAttackShoot(piece);
}

ZeluLayer* BoardLayer::doctorTargetDrawn(const std::function<bool(const ZeluLayer*)>& wanted) {
    // Draws cells at random until one suits. After 50 failures the piece drawn last is returned
    // although it does not fit, so an aim at an item may hit a plain piece or the king.
    // doctorShootEndAction() therefore goes by what the piece is and not by what was wanted.
    ZeluLayer* piece = nullptr;
    for (int draw = 0; draw < 50; ++draw) {
        const int column = static_cast<int>(lrand48() % kColumns);
        const int row = static_cast<int>(lrand48() % kRows);
        piece = pieceAt(column, row);
        if (wanted(piece)) break;
    }
    return piece;
}

ZeluLayer* BoardLayer::doctorAttackToZelu() {
    return doctorTargetDrawn([](const ZeluLayer* p) { return !p->isKing && p->itemMode == 0; });
}

ZeluLayer* BoardLayer::doctorAttackToItem() {
    return doctorTargetDrawn([](const ZeluLayer* p) { return !p->isKing && p->itemMode != 0; });
}

ZeluLayer* BoardLayer::doctorAttackToOldItem() { return doctorAttackToItem(); }

ZeluLayer* BoardLayer::doctorAttackToKing() { return kingPiece; }

void BoardLayer::doctorAttackShoot(ZeluLayer* piece) {
    // Without a target or a doctor there is no shot whose end would clear the flag, so it is
    // cleared here.
    if (!piece || !doctor) {
        doctorShooting = false;
        return;
    }
    const Point f = doctor->getPosition() + Common::ccnp(-15, 30);
    const Point c = centreOf(piece);
    const Point b = piece->getPosition() + Common::ccnp(28, 0);
    auto shot = Sprite::createWithSpriteFrameName(Common::frameName("doctor_weapon_ani", 1));
    shot->setPosition((f + b) / 2);
    // The picture stands upright at rotation 0: with the doctor straight above the piece, atan2
    // gives 90 degrees and 90 - 90 = 0.
    shot->setRotation(90.0f - static_cast<float>(std::atan2(f.y - c.y, f.x - c.x) * 180.0 / M_PI));
    shot->setScaleX(2);
    shot->setScaleY((f - b).length() * 2 * 1.1f / 1095);
    addChild(shot, 2002);
    RefPtr<ZeluLayer> target(piece);
    Sprite* flying = shot.get();
    // The hit shows at 0.25 s, before the shot's 14 frames of 0.025 s end at 0.35 s. Only then
    // does doctorShootEndAction() apply the effect. The target is held by reference for both
    // steps.
    later(0.25f, [this, target] { doctorShootMiddleAction(target.get()); });
    shot->runAction(Sequence::create(BoardAnimation::playFrames("doctor_weapon_ani", 14, 0.025f),
                                     CallFunc::create([this, flying, target] { doctorShootEndAction(flying, target.get()); })));
}

void BoardLayer::doctorShootMiddleAction(ZeluLayer* piece) {
    createFuncAniWithName("character_attacked", 18, piece->getPosition() + Common::ccnp(28, 12), {0.5f, 0.5f}, 0.05f);
}

void BoardLayer::doctorShootEndAction(Node* shot, ZeluLayer* piece) {
    // Cleared before anything else, so the doctor is free again whatever was hit. The king loses
    // energy but never falls below 0, an item is lost and gives the doctor 2 energy, and a plain
    // piece changes its kinds.
    doctorShooting = false;
    shot->removeFromParent();
    if (piece->isKing) {
        kingEnergy = std::max(0, kingEnergy - kingDamage(doctorPower, kingDefencePower));
        updateKingGuage();
    } else if (piece->itemMode != 0) {
        // The item is shot away; a piece on its way is tested where it lands instead.
        piece->functionWithMode(0);
        if (piece->moveDir == 0 && piece != heldPiece) checkNeighbor(piece);
        doctorEnergy = std::min(doctorEnergy + 2, doctorMaxEnergy);
        doctorGuageUpdate();
    } else {
        ZeluLayer* left = pieceAt(piece->iIndex - 1, piece->jIndex);
        ZeluLayer* right = pieceAt(piece->iIndex + 1, piece->jIndex);
        // The halves facing the piece from both sides are handed over with the change, -1 where
        // the board ends.
        piece->changeBothIndex(left ? left->rightKind : -1, right ? right->leftKind : -1);
        rearmHintNear(piece);
    }
}

// ------------------------------------------------------------------ items: placing them

int BoardLayer::getItemLevel(int index) const {
    int level = 0;
    bool found = false;
    if (selectedItems) {
        // The items chosen for this game come first. The first entry with this index decides: if
        // its level is empty, the level comes from JxCommonUtil instead, as it does when no entry
        // is found.
        for (const auto& entry : *selectedItems) {
            auto* item = dynamic_cast<Dictionary*>(entry.get());
            if (!item || item->intForKey("itemIndex") != index || !item->hasKey("itemIndex")) continue;
            if (!item->textForKey("itemLevel").empty()) {
                level = item->intForKey("itemLevel");
                found = true;
            }
            break;
        }
    }
    if (!found) level = JxCommonUtil::getItemLevel(index);
    // Levels set the reach and number of the items' effects, so one outside the range is logged
    // and clamped.
    if (level < 0 || level > kMaxItemLevel) {
        Log::warning("board: item %d has level %d, played as %d", index, level, std::clamp(level, 0, kMaxItemLevel));
        level = std::clamp(level, 0, kMaxItemLevel);
    }
    return level;
}

void BoardLayer::armItemTimers() {
    if (!selectedItems) return;
    for (const auto& entry : *selectedItems) {
        RefPtr<Dictionary> item(dynamic_cast<Dictionary*>(entry.get()));
        // Bombs are left out: they come from the bomb gauge through makeBomb().
        if (!item || item->intForKey("itemIndex") == kBomb) continue;
        // The first appearance falls 3 to 28 seconds after the start of play.
        later(static_cast<float>(lrand48() % 26 + 3), [this, item] { functionTimer(item.get()); });
    }
}

void BoardLayer::functionTimer(Dictionary* item) {
    // The chain of calls ends here, since nothing further is scheduled once play has stopped.
    if (!playing_ || app().playState != GameApplication::Playing) return;
    RefPtr<Dictionary> kept(item);
    if (heldPiece) {
        later(0.1f, [this, kept] { functionTimer(kept.get()); });
        return;
    }
    const int mode = item->intForKey("itemIndex");
    Array* table = app().configDic() ? app().configDic()->arrayForKey("itemArray") : nullptr;
    // A negative mode is raised to 0 first, because the cast would turn it into a huge index. The
    // test below then rejects it.
    Dictionary* look = table ? table->dictionaryAtIndex(static_cast<std::size_t>(std::max(mode, 0))) : nullptr;
    if (mode <= 0 || !look || look->textForKey("ani4Play").empty()) {
        // Items without a board look (bonus time, hints) act at the start only.
        Log::warning("board: item %d has no board look; it is not placed", mode);
        return;
    }
    if (ZeluLayer* piece = drawPlainPiece(50, nullptr, true)) piece->functionWithMode(mode);
    // The next round follows after 20 to 29 seconds, also when no plain piece was found and this
    // one placed nothing.
    later(static_cast<float>(Common::rand() % 10 + 20), [this, kept] { functionTimer(kept.get()); });
}

ZeluLayer* BoardLayer::drawPlainPiece(int draws, const ZeluLayer* except, bool skipHints) {
    // Random tries and no search: the result may be null although plain pieces are left, so
    // callers must be ready for that. skipHints leaves out pieces a hint marker points at, whose
    // match an item would spoil.
    for (int n = 0; n < draws; ++n) {
        int column = Common::rand() % kColumns;
        int row = Common::rand() % kRows;
        ZeluLayer* piece = pieceAt(column, row);
        if (!piece || piece == except || piece->isSpecial() || (skipHints && isHintTarget(piece))) continue;
        return piece;
    }
    return nullptr;
}

void BoardLayer::bombTimer(float dt) {
    GaugeStep step = bombGaugeStep(bombGaugeValue(), bombGaugeTarget, dt);
    setBombGaugeValue(step.shown);
    if (!step.full) return;
    // The target starts from 0 again, so combos made from now on count for the next bomb.
    bombGaugeTarget = 0;
    createFuncAniWithName("bomb_gauge_full_ani", 19, Common::ccnp(-67, 309), {0, 0}, 0.04f);
    makeBomb();
}

void BoardLayer::makeBomb() {
    if (app().playState != GameApplication::Playing) return;
    // Five tries at a time, and none while a piece is held. makeBomb() comes back every 0.1 s
    // until the bomb is placed or play ends, so a full gauge is not lost during play.
    ZeluLayer* piece = heldPiece ? nullptr : drawPlainPiece(5);
    if (piece) piece->functionWithMode(kBomb);
    else later(0.1f, [this] { makeBomb(); });
}

// ------------------------------------------------------------------ items: using them

void BoardLayer::catchInCell(ZeluLayer* piece) {
    // A piece on its way stops in the cell the grid already gives it.
    if (piece->numberOfRunningActions() == 0) return;
    // Stopping the actions drops the end step as well, and with it the match test of that landing.
    // The caller has to remove the piece or start another move for it.
    piece->stopAllActions();
    piece->setPosition(cellPosition(piece->iIndex, piece->jIndex));
    piece->moveDir = 0;
}

bool BoardLayer::destroy(ZeluLayer* piece, bool delayed) {
    // Special pieces are refused. An item therefore has to be cleared with clearCell() before its
    // piece can go, and callers count only what really left.
    if (!piece || piece->isSpecial()) return false;
    changeRowColumn(piece, delayed);
    return true;
}

Point BoardLayer::centreOf(const ZeluLayer* piece) const { return piece->getPosition() + Point(56, 52); }

bool BoardLayer::stillCarries(const ZeluLayer* piece, int mode) const {
    // At rest, not in the finger's hand and still with the item that was set. chainFire() asks
    // this after its delay.
    return piece->itemMode == mode && piece->moveDir == 0 && piece != heldPiece;
}

void BoardLayer::itemAction(ZeluLayer* piece) {
    switch (piece->itemMode) {
        case kIce: breakIce(piece); break;
        case kMelting: break;  // it melts by itself
        case kRowFire: fireLine(piece, true); break;
        case kColumnFire: fireLine(piece, false); break;
        case kThunder: thunder(piece); break;
        case kBomb: explodeBomb(piece); break;
        case kFreeze: freeze(piece); break;
        case kBlackHole: blackHole(piece); break;
        case kPaint: paint(piece); break;
        case kCrossFire: crossFire(piece); break;
        // A mode without a use is cleared, or the piece would stay on the board as an item that
        // never acts.
        default:
            Log::warning("board: item mode %d has no use; cleared", piece->itemMode);
            clearCell(piece);
            break;
    }
}

void BoardLayer::breakIce(ZeluLayer* piece) {
    createFuncAniWithName("touch_iced_character_ani", 8, piece->getPosition(), {0.3f, 0.19f}, 0.06f);
    app().playEffect("sound/crash_ice.mp3");
    // The ice has to go first, because destroy() refuses a piece that still carries an item.
    clearCell(piece);
    // Ice breaks wherever it is: a piece on its way is caught into its cell first.
    if (piece != heldPiece) catchInCell(piece);
    // Read after the piece is back in its cell and before destroy() sends it to the top of the
    // column, so the points appear where the ice was.
    const Point at = piece->getPosition() + Point(56, 0);
    bool destroyed = destroy(piece, false);
    updateCombo(at, kIce, destroyed ? 1 : 0);
}

void BoardLayer::fireLine(ZeluLayer* piece, bool alongRow) {
    app().playEffect("sound/firebomb.mp3");
    // Cleared first, so that the loop below meets this piece as a plain one and removes it along
    // with its line.
    clearCell(piece);
    const Point at = piece->getPosition() + Point(56, 0);
    const int i = piece->iIndex, j = piece->jIndex;
    const int cells = alongRow ? kColumns : kRows;
    auto cellAt = [&](int n) { return alongRow ? pieceAt(n, j) : pieceAt(i, n); };

    Point from = alongRow ? cellPosition(0, j) : cellPosition(i, 0);
    Point to = alongRow ? cellPosition(kColumns - 1, j) : cellPosition(i, kRows - 1);
    auto bolt = Lightning::create(from + Point(56, 52), to + Point(56, 52), 30, {255, 255, 255, 255},
                                  alongRow ? "fire_red.png" : "fire_blue.png");
    addChild(bolt, 2002);
    bolt->runAction(Sequence::create(DelayTime::create(alongRow ? 0.39f : 0.45f), RemoveSelf::create()));

    ZeluLayer* chained = nullptr;
    int count = 0;
    // The order matters for a column. Removing row n shifts only rows 0 to n, which are done
    // already, so row n + 1 still holds its old piece. Walking upwards would meet shifted pieces
    // again.
    for (int n = 0; n < cells; ++n) {
        ZeluLayer* other = cellAt(n);
        if (!other) continue;
        // The first other fire piece in the line is set aside to fire later. Any further one is
        // special, so the test below leaves it standing.
        if (!chained && (other->itemMode == kRowFire || other->itemMode == kColumnFire)) {
            chained = other;
            continue;
        }
        if (other->isSpecial()) continue;
        createFuncAniWithName("candy_match_particle_ani", 17, other->getPosition(), {0.3f, 0.3f}, 0.02f);
        // Removals along a column wait for the effect before they fall; those along a row fall at
        // once.
        if (destroy(other, !alongRow)) ++count;
    }
    updateCombo(at, alongRow ? kRowFire : kColumnFire, count);
    if (chained) {
        // The chained piece fires across: its look stays until it is used.
        const int mode = alongRow ? kColumnFire : kRowFire;
        chained->itemMode = mode;
        RefPtr<ZeluLayer> kept(chained);
        later(0.3f, [this, kept, mode] { chainFire(kept.get(), mode); });
    }
}

void BoardLayer::chainFire(ZeluLayer* piece, int mode) {
    // Only a piece still at rest with that fire may fire; one moved or held meanwhile is only
    // cleared, and one whose item changed is left alone.
    if (piece->itemMode != mode) return;
    if (stillCarries(piece, mode)) itemAction(piece);
    else clearCell(piece);
}

void BoardLayer::thunder(ZeluLayer* piece) {
    if (delegate_) delegate_->makeThunder();
    shakeOn();
    app().playEffect("sound/thunder.mp3");
    // The colour is that of the left half alone. It is read before the piece is cleared and
    // perhaps refilled.
    const int colour = piece->leftKind;
    const int level = getItemLevel(kThunder);
    const Point at = piece->getPosition() + Point(56, 0);
    clearCell(piece);
    int count = 0;
    // The column bands are tried in turn, and the first one that loses a piece ends the search. A
    // later band is reached only when nothing before it matched. Either half in the colour is
    // enough.
    for (auto [first, last] : thunderBands(level)) {
        for (int column = first; column <= last; ++column)
            for (int row = 0; row < kRows; ++row) {
                ZeluLayer* other = pieceAt(column, row);
                if (other->isSpecial() || (other->leftKind != colour && other->rightKind != colour)) continue;
                createFuncAniWithName("thunder_adjusted_character_ani", 17, other->getPosition(), {0, 0}, 0.04f);
                if (destroy(other, true)) ++count;
            }
        if (count > 0) break;
    }
    updateCombo(at, kThunder, count);
}

void BoardLayer::explodeBomb(ZeluLayer* piece) {
    app().playEffect("sound/bomb.mp3");
    // Both positions are read now, because the loop also removes the bomb's own piece and sends it
    // to the top of its column.
    const Point at = piece->getPosition() + Point(56, 0);
    const Point position = piece->getPosition();
    int count = 0;
    for (Cell cell : blockAround({piece->iIndex, piece->jIndex}, 1)) {
        ZeluLayer* other = pieceAt(cell.column, cell.row);
        // Items in the block are cleared and not set off, so one bomb does not start another. A
        // piece that is still special after this is not removed or counted.
        clearCell(other);
        createFuncAniWithName("candy_match_particle_ani", 17, other->getPosition(), {0.3f, 0.3f}, 0.02f);
        if (destroy(other, true)) ++count;
    }
    createFuncAniWithName("bomb_effect_ani", 14, position, {0.33f, 0.38f}, 0.04f);
    updateCombo(at, kBomb, count);
    shakeOn();
}

void BoardLayer::freeze(ZeluLayer* piece) {
    createFuncAniWithName("item_touch_ani", 10, piece->getPosition(), {0.25f, 0.26f}, 0.04f);
    app().playEffect("sound/freeze_ice.mp3");
    clearCell(piece);
    // The number grows with the level: level 2 freezes 6 pieces. On a crowded board the 100 draws
    // may run out before that, and fewer are frozen.
    const int wanted = getItemLevel(kFreeze) + 4;
    int made = 0;
    for (int draw = 0; draw < 100 && made < wanted; ++draw) {
        ZeluLayer* target = drawPlainPiece(1, piece);
        if (!target) continue;
        target->itemMode = kIce;  // taken at once, so no draw picks it twice
        RefPtr<ZeluLayer> kept(target);
        later(0.3f, [this, kept] { setItemMode(kept.get()); });
        createFuncAniWithName("ice_effect_ani", 14, target->getPosition() - Point(6, 12), {0, 0}, 0.04f);
        ++made;
    }
}

void BoardLayer::setItemMode(ZeluLayer* piece) {
    // The ice shows only on a piece still waiting for it (not shot or broken meanwhile).
    if (piece->itemMode == kIce && !piece->itemOverlay()) piece->functionWithMode(kIce);
}

void BoardLayer::blackHole(ZeluLayer* piece) {
    createFuncAniWithName("blackhole_effect_ani", 30, piece->getPosition(), {0.28f, 0.28f}, 0.04f);
    app().playEffect("sound/blackhole.mp3");
    clearCell(piece);
    const Point at = piece->getPosition() + Point(56, 0);
    const Cell hole{piece->iIndex, piece->jIndex};
    int count = 0;
    for (Cell cell : blackHoleNeighbours(hole, getItemLevel(kBlackHole))) {
        ZeluLayer* other = pieceAt(cell.column, cell.row);
        // Clearing takes away an item, so only pieces special for another reason are passed over
        // below.
        clearCell(other);
        createFuncAniWithName("small_explosion", 10, other->getPosition(), {0, 0}, 0.04f);
        if (other->isSpecial()) continue;
        // The offsets are shifted by one: the cell up and left of the hole gives (0, 0), the hole
        // itself (1, 1). The copy has to be made before destroy(), which moves the piece away and
        // gives it new kinds.
        makeTornado(cell.column - hole.column + 1, cell.row - hole.row + 1, other);
        if (destroy(other, true)) ++count;
    }
    updateCombo(at, kBlackHole, count);
}

void BoardLayer::paint(ZeluLayer* piece) {
    app().playEffect("sound/watercolor.mp3");
    clearCell(piece);
    const Point at = piece->getPosition() + Point(56, 0);
    const int wanted = getItemLevel(kPaint) + 4;
    int count = 0;
    for (int draw = 0; draw < 100 && count < wanted; ++draw) {
        ZeluLayer* target = drawPlainPiece(1, piece);
        if (!target) continue;
        // Marked at once, so that no later draw picks the same piece. The paint itself shows 0.3 s
        // later, when the drop has arrived.
        target->itemMode = kMelting;
        ++count;
        flyDrop(piece, target);
        createFuncAniWithName("drop_paint_effect_ani", 19, target->getPosition(), {0, 0}, 0.04f);
        RefPtr<ZeluLayer> kept(target);
        // Two steps of 0.3 s follow: inkAction() shows the melting and inkExplosion() removes the
        // piece. The points are already given below, for all marked pieces.
        later(0.3f, [this, kept] { inkAction(kept.get()); });
    }
    updateCombo(at, kPaint, count);
}

void BoardLayer::flyDrop(ZeluLayer* from, ZeluLayer* to) {
    auto drop = Sprite::createWithSpriteFrameName(nameString(to->leftKind) + "_waterdrops.png");
    const Point start = centreOf(from), end = centreOf(to);
    const Point d = from->getPosition() - to->getPosition();
    drop->setPosition(start);
    drop->setRotation(dropRotation(d.x, d.y));
    drop->runAction(Sequence::create(
        Spawn::create(MoveTo::create(0.3f, end), Sequence::create(ScaleTo::create(0.15f, 3), ScaleTo::create(0.15f, 1))),
        RemoveSelf::create()));
    addChild(drop, 2000);
}

void BoardLayer::inkAction(ZeluLayer* piece) {
    // The piece may have lost the paint while the drop flew, for example to a bomb or a shot of
    // the doctor.
    if (piece->itemMode != kMelting) return;
    piece->functionWithMode(kMelting);
    RefPtr<ZeluLayer> kept(piece);
    later(0.3f, [this, kept] { inkExplosion(kept.get()); });
}

void BoardLayer::inkExplosion(ZeluLayer* piece) {
    // A melting piece moved or held meanwhile only loses the paint: it cannot leave its cell now.
    if (piece->itemMode != kMelting) return;
    clearCell(piece);
    destroy(piece, false);
}

void BoardLayer::crossFire(ZeluLayer* piece) {
    app().playEffect("sound/firebomb.mp3");
    const int reach = crossReach(getItemLevel(kCrossFire));
    const Cell centre{piece->iIndex, piece->jIndex};
    const Point at = piece->getPosition() + Point(56, 0);
    const Point position = piece->getPosition();
    // The cells are fixed before anything is removed, and the extent of the arms is worked out
    // from them afterwards.
    std::vector<Cell> cells = crossAround(centre, reach);
    int count = 0;
    for (Cell cell : cells) {
        ZeluLayer* other = pieceAt(cell.column, cell.row);
        clearCell(other);
        createAniWithName("burn_character_ani", 12, other->getPosition(), {0, 0}, 0.04f, 0.05f);
        if (destroy(other, true)) ++count;
    }
    // The board's edges cut the arms short, so their lengths come from the cells really hit: a
    // centre in column 0 leaves left at 0.
    int firstColumn = centre.column, lastColumn = centre.column, firstRow = centre.row, lastRow = centre.row;
    for (Cell cell : cells) {
        firstColumn = std::min(firstColumn, cell.column);
        lastColumn = std::max(lastColumn, cell.column);
        firstRow = std::min(firstRow, cell.row);
        lastRow = std::max(lastRow, cell.row);
    }
    const int right = lastColumn - centre.column, left = centre.column - firstColumn;
    const int down = lastRow - centre.row, up = centre.row - firstRow;
    // Passed to all four arms, so that they use the same number of frames and run in step although
    // their lengths differ.
    const int longest = std::max({right, left, down, up});
    const Point middle = cellPosition(centre.column, centre.row) + Point(56, 52);
    makeCrossFireAni(middle, false, right, longest);
    makeCrossFireAni(middle, true, left, longest);
    makeCrossFireHAni(middle, false, down, longest);
    makeCrossFireHAni(middle, true, up, longest);
    createFuncAniWithName("bomb_effect_ani", 14, position, {0.3f, 0.5f}, 0.06f);
    updateCombo(at, kCrossFire, count);
    shakeOn();
}

void BoardLayer::shakeOn() {
    if (delegate_) delegate_->shakeOn();
    later(0.4f, [this] { shakeOff(); });
}

void BoardLayer::shakeOff() {
    if (delegate_) delegate_->shakeOff();
}

// ------------------------------------------------------------------ the end of the game

void BoardLayer::gameOverAction1() {
    hideHint();
    stopHintCount();
    if (Node* gauge = getChildByTag(kBombGaugeAnimationTag)) gauge->stopAllActions();
}

bool BoardLayer::anyBomb() const {
    for (const auto& row : grid)
        for (const auto& piece : row)
            if (piece && piece->itemMode == kBomb) return true;
    return false;
}

void BoardLayer::gameOverAction2() {
    // Set before the wait, so that pieces landing in the next two seconds do not end the game
    // through checkAfterPlay().
    bombsRemaining = anyBomb();
    if (!bombsRemaining) {
        checkGameOver();
        return;
    }
    if (delegate_) delegate_->banusTimeStartAction();
    later(2, [this] { explodeRemainBomb(); });
}

void BoardLayer::explodeRemainBomb() {
    // The lowest bomb first. It is used wherever it sits (also on a moving piece): its own cell
    // is always cleared, so every pass takes a bomb off the board and the sequence ends.
    ZeluLayer* bomb = nullptr;
    for (int row = kRows - 1; row >= 0 && !bomb; --row)
        for (int column = 0; column < kColumns && !bomb; ++column)
            if (pieceAt(column, row)->itemMode == kBomb) bomb = pieceAt(column, row);
    if (bomb) itemAction(bomb);
    bombsRemaining = anyBomb();
    if (bombsRemaining) later(1, [this] { explodeRemainBomb(); });
    else checkGameOver();  // nothing may fall after the last bomb; landings check again otherwise
}

// ------------------------------------------------------------------ effect animations

RefPtr<Sprite> BoardLayer::playAnimationOnce(const std::string& name, int n, Point position, Point anchor, float delay,
                                             float wait, Vec2 scale) {
    // Frame 1 shows at once (also while waiting); the sprite goes when the frames have run.
    auto sprite = Common::createAnimateAndSprite(name, n, delay);
    // The helper leaves the animation in the sprite's user object. It is taken into a reference
    // first and then cleared there, so the sprite does not hold on to it.
    RefPtr<FiniteTimeAction> animate(dynamic_cast<Animate*>(sprite->getUserObject()));
    sprite->setUserObject(nullptr);
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    sprite->setScaleX(scale.x);
    sprite->setScaleY(scale.y);
    std::vector<RefPtr<FiniteTimeAction>> steps;
    // The steps run in order: an optional wait, the frames, the removal. Without an animation the
    // sprite simply goes after the wait.
    if (wait > 0) steps.push_back(DelayTime::create(wait));
    if (animate) steps.push_back(animate);
    steps.push_back(RemoveSelf::create());
    sprite->runAction(Sequence::create(steps));
    addChild(sprite, 2000);
    return sprite;
}

RefPtr<Sprite> BoardLayer::createFuncAniWithName(const std::string& name, int n, Point position, Point anchor,
                                                 float delay, float scaleX, float scaleY) {
    return playAnimationOnce(name, n, position, anchor, delay, 0, {scaleX, scaleY});
}

RefPtr<Sprite> BoardLayer::createFuncAniWithName(const std::string& name, int n, Point position, Point anchor,
                                                 float delay) {
    return playAnimationOnce(name, n, position, anchor, delay, 0, {2, 2});
}

void BoardLayer::createFuncAniWithName(const std::string& name, int n, Point position, Point anchor) {
    playAnimationOnce(name, n, position, anchor, 0.04f, 0, {2, 2});
}

void BoardLayer::createAniWithName(const std::string& name, int n, Point position, Point anchor, float delay,
                                   float wait) {
    playAnimationOnce(name, n, position, anchor, delay, wait, {2, 2});
}

void BoardLayer::makeTornado(int j, int i, ZeluLayer* piece) {
    // The copy spirals into the hole in five shrinking steps, a fifth of a turn each.
    const Point offset((static_cast<float>(j) - 1) * kCellWidthUnits, -(static_cast<float>(i) - 1) * kCellHeightUnits);
    const Point hole = piece->getPosition() - offset;
    auto node = Node::create();
    node->setContentSize({kCellWidthUnits, kCellHeightUnits});
    node->setPosition(piece->getPosition());
    // The steps get shorter, so the copy speeds up towards the hole. Together they take 0.9 s, the
    // time the halves spin and shrink below; a change here has to keep the two equal.
    const float steps[5] = {0.252f, 0.216f, 0.18f, 0.144f, 0.108f};
    std::vector<RefPtr<FiniteTimeAction>> moves;
    for (int k = 1; k <= 5; ++k) {
        // Step 1 turns the offset by 72 degrees at 0.8 of its length, and step 5 by the full 360
        // at length 0, which is the hole itself.
        const double angle = k * 2 * M_PI / 5;
        const float shrink = 1 - static_cast<float>(k) / 5;
        const Point turned(static_cast<float>(offset.x * std::cos(angle) - offset.y * std::sin(angle)),
                           static_cast<float>(offset.x * std::sin(angle) + offset.y * std::cos(angle)));
        moves.push_back(MoveTo::create(steps[k - 1], hole + turned * shrink));
    }
    moves.push_back(RemoveSelf::create());
    // Both halves use the same kind of picture, the right one flipped. Their anchors lie on the
    // inner edges, so they meet at the middle of the cell.
    for (bool right : {false, true}) {
        auto half = Sprite::createWithSpriteFrameName(pngString(right ? piece->rightKind : piece->leftKind));
        half->setAnchorPoint({right ? 0.0f : 1.0f, 0.5f});
        half->setFlipX(right);
        half->setPosition(Common::ccnp(28, 26));
        half->runAction(Spawn::create(RotateBy::create(0.9f, 1080), ScaleTo::create(0.9f, 0.2f)));
        node->addChild(half);
    }
    node->runAction(Sequence::create(moves));
    addChild(node, 10000);
}

RefPtr<Sprite> BoardLayer::makeCrossFireArm(Point point, bool mirrored, int arm, int longest) {
    const std::string name = "cross_fire_" + std::to_string(arm) + "ea_ani";
    // Longer crosses start at an earlier frame: a longest arm of 3 gives first = 5 and 7 frames,
    // and from 5 on all 11 are used. The delay is divided by that number, so each run lasts 0.12
    // s.
    const int first = std::max(1, 11 - 2 * longest), frames = 11 - first + 1;
    std::vector<RefPtr<SpriteFrame>> forward;
    for (int n = first; n <= 11; ++n)
        forward.push_back(SpriteFrameCache::getInstance().spriteFrameOrPlaceholder(Common::frameName(name, n)));
    std::vector<RefPtr<SpriteFrame>> backward(forward.rbegin(), forward.rend());
    const float delay = 0.12f / static_cast<float>(frames);

    auto sprite = Sprite::createWithSpriteFrame(forward.front());
    // Anchored at the end that lies on the centre of the cross, so the arm reaches outwards and
    // turning it keeps that end in place.
    sprite->setAnchorPoint({mirrored ? 1.0f : 0.0f, 0.5f});
    sprite->setFlipX(mirrored);
    sprite->setPosition(point);
    sprite->setScale(2);
    sprite->runAction(Sequence::create(
        Animate::create(Animation::create(forward, delay)), ScaleBy::create(0.016f, 0.8f, 0.6f),
        ScaleBy::create(0.016f, 1.3f, 1), ScaleTo::create(0.016f, 2),
        Spawn::create(Animate::create(Animation::create(backward, delay)), FadeOut::create(0.12f)), RemoveSelf::create()));
    addChild(sprite, 2000);
    return sprite;
}

void BoardLayer::makeCrossFireAni(Point point, bool mirrored, int arm, int longest) {
    makeCrossFireArm(point, mirrored, arm, longest);
}

void BoardLayer::makeCrossFireHAni(Point point, bool mirrored, int arm, int longest) {
    // The row's arm turned a quarter clockwise: the plain one points down, the mirrored one up.
    makeCrossFireArm(point, mirrored, arm, longest)->setRotation(90);
}

// ------------------------------------------------------------------ hints

void BoardLayer::startHintCount() {
    hintCounting = true;
    hintTimer = 0;
}

void BoardLayer::stopHintCount() {
    hintCounting = false;
    hintTimer = 0;
}

float BoardLayer::hintDelay() const {
    // The item's level is looked up only when the hint item is on; otherwise level 0 is passed.
    const bool item = app().hintItemOn;
    return HintSearch::delay(item, item ? getItemLevel(kHintItem) : 0);
}

void BoardLayer::makeHintMarkers() {
    for (RefPtr<Sprite>* marker : {&hintMarker, &hintMarkerA, &hintMarkerB}) {
        *marker = Common::createAnimateSprite("search_match_character_ani", 21, 0.05f);
        (*marker)->setAnchorPoint({0, 0});
        (*marker)->setScale(2);
        parkMarker(marker->get());
        boardWindow->addChild(*marker, 3);
    }
}

void BoardLayer::parkMarker(Sprite* marker) {
    if (!marker) return;
    marker->setPosition(Common::ccnp(-100, -100));
    // The user data names the piece a marker points at. Left in place, it would make
    // isHintTarget() go on reporting that piece.
    marker->setUserData(nullptr);
    // Hidden too: drawn off the window it would still cost a draw call after an item's animation.
    marker->setVisible(false);
}

void BoardLayer::pointMarker(Sprite* marker, const ZeluLayer* piece, Point offset) {
    if (!marker || !piece) return;
    marker->setPosition(piece->getPosition() + offset);
    // Used only to recognise the piece again. The cast removes const because the setter wants it;
    // the readers, isHintTarget() and rearmHintNear(), do not change the piece.
    marker->setUserData(const_cast<ZeluLayer*>(piece));
    marker->setVisible(true);
}

void BoardLayer::showHint() {
    hintCounting = false;  // one hint per wait
    hideHint();
    // The search works on a copy of the board in plain values. A cell without a piece keeps the
    // default view.
    HintSearch::Grid view;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            if (const ZeluLayer* piece = pieceAt(column, row)) view[row][column] = viewOf(piece);
    const HintSearch::Hint hint = HintSearch::find(view, [] { return Common::rand(); });
    // Cells outside the board give null, which pointMarker() ignores.
    const ZeluLayer* first = pieceAt(hint.first.column, hint.first.row);
    const ZeluLayer* second = pieceAt(hint.second.column, hint.second.row);
    const Point tapOffset(-10, -12);
    switch (hint.kind) {
        case HintSearch::Kind::Tap: pointMarker(hintMarker.get(), first, tapOffset); break;
        case HintSearch::Kind::Drag:
            pointMarker(hintMarkerA.get(), first, {});
            pointMarker(hintMarkerB.get(), second, {});
            break;
        case HintSearch::Kind::TapDrag:
            // The tap marker lies on the piece to spin, and marker B on the cell it is then
            // dragged to.
            pointMarker(hintMarker.get(), first, tapOffset);
            pointMarker(hintMarkerB.get(), second, {});
            break;
        case HintSearch::Kind::None: break;
    }
}

void BoardLayer::hideHint() {
    for (Sprite* marker : {hintMarker.get(), hintMarkerA.get(), hintMarkerB.get()}) parkMarker(marker);
}

bool BoardLayer::isHintTarget(const ZeluLayer* piece) const {
    for (const Sprite* marker : {hintMarker.get(), hintMarkerA.get(), hintMarkerB.get()})
        if (marker && piece && marker->getUserData() == piece) return true;
    return false;
}

void BoardLayer::rearmHintNear(const ZeluLayer* piece) {
    const auto* target = hintMarker ? static_cast<const ZeluLayer*>(hintMarker->getUserData()) : nullptr;
    // Matches form along a row, so only a change in the tap hint's own row can spoil it. The hint
    // is then taken back and the wait starts anew.
    if (!target || !piece || target->jIndex != piece->jIndex) return;
    hideHint();
    startHintCount();
}

// ------------------------------------------------------------------ the tutorial

bool BoardLayer::tutorialAcceptsStart() {
    // On a step that only waits for a tap, this touch moves the lesson on and is used up; it does
    // not reach the pieces.
    if (!TutorialSteps::isTapToContinue(helpState)) return true;
    ++helpState;
    return false;
}

bool BoardLayer::tutorialAcceptsCell(int column, int row) {
    auto step = TutorialSteps::guided(helpState);
    return step && step->cell == Cell{column, row};
}

void BoardLayer::finishTutorialDrag(ZeluLayer* piece) {
    auto step = TutorialSteps::guided(helpState);
    // A correct drag moves the lesson on. The move ends without a match test, because the lesson
    // runs that itself through helpMatch().
    if (step && TutorialSteps::dragEndsAsExpected(*step, {currentCol, currentRow})) {
        ++helpState;
        zeluMoveWithExponentialOut(piece, 0.9f, currentCol, currentRow, false);
        return;
    }
    // Undone: each displaced piece goes back to the cell it came from, the held one to its start.
    const bool alongRow = currentCol != startCol;
    // For a drag from column 1 to column 3, the pieces once in 2 and 3 now stand in 1 and 2. The
    // first goes back to 1 + 0 + 1 = 2, the second to 3, and the held piece to 1.
    const int from = alongRow ? startCol : startRow, to = alongRow ? currentCol : currentRow;
    const int d = to > from ? 1 : -1;
    std::vector<ZeluLayer*> displaced;
    // Collected before any of them moves, because each move writes into the grid at once.
    for (int k = from; k != to; k += d) displaced.push_back(alongRow ? pieceAt(k, startRow) : pieceAt(startCol, k));
    for (std::size_t n = 0; n < displaced.size(); ++n) {
        const int k = from + static_cast<int>(n) * d + d;
        zeluMoveWithExponentialOut(displaced[n], 0.3f, alongRow ? k : startCol, alongRow ? startRow : k, false);
    }
    zeluMoveWithExponentialOut(piece, 0.9f, startCol, startRow, false);
}

void BoardLayer::helpMatch() {
    // The pieces are picked before the first test, since a match recycles pieces and the cells
    // would then hold others.
    std::vector<ZeluLayer*> pieces;
    for (Cell cell : TutorialSteps::matchCells(helpState)) pieces.push_back(pieceAt(cell.column, cell.row));
    for (ZeluLayer* piece : pieces)
        if (piece) checkNeighbor(piece);
}

void BoardLayer::helpNext() {
    auto demo = TutorialSteps::demonstration(helpState);
    if (!demo) return;
    if (heldPiece) {
        Log::warning("board: a piece is held; the lesson's move at step %d is left to the player", helpState);
        return;
    }
    using Kind = TutorialSteps::Demonstration::Kind;
    ZeluLayer* piece = pieceAt(demo->cell.column, demo->cell.row);
    switch (demo->kind) {
        case Kind::Spin:
        case Kind::SpinAndTest:
            piece->swap(demo->kind == Kind::SpinAndTest);
            app().playEffect("sound/move.mp3");
            break;
        case Kind::UseItem: itemAction(piece); break;
        case Kind::Moves: {
            // Every piece is taken from the grid before any of the moves starts.
            std::vector<ZeluLayer*> moving;
            for (const auto& move : demo->moves) moving.push_back(pieceAt(move.first.column, move.first.row));
            for (std::size_t n = 0; n < moving.size(); ++n)
                zeluMoveWithExponentialOut(moving[n], 1.5f, demo->moves[n].second.column, demo->moves[n].second.row, false);
            break;
        }
    }
}

// ------------------------------------------------------------------ helpers

int BoardLayer::getZeluColor(int kind) {
    if (kind < 0 || kind >= kColorCount) return 0xFFFFFF;
    const int* c = kColorTints[kind];
    // Red lies in the lowest byte: kind 1 with (214, 255, 0) gives 0x00FFD6. A kind outside the
    // table gives white.
    return c[0] | c[1] << 8 | c[2] << 16;
}

std::string BoardLayer::nameString(int kind) const { return ZeluLayer::nameString(kind); }

std::string BoardLayer::pngString(int kind) const { return ZeluLayer::pngString(kind); }

TimeValue BoardLayer::boardNow() const {
    // Far from zero, so a time never set (zero) stays long ago.
    const double seconds = 1e6 + boardSeconds_;
    const auto whole = static_cast<long long>(seconds);
    return {whole, static_cast<long long>((seconds - static_cast<double>(whole)) * 1e6)};
}

double BoardLayer::secondsSince(const TimeValue& then) const {
    TimeValue now = boardNow();
    // The microsecond part may be negative and the sum is still right: from 5 s 900000 to 6 s
    // 100000 it is 1 - 0.8 = 0.2 s.
    return static_cast<double>(now.seconds - then.seconds) +
           static_cast<double>(now.microseconds - then.microseconds) / 1e6;
}

// ------------------------------------------------------------------ what is shown

void BoardLayer::showMatchEffect(ZeluLayer* left, ZeluLayer* right, int kind) {
    int state = app().playState;
    if (state < GameApplication::Playing || state > GameApplication::AfterPlay) return;
    bool withKing = left->isKing || right->isKing;
    auto sprite = Common::createSingleAnimateSpriteWithRemove(
        withKing ? "match_with_self_character_ani" : "match_ani", 17, 0.0353f);
    // The picture with the king is drawn for one side only, so it is flipped when he stands on the
    // left.
    if (withKing && left->isKing) sprite->setFlipX(true);
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(left->getPosition());
    int tint = getZeluColor(kind);
    sprite->setColor({static_cast<std::uint8_t>(tint & 0xFF), static_cast<std::uint8_t>((tint >> 8) & 0xFF),
                      static_cast<std::uint8_t>((tint >> 16) & 0xFF)});
    boardWindow->addChild(sprite, 1000);
}

void BoardLayer::showTripleEffect(ZeluLayer* piece) {
    int state = app().playState;
    if (state >= GameApplication::Playing && state <= GameApplication::AfterPlay) {
        auto gold = Common::createSingleAnimateSpriteWithRemove("made_gold_character_ani2", 4, 0.15f);
        gold->setAnchorPoint({1, 0});
        gold->setPosition(piece->getPosition() + Point(112, 0));
        boardWindow->addChild(gold, 1000);
    }
    auto bear = Common::createSingleAnimateSpriteWithRemove("created_goldbear_ani", 19, 0.0375f);
    bear->setAnchorPoint({0.36f, 0.38f});
    bear->setPosition(piece->getPosition());
    bear->setScale(4);
    boardWindow->addChild(bear, 2000);
}

// ------------------------------------------------------------------ touches

Point BoardLayer::currentRelativeLocation(const Touch* touch) const {
    Point location = touch->getLocation() - getPosition();
    return Common::sharedUtil().cctp(location.x, location.y);
}

bool BoardLayer::ccTouchBegan(Touch* touch) {
    // One touch at a time: touchActive stays set until the touch ends or is refused below, so a
    // second finger cannot take another piece.
    if (touchActive || app().playState != GameApplication::Playing || app().isPaused) return false;
    if (app().isTutorialPlay && !tutorialAcceptsStart()) return false;
    touchActive = true;
    hideHint();
    stopHintCount();

    Point point = currentRelativeLocation(touch);
    dragDir = 0;
    pullOntoBoard(point.x, point.y);
    // Tested only after pullOntoBoard() has had its chance to correct the point. A touch off the
    // board is still accepted, with nothing held, and its end clears touchActive.
    if (!isInBoard(point.x, point.y)) {
        heldPiece = nullptr;
        return true;
    }

    touchStart = point;
    touchStartTime = boardNow();
    Cell cell = touchCell(point.x, point.y);
    startCol = currentCol = cell.column;
    startRow = currentRow = cell.row;
    if (app().isTutorialPlay && !tutorialAcceptsCell(cell.column, cell.row)) {
        // A refused touch gets no end call to clear the flag, so it is cleared here; the item
        // branch below does the same.
        touchActive = false;
        return false;
    }

    ZeluLayer* piece = pieceAt(cell.column, cell.row);
    if (!piece) {  // a board not dealt yet holds nothing
        heldPiece = nullptr;
        return true;
    }
    // The lesson holds its bomb like a plain piece.
    bool usesItem = piece->itemMode != 0 && !(app().isTutorialPlay && piece->itemMode == 6);
    if (usesItem) {
        if (app().isTutorialPlay && helpState == 50) helpState = 51;
        // An item acts as soon as it is touched, not on release. Nothing is held afterwards, so
        // the touch is refused.
        itemAction(piece);
        touchActive = false;
        startHintCount();
        return false;
    }

    heldPiece = piece;
    // From here on the finger places it, not the rest of a move (the release move runs the
    // match test).
    catchInCell(piece);
    // 3 marks the piece as held: checkMove() counts it as moving, and stillCarries() does not take
    // it for one at rest.
    piece->moveDir = 3;
    piece->setZOrder(999);

    if (piece->isKing) {
        // The fourth touch of the king in a row costs the combo, and so does every further one
        // until another piece is held.
        if (++kingTouchCount > 3) applyPenalty();
    } else {
        kingTouchCount = 0;
    }
    // Counts touches that follow the last within 0.2 s. The first of a burst counts 0, so the
    // fifth is the one that costs the combo. A slower touch starts the count again.
    if (secondsSince(lastTouchTime) < 0.2) {
        if (++quickTouchCount > 3) applyPenalty();
    } else {
        quickTouchCount = 0;
    }
    lastTouchTime = boardNow();
    return true;
}

void BoardLayer::ccTouchMoved(Touch* touch) {
    if (!heldPiece) return;
    const float s = Common::sharedUtil().screenScale();
    Point now = currentRelativeLocation(touch);
    Point delta = now - touchStart;
    Point step = (touch->getLocation() - touch->getPreviousLocation()) / s;

    if (dragDir == 0) {
        // Below these distances no direction is chosen yet, and the piece follows the finger
        // freely within the inner board. Once the larger part of the way has set dragDir, the drag
        // keeps to that axis until the next touch.
        if (std::fabs(delta.y) / s < 5.2f && std::fabs(delta.x) / s < 5.6f) {
            Point next = heldPiece->getPosition() + step;
            if (isInInterBoard(next.x, next.y)) heldPiece->setPosition(next);
            return;
        }
        dragDir = std::fabs(delta.x) > std::fabs(delta.y) ? 1 : 2;
    }
    if (dragDir == 1) dragHorizontally(step.x);
    else dragVertically(step.y);
}

void BoardLayer::dragHorizontally(float dx) {
    float x = heldPiece->getPosition().x + dx;
    // A step past the edge is dropped and the piece stays where it was; it is not pushed up to the
    // limit.
    if (!isInInterBoardX(x)) return;
    heldPiece->setPosition({x, kCellHeightUnits * static_cast<float>(kRows - 1 - startRow)});
    // A quick finger may cross several columns in one event. From column 1 to 3, the neighbour in
    // 2 goes to 1 and the one in 3 goes to 2, and currentCol follows each step.
    std::vector<int> passed = passedColumns(x, currentCol);
    for (int g : passed) {
        ZeluLayer* neighbour = grid[startRow][g].get();
        neighbour->setZOrder(998);
        // Landing neighbours are to be tested, but runCheck() puts that off while the piece is
        // held, so their matches count only after the release. In the tutorial they are not tested
        // at all.
        zeluMoveWithExponentialInOut(neighbour, 0.3f, currentCol, startRow, !app().isTutorialPlay);
        neighbour->moveDir = 1;
        currentCol = g;
    }
    // Written last, because the neighbour that stood in this cell had to be read from the grid
    // first.
    if (!passed.empty()) grid[startRow][currentCol] = heldPiece;
}

void BoardLayer::dragVertically(float dy) {
    float y = heldPiece->getPosition().y + dy;
    if (!isInInterBoardY(y)) return;
    heldPiece->setPosition({kCellWidthUnits * static_cast<float>(startCol), y});
    std::vector<int> passed = passedRows(y, currentRow);
    // As for columns: each row crossed sends its piece into the row the held one has just left.
    // Their moveDir is 2, so a triple made by one of them gives mode 4.
    for (int g : passed) {
        ZeluLayer* neighbour = grid[g][startCol].get();
        zeluMoveWithExponentialInOut(neighbour, 0.3f, startCol, currentRow, !app().isTutorialPlay);
        neighbour->moveDir = 2;
        currentRow = g;
    }
    if (!passed.empty()) grid[currentRow][startCol] = heldPiece;
}

void BoardLayer::ccTouchEnded(Touch*) { finishTouch(true); }

// A touch taken away by the system still completes a drag, but it never counts as a tap.
void BoardLayer::ccTouchCancelled(Touch*) { finishTouch(false); }

void BoardLayer::finishTouch(bool mayTap) {
    touchActive = false;
    startHintCount();
    if (!heldPiece) return;
    ZeluLayer* piece = heldPiece;

    // Back in its starting cell, the piece glides into place and is tested there. A drag away and
    // back again ends here as well.
    if (currentCol == startCol && currentRow == startRow) {
        zeluMoveWithExponentialOut(piece, 0.3f, currentCol, currentRow, true);
        piece->moveDir = 0;
        // A short touch without a change of cell spins the piece. The king cannot be spun.
        const bool tap = mayTap && secondsSince(touchStartTime) < 0.3 && !piece->isKing;
        if (tap && !app().isTutorialPlay) {
            piece->swap(true);
            app().playEffect("sound/move.mp3");
        } else if (tap) {
            // Only the taps the lesson asks for spin, and the lesson settles their match later.
            auto step = TutorialSteps::guided(helpState);
            if (step && step->expect == TutorialSteps::Expect::Tap) {
                ++helpState;
                piece->swap(false);
                app().playEffect("sound/move.mp3");
            }
        }
    } else if (app().isTutorialPlay) {
        finishTutorialDrag(piece);
    } else {
        // Marks the move as the player's, so that runCheck() counts it as a failure if no match
        // comes of it.
        piece->movedByPlayer = true;
        zeluMoveWithExponentialOut(piece, 0.3f, currentCol, currentRow, true);
        // Set after the move call, which writes 2. The direction decides which item a triple
        // makes: 3 for a move along the row, 4 for one along the column.
        piece->moveDir = currentCol != startCol ? 1 : 2;
    }
    // Brought down from the front at once; the king gets his place above the others back when he
    // lands.
    piece->setZOrder(0);
    // Cleared last. From here on the tests that were put off can run, and so can the one at the
    // end of this move.
    heldPiece = nullptr;
}
