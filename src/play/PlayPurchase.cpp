/*
 * Runs the diamond offers shown over a game, from the offer board to the point where play goes on.
 * The first button of an offer leads through a price check to a confirmation, then to payment, a
 * save of the player's data and the delivery of what was bought; too few diamonds lead to a
 * shortage alert and the shop instead. The index into the play purchase table travels with each
 * alert as its user value, so a button press alone tells which entry is meant. The alerts' tags on
 * the play layer, together with purchasing_, keep a second purchase from starting beside the
 * first.
 */
#include "play/PlayPurchase.h"

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/core/Array.h"
#include "engine/core/String.h"
#include "engine/platform/Log.h"
#include "engine/scene/Sprite.h"
#include "play/PlayLayer.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/DiamondAlert.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }

// Offers sit at 3; confirmations, shortage alerts, save failures and the shop sit at 4, so they
// cover the offer that led to them while it stays in place.
constexpr int kOfferZ = 3;
constexpr int kAboveOfferZ = 4;
constexpr int kOfferBoardType = 3;
constexpr int kYesNoType = 0;
constexpr int kConfirmType = 2;
constexpr const char* kFirstButtonSound = "sound/use_lock_item.mp3";
constexpr const char* kOtherButtonSound = "sound/click.mp3";

// A negative index gives null, so callers must test the result; the upper end is not checked here.
const Dictionary* offerAt(int index) {
    return index >= 0 ? ContentTables::playPurchases()->dictionaryAtIndex(static_cast<std::size_t>(index)) : nullptr;
}

int priceOf(int index) {
    const Dictionary* offer = offerAt(index);
    return offer ? offer->intForKey("price") : 0;
}

// The content writes "-" or nothing for an offer without an animation.
bool hasAnimation(const Dictionary* offer) {
    const std::string name = offer->textForKey("animation");
    return !name.empty() && name != "-" && offer->intForKey("noOfAnimation") > 0;
}

// Where an offer's card or clock stands, as fractions of the board: below its question, above
// its buttons.
constexpr Point kCardPlace{0.5f, 0.45f};

// Turns fractions of the board into its own coordinates: on a 400 by 300 board, {0.5, 0.45}
// becomes (200, 135).
Point onBoard(const Sprite& board, Point place) {
    return {board.getContentSize().width * place.x, board.getContentSize().height * place.y};
}

} // namespace

PlayPurchase::PlayPurchase(PlayLayer& play) : play_(play), guard_(&play) {}

// The last entry of the table is the time extension, and the entries before it are new-item
// offers. With five entries, only index 4 is last.
bool PlayPurchase::isLast(int index) const {
    return index == static_cast<int>(ContentTables::playPurchases()->count()) - 1;
}

// Returns the item level the offer would give at the player's present level, not a table index. A
// null or unavailable offer gives -1.
int PlayPurchase::getNewItemIndex(const Dictionary* offer) {
    if (!offer) return -1;
    const int level = JxCommonUtil::getItemLevel(offer->intForKey("itemIndex"));
    return ContentTables::isPlayOfferAvailable(offer, level) ? ContentTables::playOfferResultLevel(offer, level) : -1;
}

// The returned pointer is borrowed: once this method ends, the play layer's child list is what
// holds the alert.
AlertLayer* PlayPurchase::addAlert(const std::string& board, int type, int tag, int index, int z) {
    auto alert = AlertLayer::createWithBoardNameAtBase(board, type, this, tag);
    alert->setUserValue(index);
    play_.addChild(alert, z, tag);
    return alert.get();
}

void PlayPurchase::remove(int tag) {
    if (Node* node = play_.getChildByTag(tag)) node->removeFromParent();
}

bool PlayPurchase::offerNewItem(int index) {
    const Dictionary* offer = offerAt(index);
    // A false result opens no alert, so no button press will come to resume the start; the caller
    // has to go on by itself.
    if (!offer || isLast(index) || getNewItemIndex(offer) < 0) return false;
    AlertLayer* alert = addAlert("bm_board.png", kOfferBoardType, kNewItemOfferTag, index, kOfferZ);
    alert->setYesMenuSpriteWithCStr(offer->textForKey("button"));
    alert->setUserObject(RefPtr<Ref>(const_cast<Dictionary*>(offer)));
    Sprite* board = alert->getBoradSprite();
    // The card stands under the board's two lines, inside its frame.
    const Point cardCentre = onBoard(*board, kCardPlace);
    auto contents = Sprite::createWithSpriteFrameName(offer->textForKey("contents") + ".png");
    contents->setPosition(cardCentre);
    board->addChild(contents);
    if (hasAnimation(offer)) {
        auto animation = Common::createAnimateSprite(offer->textForKey("animation"), offer->intForKey("noOfAnimation"), 0.1f);
        animation->setPosition(cardCentre);
        board->addChild(animation);
    }
    return true;
}

