/*
 * Lets the player pick items for the next game, taking gold when one is ticked and giving it back
 * when it is unticked. makeItemMenu fills items_ from the item table and the player's statuses,
 * and touches, alerts and shops refer to its entries by item index. An alert carries that index,
 * so a purchase halted for lack of money can resume once the shop closes. Starting goes through
 * buildSelection, a save, the mission layer and then the play scene. Upgrading first refunds all
 * ticks and afterwards rebuilds the list.
 */
#include "play/SelectLayer.h"

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/Actions.h"
#include "engine/core/Array.h"
#include "engine/core/Dictionary.h"
#include "engine/director/Director.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "play/ItemBoard.h"
#include "play/ItemPicture.h"
#include "play/ItemUpgradeLayer.h"
#include "play/MissionLayer.h"
#include "play/PlayLayer.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "ui/ActivityIndicaterLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "ui/DiamondAlert.h"
#include "ui/GoldAlert.h"
#include "ui/MenuForScroll.h"

namespace {

GameApplication& app() { return GameApplication::getInstance(); }
Common& common() { return Common::sharedUtil(); }
float S() { return Common::sharedUtil().screenScale(); }

constexpr int kTickTag = 26;
constexpr int kOutlineTag = 27;
constexpr int kLevelTag = 28;
constexpr int kAlertZ = 100;
// Indices in itemArray. buildSelection turns these two into application flags when they have no
// ani4Play entry.
constexpr int kStartBonusItem = 10;
constexpr int kHintItem = 11;
const char* const kConnectionBoard = "check_server_connection_board.png";

// Null without a configuration, which makeItemMenu treats as a list of no items.
const Array* itemArray() { return app().configDic() ? app().configDic()->arrayForKey("itemArray") : nullptr; }

Point boardDown() { return common().ccsp(160, 320); }
// One full screen height above the resting place, where the board waits before it drops and while
// items are being upgraded.
Point boardAbove() { return boardDown() + Vec2(0, common().screenSize().height); }

RefPtr<Dictionary> selection(int index, int level) {
    auto entry = Dictionary::create();
    entry->setInt("itemIndex", index);
    entry->setInt("itemLevel", level);
    return entry;
}

}  // namespace

RefPtr<Scene> SelectLayer::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

RefPtr<SelectLayer> SelectLayer::create() {
    RefPtr<SelectLayer> layer(new SelectLayer());
    layer->init();
    return layer;
}

// Splits the shown items into two rows, the first half above the second. With 6 items past
// kFirstShownItem, h is 3: row 0 holds offsets 0 to 2 and row 1 offsets 3 to 5. The count becomes
// an int before the subtraction, so a short table gives a negative n and two empty rows instead of
// wrapping round.
std::vector<std::vector<int>> SelectLayer::itemLayout(std::size_t count) {
    const int n = static_cast<int>(count) - kFirstShownItem;
    const int h = n > 0 ? n / 2 : 0;
    std::vector<std::vector<int>> rows(2);
    for (int k = 0; k < h; ++k) {
        rows[0].push_back(kFirstShownItem + k);
        rows[1].push_back(kFirstShownItem + h + k);
    }
    return rows;
}

bool SelectLayer::init() {
    addChild(LayerColor::create({24, 18, 40, 255}));
    setKeypadEnabled(true);
    makeScreen();
    return true;
}

void SelectLayer::onEnter() {
    Layer::onEnter();
    // Coming back to this scene later does not repeat the opening drop.
    if (entered_) return;
    entered_ = true;
    menuDown();
}

void SelectLayer::keyBackClicked() { Log::info("select: the back key does nothing here"); }

