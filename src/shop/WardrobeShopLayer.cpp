/*
 * Drives a shop screen laid over another one: a table of goods, a board that previews what is
 * worn, and the buying, trying on and leaving around them. The subclass supplies the goods table,
 * the worn dictionary and the look; the steps here tie them together. A touch on a row or its buy
 * button runs through the alerts and, if money is short, the money shop, then into the purchase
 * and an upload. One flag, listTouchable_, is lowered while an alert or a pending save has the
 * screen and must be raised again on the way back. Try-ons live in the same worn dictionary as
 * bought goods, so they are taken out before each upload.
 */
#include "shop/WardrobeShopLayer.h"

#include <cstdio>

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MoneyShopPage.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "ui/DiamondAlert.h"
#include "ui/GoldAlert.h"
#include "ui/PanelSlide.h"
#include "ui/TableView.h"

namespace {

constexpr int kAlertZ = 30;
// The resting place plus 480, so arriving and leaving cover the same distance.
constexpr float kAwayY = 480 + 70;
constexpr float kHomeY = 70;
constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kBuySound = "sound/buy_item.mp3";

GameApplication& app() { return GameApplication::getInstance(); }
const Common& common() { return Common::sharedUtil(); }
Point at(float x, float y) { return Common::ccnp(x, y); }

// Row items are tagged row + 1, so 0 can stand for a sender that is no menu item; callers subtract
// 1 and get row -1, which entryOfRow rejects.
int tagOf(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    return item ? item->getTag() : 0;
}

// Text beyond 255 characters is cut off, not overrun: snprintf is given the buffer's size.
std::string formatted(const char* format, const std::string& text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

} // namespace

// ---------------------------------------------------------------- building

void WardrobeShopLayer::build() {
    // entries_ maps the rows on show to indexes in the whole goods table. If entries 0, 2 and 5
    // are offered, row 1 is entry 2. It has to be filled before makeBoard, because the list loads
    // its cells there.
    const Array* table = goodsTable();
    for (std::size_t i = 0; table && i < table->count(); ++i)
        if (offers(table->dictionaryAtIndex(i))) entries_.push_back(static_cast<int>(i));
    // Remembers what was worn on opening, slot by slot, as the outfit to fall back on when
    // unbought try-ons are dropped.
    if (Dictionary* dic = wornDic())
        for (const std::string& slot : dic->allKeys()) keptOn_[slot] = dic->intForKey(slot);
    // The sheets come before the board, whose sprites are looked up in them by frame name.
    Common::loadImage("myRoomShop.plist", this);
    for (const char* sheet : {"common.plist", "mainMenu.plist", "mainAccessory.plist", "myRoom.plist"})
        Common::loadImage(sheet, this);
    // The lock stays hidden until slideIn shows it, so it has to be a child before slideIn runs.
    auto lock = common().lockMenuN("screenLockDarkBrown");
    lock->setVisible(false);
    addChild(lock, 0, kLockTag);
    makeBoard();
    setKeypadEnabled(true);
    slideIn();
}

void WardrobeShopLayer::makeBoard() {
    auto board = Node::create();
    // Starts at the away position; slideIn brings it to its home.
    board->setPosition(at(0, kAwayY));
    addChild(board, 1, kBoardLayerTag);
    board_ = board.get();
    for (const char* name : {look_.board, look_.leftString, look_.rightString}) board->addChild(Common::spriteAt(name, at(160, 240)));
    auto switchMenu = Common::createSingleItemMenu(look_.switchButton, this,
                                                   menu_selector(&WardrobeShopLayer::switchButtonAction), at(40, 325),
                                                   kSwitchTag, 1);
    board->addChild(switchMenu, 2, kSwitchTag);
    auto back = Common::createSingleItemMenu("back_button", this, menu_selector(&WardrobeShopLayer::backButtonAction),
                                             at(280, 325), kBackTag, 1);
    board->addChild(back, 2, kBackTag);
    makePreview(board.get());
    makePowerDisplay(board.get());
    makeList(board.get());

    auto money = Label::create("", "zumblo.ttf", 32);
    money->setAnchorPoint({0.5f, 0});
    money->enableShadow({2, -2}, 0.5f, 1.5f);
    money->setPosition(at(237, 243));
    board->addChild(money, 3, kMoneyLabelTag);
    // The plus button sits beside the money label, and its place comes from the look because the
    // currency shown differs by shop.
    auto plus = Common::createSingleItemMenu(look_.plusButton, this, menu_selector(&WardrobeShopLayer::plusButtonAction),
                                             look_.plusAt, kPlusTag, 1);
    board->addChild(plus, 3, kPlusTag);
    refreshMoneyLabel();
}

void WardrobeShopLayer::makeList(Node* board) {
    auto table = TableView::create(this, common().ccss(160, 212));
    table->setDirection(ScrollView::Vertical);
    table->setVerticalFillOrder(TableView::TopDown);
    table->setDelegate(this);
    table->setPosition(at(42, 14));
    board->addChild(table, 1, kListTag);
    board->addChild(Common::spriteAt("myroom_shop_board_under_cap.png", at(160, 240)), 2);
    table->reloadData();
}

void WardrobeShopLayer::slideIn() {
    getChildByTag(kLockTag)->setVisible(true);
    PanelSlide::dropIn(board_, at(0, kHomeY));
}

// ---------------------------------------------------------------- the list

Size WardrobeShopLayer::cellSizeForTable(TableView*) { return common().ccss(160, 54); }

unsigned WardrobeShopLayer::numberOfCellsInTableView(TableView*) { return static_cast<unsigned>(entries_.size()); }

// Builds a row from scratch each time it is asked for. Bought, worn and touchable states are baked
// in here, so a change to one of them only shows after the list is reloaded.
RefPtr<TableViewCell> WardrobeShopLayer::tableCellAtIndex(TableView* table, unsigned idx) {
    RefPtr<TableViewCell> cell = table->dequeueCell();
    if (!cell) cell = TableViewCell::create();
    // A dequeued cell still carries the children of the row it last showed.
    cell->removeAllChildren();
    int row = static_cast<int>(idx);
    int entry = entryOfRow(row);
    const Dictionary* e = entryDic(entry);
    // A row without an entry becomes an empty cell.
    if (!e) return cell;
    std::string name = imageName(e);
    ContentTables::Price price = ContentTables::priceOf(e);
    bool bought = isPurchased(entry);

    auto cellButton = Common::createSingleItemMenuForScroll("item_cell", this,
                                                            menu_selector(&WardrobeShopLayer::tableSelectAction),
                                                            at(80, 27), row + 1, 1);
    // The menu holds its item under the same row + 1 tag, which is how the worn row's background
    // is swapped for the selected one.
    if (auto* item = dynamic_cast<MenuItemSprite*>(cellButton->getChildByTag(row + 1))) {
        const char* frame = isWorn(entry) ? "item_cell_selected_01.png" : "item_cell_01.png";
        item->setNormalImage(Sprite::createWithSpriteFrameName(frame));
    }
    cellButton->setEnabled(listTouchable_);
    cell->addChild(cellButton, 0, kCellItemTag);
    // The row's pictures cover the whole row, each drawn at its place in it.
    cell->addChild(Common::spriteAt(price.inDiamonds ? "diamond_on_item_cell.png" : "honeypot_on_item_cell.png", at(80, 27)), 1,
                   kCurrencyTag);
    cell->addChild(Common::spriteAt(name + ".png", at(80, 27)), 1, kPictureTag);
    cell->addChild(Common::spriteAt(name + "_title.png", at(80, 27)), 1, kTitleTag);
    auto priceLabel = Label::create(Common::formatedString(price.amount), "zumblo.ttf", 18);
    priceLabel->setColor({255, 255, 0});
    // Anchored at its right edge, so longer prices grow to the left and the digits end at the same
    // place in each row.
    priceLabel->setAnchorPoint({1, 0});
    priceLabel->setPosition(at(100, 11));
    cell->addChild(priceLabel, 1, kPriceTag);
    auto buy = Common::createSingleItemMenuForScroll("myroom_shop", this, menu_selector(&WardrobeShopLayer::tableBuyAction),
                                                     at(128, 27), row + 1, 0.5f);
    // The buy button and the bought mark take turns: exactly one of them is visible.
    buy->setVisible(!bought);
    buy->setEnabled(listTouchable_ && !bought);
    cell->addChild(buy, 2, kBuyTag);
    auto mark = Common::spriteAt("buy_completed_mark.png", at(80, 27));
    mark->setVisible(bought);
    cell->addChild(mark, 2, kBoughtTag);
    return cell;
}

// Null until the board has been made, which lets reloadList be called early without effect.
TableView* WardrobeShopLayer::list() const {
    return board_ ? dynamic_cast<TableView*>(board_->getChildByTag(kListTag)) : nullptr;
}

// Turns a row into an index in the goods table, or -1 when the row is out of range. entryDic
// answers -1 with null, so a bad row passes through both as "no entry".
int WardrobeShopLayer::entryOfRow(int row) const {
    return row >= 0 && row < goodsCount() ? entries_[static_cast<std::size_t>(row)] : -1;
}

const Dictionary* WardrobeShopLayer::entryDic(int entry) const {
    const Array* table = goodsTable();
    if (!table || entry < 0 || static_cast<std::size_t>(entry) >= table->count()) return nullptr;
    return table->dictionaryAtIndex(static_cast<std::size_t>(entry));
}

std::string WardrobeShopLayer::imageName(const Dictionary* entry) {
    return entry ? entry->textForKey("imageName") : "";
}

// Plays the animation, rests a second and starts over for as long as the sprite is in the scene.
RefPtr<Sprite> WardrobeShopLayer::abilityAnimation(const std::string& name, Point position) {
    auto sprite = Sprite::createWithSpriteFrameName(Common::frameName(name, 1));
    sprite->runAction(RepeatForever::create(Sequence::create(Common::createAnimate(name, 10, 0.05f), DelayTime::create(1.0f))));
    sprite->setPosition(position);
    return sprite;
}

ContentTables::Price WardrobeShopLayer::priceOfRow(int row) const {
    return ContentTables::priceOf(entryDic(entryOfRow(row)));
}

Sprite* WardrobeShopLayer::preview(const std::string& slot) const {
    auto found = preview_.find(slot);
    return found == preview_.end() ? nullptr : found->second;
}

// A slot without a preview sprite is skipped.
void WardrobeShopLayer::refreshPreview(const std::string& slot) {
    if (Sprite* sprite = preview(slot)) sprite->setDisplayFrame(wornFrame(slot));
}

void WardrobeShopLayer::reloadList() {
    if (TableView* table = list()) table->reloadData();
}

// The reload is what makes the flag visible, since cells take their enabled state when built. The
// handlers check the flag as well, so a touch that still gets through does nothing.
void WardrobeShopLayer::setListTouchable(bool touchable) {
    listTouchable_ = touchable;
    reloadList();
}

// Shows one currency only, picked by the look. A purchase in the other currency leaves the number
// as it was.
void WardrobeShopLayer::refreshMoneyLabel() {
    if (auto* label = dynamic_cast<Label*>(board_->getChildByTag(kMoneyLabelTag)))
        label->setString(Common::formatedString(look_.moneyInDiamonds ? JxCommonUtil::getDiamondMoney()
                                                                      : JxCommonUtil::getGoldMoney()));
}

// ---------------------------------------------------------------- touching and buying

void WardrobeShopLayer::tableSelectAction(Ref* sender) {
    int row = tagOf(sender) - 1;
    if (!listTouchable_ || entryOfRow(row) < 0) return;
    selectRow(row);
}

// Locks the list, then picks one of three alerts: the buy board if the money suffices, otherwise
// the one for the currency that is short. The row travels along as the alert's user value.
void WardrobeShopLayer::tableBuyAction(Ref* sender) {
    int row = tagOf(sender) - 1;
    if (!listTouchable_ || entryOfRow(row) < 0) return;
    app().playEffect(kClick);
    ContentTables::Price price = priceOfRow(row);
    int have = price.inDiamonds ? JxCommonUtil::getDiamondMoney() : JxCommonUtil::getGoldMoney();
    setListTouchable(false);
    // Exactly enough will do: with a price of 30, having 30 opens the buy board and having 29 the
    // money alert.
    if (have >= price.amount) {
        showBuyBoard(row);
        return;
    }
    if (price.inDiamonds) showAlert(DiamondAlert::create(), look_.diamondAlertTag, row);
    else showAlert(GoldAlert::create(), look_.goldAlertTag, row);
}

void WardrobeShopLayer::showBuyBoard(int row) {
    const Dictionary* entry = entryDic(entryOfRow(row));
    auto board = Common::spriteAt("buy_board.png", at(160, 250));
    auto currency = Sprite::createWithSpriteFrameName(priceOfRow(row).inDiamonds ? "buy_board_with_diamond.png"
                                                                                 : "buy_board_with_honeypot.png");
    // Corner anchor at the origin, so the picture lies corner to corner on the board it was added
    // to.
    currency->setAnchorPoint({0, 0});
    board->addChild(currency);
    board->addChild(Common::spriteAt(formatted(look_.buyPicture, imageName(entry)), at(137, 92)));
    const ContentTables::Price price = priceOfRow(row);
    // Under the good's picture, above the buttons.
    PriceTag::addToBoard(*board, price.inDiamonds ? PriceTag::Currency::Diamond : PriceTag::Currency::Gold,
                         price.amount, {0.5f, 0.2f});
    auto alert = AlertLayer::create();
    alert->makeScreen(board, 0);
    showAlert(alert, kBuyAlert, row);
}

void WardrobeShopLayer::showAlert(RefPtr<AlertLayer> alert, int tag, int value) {
    alert->setDelegate(this);
    alert->setUserValue(value);
    alert->setTag(tag);
    // Clears an earlier alert with this tag, so there is at most one of each kind and lookups by
    // tag find the new one.
    removeChildByTag(tag);
    addChild(alert, kAlertZ, tag);
}

// Pays first; if that fails nothing has changed and the owner, an alert or the money shop, stays
// open. Otherwise the good is marked bought and put on, the owner is closed and the result is
// uploaded.
void WardrobeShopLayer::purchase(Node* owner, int row) {
    int entry = entryOfRow(row);
    const Dictionary* e = entryDic(entry);
    if (!e || !JxCommonUtil::payPrice(ContentTables::priceOf(e))) {
        Log::info("shop: not enough money for row %d; nothing bought", row);
        return;
    }
    markPurchased(entry);
    // Worn numbers are entry + 1, since 0 means an empty slot: entry 4 is worn as 5.
    setWorn(e->textForKey("category"), entry + 1);
    // The new good also becomes the slot's fallback, so dropping a later try-on returns to it and
    // not to the outfit from opening.
    keptOn_[e->textForKey("category")] = entry + 1;
    if (owner) owner->removeFromParent();
    app().playEffect(kBuySound);
    savePurchase(row);
}

// Uploads both dictionaries as they stand with only bought goods worn; the try-ons come back on
// at once, so the screen keeps showing them.
void WardrobeShopLayer::savePurchase(int row) {
    // A copy is needed because removeUnpurchaseItem overwrites the try-ons in the dictionary
    // itself.
    std::vector<std::pair<std::string, int>> worn;
    if (Dictionary* dic = wornDic())
        for (const std::string& slot : dic->allKeys()) worn.emplace_back(slot, dic->intForKey(slot));
    removeUnpurchaseItem();
    // The row goes in as the request's tag and comes back in both callbacks. On failure it is
    // stored in the alert, whose button calls savePurchase with it again, so the upload is
    // repeated without paying twice.
    JxCommonUtil::updateBothData(guard_.wrap([this](int tag) { onPurchaseSaved(tag); }),
                                 guard_.wrap([this](const std::string& status, const std::string&, int tag) {
                                     Log::info("shop: saving the purchase failed (%s)", status.c_str());
                                     auto alert = AlertLayer::createWithBoardName(kConnectionBoard, 2, this, kPurchaseSaveAlert);
                                     showAlert(alert, kPurchaseSaveAlert, tag);
                                 }),
                                 row);
    for (const auto& [slot, number] : worn) setWorn(slot, number);
}

// Unlocks the list, which also reloads it, so the row now shows its bought mark.
void WardrobeShopLayer::onPurchaseSaved(int row) {
    setListTouchable(true);
    const Dictionary* entry = entryDic(entryOfRow(row));
    if (entry) {
        refreshPreview(entry->textForKey("category"));
        showWorn(entry);
    }
    refreshMoneyLabel();
}

void WardrobeShopLayer::plusButtonAction(Ref*) {
    app().playEffect(kClick);
    if (!listTouchable_) return;
    setListTouchable(false);
    // Row -1 and amount 0 say that no purchase is waiting; the shop's tag tells
    // moneyShopLayerSelect the same.
    openMoneyShop(kMoneyShopFromPlus, look_.moneyInDiamonds ? MoneyShopPage::kDiamond : MoneyShopPage::kGold, 0, -1);
}

// Inside this layer (already scaled), the money shop stands at the origin unscaled.
void WardrobeShopLayer::openMoneyShop(int shopTag, int type, int amount, int row) {
    // Remembered for moneyShopLayerSelect, which buys this row once the player has topped up.
    moneyShopRow_ = row;
    removeChildByTag(shopTag);
    auto shop = MoneyShopLayer::create();
    shop->setDelegate(this);
    shop->setAnchorPoint({0, 0});
    shop->setPendingIndex(row);
    // One above the alerts, because the money alert that led here stays open underneath.
    addChild(shop, kAlertZ + 1, shopTag);
    shop->setType(type, amount);
}

// Finds the alert lying under a money shop, so both can be closed together; -1 when the shop was
// opened from the plus button.
int WardrobeShopLayer::alertOfMoneyShop(int shopTag) const {
    if (shopTag == kMoneyShopForGold) return look_.goldAlertTag;
    if (shopTag == kMoneyShopForDiamonds) return look_.diamondAlertTag;
    return -1;
}

void WardrobeShopLayer::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    // Removal from the parent may drop the last other reference while the shop is still in the
    // call that led here.
    RefPtr<MoneyShopLayer> keep = shop;
    int tag = shop->getTag();
    if (tag == kMoneyShopFromPlus) {
        shop->removeFromParent();
    } else {
        purchase(shop, moneyShopRow_);  // too little still: the shop stays open
        removeChildByTag(alertOfMoneyShop(tag));
    }
    setListTouchable(true);
    refreshMoneyLabel();
}

