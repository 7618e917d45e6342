/*
 * Shows the upgradable items on a board that drops in from above, and leads the player from a
 * tapped tile through payment to the saved level. Each step is an alert or shop laid over the
 * list, and its tag says which step and which level it belongs to, while the alert's user value
 * carries the item index. Answers come back through alertButtonAction and the two money shop
 * callbacks, which find the related alerts by adding or subtracting the tag offsets. The list is
 * switched off while such a layer is open, so the paths that end a dialogue must switch it on
 * again.
 */
#include "play/ItemUpgradeLayer.h"

#include <algorithm>

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/platform/Log.h"
#include "play/ItemBoard.h"
#include "play/ItemPicture.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MoneyShopPage.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "ui/DiamondAlert.h"
#include "ui/MenuForScroll.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }
Common& common() { return Common::sharedUtil(); }
float S() { return Common::sharedUtil().screenScale(); }

constexpr int kFirstListed = 5;
constexpr int kSecondListed = 7;
constexpr int kAlertZ = 100;
const char* const kFinalLevelText = "최종레벨";
const char* const kConnectionBoard = "check_server_connection_board.png";

const Array* itemArray() { return app().configDic() ? app().configDic()->arrayForKey("itemArray") : nullptr; }

Point restingPlace() { return common().ccsp(160, 340); }
// One full screen height above the resting place, which puts the board out of sight both before it
// drops in and after it leaves.
Point abovePlace() { return restingPlace() + Vec2(0, common().screenSize().height); }

}  // namespace

RefPtr<ItemUpgradeLayer> ItemUpgradeLayer::create() {
    RefPtr<ItemUpgradeLayer> layer(new ItemUpgradeLayer());
    layer->init();
    return layer;
}

// Splits the listed items into two rows of item indexes. Index 5 opens the first row and 6 is not
// listed. For 14 items n is 9 and h is 4, which gives 5, 7, 8, 9 and 10, 11, 12, 13. With 13 items
// h is still 4, but 13 is then past the end and add drops it. Fewer than 7 items give two empty
// rows.
std::vector<std::vector<int>> ItemUpgradeLayer::itemLayout(std::size_t count) {
    const int n = static_cast<int>(count) - kFirstListed;
    const int h = n > 0 ? n / 2 : 0;
    std::vector<std::vector<int>> rows(2);
    auto add = [&](std::vector<int>& row, int index) {
        if (index < static_cast<int>(count)) row.push_back(index);
    };
    if (h > 0) add(rows[0], kFirstListed);
    for (int index = kSecondListed; index <= h + 5; ++index) add(rows[0], index);
    for (int index = h + 6; index <= 2 * h + 5; ++index) add(rows[1], index);
    return rows;
}

// The board has to exist before anything is added to it, and the diamond label before
// refreshDiamonds writes to it. The sound starts 0.7 seconds into the 1.2 second drop.
bool ItemUpgradeLayer::init() {
    setKeypadEnabled(true);
    Common::loadImage("common.plist", this);
    Common::loadImage("selectItem.plist", this);
    board_ = ItemBoard::board("item_upgrade_board");
    board_->setPosition(abovePlace());
    board_->addChild(Common::createSingleItemMenu("back_button", this, menu_selector(&ItemUpgradeLayer::backAction),
                                                  Common::ccnp(260, 370), 1, 1), 2);
    diamondLabel_ = ItemBoard::moneyLabel(Common::ccnp(216, 262));
    board_->addChild(diamondLabel_, 2, kDiamondLabelTag);
    board_->addChild(Common::createSingleItemMenu("diamond_plus_mark", this, menu_selector(&ItemUpgradeLayer::plusMenuAction),
                                                  Common::ccnp(155, 282), 1, 1), 2, kPlusTag);
    refreshDiamonds();
    makeItemMenu();
    addChild(board_, 0, kBoardTag);
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([] { app().playEffect("sound/board_down.mp3"); })));
    board_->runAction(EaseElasticInOut::create(MoveTo::create(1.2f, restingPlace()), 0.8f));
    return true;
}

void ItemUpgradeLayer::keyBackClicked() { Log::info("item upgrade: the back key does nothing here"); }

