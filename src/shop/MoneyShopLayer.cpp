/*
 * Builds the shop board, fills it for one page and carries a purchase from the pack button to its
 * saved result. On the honey and heart pages a tap leads through a confirm alert to a local change
 * of balances and then a user update. On the diamond page it leads to the store request, the
 * grant, the upload and the finishing of the order. A step that fails usually puts up an alert
 * whose tag names the step to resume and whose user value carries what that step needs, so
 * alertButtonAction is where retries start. When the balance is too small, a second shop opens as
 * a child with this one as its delegate, and its result resumes the first purchase.
 */
#include "shop/MoneyShopLayer.h"

#include <cstdlib>

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "profile/JxCommonUtil.h"
#include "shop/PurchaseLedger.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "ui/DiamondAlert.h"
#include "ui/GoldAlert.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }

// The board moves between these two points: makeScreen parks it at 550, setType drops it to 70 and
// close takes it back to 550.
const Point kBoardAbove = Common::ccnp(0, 550);
const Point kBoardShown = Common::ccnp(0, 70);
constexpr const char* kServerBoard = "check_server_connection_board.png";
constexpr const char* kProblemBoard = "iap_problem_notice_board.png";
constexpr int kConfirmType = 2;
// The lack alert lies under the shop it opens; the waiting circle under any alert.
constexpr int kLackAlertZ = 10;
constexpr int kInnerShopZ = 20;
constexpr int kIndicatorZ = 30;
constexpr int kAlertZ = 40;
constexpr int kYesNoType = 0;

// Ties a balance to its place on the board. The key picks both the icon picture and the amount
// asked from JxCommonUtil, and the tag lets refreshLabels find the label again.
struct MoneyLabel {
    const char* key;
    int tag;
    Point at;
};
const MoneyLabel kMoneyLabels[] = {{"dia", MoneyShopLayer::kDiamondLabelTag, {98, 258}},
                                   {"gold", MoneyShopLayer::kGoldLabelTag, {177, 258}},
                                   {"heart", MoneyShopLayer::kHeartLabelTag, {246, 258}}};

// The 0 is fixed text, so this fits one-digit numbers: stem "honey_3300" with number 2 gives
// "honey_3300_button_02.png".
std::string packFrame(const std::string& stem, int number) {
    return stem + "_button_0" + std::to_string(number) + ".png";
}

} // namespace

RefPtr<MoneyShopLayer> MoneyShopLayer::create() {
    RefPtr<MoneyShopLayer> layer(new MoneyShopLayer());
    layer->makeScreen();
    return layer;
}

// ------------------------------------------------------------------ building

void MoneyShopLayer::makeScreen() {
    Common::loadImage("shop.plist", this);
    auto veil = Common::sharedUtil().lockMenuN("screenLockDarkBrown");
    // Stays hidden until setType shows it with the drop of the board; close hides it again once
    // the board has slid away.
    veil->setVisible(false);
    addChild(veil, 0, kVeilTag);

    auto board = Node::create();
    board->setPosition(kBoardAbove);
    addChild(board, 1, kBoardTag);
    const Point centre = Common::ccnp(160, 240);
    for (const char* picture : {"shop_board.png", "shop_board_left_string.png", "shop_board_right_string.png"}) {
        auto sprite = Sprite::createWithSpriteFrameName(picture);
        sprite->setPosition(centre);
        board->addChild(sprite);
    }
    auto title = Sprite::createWithSpriteFrameName("shop_board_honey_title.png");
    title->setPosition(centre);
    board->addChild(title, 0, kTitleTag);

    // The honey_3300 pictures are placeholders that let the menu be laid out now; setType gives
    // each button the pictures of its page.
    std::vector<RefPtr<MenuItem>> items;
    for (int i = 0; i < MoneyShopPage::kPackCount; ++i) {
        auto item = MenuItemSprite::create(Sprite::createWithSpriteFrameName("honey_3300_button_01.png"),
                                           Sprite::createWithSpriteFrameName("honey_3300_button_02.png"),
                                           [this](Ref* sender) { itemAction(sender); });
        // Pack 0 gets tag 1, pack 4 gets tag 5. itemAction takes the 1 off again and setType looks
        // the buttons up with it.
        item->setTag(i + 1);
        items.push_back(item);
    }
    auto packs = Menu::create(std::move(items));
    packs->alignItemsVerticallyWithPadding(0);
    packs->setPosition(Common::ccnp(160, 113));
    board->addChild(packs, 1, kPackMenuTag);
    board->addChild(Common::createSingleItemMenu("back_button", this, menu_selector(&MoneyShopLayer::backButtonAction),
                                                 Common::ccnp(260, 365), 1, 1),
                    1, kBackMenuTag);
    for (const MoneyLabel& money : kMoneyLabels) {
        auto icon = Sprite::createWithSpriteFrameName(std::string("shop_board_") + money.key + "_icon.png");
        icon->setPosition(centre);
        board->addChild(icon);
        auto label = Label::create(JxCommonUtil::getFormatedMoneyStr(money.key), "zumblo.ttf", 25);
        label->setColor({114, 12, 111});
        label->setAnchorPoint({0.5f, 0});
        label->setPosition(Common::ccnp(money.at.x, money.at.y));
        board->addChild(label, 1, money.tag);
    }
}

