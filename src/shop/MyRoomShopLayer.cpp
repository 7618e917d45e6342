/*
 * Fills in the wardrobe shop's hooks for accessories: which goods are listed, how worn and bought
 * ones are kept through JxCommonUtil, and how the king and his defence are drawn. The base class
 * builds the board, calls the preview and power hooks, and later passes a touched row to
 * selectRow(). That changes the worn slot first, then redraws preview, list and defence from it. A
 * put-on or a saved purchase also goes through showWorn(), which starts a flash that update()
 * fades.
 */
#include "shop/MyRoomShopLayer.h"

#include <algorithm>

#include "app/GameApplication.h"
#include "engine/scene/Sprite.h"
#include "profile/JxCommonUtil.h"
#include "ui/Common.h"
#include "ui/StrokeLabel.h"

namespace {

constexpr const char* kWearSound = "sound/wear_item.mp3";
constexpr const char* kTakeOffSound = "sound/takeoff_item.mp3";

Point at(float x, float y) { return Common::ccnp(x, y); }

} // namespace

const char* const MyRoomShopLayer::kSlots[5] = {"WC", "WW", "WT", "WG", "WH"};

// build() calls virtual hooks of this class, so it has to run after construction; from the base
// constructor they would not reach these overrides. The scheduled update drives the fade of the
// power picture.
RefPtr<MyRoomShopLayer> MyRoomShopLayer::create() {
    auto layer = makeRef<MyRoomShopLayer>();
    layer->build();
    layer->scheduleUpdate();
    return layer;
}

MyRoomShopLayer::MyRoomShopLayer()
    : WardrobeShopLayer({"myroom_shop_board.png", "myroom_shop_board_left_string.png",
                         "myroom_shop_board_right_string.png", "weapon_shop_button", "buy_accessory_%s.png",
                         "plus_mark", Common::ccnp(175, 265), false, 6, 7}) {}

const Array* MyRoomShopLayer::goodsTable() const { return ContentTables::accessories(); }

// Listed from the player's level on; the list's entries learn their content position.
bool MyRoomShopLayer::offers(const Dictionary* entry) const {
    // The level is read at the time of the call, and build() asks once per entry, so a level
    // gained while the shop is open does not change the list.
    if (!entry || !ContentTables::isAccessoryOffered(entry, JxCommonUtil::getLevel())) return false;
    const Array* table = goodsTable();
    // The entry is found by pointer, not by content, so it must come from goodsTable() itself. The
    // third entry of the table, for example, gets index 2.
    for (std::size_t i = 0; i < table->count(); ++i)
        if (table->dictionaryAtIndex(i) == entry) const_cast<Dictionary*>(entry)->setInt("index", static_cast<int>(i));
    return true;
}

// Entries here are positions in the goods table, counted from 0, while the number stored for a
// slot is the entry plus 1, with 0 for an empty slot.
bool MyRoomShopLayer::isWorn(int entry) const { return JxCommonUtil::isWearedAccessory(entry); }
bool MyRoomShopLayer::isPurchased(int entry) const { return JxCommonUtil::isPurchasedAccessory(entry); }
bool MyRoomShopLayer::markPurchased(int entry) { return JxCommonUtil::purchaseAccessory(entry); }
Dictionary* MyRoomShopLayer::wornDic() const { return JxCommonUtil::getWearAccessoryDic(); }
void MyRoomShopLayer::setWorn(const std::string& slot, int number) { JxCommonUtil::setWearedAccessory(slot, number); }
RefPtr<SpriteFrame> MyRoomShopLayer::wornFrame(const std::string& slot) const {
    return JxCommonUtil::makeAccessoryFrame(slot);
}