void SelectLayer::makeScreen() {
    for (const char* sheet : {"common.plist", "selectItem.plist", "playAniSmall1.plist", "playAniSmall2.plist"})
        Common::loadImage(sheet, this);
    common().makeCloud(this, 0);
    auto tint = Sprite::createWithSpriteFrameName("screenLockGray.png");
    tint->setPosition(common().centerPoint());
    // Guards the divisions below against a picture without a size; each axis is stretched
    // separately to cover the screen.
    if (const Size size = tint->getContentSize(); size.width > 0 && size.height > 0) {
        tint->setScaleX(common().screenSize().width / size.width);
        tint->setScaleY(common().screenSize().height / size.height);
    }
    tint->setBlendFunc(Common::kVeilBlend);  // tints the sky
    addChild(tint, 0);

    board_ = ItemBoard::board("select_item_board");
    board_->setPosition(boardAbove());
    board_->addChild(Common::createSingleItemMenu("item_upgrade_button", this, menu_selector(&SelectLayer::upgradeAction),
                                                  Common::ccnp(20, 370), 1, 1), 2);
    auto words = Sprite::createWithSpriteFrameName("upgrade_words.png");
    words->setPosition(Common::ccnp(100, 380));
    // The negative height makes the words dip by 30 and return in 0.3 s; with the 1.7 s rest the
    // cycle lasts 2 s.
    words->runAction(RepeatForever::create(Sequence::create(JumpBy::create(0.3f, {0, 0}, -30, 1), DelayTime::create(1.7f))));
    board_->addChild(words, 2);
    startMenu_ = Common::createSingleItemMenu("select_item_start_button", this, menu_selector(&SelectLayer::startAction),
                                              Common::ccnp(140, -15), 1, 1);
    board_->addChild(startMenu_, 2);
    // Has no picture yet. itemAction gives it the explanation of the item that is touched.
    auto explain = Sprite::create();
    explain->setPosition(Common::ccnp(166, 252));
    board_->addChild(explain, 2, kExplainTag);
    goldLabel_ = ItemBoard::moneyLabel(Common::ccnp(216, 294));
    board_->addChild(goldLabel_, 2, kGoldLabelTag);
    board_->addChild(Common::createSingleItemMenu("plus_mark", this, menu_selector(&SelectLayer::plusMenuAction),
                                                  Common::ccnp(155, 315), 1, 1), 2, kPlusTag);
    // Both calls depend on what was made above: refreshGold writes to goldLabel_ and makeItemMenu
    // adds its list to board_.
    refreshGold();
    makeItemMenu();
    addChild(board_, 2, kBoardTag);
}

// Used for the first entry and again after an upgrade. The sound comes 0.7 s into the 1.2 s drop.
void SelectLayer::menuDown() {
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([] { app().playEffect("sound/board_down.mp3"); })));
    board_->runAction(EaseElasticInOut::create(MoveTo::create(1.2f, boardDown()), 0.8f));
}

// Makes the picture for one state of a button, so it is called twice per item. A locked item
// returns early without price, level, tick or outline, which is why code looking for those marks
// has to accept null.
RefPtr<Node> SelectLayer::itemPicture(const Item& item, bool selected) const {
    auto picture = ItemPicture::tile(item.content->textForKey("image4Select"), item.available, selected);
    if (!item.available) return picture;
    ItemPicture::addPriceCover(*picture, "select_items_price_location.png", item.content->textForKey("price"), 24,
                               Common::ccnp(44, 17), kInvalidTag);
    const Size size = picture->getContentSize();
    for (auto [name, tag] : {std::pair{"item_checked_mark.png", kTickTag}, std::pair{"item_selected_outline.png", kOutlineTag}}) {
        auto mark = Sprite::createWithSpriteFrameName(name);
        mark->setPosition({size.width / 2, size.height / 2});
        // Tick and outline are made once and hidden. Later they are found by tag and switched on
        // or off.
        mark->setVisible(false);
        picture->addChild(mark, 2, tag);
    }
    ItemPicture::addLevelIndicator(*picture, item.status ? item.status->intForKey("itemLevel") : 0, kLevelTag);
    return picture;
}