// The menus hang under the board and not under the layer, so this lookup and backMenu go through
// the board. Both give null when a node is missing or of another type.
Menu* MoneyShopLayer::packMenu() const {
    Node* board = getChildByTag(kBoardTag);
    return board ? dynamic_cast<Menu*>(board->getChildByTag(kPackMenuTag)) : nullptr;
}

Menu* MoneyShopLayer::backMenu() const {
    Node* board = getChildByTag(kBoardTag);
    return board ? dynamic_cast<Menu*>(board->getChildByTag(kBackMenuTag)) : nullptr;
}

AlertLayer* MoneyShopLayer::alert(int tag) const { return dynamic_cast<AlertLayer*>(getChildByTag(tag)); }

MoneyShopLayer* MoneyShopLayer::innerShop() const { return dynamic_cast<MoneyShopLayer*>(getChildByTag(kInnerShopTag)); }

// The labels hold plain text and do not follow the balances, so code that changes a balance, or
// comes back from an inner shop, has to call this.
void MoneyShopLayer::refreshLabels() {
    Node* board = getChildByTag(kBoardTag);
    for (const MoneyLabel& money : kMoneyLabels)
        if (auto* label = dynamic_cast<Label*>(board->getChildByTag(money.tag)))
            label->setString(JxCommonUtil::getFormatedMoneyStr(money.key));
}

// Switches the menu as a whole, apart from the items, whose own state setType chose from the
// amounts. Both callers, calculateMoney and close, turn it off on the way to the end of the shop.
void MoneyShopLayer::setPacksEnabled(bool enabled) {
    if (Menu* menu = packMenu()) menu->setEnabled(enabled);
}

// The need is the amount the opener is short of. With need 18 a pack giving 15 is locked and one
// giving 18 is offered, because equality is enough.
void MoneyShopLayer::setType(int type, int need) {
    page_ = MoneyShopPage::ofType(type);
    need_ = need;
    Node* board = getChildByTag(kBoardTag);
    if (auto* title = dynamic_cast<Sprite*>(board->getChildByTag(kTitleTag)))
        title->setDisplayFrameWithName("shop_board_" + page_.title() + "_title.png");
    for (int i = 0; i < MoneyShopPage::kPackCount; ++i) {
        auto* item = dynamic_cast<MenuItemSprite*>(packMenu()->getChildByTag(i + 1));
        if (!item) continue;
        const auto pack = page_.pack(i);
        // A pack the content does not describe cannot be bought; one giving too little is locked.
        const bool offered = pack && pack->amount >= need;
        // An undescribed pack still needs a picture, so it borrows the placeholder's. A pack that
        // is not offered shows picture 02 in both states, so it looks pressed and does not react.
        const std::string stem = pack ? pack->stem : "honey_3300";
        item->setNormalImage(Sprite::createWithSpriteFrameName(packFrame(stem, offered ? 1 : 2)));
        item->setSelectedImage(Sprite::createWithSpriteFrameName(packFrame(stem, 2)));
        item->setEnabled(offered);
    }
    getChildByTag(kVeilTag)->setVisible(true);
    // The sound comes 0.7 s into the 1.5 s drop. It runs on the layer and not on the board, so the
    // stopAllActions in close does not silence it.
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([] { app().playEffect("sound/board_down.mp3"); })));
    board->runAction(EaseElasticInOut::create(MoveTo::create(1.5f, kBoardShown), 1.0f));
    // Comes after page_ is set, because the handlers of the check test the store's pack tags
    // against this page.
    if (page_.type() == MoneyShopPage::kDiamond) checkInventory();
}