// Going back without buying also closes the alert underneath, so the player lands on the list. The
// tag is read first, while the shop is still there.
void WardrobeShopLayer::moneyShopLayerExit(MoneyShopLayer* shop) {
    int tag = shop->getTag();
    shop->removeFromParent();
    removeChildByTag(alertOfMoneyShop(tag));
    setListTouchable(true);
    refreshMoneyLabel();
}

void WardrobeShopLayer::closeAlert(AlertLayer* alert) {
    alert->removeFromParent();
    setListTouchable(true);
}

// Sorts the answer by the alert's tag; the user value holds the row for the buying alerts. The
// leave and switch alerts read the other way round: yes keeps the player in the shop, and another
// button gives up the try-ons and leaves. The save alerts repeat their upload whichever button was
// touched.
void WardrobeShopLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Keeps the alert alive through its own removal, as it is the one calling.
    RefPtr<AlertLayer> keep = alert;
    int tag = alert->getTag();
    int value = alert->getUserValue();
    bool yes = button == AlertLayer::kYesButton;
    switch (tag) {
    case kLeaveAlert:
    case kSwitchAlert:
        closeAlert(alert);
        if (!yes) {
            beforeLeavingWithTryOns();
            saveBeforeLeaving(tag == kSwitchAlert);
        }
        return;
    case kLeaveSaveAlert:
    case kSwitchSaveAlert:
        alert->removeFromParent();
        saveBeforeLeaving(tag == kSwitchSaveAlert);
        return;
    case kPurchaseSaveAlert:
        alert->removeFromParent();
        savePurchase(value);
        return;
    case kBuyAlert:
        if (yes) purchase(alert, value);
        else closeAlert(alert);
        return;
    default: break;
    }
    // These tags come from the look and are not constants, so they cannot be cases of the switch.
    if (tag == look_.goldAlertTag || tag == look_.diamondAlertTag) {
        bool diamonds = tag == look_.diamondAlertTag;
        if (!yes) {
            closeAlert(alert);
            return;
        }
        int have = diamonds ? JxCommonUtil::getDiamondMoney() : JxCommonUtil::getGoldMoney();
        // Only the shortfall is asked for: a price of 500 with 320 in hand gives 180.
        int need = static_cast<int>(priceOfRow(value).amount) - have;
        openMoneyShop(diamonds ? kMoneyShopForDiamonds : kMoneyShopForGold,
                      diamonds ? MoneyShopPage::kDiamond : MoneyShopPage::kGold, need, value);
        return;
    }
    closeAlert(alert);
}