bool PlayPurchase::offerTimeExtension() {
    const Array* offers = ContentTables::playPurchases();
    if (offers->count() == 0) return false;
    // The extension is found by position, so adding an entry after it in the table would change
    // what is sold here.
    const int index = static_cast<int>(offers->count()) - 1;
    AlertLayer* alert = addAlert("bm_board.png", kOfferBoardType, kTimeExtensionOfferTag, index, kOfferZ);
    alert->setYesMenuSpriteWithCStr("bm_diamond5_button");
    alert->setUserObject(RefPtr<Ref>(offers->objectAtIndex(static_cast<std::size_t>(index))));
    Sprite* board = alert->getBoradSprite();
    auto picture = Sprite::createWithSpriteFrameName("time_release_item_bm_board.png");
    picture->setAnchorPoint({0, 0});
    board->addChild(picture);
    auto clock = Sprite::createWithSpriteFrameName("clock_on_bm_board.png");
    clock->setPosition(onBoard(*board, kCardPlace));
    // The jump has no net movement and the turn is a full 360 degrees, so each 1.6-second round
    // (0.3 + 0.3 + 1) ends where it began and repeats do not drift.
    clock->runAction(RepeatForever::create(Sequence::create(JumpBy::create(0.3f, {0, 0}, -10, 1),
                                                            RotateBy::create(0.3f, 360), DelayTime::create(1))));
    board->addChild(clock);
    return true;
}

void PlayPurchase::alertButtonAction(AlertLayer* alert, int button) {
    // Removing the alert from its parent may drop the last other reference, so this one keeps it
    // alive until the handler returns.
    RefPtr<AlertLayer> keep(alert);
    const int tag = alert->getTag();
    const int index = alert->getUserValue();
    const bool first = button == AlertLayer::kYesButton;
    app().playEffect(first ? kFirstButtonSound : kOtherButtonSound);
    switch (tag) {
    case kNewItemOfferTag:
    case kTimeExtensionOfferTag:
        if (first) {
            // The offer stays up beneath the confirmation, so declining there brings the player
            // back to it.
            priceCheck(index);
            return;
        }
        alert->removeFromParent();
        if (tag == kNewItemOfferTag) play_.startFuncStep1();
        else play_.board()->gameOverAction2();
        return;
    case kConfirmTag:
        if (!first) {
            alert->removeFromParent();
            return;
        }
        // The confirmation stays visible while the save runs, so its buttons are disabled against
        // a second press.
        alert->setButtonEnabled(false);
        itemPurchase(index);
        return;
    case kShortageTag:
        if (!first) {
            alert->removeFromParent();
            return;
        }
        if (play_.getChildByTag(kMoneyShopTag)) return;
        {
            auto shop = MoneyShopLayer::create();
            shop->setScale(Common::sharedUtil().screenScale());
            shop->setAnchorPoint({0, 0});
            shop->setPosition(Common::sharedUtil().ccspZero());
            shop->setDelegate(this);
            shop->setPendingIndex(index);
            play_.addChild(shop, kAboveOfferZ, kMoneyShopTag);
            shop->setType(MoneyShopPage::kDiamond);
        }
        return;
    case kSaveFailedTag:
        alert->removeFromParent();
        // Either button tries the save again. It goes to updateDiamond and not itemPurchase
        // because the diamonds are already paid, and a second pass would charge twice.
        updateDiamond(index);
        return;
    default: alert->removeFromParent(); return;
    }
}

// A second confirm while a confirmation, a shortage alert or the shop is open opens nothing.
void PlayPurchase::priceCheck(int index) {
    if (play_.getChildByTag(kConfirmTag) || play_.getChildByTag(kShortageTag) || purchasing_) return;
    // Having exactly the price is enough: at a price of 5, a player with 3 sees the shortage alert
    // and one with 5 sees the confirmation.
    if (JxCommonUtil::getDiamondMoney() < priceOf(index)) showShortage(index);
    else makeItemConfirmAlert(index);
}