// ------------------------------------------------------------------ alerts and closing

AlertLayer* MoneyShopLayer::showAlert(const std::string& board, int type, int tag, int value) {
    // Replacing an alert of the same tag keeps repeated failures from piling up. The value is
    // handed back to alertButtonAction as the alert's user value. The returned pointer owns
    // nothing: the alert lives as a child of this layer.
    removeAlert(tag);
    auto alert = AlertLayer::createWithBoardName(board, type, this, tag);
    alert->setPosition({0, 0});
    alert->setUserValue(value);
    addChild(alert, kAlertZ, tag);
    return alert.get();
}

// Works for any child with a tag, which is how removeIndicator uses it, and does nothing when
// there is none.
void MoneyShopLayer::removeAlert(int tag) {
    if (Node* node = getChildByTag(tag)) node->removeFromParent();
}

void MoneyShopLayer::removeIndicator() { removeAlert(kIndicatorTag); }

void MoneyShopLayer::backButtonAction(Ref*) {
    app().playEffect(kClickSound);
    close(false, 0);
}

// Ends the shop once. closing_ is not set back, so a late answer or a second tap changes nothing
// and the delegate hears a single result. Both menus go off first, because the board can still be
// touched during the 0.4 s slide.
void MoneyShopLayer::close(bool bought, int tag) {
    if (closing_) return;
    closing_ = true;
    setPacksEnabled(false);
    if (Menu* back = backMenu()) back->setEnabled(false);
    Node* board = getChildByTag(kBoardTag);
    // A drop that is still running would pull the board down while the slide takes it up.
    board->stopAllActions();
    board->runAction(Sequence::create(MoveTo::create(0.4f, kBoardAbove), CallFunc::create([this, bought, tag] {
        RefPtr<MoneyShopLayer> keep(this);  // the delegate removes this shop
        getChildByTag(kVeilTag)->setVisible(false);
        if (!delegate_) return;
        if (bought) delegate_->moneyShopLayerSelect(this, tag);
        else delegate_->moneyShopLayerExit(this);
    })));
}

void MoneyShopLayer::alertButtonAction(AlertLayer* alert, int button) {
    // The alert is held here because removing it from the layer may drop its last other reference
    // while it is still delivering this call. Tag and value are read before that.
    RefPtr<AlertLayer> keep(alert);
    const int tag = alert->getTag();
    const int value = alert->getUserValue();
    // A refusal counts only for the lack and buy alerts; the others ignore it and stay up until
    // they are confirmed.
    if (button != AlertLayer::kYesButton) {
        if (tag == kLackAlertTag || tag == kBuyConfirmTag) {
            alert->removeFromParent();
            app().playEffect(kClickSound);
        }
        return;
    }
    // The lack alert stays beneath the shop it opens.
    if (tag != kLackAlertTag) alert->removeFromParent();
    app().playEffect(kDoneSound);
    // What the value means depends on the tag. It is a pack index for the lack, buy, refreshed,
    // finish and upload alerts, but a heart count for kUpdateUserTag: 3 is pack 3 in the first
    // case and three hearts in the second.
    switch (tag) {
    case kLackAlertTag: openInnerShop(value); break;
    case kBuyConfirmTag: calculateMoney(value); break;
    case kHeartFullTag:
    case kProblemTag: break;
    case kRefreshedTag: grantDiamonds(value); break;
    case kFinishTag: finishPurchase(value, true); break;
    case kUploadDiamondTag: updateDiamond(value); break;
    case kUpdateUserTag: sendUserUpdate(value); break;
    case kRecheckTag: checkInventory(); break;
    // kCloseShopTag and kIllegalTag end here, so the delegate is told that nothing was bought.
    default: close(false, 0); break;
    }
}

// ------------------------------------------------------------------ honey and hearts

