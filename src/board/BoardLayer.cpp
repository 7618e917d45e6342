#include "board/BoardLayer.h"

#include <cmath>

#include "app/GameApplication.h"
#include "board/BoardLayerDelegate.h"
#include "engine/action/ActionEase.h"
#include "engine/action/CallFunc.h"
#include "engine/action/DelayTime.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Sequence.h"
#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "engine/platform/Log.h"
#include "ui/Common.h"

namespace {

using namespace BoardRules;

const int kColorTints[kColorCount][3] = {{255, 0, 0},     {214, 255, 0}, {0, 213, 255},
                                         {251, 210, 80},  {255, 255, 255}, {202, 0, 253}};

GameApplication& app() { return GameApplication::getInstance(); }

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
    return true;
}

// ------------------------------------------------------------------ dealing

void BoardLayer::layoutZelu() {
    boardWindow = Layer::create();
    addChild(boardWindow);
    if (app().isTutorialPlay) Common::srand(static_cast<std::uint32_t>(app().boardSeed));

    auto* kings = app().configDic()->arrayForKey("KCA");
    std::string imageName = kings && kings->dictionaryAtIndex(kingIndex)
                                ? kings->dictionaryAtIndex(kingIndex)->textForKey("imageName")
                                : std::string();
    if (imageName.empty()) Log::warning("board: no \"imageName\" for king %d in the content", kingIndex);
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
            if (king) kingPiece = piece.get();
        }
    }
}

ZeluLayer* BoardLayer::pieceAt(int column, int row) const {
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return nullptr;
    return grid[row][column].get();
}

// ------------------------------------------------------------------ play

void BoardLayer::onPlay() {
    setTouchPriority(0);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    startHintCount();
}

void BoardLayer::onClose() {
    setTouchEnabled(false);
}

void BoardLayer::onExit() {
    onClose();
    Layer::onExit();
}

// ------------------------------------------------------------------ moves

void BoardLayer::zeluMove(ZeluLayer* piece, float time, int i, int j, bool check, bool delayed, int easing) {
    piece->stopAllActions();
    piece->beginMove();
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
    if (delayed) piece->runAction(Sequence::create(DelayTime::create(0.42f), move, finish));
    else piece->runAction(Sequence::create(move, finish));
}

void BoardLayer::zeluMoveWithBounceOut(ZeluLayer* piece, float t, int i, int j, bool check, bool delayed) {
    zeluMove(piece, t, i, j, check, delayed, 1);
}

void BoardLayer::zeluMoveWithExponentialOut(ZeluLayer* piece, float t, int i, int j, bool check) {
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
    const bool held = piece == heldPiece;
    if (!held) piece->setZOrder(piece->isKing ? 2 : 0);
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
    if (heldPiece) {
        retryCheck(piece);
        return CheckEnd::Deferred;
    }
    if (piece->itemMode != 0 || piece->leftKind < 0 || piece->rightKind < 0) return CheckEnd::StoppedEarly;

    const int i = piece->iIndex, j = piece->jIndex;
    ZeluLayer* a = pieceAt(i - 1, j);
    ZeluLayer* b = pieceAt(i + 1, j);
    PieceView pView = viewOf(piece);
    PieceView aView = a ? viewOf(a) : PieceView{};
    PieceView bView = b ? viewOf(b) : PieceView{};
    Match match = testJoints(pView, a ? &aView : nullptr, b ? &bView : nullptr);
    const unsigned generation = piece->moveGeneration();

    if (match.leftJoint) {
        showMatchEffect(a, piece, piece->leftKind);
        if (piece->leftKind == kingColorIndex) makeAbsorbParticle(piece->getPosition() + Point(0, 26));
    }
    if (match.rightJoint) {
        showMatchEffect(piece, b, piece->rightKind);
        if (piece->rightKind == kingColorIndex) makeAbsorbParticle(b->getPosition() + Point(0, 26));
    }

    const int count = match.count();
    if (match.triple()) {
        updateCombo(piece->getPosition() + Point(56, 52), count);
        showTripleEffect(piece);
        if (!piece->isKing) piece->functionWithMode(piece->moveDir == 2 ? 4 : 3);
    } else if (match.leftJoint) {
        updateCombo(a->getPosition() + Point(112, 52), count);
    } else if (match.rightJoint) {
        updateCombo(piece->getPosition() + Point(112, 52), count);
    }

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
        ++failcounter;
        if (failcounter > 2 && secondsSince(lastFailTime) < 0.5) applyPenalty();
        lastFailTime = Clock::now();
    }

    // Settling step. A piece recycled by its own match is falling again and stays in motion.
    piece->movedByPlayer = false;
    if (piece->moveGeneration() == generation) piece->moveDir = 0;
    checkAfterPlay();
    return CheckEnd::Settled;
}