// The stored level is held within 0 to kMaxLevel, so prices, pictures and alert tags built from it
// stay in their range. An item without a status counts as level 0.
int ItemUpgradeLayer::levelOf(const Item& item) const {
    return item.status ? std::clamp(item.status->intForKey("itemLevel"), 0, kMaxLevel) : 0;
}

// The price of going from the given level to the next. Callers ask only below kMaxLevel, since
// every level but 0 reads the second price.
int ItemUpgradeLayer::priceFor(const Item& item, int level) const {
    return item.content->intForKey(level == 0 ? "upgrade1price" : "upgrade2price");
}

std::string ItemUpgradeLayer::priceText(int index) const {
    const Item* item = itemFor(index);
    return item && item->available ? priceTextOf(*item) : "";
}

std::string ItemUpgradeLayer::priceTextOf(const Item& item) const {
    const int level = levelOf(item);
    return level >= kMaxLevel ? kFinalLevelText : std::to_string(priceFor(item, level));
}

// The price and the level mark are children with fixed tags, which updateLevel later uses to
// change them in place. A locked tile has neither.
RefPtr<Sprite> ItemUpgradeLayer::itemPicture(const Item& item, bool pressed) const {
    auto picture = ItemPicture::tile(item.content->textForKey("image4Select"), item.available, pressed);
    if (!item.available) return picture;
    ItemPicture::addPriceCover(*picture, "select_items_diamond_price_location.png", priceTextOf(item), 22,
                               Common::ccnp(47, 15), kPriceLabelTag);
    ItemPicture::addLevelIndicator(*picture, levelOf(item), kLevelTag);
    return picture;
}

// Builds the list anew from the configuration and the player's statuses, which are matched by
// index. The old list is removed first, because scrollView finds the list by its tag.
void ItemUpgradeLayer::makeItemMenu() {
    board_->removeChildByTag(kScrollTag);
    items_.clear();
    const Array* content = itemArray();
    const Array* statuses = JxCommonUtil::getItemStatusArray();
    const int count = content ? static_cast<int>(content->count()) : 0;
    const float n = static_cast<float>(std::max(0, count - kFirstListed));
    auto scroll = ItemBoard::list(this, Common::ccnp(19, 56), n);
    const auto rows = itemLayout(static_cast<std::size_t>(count));
    const std::size_t columns = std::max(rows[0].size(), rows[1].size());
    float tileScale = 1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto menu = MenuForScroll::create();
        int column = 0;
        for (int index : rows[r]) {
            Item item;
            item.index = index;
            item.row = static_cast<int>(r);
            item.column = column;
            item.content = content->dictionaryAtIndex(static_cast<std::size_t>(index));
            // A missing entry is skipped without advancing the column, so the row closes up and
            // leaves no gap.
            if (!item.content) continue;
            item.status = statuses ? statuses->dictionaryAtIndex(static_cast<std::size_t>(index)) : nullptr;
            // A minLevel of -1 means that no player level opens the item, only a purchase. An item
            // with minLevel 5 is locked for a level 4 player unless isPurchased is 1.
            const int minLevel = item.content->intForKey("minLevel");
            const bool bought = item.status && item.status->intForKey("isPurchased") == 1;
            // Without a status entry the item reads as locked at level 0; nothing is stored for it.
            item.available = item.status && ((minLevel != -1 && minLevel <= JxCommonUtil::getLevel()) || bought);
            if (item.status) {
                item.content->setObject(item.status, "status");
                item.status->setText("isLive", item.available ? "1" : "0");
            }
            item.content->setInt("iIndex", column);
            item.content->setInt("jIndex", item.row);
            item.button = MenuItemSprite::create(itemPicture(item, false), itemPicture(item, true));
            item.button->setTarget(this, menu_selector(&ItemUpgradeLayer::itemAction));
            // The tag is the item index plus one; itemAction takes the one off again.
            item.button->setTag(index + 1);
            // The scale is worked out once, from the first tile, and used for both rows, so all
            // tiles shrink alike even when one row is shorter.
            if (items_.empty()) tileScale = fittingTileScale(*scroll, item.button->getContentSize().width, columns);
            item.button->setScale(tileScale);
            menu->addChild(item.button);
            items_.push_back(std::move(item));
            ++column;
        }
        menu->alignItemsHorizontallyWithPadding(0);
        menu->setPosition(ItemBoard::rowPlace(n, static_cast<int>(r)));
        scroll->getContainer()->addChild(menu, 0, static_cast<int>(r) + 1);
    }
    // The rows are centred in the content: the list starts with them centred in its window.
    scroll->setContentOffset({(scroll->getViewSize().width - scroll->getContainerSize().width) / 2, 0});
    board_->addChild(scroll, 1, kScrollTag);
    // The new list and its menus know nothing of an earlier switch-off, so the remembered state is
    // applied to them.
    setListEnabled(listEnabled_);
}