void MoneyShopLayer::itemAction(Ref* sender) {
    // A sender that is not a Node gives index -1, which belongs to no pack and is turned down by
    // the checks that follow.
    auto* item = dynamic_cast<Node*>(sender);
    const int index = item ? item->getTag() - 1 : -1;
    // The store takes the payment for diamonds, so there is no game balance to compare and no
    // confirm alert before the request.
    if (page_.type() == MoneyShopPage::kDiamond) {
        requestPurchase(index);
        return;
    }
    app().playEffect(kClickSound);
    const auto pack = page_.pack(index);
    if (!pack) {
        Log::error("money shop: page %d has no pack %d", page_.type(), index);
        return;
    }
    // Order matters: first the balance, then the room for hearts, then the question. With a
    // maximum of 99 and 95 hearts, a pack of 5 is refused (100), while with 94 it just fits (99).
    if (!canPay(*pack)) showLack(index);
    else if (page_.type() == MoneyShopPage::kHeart && pack->amount + JxCommonUtil::getHeartMoney() > JxCommonUtil::maxHeart())
        showAlert("cannot_buy_strawberry_board.png", kConfirmType, kHeartFullTag, index);
    else if (AlertLayer* alert = showAlert(page_.type() == MoneyShopPage::kHeart ? "buy_confirm_strawberry.png"
                                                                                 : "buy_confirm_honey.png",
                                           kYesNoType, kBuyConfirmTag, index))
        PriceTag::addToAlert(*alert, PriceTag::ofMoneyKey(page_.losedKey()), pack->price);
}

// A page without a losedKey takes no game money, so it passes without a look at a balance. A
// balance equal to the price is enough.
bool MoneyShopLayer::canPay(const MoneyShopPage::Pack& pack) const {
    const std::string key = page_.losedKey();
    return key.empty() || JxCommonUtil::getCurrentMoney(key) >= pack.price;
}

// A pack paid in honey leads to the honey page, one paid in diamonds to the diamond page.
void MoneyShopLayer::showLack(int index) {
    RefPtr<AlertLayer> alert;
    if (page_.losedKey() == "gold") alert = GoldAlert::create();
    else alert = DiamondAlert::create();
    // Keeps a single lack alert. The pack index goes along as its user value, so a yes can hand it
    // to openInnerShop.
    removeAlert(kLackAlertTag);
    alert->setDelegate(this);
    alert->setUserValue(index);
    alert->setPosition({0, 0});
    addChild(alert, kLackAlertZ, kLackAlertTag);
}

void MoneyShopLayer::openInnerShop(int index) {
    const auto pack = page_.pack(index);
    // The lack alert stays up under the inner shop, so a second yes could arrive; it must not
    // stack another shop.
    if (!pack || innerShop()) return;
    const std::string key = page_.losedKey();
    auto shop = MoneyShopLayer::create();
    shop->setAnchorPoint({0, 0});
    shop->setPosition({0, 0});
    shop->setDelegate(this);
    shop->setPendingIndex(index);
    addChild(shop, kInnerShopZ, kInnerShopTag);
    // Asks the inner shop for the shortfall: at price 30 and balance 12 the need is 18, and packs
    // giving less are locked there. A single purchase then covers the price.
    shop->setType(key == "gold" ? MoneyShopPage::kGold : MoneyShopPage::kDiamond,
                  pack->price - JxCommonUtil::getCurrentMoney(key));
}

void MoneyShopLayer::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    // The index is read while the shop is still attached. The purchase it names is resumed without
    // asking the player again, but calculateMoney repeats the balance and heart checks first.
    const int index = shop->getPendingIndex();
    shop->removeFromParent();
    removeAlert(kLackAlertTag);
    refreshLabels();
    calculateMoney(index);
}

void MoneyShopLayer::moneyShopLayerExit(MoneyShopLayer* shop) {
    // The balances are read again even though nothing counts as bought: grantDiamonds adds
    // diamonds before they are saved, so a shop left after a failed upload has already changed
    // them.
    shop->removeFromParent();
    removeAlert(kLackAlertTag);
    refreshLabels();
}