void PlayPurchase::showShortage(int index) {
    if (play_.getChildByTag(kShortageTag)) return;
    auto alert = DiamondAlert::create();
    alert->setDelegate(this);
    alert->setUserValue(index);
    alert->setScale(Common::sharedUtil().screenScale());
    alert->setAnchorPoint({0, 0});
    alert->setPosition(Common::sharedUtil().ccspZero());
    play_.addChild(alert, kAboveOfferZ, kShortageTag);
}

void PlayPurchase::makeItemConfirmAlert(int index) {
    const Dictionary* offer = offerAt(index);
    if (!offer || play_.getChildByTag(kConfirmTag)) return;
    addAlert(offer->textForKey("yesAlert"), kYesNoType, kConfirmTag, index, kAboveOfferZ);
}

// The price is checked again here: diamonds may have changed since the confirmation was shown.
void PlayPurchase::itemPurchase(int index) {
    if (purchasing_) return;
    if (!JxCommonUtil::payMoney("dia", priceOf(index))) {
        remove(kConfirmTag);
        showShortage(index);
        return;
    }
    // Set before the save starts, so that completion clears it even if the callback runs at once.
    // It stays set through a failed save, which blocks new purchases while the retry is pending.
    purchasing_ = true;
    updateDiamond(index);
}

void PlayPurchase::updateDiamond(int index) {
    // The callbacks use this object after the call returns, and it lives inside the play layer, so
    // both are wrapped by the guard built on that layer.
    JxCommonUtil::updatePrivateData(guard_.wrap([this, index](int) { onItemPurchaseComplete(index); }),
                                    guard_.wrap([this, index](const std::string& status, const std::string&, int) {
                                        Log::warning("play: saving the purchase failed (%s)", status.c_str());
                                        onItemPurchaseErrorComplete(index);
                                    }),
                                    index);
}

void PlayPurchase::onItemPurchaseErrorComplete(int index) {
    addAlert("check_server_connection_board.png", kConfirmType, kSaveFailedTag, index, kAboveOfferZ);
}

void PlayPurchase::onItemPurchaseComplete(int index) {
    purchasing_ = false;
    remove(kConfirmTag);
    // The time extension adds nothing to the selected items; the play layer takes over from here.
    if (isLast(index)) {
        play_.timeExtensionAccepted();
        return;
    }
    remove(kNewItemOfferTag);
    const Dictionary* offer = offerAt(index);
    const std::string item = offer ? offer->textForKey("itemIndex") : "";
    int level = getNewItemIndex(offer);
    if (level < 0) {
        // The item's level changed since the offer: it keeps the level the player has.
        level = JxCommonUtil::getItemLevel(offer ? offer->intForKey("itemIndex") : -1);
        Log::warning("newlevel error %d: item %s keeps level %d", index, item.c_str(), level);
    }
    Array* selected = app().selectedItemArray.get();
    for (std::size_t i = 0; i < selected->count(); ++i) {
        const Dictionary* entry = selected->dictionaryAtIndex(i);
        if (entry && entry->textForKey("itemIndex") == item) {
            // The loop must stop after the removal, since the indexes have shifted. The bought
            // item then goes to the end: buying A with [A, B] selected leaves [B, A].
            selected->removeObjectAtIndex(i);
            break;
        }
    }
    auto entry = Dictionary::create();
    entry->setText("itemIndex", item);
    entry->setText("itemLevel", std::to_string(level));
    selected->addObject(entry);
    // Comes last, so the start continues with the selection already updated.
    play_.startFuncStep1();
}

void PlayPurchase::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    // Read before the shop is removed, since removal may destroy it.
    const int index = shop->getPendingIndex();
    shop->removeFromParent();
    remove(kShortageTag);
    // Goes straight to the confirmation without comparing the price; itemPurchase settles that
    // when it tries to pay.
    makeItemConfirmAlert(index);
}

// Leaving the shop also closes the shortage alert under it, which uncovers the offer with its
// buttons still waiting for an answer.
void PlayPurchase::moneyShopLayerExit(MoneyShopLayer* shop) {
    shop->removeFromParent();
    remove(kShortageTag);
}