float ItemUpgradeLayer::fittingTileScale(const ScrollView& list, float tileWidth, std::size_t columns) {
    // The rows hold more columns than the item selection's (four with the content's items), wider
    // than the list's window at full size: the tiles shrink until a row fits with a margin.
    const float room = list.getViewSize().width - 2 * common().ccss(kListMargin, 0).width;
    if (tileWidth <= 0 || columns == 0) return 1;
    // With room for 220 and four tiles 70 wide, the scale is 220 / 280, about 0.79. Tiles that
    // already fit are never enlarged, because of the cap at 1.
    return std::min(1.0f, room / (tileWidth * static_cast<float>(columns)));
}

ScrollView* ItemUpgradeLayer::scrollView() const { return dynamic_cast<ScrollView*>(board_->getChildByTag(kScrollTag)); }

ItemUpgradeLayer::Item* ItemUpgradeLayer::itemFor(int index) {
    for (Item& item : items_)
        if (item.index == index) return &item;
    return nullptr;
}

const ItemUpgradeLayer::Item* ItemUpgradeLayer::itemFor(int index) const {
    return const_cast<ItemUpgradeLayer*>(this)->itemFor(index);
}

MenuItemSprite* ItemUpgradeLayer::itemButton(int index) const {
    const Item* item = itemFor(index);
    return item ? item->button.get() : nullptr;
}

bool ItemUpgradeLayer::isAvailable(int index) const {
    const Item* item = itemFor(index);
    return item && item->available;
}

void ItemUpgradeLayer::refreshDiamonds() { diamondLabel_->setString(Common::formatedString(JxCommonUtil::getDiamondMoney())); }

// Switches scrolling and the buttons of each row together, as the rows are menus with an enabled
// state of their own. The wish is remembered even if no list exists yet.
void ItemUpgradeLayer::setListEnabled(bool enabled) {
    listEnabled_ = enabled;
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    scroll->setTouchEnabled(enabled);
    for (const auto& menu : scroll->getContainer()->getChildren())
        if (auto* rowMenu = dynamic_cast<Menu*>(menu.get())) rowMenu->setEnabled(enabled);
}

// Puts an alert over the list and switches the list off. The tag and the index stored here are all
// that alertButtonAction has to tell what was answered, so both must be set for each alert.
void ItemUpgradeLayer::showAlert(RefPtr<AlertLayer> alert, int tag, int index) {
    alert->setTag(tag);
    alert->setUserValue(index);
    alert->setDelegate(this);
    alert->setAnchorPoint({0, 0});
    alert->setPosition(common().ccspZero());
    alert->setScale(S());
    setListEnabled(false);
    addChild(alert, kAlertZ, tag);
}

// Opens the alert that fits the tapped item: the locked notice, an upgrade offer, or the final
// level board. Nothing is paid or changed here; that waits for the answer.
void ItemUpgradeLayer::itemAction(Ref* sender) {
    auto* button = dynamic_cast<MenuItemSprite*>(sender);
    Item* item = button ? itemFor(button->getTag() - 1) : nullptr;
    if (!item) return;
    if (!item->available) {
        showAlert(AlertLayer::createWithBoardNameAtBase("unlock_for_item_upgrade_notice_board.png", 2, this, kLockedTag),
                  kLockedTag, item->index);
        return;
    }
    const int level = levelOf(*item);
    // A negative price marks an upgrade that cannot be bought. The level is tested first because
    // the final level has no next price.
    if (level < kMaxLevel && priceFor(*item, level) < 0) {
        Log::warning("item upgrade: item %d has no price for level %d; not offered", item->index, level + 1);
        return;
    }
    auto alert = AlertLayer::createWithBoardNameAtBase("upgrade_board.png", 1, this, kUpgradeAlertTag + level);
    // At level 0 the name ends in "_1_to_2_upgrade_words.png": levels are stored from 0 but shown
    // from 1.
    const std::string words = item->content->textForKey("image4Select") + "_" + std::to_string(level + 1) + "_to_" +
                              std::to_string(level + 2) + "_upgrade_words.png";
    alert->addChild(Common::spriteAt(words, Common::ccnp(160, 240)), 1);
    // At the final level both buttons only close the board: the first one reads as a confirm.
    if (level >= kMaxLevel) alert->setYesMenuSpriteWithCStr("confirm_button");
    else PriceTag::addToAlert(*alert, PriceTag::Currency::Diamond, priceFor(*item, level), {0.5f, 0.2f});
    showAlert(alert, kUpgradeAlertTag + level, item->index);
    app().playEffect("sound/call_upgrade_board.mp3");
}

