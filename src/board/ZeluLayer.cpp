/*
 * Runs one piece of the board: its two coloured halves, the spin that exchanges them and the item
 * drawn over them. Creation only sets kinds and cell; the sprites are built on first entering the
 * scene. swap parks the kinds in savedLeftKind and savedRightKind and puts -1 in the live ones
 * until swapIndex writes them back exchanged, and functionWithMode(0) can end that spin early from
 * the same saved values. A spin with check set, or an item expiring on a piece at rest, ends in
 * the board's checkNeighbor.
 */
#include "board/ZeluLayer.h"

#include "app/GameApplication.h"
#include "board/BoardLayer.h"
#include "engine/action/CallFunc.h"
#include "engine/action/DelayTime.h"
#include "engine/action/ScaleTo.h"
#include "engine/action/Sequence.h"
#include "engine/core/Dictionary.h"
#include "engine/core/String.h"
#include "engine/platform/Log.h"
#include "profile/ContentTables.h"
#include "ui/Common.h"

namespace {

// Half a spin in seconds: the pictures change after one step and the kinds after two, 0.12 s in
// all.
constexpr float kSpinStep = 0.06f;

}  // namespace

RefPtr<ZeluLayer> ZeluLayer::createWithKinds(BoardRules::Kinds kinds, int i, int j) {
    RefPtr<ZeluLayer> piece(new ZeluLayer());
    piece->leftKind = kinds.left;
    piece->rightKind = kinds.right;
    piece->setZeluPosition(i, j);
    return piece;
}

RefPtr<ZeluLayer> ZeluLayer::createWithAvoidKind(int avoidLeft, int i, int j, int kinds, int avoidRight) {
    return createWithKinds(BoardRules::drawAvoiding(avoidLeft, kinds, avoidRight), i, j);
}

RefPtr<ZeluLayer> ZeluLayer::createKing(int kind, int i, int j) {
    RefPtr<ZeluLayer> piece = createWithKinds({kind, kind}, i, j);
    piece->isKing = true;
    return piece;
}

std::string ZeluLayer::nameString(int kind) { return BoardRules::colorName(kind); }

std::string ZeluLayer::pngString(int kind) { return nameString(kind) + ".png"; }

bool ZeluLayer::isSpecial() const {
    return itemMode > 0 || moveDir != 0 || leftKind < 0 || rightKind < 0 || isKing;
}

// ------------------------------------------------------------------ look

std::string ZeluLayer::halfPicture(int kind) const {
    // The king wears the board's picture whatever its kind, so board must be set before the
    // sprites are built; without it the plain colour picture is used.
    if (isKing && board) return board->kingImageName;
    return pngString(kind);
}

void ZeluLayer::onEnter() {
    Layer::onEnter();
    // A piece taken out and added again keeps its sprites instead of getting a second pair.
    if (!leftSprite_) layoutZelu();
}

void ZeluLayer::onExit() {
    cancelExpiry();
    Layer::onExit();
}

void ZeluLayer::layoutZelu() {
    if (auto* config = GameApplication::getInstance().configDic()) itemTable_ = config->arrayForKey("itemArray");
    const Point centre = Common::ccnp(28, 26);
    leftSprite_ = Sprite::createWithSpriteFrameName(halfPicture(leftKind));
    // Anchored at their inner edges, the halves meet at the centre; the right one is the same sort
    // of picture mirrored.
    leftSprite_->setAnchorPoint({1, 0.5f});
    leftSprite_->setPosition(centre);
    addChild(leftSprite_, 1);
    rightSprite_ = Sprite::createWithSpriteFrameName(halfPicture(rightKind));
    rightSprite_->setFlipX(true);
    rightSprite_->setAnchorPoint({0, 0.5f});
    rightSprite_->setPosition(centre);
    addChild(rightSprite_, 1);
    // An item given before the halves existed gets its look now, and hides them where its mode
    // calls for it.
    if (itemMode != 0) functionWithMode(itemMode);
}

void ZeluLayer::showKinds() {
    if (leftSprite_) leftSprite_->setDisplayFrameWithName(halfPicture(leftKind));
    if (rightSprite_) rightSprite_->setDisplayFrameWithName(halfPicture(rightKind));
}

void ZeluLayer::setBothIndex(int left, int right) {
    leftKind = left;
    rightKind = right;
    showKinds();
}

void ZeluLayer::changeBothIndex(int avoidLeft, int avoidRight) {
    int kinds = board ? board->kindCount : BoardRules::kKindCount;
    BoardRules::Kinds k = BoardRules::drawAvoiding(avoidLeft, kinds, avoidRight);
    setBothIndex(k.left, k.right);
}

// ------------------------------------------------------------------ spin