// Builds the list from scratch. The ticks live in items_ and are lost here, so any that were paid
// for must be refunded beforehand, as upgradeRealAction does.
void SelectLayer::makeItemMenu() {
    board_->removeChildByTag(kScrollTag);
    items_.clear();
    touchedItem_ = -1;
    const Array* content = itemArray();
    const Array* statuses = JxCommonUtil::getItemStatusArray();
    // Without content both rows come out empty, so the loop below never uses the null pointer.
    const auto rows = itemLayout(content ? content->count() : 0);
    const float n = static_cast<float>(content ? static_cast<int>(content->count()) - kFirstShownItem : 0);
    auto scroll = ItemBoard::list(this, Common::ccnp(19, 83), n);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto menu = MenuForScroll::create();
        float x = 0;
        for (int index : rows[r]) {
            Item item;
            item.index = index;
            item.content = content->dictionaryAtIndex(static_cast<std::size_t>(index));
            if (!item.content) continue;
            // Statuses and content are matched by position: entry 7 of one belongs to entry 7 of
            // the other.
            item.status = statuses ? statuses->dictionaryAtIndex(static_cast<std::size_t>(index)) : nullptr;
            // A bought item stays open below its minimum level. At level 3 an item with minLevel 5
            // is locked unless isPurchased is 1.
            const bool bought = item.status && item.status->intForKey("isPurchased") == 1;
            // Without a status entry the item reads as locked at level 0; nothing is stored for it.
            item.available = item.status && (JxCommonUtil::getLevel() >= item.content->intForKey("minLevel") || bought);
            if (item.status) {
                item.content->setObject(item.status, "status");
                item.status->setText("isLive", item.available ? "1" : "0");
            }
            item.button = MenuItemSprite::create(itemPicture(item, false), itemPicture(item, true));
            item.button->setTarget(this, menu_selector(&SelectLayer::itemAction));
            // The tag is the index plus one, so item 4 gets tag 5; itemAction subtracts it again.
            item.button->setTag(index + 1);
            const Size size = item.button->getContentSize();
            // x is the left edge of the next button, while a position means its centre. Two
            // buttons 80 wide stand at 40 and 120 and leave x at 160.
            item.button->setPosition({x + size.width / 2, 0});
            x += size.width;
            menu->addChild(item.button);
            items_.push_back(std::move(item));
        }
        // Moving the row left by half its total width centres it on its place: 80 for a row 160
        // wide.
        menu->setPosition(ItemBoard::rowPlace(n, static_cast<int>(r)) - Vec2(x / 2, 0));
        scroll->getContainer()->addChild(menu, 0, static_cast<int>(r) + 1);
    }
    board_->addChild(scroll, 1, kScrollTag);
}

// The mission layer's button comes first once that layer is up. While the save is under way there
// is nothing to press, so the result is null.
Menu* SelectLayer::waitingMenu() const {
    if (auto* mission = dynamic_cast<MissionLayer*>(getChildByTag(kMissionTag))) return mission->startMenu();
    return starting_ ? nullptr : startMenu_.get();
}

ScrollView* SelectLayer::scrollView() const { return dynamic_cast<ScrollView*>(board_->getChildByTag(kScrollTag)); }

// Null for an unknown index, including the -1 that stands for no touched item. The pointer refers
// into items_ and is good only until makeItemMenu clears the list.
SelectLayer::Item* SelectLayer::itemFor(int index) {
    for (Item& item : items_)
        if (item.index == index) return &item;
    return nullptr;
}

// Reuses the search above. The cast changes nothing in the layer, and the result is const again.
const SelectLayer::Item* SelectLayer::itemFor(int index) const { return const_cast<SelectLayer*>(this)->itemFor(index); }

MenuItemSprite* SelectLayer::itemButton(int index) const {
    const Item* item = itemFor(index);
    return item ? item->button.get() : nullptr;
}

bool SelectLayer::isTicked(int index) const {
    const Item* item = itemFor(index);
    return item && item->ticked;
}

bool SelectLayer::isAvailable(int index) const {
    const Item* item = itemFor(index);
    return item && item->available;
}

// The label does not follow the balance by itself, so checkMark, unCheckMark and closeShop call
// this after gold may have changed.
void SelectLayer::refreshGold() { goldLabel_->setString(Common::formatedString(JxCommonUtil::getGoldMoney())); }

void SelectLayer::setScrollEnabled(bool enabled) {
    if (ScrollView* scroll = scrollView()) scroll->setTouchEnabled(enabled);
}

// Sets the flag and the mark on both pictures together, so the tick neither flickers while the
// button is pressed nor disagrees with item.ticked.
void SelectLayer::setTickShown(Item& item, bool shown) {
    item.ticked = shown;
    for (Node* picture : {item.button->getNormalImage(), item.button->getSelectedImage()})
        if (Node* tick = picture ? picture->getChildByTag(kTickTag) : nullptr) tick->setVisible(shown);
}