void ItemUpgradeLayer::openMoneyShop(int tag, int need) {
    ItemBoard::openMoneyShop(*this, this, tag, kAlertZ + 1, MoneyShopPage::kDiamond, need);
    setListEnabled(false);
}

void ItemUpgradeLayer::plusMenuAction(Ref*) {
    openMoneyShop(kPlusShopTag, 0);
    app().playEffect("sound/click.mp3");
}

// Acts as if the player had pressed a button on the alert with this tag, which lets the shop and
// the shortage alert settle the alert beneath them. If no such alert is open, nothing happens.
void ItemUpgradeLayer::answer(int tag, int button) {
    if (auto* alert = dynamic_cast<AlertLayer*>(getChildByTag(tag))) alertButtonAction(alert, button);
}

// Decides the next step from the alert's tag. The offer's tag is kUpgradeAlertTag plus the level,
// the shortage alert over it adds kShortageOffset, and the shop opened from there adds kShopOffset
// to the offer's tag instead. The extra reference keeps the alert alive, because it is still used
// after being removed from its parent.
void ItemUpgradeLayer::alertButtonAction(AlertLayer* alert, int button) {
    RefPtr<AlertLayer> keep(alert);
    const int tag = alert->getTag();
    Item* item = itemFor(alert->getUserValue());
    const bool yes = button == AlertLayer::kYesButton;
    auto close = [&] {
        alert->removeFromParent();
        setListEnabled(true);
    };
    switch (tag) {
        case kUpgradeAlertTag:
        case kUpgradeAlertTag + 1: {
            if (!yes || !item) return close();
            const int level = tag - kUpgradeAlertTag;
            const int price = priceFor(*item, level);
            if (JxCommonUtil::payMoney("dia", price)) {
                refreshDiamonds();
                setLevel(*item, level + 1);
                // setLevel has already started the save and set whether the list takes touches, so
                // close() is not used: it would switch the list on regardless.
                alert->removeFromParent();
                return;
            }
            // The offer stays open beneath the shortage alert, so that a purchase in the shop can
            // lead back to it.
            showAlert(DiamondAlert::create(), tag + kShortageOffset, item->index);
            return;
        }
        case kUpgradeAlertTag + kShortageOffset:
        case kUpgradeAlertTag + 1 + kShortageOffset: {
            const int upgradeTag = tag - kShortageOffset;
            if (yes && item) {
                // The shop is told only what is lacking: a price of 50 with 30 diamonds in hand
                // asks for 20. The shortage alert stays up until the shop reports back.
                openMoneyShop(upgradeTag + kShopOffset, priceFor(*item, upgradeTag - kUpgradeAlertTag) - JxCommonUtil::getDiamondMoney());
                return;
            }
            alert->removeFromParent();
            // Declining the shortage also declines the offer below it, and that answer switches
            // the list on again.
            answer(upgradeTag, AlertLayer::kNoButton);
            return;
        }
        // Either button tries the save again, with the item index the alert carried.
        case kRetryTag:
            alert->removeFromParent();
            updateMoney(alert->getUserValue());
            return;
        default:  // the final level, the locked notice
            close();
    }
}

// The player left the shop without choosing. From a shortage this answers No to the shortage
// alert, which in turn closes the offer, so all the layers go and the list works again. A shop
// opened by the plus button has no alerts beneath it.
void ItemUpgradeLayer::moneyShopLayerExit(MoneyShopLayer* shop) {
    RefPtr<MoneyShopLayer> keep(shop);
    const int tag = shop->getTag();
    shop->removeFromParent();
    refreshDiamonds();
    if (tag == kPlusShopTag) return setListEnabled(true);
    answer(tag - kShopOffset + kShortageOffset, AlertLayer::kNoButton);
}