void BoardLayer::checkAfterPlay() {
    if (app().playState == GameApplication::AfterPlay && !bombsRemaining) checkGameOver();
}

void BoardLayer::checkGameOver() {
    if (checkMove()) return;
    if (delegate_) delegate_->gameOverAction();
}

void BoardLayer::applyPenalty() {
    comboGrade = 0;
    comboLock = 10;
}

// ------------------------------------------------------------------ removal and refill

void BoardLayer::changeRowColumn(ZeluLayer* piece, bool delayed) {
    const int i = piece->iIndex, j = piece->jIndex;
    auto heldAt = [this, i](int row) { return heldPiece && grid[row][i].get() == heldPiece; };

    for (int r = j; r >= 1; --r) {
        ZeluLayer* above = grid[r - 1][i].get();
        if (above == heldPiece) continue;
        zeluMoveWithBounceOut(above, 0.2f, i, heldAt(r) ? r + 1 : r, true, delayed);
        above->moveDir = 2;
    }

    piece->setPosition(Common::ccnp(cellX(i), 312));
    zeluMoveWithBounceOut(piece, 0.2f, i, heldAt(0) ? 1 : 0, true, delayed);
    piece->moveDir = 2;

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

// ------------------------------------------------------------------ reports

void BoardLayer::updateCombo(Point point, int count) {
    Log::debug("board: match of %d at (%.0f, %.0f)", count, point.x, point.y);
}

void BoardLayer::updateKingEnergy(int kind) { Log::debug("board: joint of kind %d", kind); }

void BoardLayer::makeAbsorbParticle(Point point) {
    Log::debug("board: absorb at (%.0f, %.0f)", point.x, point.y);
}

void BoardLayer::itemAction(ZeluLayer* piece) {
    Log::debug("board: item %d touched at (%d, %d)", piece->itemMode, piece->iIndex, piece->jIndex);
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

void BoardLayer::hideHint() {}

// ------------------------------------------------------------------ helpers

int BoardLayer::getZeluColor(int kind) {
    if (kind < 0 || kind >= kColorCount) return 0xFFFFFF;
    const int* c = kColorTints[kind];
    return c[0] | c[1] << 8 | c[2] << 16;
}

std::string BoardLayer::nameString(int kind) const { return ZeluLayer::nameString(kind); }

std::string BoardLayer::pngString(int kind) const { return ZeluLayer::pngString(kind); }

double BoardLayer::secondsSince(const TimeValue& then) {
    TimeValue now = Clock::now();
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
    if (touchActive || app().playState != GameApplication::Playing || app().isPaused) return false;
    touchActive = true;
    hideHint();
    stopHintCount();

    Point point = currentRelativeLocation(touch);
    dragDir = 0;
    pullOntoBoard(point.x, point.y);
    if (!isInBoard(point.x, point.y)) {
        heldPiece = nullptr;
        return true;
    }

    touchStart = point;
    touchStartTime = Clock::now();
    Cell cell = touchCell(point.x, point.y);
    startCol = currentCol = cell.column;
    startRow = currentRow = cell.row;

    ZeluLayer* piece = pieceAt(cell.column, cell.row);
    if (!piece) {  // a board not dealt yet holds nothing
        heldPiece = nullptr;
        return true;
    }
    // The lesson holds its bomb like a plain piece.
    bool usesItem = piece->itemMode != 0 && !(app().isTutorialPlay && piece->itemMode == 6);
    if (usesItem) {
        itemAction(piece);
        touchActive = false;
        startHintCount();
        return false;
    }

    heldPiece = piece;
    // A piece still on its way is caught into the cell the grid already gives it: from here on
    // the finger places it, not the rest of that move (the release move runs the match test).
    if (piece->numberOfRunningActions() > 0) {
        piece->stopAllActions();
        piece->setPosition(cellPosition(cell.column, cell.row));
    }
    piece->moveDir = 3;
    piece->setZOrder(999);

    if (piece->isKing) {
        if (++kingTouchCount > 3) applyPenalty();
    } else {
        kingTouchCount = 0;
    }
    if (secondsSince(lastTouchTime) < 0.2) {
        if (++quickTouchCount > 3) applyPenalty();
    } else {
        quickTouchCount = 0;
    }
    lastTouchTime = Clock::now();
    return true;
}

void BoardLayer::ccTouchMoved(Touch* touch) {
    if (!heldPiece) return;
    const float s = Common::sharedUtil().screenScale();
    Point now = currentRelativeLocation(touch);
    Point delta = now - touchStart;
    Point step = (touch->getLocation() - touch->getPreviousLocation()) / s;

    if (dragDir == 0) {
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
    if (!isInInterBoardX(x)) return;
    heldPiece->setPosition({x, kCellHeightUnits * static_cast<float>(kRows - 1 - startRow)});
    std::vector<int> passed = passedColumns(x, currentCol);
    for (int g : passed) {
        ZeluLayer* neighbour = grid[startRow][g].get();
        neighbour->setZOrder(998);
        zeluMoveWithExponentialInOut(neighbour, 0.3f, currentCol, startRow, true);
        neighbour->moveDir = 1;
        currentCol = g;
    }
    if (!passed.empty()) grid[startRow][currentCol] = heldPiece;
}

void BoardLayer::dragVertically(float dy) {
    float y = heldPiece->getPosition().y + dy;
    if (!isInInterBoardY(y)) return;
    heldPiece->setPosition({kCellWidthUnits * static_cast<float>(startCol), y});
    std::vector<int> passed = passedRows(y, currentRow);
    for (int g : passed) {
        ZeluLayer* neighbour = grid[g][startCol].get();
        zeluMoveWithExponentialInOut(neighbour, 0.3f, startCol, currentRow, true);
        neighbour->moveDir = 2;
        currentRow = g;
    }
    if (!passed.empty()) grid[currentRow][startCol] = heldPiece;
}

void BoardLayer::ccTouchEnded(Touch*) { finishTouch(true); }

void BoardLayer::ccTouchCancelled(Touch*) { finishTouch(false); }

void BoardLayer::finishTouch(bool mayTap) {
    touchActive = false;
    startHintCount();
    if (!heldPiece) return;
    ZeluLayer* piece = heldPiece;

    if (currentCol == startCol && currentRow == startRow) {
        zeluMoveWithExponentialOut(piece, 0.3f, currentCol, currentRow, true);
        piece->moveDir = 0;
        if (mayTap && secondsSince(touchStartTime) < 0.3 && !piece->isKing) {
            piece->swap(true);
            app().playEffect("sound/move.mp3");
        }
    } else {
        piece->movedByPlayer = true;
        zeluMoveWithExponentialOut(piece, 0.3f, currentCol, currentRow, true);
        piece->moveDir = currentCol != startCol ? 1 : 2;
    }
    piece->setZOrder(0);
    heldPiece = nullptr;
}