void SelectLayer::itemAction(Ref* sender) {
    auto* button = dynamic_cast<MenuItemSprite*>(sender);
    // Undoes the plus one of the tag. A sender that is no item button, or one with an unknown tag,
    // is ignored.
    Item* item = button ? itemFor(button->getTag() - 1) : nullptr;
    if (!item) return;
    if (item->available) {
        // The outline marks the available item touched last, so it is taken off the previous one
        // first. Touching a locked item leaves it where it is.
        if (touchedItem_ != item->index)
            if (Item* previous = itemFor(touchedItem_))
                for (Node* picture : {previous->button->getNormalImage(), previous->button->getSelectedImage()})
                    if (Node* outline = picture->getChildByTag(kOutlineTag)) outline->setVisible(false);
        for (Node* picture : {item->button->getNormalImage(), item->button->getSelectedImage()})
            if (Node* outline = picture->getChildByTag(kOutlineTag)) outline->setVisible(true);
        touchedItem_ = item->index;
    }
    const std::string explain = item->content->textForKey("image4Select") + "_item_explain.png";
    // Without a frame of that name, the explanation shown before stays up.
    if (SpriteFrameCache::getInstance().spriteFrameByName(explain))
        if (auto* sprite = dynamic_cast<Sprite*>(board_->getChildByTag(kExplainTag))) sprite->setDisplayFrameWithName(explain);
    if (item->available) {
        // A touch on an available item toggles it: paid and ticked, or refunded and unticked.
        if (item->ticked) unCheckMark(*item);
        else checkMark(*item);
        return;
    }
    // A negative unlockPrice means the item cannot be opened with diamonds, so no offer is made.
    if (item->content->intForKey("unlockPrice") < 0) return;
    auto alert = AlertLayer::createWithBoardNameAtBase("unlock_item_now_board.png", 0, this, kUnlockAlertTag);
    if (Sprite* picture = alert->getBoradSprite()) {
        picture->setPosition(Common::ccnp(160, 250));
        picture->addChild(Common::spriteAt("unlock_" + item->content->textForKey("image4Select") + "_item.png", Common::ccnp(140, 92)));
        PriceTag::addToAlert(*alert, PriceTag::Currency::Diamond, item->content->intForKey("unlockPrice"), {0.5f, 0.13f});
    }
    showAlert(alert, kUnlockAlertTag, item->index);
    app().playEffect("sound/lock_item.mp3");
}

// The item index goes along as the user value, so alertButtonAction can find the item again. The
// list stops scrolling beneath the alert; whoever closes the alert has to turn it back on.
void SelectLayer::showAlert(RefPtr<AlertLayer> alert, int tag, int item) {
    alert->setTag(tag);
    alert->setUserValue(item);
    setScrollEnabled(false);
    addChild(alert, kAlertZ, tag);
}

void SelectLayer::checkMark(Item& item) {
    const int price = item.content->intForKey("price");
    // Payment comes before the tick, so an item is never marked without its gold being taken. On
    // failure it stays unticked and the alert remembers it for another try after the shop.
    if (!JxCommonUtil::payMoney("gold", price)) {
        auto alert = GoldAlert::create();
        alert->setDelegate(this);
        alert->setPosition(common().ccspZero());
        alert->setScale(S());
        showAlert(alert, kGoldAlertTag, item.index);
        return;
    }
    refreshGold();
    setTickShown(item, true);
    app().playEffect("sound/wear_item.mp3");
}

// Gives back the full price, so it must be called only for a ticked item; on any other it would
// create gold. Both callers test this first.
void SelectLayer::unCheckMark(Item& item) {
    JxCommonUtil::addGoldMoney(item.content->intForKey("price"));
    refreshGold();
    setTickShown(item, false);
    app().playEffect("sound/takeoff_item.mp3");
}

void SelectLayer::unCheckMarkAll() {
    for (Item& item : items_)
        if (item.ticked) unCheckMark(item);
}

// The shop opens one layer above the alerts. The alert that led to it stays underneath and still
// holds the item index for when the shop closes.
void SelectLayer::openMoneyShop(int tag, int type, int need) {
    ItemBoard::openMoneyShop(*this, this, tag, kAlertZ + 1, type, need);
    setScrollEnabled(false);
}

void SelectLayer::closeShop(MoneyShopLayer* shop) {
    // Keeps the shop alive while it is being removed. Callers read its tag before this call, since
    // the shop may be gone afterwards.
    RefPtr<MoneyShopLayer> keep(shop);
    shop->removeFromParent();
    refreshGold();
}

void SelectLayer::plusMenuAction(Ref*) {
    openMoneyShop(kPlusShopTag, 0, 0);
    app().playEffect("sound/click.mp3");
}

void SelectLayer::upgradeAction(Ref*) {
    // The two flags exclude each other: no upgrade once the start is under way, and no start until
    // doneItemUpgradeLayer has run.
    if (upgrading_ || starting_) return;
    upgrading_ = true;
    // A drop from menuDown may still be running and would pull against the move upwards.
    board_->stopAllActions();
    board_->runAction(MoveTo::create(0.4f, boardAbove()));
    // The board is out of sight after 0.4 s; the upgrade layer follows at 0.7 s.
    runAction(Sequence::create(DelayTime::create(0.7f), CallFunc::create([this] { upgradeRealAction(); })));
    app().playEffect("sound/click.mp3");
}