// ---------------------------------------------------------------- leaving

void WardrobeShopLayer::keyBackClicked() {
    // The key counts only when the list is free, no leaving is under way and the board has
    // finished sliding.
    if (!listTouchable_ || leaving_ || board_->numberOfRunningActions() > 0) return;
    backButtonAction(nullptr);
}

void WardrobeShopLayer::backButtonAction(Ref*) { leave(false); }

void WardrobeShopLayer::switchButtonAction(Ref*) { leave(true); }

// Both exits come through here; move tells whether the other shop should open next. With unbought
// goods on, the player is asked first, and the alert's tag carries move to the answer.
void WardrobeShopLayer::leave(bool move) {
    app().playEffect(kClick);
    if (!listTouchable_ || leaving_) return;
    if (haveUnpurchaseItem()) {
        setListTouchable(false);
        auto alert = AlertLayer::createWithBoardName("when_out_shop_notice_board.png", 0, this,
                                                     move ? kSwitchAlert : kLeaveAlert);
        showAlert(alert, move ? kSwitchAlert : kLeaveAlert, 0);
        return;
    }
    saveBeforeLeaving(move);
}

// Tidies the worn dictionary before looking, so asking the question can change it.
bool WardrobeShopLayer::haveUnpurchaseItem() {
    normaliseWorn();
    Dictionary* dic = wornDic();
    if (!dic) return false;
    for (const std::string& slot : dic->allKeys()) {
        int number = dic->intForKey(slot);
        // Back from worn number to entry: 5 is entry 4, and 0 is an empty slot.
        if (number != 0 && !isPurchased(number - 1)) return true;
    }
    return false;
}