// Checked again here: the money may have changed since the pack was chosen (a trip to another
// shop), and no balance may go below 0.
void MoneyShopLayer::calculateMoney(int index) {
    const auto pack = page_.pack(index);
    if (!pack) return;
    if (!canPay(*pack)) {
        showLack(index);
        return;
    }
    const bool hearts = page_.gotKey() == "heart";
    if (hearts && pack->amount + JxCommonUtil::getHeartMoney() > JxCommonUtil::maxHeart()) {
        showAlert("cannot_buy_strawberry_board.png", kConfirmType, kHeartFullTag, index);
        return;
    }
    // From here on the balances change, so the packs go off first; another tap while the update is
    // under way would pay a second time.
    setPacksEnabled(false);
    JxCommonUtil::addCurrentMoney(page_.gotKey(), pack->amount);
    if (!page_.losedKey().empty()) JxCommonUtil::addCurrentMoney(page_.losedKey(), -pack->price);
    refreshLabels();
    // The new balances are already in place, and the sending is kept apart so that a retry does
    // not touch them. Honey purchases pass 0 because they bring no hearts.
    sendUserUpdate(hearts ? pack->amount : 0);
}

void MoneyShopLayer::sendUserUpdate(int heart) {
    // The failure alert carries the same heart count, so confirming repeats this request with
    // identical values and pays nothing again.
    JxCommonUtil::updateUser(guard_.wrap([this](int tag) { close(true, tag); }),
                             guard_.wrap([this, heart](const std::string& status, const std::string&, int) {
                                 Log::warning("money shop: saving the purchase failed (%s)", status.c_str());
                                 showAlert(kServerBoard, kConfirmType, kUpdateUserTag, heart);
                             }),
                             heart, heart);
}

// ------------------------------------------------------------------ diamonds through the store

void MoneyShopLayer::checkInventory() {
    if (Menu* back = backMenu()) back->setEnabled(false);
    // Copied into both handlers because it has to outlive this call. It leaves the back button off
    // once the shop is closing, since close has turned it off for good.
    auto enableBack = [this] {
        if (Menu* back = backMenu(); back && !closing_) back->setEnabled(true);
    };
    JxCommonUtil::inAppPurchaseCheckInventory(guard_.wrap([enableBack](int) { enableBack(); }),
                                              guard_.wrap([this, enableBack](const std::string& status, const std::string&, int tag) {
                                                  enableBack();
                                                  onCheckInventoryError(status, tag);
                                              }),
                                              -1);
}

void MoneyShopLayer::onCheckInventoryError(const std::string& status, int tag) {
    // atoi gives 0 for a status that is not a number, so such an answer falls to the default and
    // is only logged.
    const int code = std::atoi(status.c_str());
    // For these the tag names the pending order's pack: it must be one of this page's.
    if ((code == -3 || code == -7 || code == -10) && !page_.hasPack(tag)) {
        Log::error("money shop: the store reports a pending order for pack %d, which the shop does not have", tag);
        return;
    }
    switch (code) {
    case -110:
    case -8: showAlert(code == -8 ? "waiting_adjust_buying_history_notice_board.png" : kProblemBoard, kConfirmType, kCloseShopTag, tag); break;
    case -10:
    case -7: showAlert(kProblemBoard, kConfirmType, kFinishTag, tag); break;
    case -9: showAlert("illegal_buying_notice_board.png", kConfirmType, kIllegalTag, tag); break;
    case -6: Log::info("CheckInventoryError user cancel (%d)", tag); break;
    // The ledger mark is set after the diamonds are saved. An order interrupted before that has no
    // mark, so it takes the second way and is granted when the player confirms.
    case -3:
        // Granted and saved before, but never finished: finishing it is all that is left.
        if (PurchaseLedger::isGranted(tag)) finishPurchase(tag, false);
        else showAlert("buy_diamond_info_refresh_notice_board.png", kConfirmType, kRefreshedTag, tag);
        break;
    case -2:
        // While the indicator is up, requestPurchase ignores taps; the test keeps a second one
        // from being added.
        if (!getChildByTag(kIndicatorTag)) addChild(ActivityIndicaterLayer::create(), kIndicatorZ, kIndicatorTag);
        break;
    case -1: Log::info("CheckInventoryError not yet initial (%d)", tag); break;
    default: Log::info("money shop: inventory check answered %s; nothing to do", status.c_str()); break;
    }
}

void MoneyShopLayer::requestPurchase(int index) {
    // The indicator doubles as the lock against a second request. Errors after which the player
    // may try again take it down, while results that lead to closing the shop leave it up.
    if (!page_.hasPack(index) || getChildByTag(kIndicatorTag)) return;
    addChild(ActivityIndicaterLayer::create(), kIndicatorZ, kIndicatorTag);
    JxCommonUtil::inAppPurchaseRequest(guard_.wrap([this](int tag) { onInAppPurchaseRequestComplete(tag); }),
                                       guard_.wrap([this](const std::string& status, const std::string&, int tag) {
                                           onInAppPurchaseRequestError(status, tag);
                                       }),
                                       index, index);
    app().playEffect(kClickSound);
}