void SelectLayer::upgradeRealAction() {
    if (Item* touched = itemFor(touchedItem_))
        for (Node* picture : {touched->button->getNormalImage(), touched->button->getSelectedImage()})
            if (Node* outline = picture->getChildByTag(kOutlineTag)) outline->setVisible(false);
    touchedItem_ = -1;
    // Refunds the ticks now, because the list is rebuilt after the upgrade and would forget them.
    // The gold is also back in the player's hands for buying upgrades.
    unCheckMarkAll();
    auto upgrade = ItemUpgradeLayer::create();
    upgrade->setDelegate(this);
    addChild(upgrade, kAlertZ, kUpgradeTag);
}

void SelectLayer::doneItemUpgradeLayer(ItemUpgradeLayer*) {
    upgrading_ = false;
    // Rebuilt while the board is still above the screen, so it comes down showing the new levels.
    makeItemMenu();
    menuDown();
}

void SelectLayer::unlock(Item& item) {
    // Recorded in the status as well as in the item, so the next makeItemMenu finds it open
    // whatever the player's level.
    item.status->setText("isPurchased", "1");
    item.available = true;
    item.status->setText("isLive", "1");
    // The locked pictures have no price, tick or outline to switch on, so both are made anew.
    item.button->setNormalImage(itemPicture(item, false));
    item.button->setSelectedImage(itemPicture(item, true));
    updateForUnlock();
    app().playEffect("sound/use_lock_item.mp3");
}

void SelectLayer::updateForUnlock() {
    auto indicator = ActivityIndicaterLayer::create();
    indicator->setScale(S());
    addChild(indicator, kAlertZ + 2, kIndicatorTag);
    // Either answer removes the indicator. A failed save keeps the unlock in place and offers a
    // retry, which repeats the save but not the payment.
    JxCommonUtil::updatePrivateData(guard_.wrap([this](int) { removeChildByTag(kIndicatorTag); }),
                                    guard_.wrap([this](const std::string&, const std::string&, int) {
                                        removeChildByTag(kIndicatorTag);
                                        showAlert(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this, kUnlockRetryTag),
                                                  kUnlockRetryTag, 0);
                                    }),
                                    -1);
}

void SelectLayer::buildSelection() {
    // Done before anything is added, so that the picks of an earlier game are not carried over.
    app().resetItemSelection(JxCommonUtil::getItemLevel(5));
    Array& selected = *app().selectedItemArray;
    for (const Item& item : items_) {
        if (!item.ticked) continue;
        const int level = item.status ? item.status->intForKey("itemLevel") : 0;
        // Items with an ani4Play entry are passed on with index and level. The two named items
        // switch on a flag instead, and any other ticked item adds nothing.
        if (item.content->hasKey("ani4Play")) selected.addObject(selection(item.index, level));
        else if (item.index == kStartBonusItem) app().startBonusItemOn = true;
        else if (item.index == kHintItem) app().hintItemOn = true;
    }
}

void SelectLayer::startAction(Ref*) {
    if (starting_ || upgrading_) return;
    // Stays set through the save, its retries and the mission layer, so the picks cannot change
    // after buildSelection has read them.
    starting_ = true;
    auto lock = common().lockMenu("clearBackground");
    // Lies above the board but below the alerts and the mission layer, which therefore can still
    // be pressed.
    addChild(lock, kAlertZ - 1);
    buildSelection();
    setScrollEnabled(false);
    app().playEffect("sound/click.mp3");
    updateForStart();
}

// The mission layer opens only after a successful save. A failure offers a retry that comes back
// here and uses the selection already built.
void SelectLayer::updateForStart() {
    JxCommonUtil::updatePrivateData(
        guard_.wrap([this](int) {
            auto mission = MissionLayer::create();
            mission->setDelegate(this);
            addChild(mission, kAlertZ, kMissionTag);
        }),
        guard_.wrap([this](const std::string&, const std::string&, int) {
            addChild(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this, kStartRetryTag), kAlertZ,
                     kStartRetryTag);
        }),
        kStartSaveTag);
}