void ZeluLayer::swap(bool check) {
    if (leftKind < 0 || rightKind < 0) {
        // Already spinning or being recoloured: ask again shortly.
        scheduleOnce([this, check](float) { swap(check); }, "swap" + std::to_string(++pendingSpins_), 0.01f);
        return;
    }
    movedByPlayer = true;
    spinning = true;
    savedLeftKind = leftKind;
    savedRightKind = rightKind;
    // With -1 here a second swap call waits instead of saving unknown kinds over the good ones.
    leftKind = rightKind = -1;

    const Point centre = Common::ccnp(28, 26);
    for (const std::string& name : {nameString(savedRightKind) + "_spin_ani", nameString(savedLeftKind) + "_spin_left_ani"}) {
        auto spin = Common::createSingleAnimateSpriteWithRemove(name, 9, 0.0133f);
        spin->setPosition(centre);
        addChild(spin, 2);
    }

    if (!leftSprite_ || !rightSprite_) {
        // Not on the screen yet: the halves change places at the same moment anyway.
        scheduleOnce([this, check](float) { swapIndex(check); }, "swapIndex", 2 * kSpinStep);
        return;
    }
    leftSprite_->setScale(0);
    // The left half's sequence drives both: at 0.06 s swapImage changes the two hidden pictures,
    // at 0.12 s the half is shown again and swapIndex restores the kinds.
    leftSprite_->runAction(Sequence::create(DelayTime::create(kSpinStep), CallFunc::create([this] { swapImage(); }),
                                            DelayTime::create(kSpinStep), ScaleTo::create(0, 1),
                                            CallFunc::create([this, check] { swapIndex(check); })));
    rightSprite_->setScale(0);
    rightSprite_->runAction(Sequence::create(DelayTime::create(2 * kSpinStep), ScaleTo::create(0, 1)));
}

void ZeluLayer::swapImage() {
    if (!leftSprite_ || !rightSprite_) return;
    leftSprite_->setDisplayFrameWithName(halfPicture(savedRightKind));
    rightSprite_->setDisplayFrameWithName(halfPicture(savedLeftKind));
}

// With saved kinds 0 and 2 the piece ends with left 2 and right 0; they must be in place before
// the match test runs.
void ZeluLayer::swapIndex(bool check) {
    leftKind = savedRightKind;
    rightKind = savedLeftKind;
    spinning = false;
    if (check && board) board->checkNeighbor(this);
}

// ------------------------------------------------------------------ items

void ZeluLayer::functionWithMode(int mode) {
    cancelExpiry();
    itemMode = mode;
    if (itemOverlay_) {
        itemOverlay_->removeFromParent();
        itemOverlay_ = nullptr;
    }
    if (mode == 0) {
        if (leftSprite_) leftSprite_->setVisible(true);
        if (rightSprite_) rightSprite_->setVisible(true);
        if (leftKind < 0 || rightKind < 0) {
            // A spin cut short: its kinds come back from before the spin.
            for (Sprite* half : {leftSprite_.get(), rightSprite_.get()}) {
                if (!half) continue;
                // Stopping the actions also drops the pending swapIndex call, so neither the
                // exchange nor the match test it carried happens; the unschedule below does the
                // same for a piece without sprites.
                half->stopAllActions();
                half->setScale(1);
            }
            unschedule("swapIndex");
            spinning = false;
            // Repaints as well, since swapImage may already have exchanged the pictures.
            setBothIndex(savedLeftKind, savedRightKind);
        }
        return;
    }

    Dictionary* look = itemTable_ ? itemTable_->dictionaryAtIndex(static_cast<std::size_t>(mode)) : nullptr;
    // Modes 2 and 5 name their animation after the left kind, so a missing table entry is no cause
    // for a warning there.
    if (!look && mode != 2 && mode != 5) Log::warning("board: no look for item mode %d in \"itemArray\"", mode);
    std::string animation = look ? look->textForKey("ani4Play") : std::string();
    if (mode == 5) animation = "thunder_item_" + nameString(leftKind) + "_ani";
    if (mode == 2) animation = "melt_" + nameString(leftKind) + "_ani";
    if (!animation.empty()) {
        const ContentTables::ItemAnimation shown = ContentTables::itemAnimation(look);
        auto sprite = Common::createAnimateSprite(animation, shown.frames, shown.secondsPerFrame);
        sprite->setScale(shown.scale);
        sprite->setPosition(Common::ccnp(-3.5f, -8.5f));
        itemOverlay_ = sprite;
    } else {
        std::string image = look ? look->textForKey("image4Play") : std::string();
        itemOverlay_ = Sprite::createWithSpriteFrameName(image + ".png");
        itemOverlay_->setPosition(Common::ccnp(-3, -6));
    }
    itemOverlay_->setAnchorPoint({0, 0});
    addChild(itemOverlay_, 4);
    // Mode 1 leaves the coloured halves visible under its overlay; every other item replaces them.
    if (mode != 1) {
        if (leftSprite_) leftSprite_->setVisible(false);
        if (rightSprite_) rightSprite_->setVisible(false);
    }
    // Mode 6 stays until something else clears it, and so does mode 3 during the tutorial.
    bool expires = mode != 6 && !(mode == 3 && GameApplication::getInstance().isTutorialPlay);
    if (expires) scheduleExpiry();
}

void ZeluLayer::itemAction(int) { functionWithMode(0); }

void ZeluLayer::scheduleExpiry() {
    schedule([this](float dt) { removeFunctionTimer(dt); }, "itemExpiry", 10.0f);
    expiryArmed_ = true;
}

void ZeluLayer::cancelExpiry() {
    if (!expiryArmed_) return;
    unschedule("itemExpiry");
    expiryArmed_ = false;
}

void ZeluLayer::removeFunctionTimer(float) {
    // Outside Playing the item stays and the timer remains armed, so the next 10 s tick tries
    // again.
    if (GameApplication::getInstance().playState != GameApplication::Playing) return;
    functionWithMode(0);
    // A piece on its way is tested where it lands, not in mid-air.
    if (board && moveDir == 0) board->checkNeighbor(this);
}