void MoneyShopLayer::onInAppPurchaseRequestComplete(int tag) {
    if (!page_.hasPack(tag)) {
        // What was bought is not known: the inventory check finds the order.
        Log::error("money shop: the store answered a purchase for pack %d, which the shop does not have", tag);
        removeIndicator();
        showAlert(kProblemBoard, kConfirmType, kRecheckTag, tag);
        return;
    }
    grantDiamonds(tag);
}

void MoneyShopLayer::onInAppPurchaseRequestError(const std::string& status, int tag) {
    // Reacts differently from onCheckInventoryError to the same codes: -7 here only shows a notice
    // and finishes nothing, and -6 just frees the shop for another try. A status that is no number
    // becomes 0 and leads to the recheck.
    const int code = std::atoi(status.c_str());
    switch (code) {
    case -110:
    case -8:
        showAlert(code == -8 ? "waiting_adjust_buying_history_notice_board.png" : kProblemBoard, kConfirmType, kCloseShopTag, tag);
        break;
    case -9: showAlert("illegal_buying_notice_board.png", kConfirmType, kIllegalTag, tag); break;
    case -7:
        removeIndicator();
        showAlert(kProblemBoard, kConfirmType, kProblemTag, tag);
        break;
    case -6: removeIndicator(); break;
    default:
        // The order may or may not have been paid: finishing it here would consume a purchase
        // never granted, so the confirm asks the store what it holds instead.
        removeIndicator();
        showAlert(kProblemBoard, kConfirmType, kRecheckTag, tag);
        break;
    }
}

void MoneyShopLayer::grantDiamonds(int tag) {
    const auto pack = page_.pack(tag);
    if (!pack) return;
    // Must run once per order. A failed upload is retried through updateDiamond and not through
    // here, so a pack of 100 adds 100 however many uploads fail.
    JxCommonUtil::addDiamondMoney(pack->amount);
    Log::info("O.K tag= %d, gotValue = %d", tag, pack->amount);
    refreshLabels();
    updateDiamond(tag);
}

void MoneyShopLayer::updateDiamond(int tag) {
    JxCommonUtil::updatePrivateData(guard_.wrap([this, tag](int) {
                                        // Saved: from now on this order is only to be finished.
                                        PurchaseLedger::markGranted(tag);
                                        // Finishing follows the mark: if it fails and the store
                                        // reports the order again later, onCheckInventoryError
                                        // sees it as granted and does not add the diamonds twice.
                                        finishPurchase(tag, true);
                                    }),
                                    guard_.wrap([this, tag](const std::string& status, const std::string&, int) {
                                        Log::warning("money shop: saving the diamonds failed (%s)", status.c_str());
                                        showAlert(kServerBoard, kConfirmType, kUploadDiamondTag, tag);
                                    }),
                                    tag);
}

void MoneyShopLayer::finishPurchase(int tag, bool closeAfter) {
    // Touches no balance, so the failure alert can send the player through here repeatedly without
    // granting anything again.
    JxCommonUtil::inAppPurchaseFinish(guard_.wrap([this, tag, closeAfter](int) { onInAppPurchaseFinishComplete(tag, closeAfter); }),
                                      guard_.wrap([this, tag](const std::string& status, const std::string&, int) {
                                          Log::warning("money shop: finishing the order of pack %d failed (%s)", tag,
                                                       status.c_str());
                                          showAlert(kProblemBoard, kConfirmType, kFinishTag, tag);
                                      }),
                                      tag, tag);
}

void MoneyShopLayer::onInAppPurchaseFinishComplete(int tag, bool closeAfter) {
    // The mark is kept by pack, not by order. Left behind, it would make the next pending order of
    // the same pack look granted, and that order would be finished without its diamonds.
    PurchaseLedger::clear(tag);
    if (!closeAfter) {
        Log::info("money shop: the order of pack %d, granted before, is finished", tag);
        return;
    }
    app().playEffect(kDoneSound);
    close(true, tag);
}