// After a choice in the shop the shortage alert is dropped and the offer gets a Yes, which tries
// the payment again with the present balance. If that is still too low, a new shortage alert
// appears.
void ItemUpgradeLayer::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    RefPtr<MoneyShopLayer> keep(shop);
    const int tag = shop->getTag();
    shop->removeFromParent();
    refreshDiamonds();
    if (tag == kPlusShopTag) return setListEnabled(true);
    removeChildByTag(tag - kShopOffset + kShortageOffset);
    answer(tag - kShopOffset, AlertLayer::kYesButton);
}

// The level is stored first, because updateLevel reads it back through the status. The status is
// there for any item that reaches this point, since an item without one is never available.
void ItemUpgradeLayer::setLevel(Item& item, int level) {
    item.status->setInt("itemLevel", level);
    updateLevel(item);
    updateMoney(item.index);
    if (level >= kMaxLevel) setListEnabled(true);
}

// The normal and the pressed picture each have their own level mark and price, so both are
// changed; otherwise the old values would show while the button is held.
void ItemUpgradeLayer::updateLevel(Item& item) {
    const int level = levelOf(item);
    for (Node* picture : {item.button->getNormalImage(), item.button->getSelectedImage()}) {
        if (auto* indicator = dynamic_cast<Sprite*>(picture->getChildByTag(kLevelTag)))
            indicator->setDisplayFrameWithName(ItemPicture::levelIndicatorName(level));
        if (Node* cover = picture->getChildByTag(ItemPicture::kCoverTag))
            if (auto* price = dynamic_cast<Label*>(cover->getChildByTag(kPriceLabelTag))) price->setString(priceTextOf(item));
    }
    // Over the item itself, wherever the list's layout put it.
    if (Node* menu = item.button->getParent()) {
        auto burst = Common::createSingleAnimateSpriteWithRemove("upgraded_item_ani", 27, 0.03f);
        burst->setScale(2);
        burst->setPosition(menu->getPosition() + item.button->getPosition());
        if (Node* list = menu->getParent()) list->addChild(burst, 5);
    }
    app().playEffect("sound/complete_upgrade.mp3");
}

// Saves the player's data under a waiting indicator with the list off. Success takes the indicator
// away and frees the list. Failure puts up the connection alert with the item index, and its
// answer calls this method again, so the list stays off until a save succeeds.
void ItemUpgradeLayer::updateMoney(int index) {
    auto indicator = ActivityIndicaterLayer::create();
    indicator->setScale(S());
    addChild(indicator, kAlertZ + 2, kIndicatorTag);
    setListEnabled(false);
    JxCommonUtil::updatePrivateData(guard_.wrap([this](int) {
                                        removeChildByTag(kIndicatorTag);
                                        setListEnabled(true);
                                    }),
                                    guard_.wrap([this](const std::string&, const std::string&, int item) {
                                        removeChildByTag(kIndicatorTag);
                                        showAlert(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this, kRetryTag),
                                                  kRetryTag, item);
                                    }),
                                    index);
}

void ItemUpgradeLayer::backAction(Ref*) {
    // A second press during the slide out would otherwise start it again and report to the
    // delegate early or twice.
    if (leaving_) return;
    leaving_ = true;
    app().playEffect("sound/click.mp3");
    addChild(common().lockMenu("clearBackground"), kAlertZ - 1);
    // The drop-in may still be running and would pull the board towards its resting place against
    // the move out.
    board_->stopAllActions();
    board_->runAction(Sequence::create(MoveTo::create(0.4f, abovePlace()), CallFunc::create([this] { backRealAction(); })));
}

// The delegate is cleared before the call, so it is told once even if the call leads back here.
// The extra reference keeps the layer alive should the delegate remove it, as removeFromParent
// still follows.
void ItemUpgradeLayer::backRealAction() {
    RefPtr<ItemUpgradeLayer> keep(this);
    ItemUpgradeLayerDelegate* delegate = delegate_;
    delegate_ = nullptr;
    if (delegate) delegate->doneItemUpgradeLayer(this);
    removeFromParent();
}