void SelectLayer::doneMissionLayer(int missionIndex) {
    app().stopBackgroundMusic();
    // The mission index and the tutorial flag are set before PlayLayer::scene() is called, so they
    // are in place when the game is built. Pushing leaves this scene on the stack beneath it.
    if (Dictionary* own = GameUserInfo::getInstance().privateDic.get()) own->setInt("missionIndex", missionIndex);
    app().isTutorialPlay = false;
    Director::getInstance().pushScene(PlayLayer::scene());
}

void SelectLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Held because the alert is removed from its parent below and may have no other owner.
    RefPtr<AlertLayer> keep(alert);
    const int tag = alert->getTag();
    // Null when the alert belongs to no listed item. The two retry cases do not use it.
    Item* item = itemFor(alert->getUserValue());
    const bool yes = button == AlertLayer::kYesButton;
    auto close = [&] {
        alert->removeFromParent();
        setScrollEnabled(true);
    };
    switch (tag) {
        case kGoldAlertTag:
            if (!yes || !item) return close();
            // Passes the shop the gold still lacking: price 500 with 320 in hand gives 180, and
            // never less than 0. The gold alert stays open beneath, because moneyShopLayerSelect
            // reads the item from it.
            openMoneyShop(kTickShopTag, 0, std::max(0, item->content->intForKey("price") - JxCommonUtil::getGoldMoney()));
            return;
        case kUnlockAlertTag:
            if (!yes || !item) return close();
            if (JxCommonUtil::payMoney("dia", item->content->intForKey("unlockPrice"))) {
                close();
                unlock(*item);
                return;
            }
            {
                // Too few diamonds: the unlock alert is left open under this one, so the purchase
                // can be taken up again after the shop.
                auto lack = DiamondAlert::create();
                lack->setDelegate(this);
                lack->setPosition(common().ccspZero());
                lack->setScale(S());
                showAlert(lack, kDiamondAlertTag, item->index);
            }
            return;
        case kDiamondAlertTag:
            if (yes) {
                openMoneyShop(kUnlockShopTag, 2, 0);
                return;
            }
            // Refusing more diamonds also refuses the unlock. The alert beneath is answered with
            // No, which closes it and turns scrolling back on.
            alert->removeFromParent();
            if (auto* unlockAlert = dynamic_cast<AlertLayer*>(getChildByTag(kUnlockAlertTag)))
                alertButtonAction(unlockAlert, AlertLayer::kNoButton);
            return;
        case kUnlockRetryTag:
            close();
            updateForUnlock();
            return;
        case kStartRetryTag:
            // Scrolling stays off here, unlike after close(), because the game is still being
            // started.
            alert->removeFromParent();
            updateForStart();
            return;
        default:
            close();
    }
}

// The shop was left without a choice, so the purchase that led to it is dropped along with its
// alerts. For an unlock the No answer already turns scrolling back on, hence the early return.
void SelectLayer::moneyShopLayerExit(MoneyShopLayer* shop) {
    const int tag = shop->getTag();
    closeShop(shop);
    if (tag == kTickShopTag) removeChildByTag(kGoldAlertTag);
    if (tag == kUnlockShopTag) {
        removeChildByTag(kDiamondAlertTag);
        if (auto* unlockAlert = dynamic_cast<AlertLayer*>(getChildByTag(kUnlockAlertTag)))
            return alertButtonAction(unlockAlert, AlertLayer::kNoButton);
    }
    setScrollEnabled(true);
}

void SelectLayer::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    const int tag = shop->getTag();
    closeShop(shop);
    if (tag == kTickShopTag) {
        auto* alert = dynamic_cast<AlertLayer*>(getChildByTag(kGoldAlertTag));
        // The item has to be read from the gold alert before that alert is removed.
        Item* item = alert ? itemFor(alert->getUserValue()) : nullptr;
        removeChildByTag(kGoldAlertTag);
        // Tries the payment again. If the gold still falls short, checkMark puts up a new gold
        // alert.
        if (item) checkMark(*item);
    }
    if (tag == kUnlockShopTag) {
        removeChildByTag(kDiamondAlertTag);
        // Answers the waiting unlock alert with Yes, which repeats the payment. With too few
        // diamonds this leads to the diamond alert once more.
        if (auto* unlockAlert = dynamic_cast<AlertLayer*>(getChildByTag(kUnlockAlertTag)))
            return alertButtonAction(unlockAlert, AlertLayer::kYesButton);
    }
    // Scrolling returns only when no alert is up, since the second try at ticking may just have
    // opened one.
    if (!getChildByTag(kGoldAlertTag) && !getChildByTag(kUnlockAlertTag)) setScrollEnabled(true);
}