// Puts each slot with an unbought good back to its fallback if that one is bought, otherwise
// empties it. Say number 6 is tried on over 3: the slot returns to 3 when entry 2 is bought, and
// to 0 when it is not.
void WardrobeShopLayer::removeUnpurchaseItem() {
    Dictionary* dic = wornDic();
    if (!dic) return;
    for (const std::string& slot : dic->allKeys()) {
        int number = dic->intForKey(slot);
        if (number == 0 || isPurchased(number - 1)) continue;
        auto kept = keptOn_.find(slot);
        const bool keptBought = kept != keptOn_.end() && kept->second != 0 && isPurchased(kept->second - 1);
        setWorn(slot, keptBought ? kept->second : 0);
    }
}

void WardrobeShopLayer::saveBeforeLeaving(bool move) {
    // Blocks a second leave while the upload runs. It is lowered again on failure and stays up on
    // success, through the slide out.
    leaving_ = true;
    normaliseWorn();
    removeUnpurchaseItem();
    JxCommonUtil::updatePublicData(guard_.wrap([this, move](int) { onLeaveSaved(move); }),
                                   guard_.wrap([this, move](const std::string& status, const std::string&, int) {
                                       Log::info("shop: saving before leaving failed (%s)", status.c_str());
                                       leaving_ = false;
                                       // The alert's tag keeps the destination, so a retry still
                                       // leads to the same place.
                                       int tag = move ? kSwitchSaveAlert : kLeaveSaveAlert;
                                       showAlert(AlertLayer::createWithBoardName(kConnectionBoard, 2, this, tag), tag, 0);
                                   }),
                                   -1);
}

void WardrobeShopLayer::onLeaveSaved(bool move) {
    unscheduleUpdate();
    // Ends a slide that may still be running, which would otherwise pull the board against the
    // move out.
    board_->stopAllActions();
    board_->runAction(Sequence::create(MoveTo::create(0.4f, at(0, kAwayY)), CallFunc::create([this, move] {
                                           // The delegate is told only after the board is gone
                                           // from view. It may remove this layer in response, so a
                                           // reference is held until tellExit returns.
                                           RefPtr<Node> keep = this;
                                           tellExit(move);
                                       })));
}