void MyRoomShopLayer::makePreview(Node* board) {
    auto character = Sprite::createWithSpriteFrameName("character_" + JxCommonUtil::getKingName() + "_at_shopboard.png");
    character->setPosition(at(240, 75));
    board->addChild(character, 1);
    for (const char* slot : kSlots) {
        auto sprite = Sprite::createWithSpriteFrame(wornFrame(slot));
        sprite->setPosition(at(240, 75));
        board->addChild(sprite, 1);
        // Registering the sprite under its slot lets refreshPreview() swap its picture later
        // without rebuilding the board.
        setPreview(slot, sprite);
    }
    auto light = Sprite::createWithSpriteFrameName("light_at_shopboard.png");
    light->setPosition(at(240, 105));
    light->setScale(1.2f);
    board->addChild(light, 1);
}

void MyRoomShopLayer::makePowerDisplay(Node* board) {
    board->addChild(abilityAnimation("defense_ability_shield_ani", at(220, 150)), 2);
    auto total = StrokeLabel::create("", "zumblo.ttf", 36, Color3B::white(), {20, 57, 90}, 2);
    total->setAnchorPoint({0.5f, 0});
    total->setPosition(at(267, 140));
    board->addChild(total, 2, kDefenceLabelTag);
    auto bonus = Sprite::createWithSpriteFrameName("defense_plus_1.png");
    bonus->setPosition(at(250, 185));
    // Invisible until showWorn() starts a flash; update() sets the opacity from then on.
    bonus->setOpacity(0);
    board->addChild(bonus, 2, kPowerBonusTag);
    refreshDefence();
}

void MyRoomShopLayer::refreshDefence() {
    if (auto* label = dynamic_cast<StrokeLabel*>(boardLayer()->getChildByTag(kDefenceLabelTag)))
        label->setString(std::to_string(JxCommonUtil::getSumOfAccessoryDefencePower(false)));
}

// Toggles the row's goods without any payment. The caller has already turned away rows without an
// entry, which is why the dictionary is used unchecked.
void MyRoomShopLayer::selectRow(int row) {
    int entry = entryOfRow(row);
    const Dictionary* e = entryDic(entry);
    std::string slot = e->textForKey("category");
    if (isWorn(entry)) {
        setWorn(slot, 0);
        refreshPreview(slot);
        reloadList();
        GameApplication::getInstance().playEffect(kTakeOffSound);
    } else {
        // A slot holds one number, so this also replaces whatever was worn there. Entry 5 is
        // stored as 6. The slot is set before the redraws because preview and list both read it
        // back.
        setWorn(slot, entry + 1);
        refreshPreview(slot);
        reloadList();
        showWorn(e);
    }
    refreshDefence();
}

void MyRoomShopLayer::showWorn(const Dictionary* entry) {
    if (auto* bonus = dynamic_cast<Sprite*>(boardLayer()->getChildByTag(kPowerBonusTag)))
        bonus->setDisplayFrameWithName("defense_plus_" + entry->textForKey("power") + ".png");
    // The flash starts above full opacity to hold the picture: 600 falling by 300 a second stays
    // at or above 255 for 1.15 seconds, then fades out over the remaining 0.85.
    powerFlash_ = kFlashStart;
    // A step of zero time shows the picture at once instead of on the next frame.
    update(0);
    GameApplication::getInstance().playEffect(kWearSound);
    refreshDefence();
}

void MyRoomShopLayer::update(float dt) {
    // Clamped at 0 here and at 255 below, since the opacity is a single byte: after 1.5 seconds a
    // flash stands at 150, and after 2 it rests at 0.
    powerFlash_ = std::max(0.0f, powerFlash_ - kFlashFadePerSecond * dt);
    if (Node* bonus = boardLayer() ? boardLayer()->getChildByTag(kPowerBonusTag) : nullptr)
        bonus->setOpacity(static_cast<std::uint8_t>(std::min(255.0f, powerFlash_)));
}

// A king without a colour wears the default one: it is bought with the profile.
void MyRoomShopLayer::normaliseWorn() {
    if (JxCommonUtil::getWearIndex("WC") == 0) setWorn("WC", JxCommonUtil::getDefaultWearColorIndex());
}

void MyRoomShopLayer::tellExit(bool move) {
    // The delegate is optional; without one the shop closes its board and tells nobody.
    if (delegate_) delegate_->myRoomShopLayerExit(this, move);
}
