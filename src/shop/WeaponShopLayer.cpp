/*
 * Supplies the weapon goods, pictures and wear rules that the shared wardrobe screen asks for
 * through its hooks. A touch on a row changes the worn weapon through JxCommonUtil at once, and
 * the preview, list and attack picture are redrawn after it. The index selected at construction is
 * kept so that trial weapons can be undone on leaving.
 */
#include "shop/WeaponShopLayer.h"

#include "app/GameApplication.h"
#include "engine/scene/Sprite.h"
#include "profile/JxCommonUtil.h"
#include "ui/Common.h"

namespace {

constexpr const char* kWearSound = "sound/wear_item.mp3";
constexpr const char* kSlot = "WP";

Point at(float x, float y) { return Common::ccnp(x, y); }

} // namespace

RefPtr<WeaponShopLayer> WeaponShopLayer::create() {
    auto layer = makeRef<WeaponShopLayer>();
    // build() needs this class's hooks, which a base constructor could not reach yet, so it runs
    // on the finished object.
    layer->build();
    return layer;
}

WeaponShopLayer::WeaponShopLayer()
    : WardrobeShopLayer({"weapon_shop_board.png", "weapon_shop_board_left_string.png",
                         "weapon_shop_board_right_string.png", "myroom_shop", "buy_weapon_%s.png", "diamond_plus_mark",
                         Common::ccnp(186, 265), true, 7, 6}),
      weaponOnEntry_(JxCommonUtil::getIndexOfSelectedWeapon()) {}

const Array* WeaponShopLayer::goodsTable() const { return ContentTables::weapons(); }
bool WeaponShopLayer::isWorn(int entry) const { return JxCommonUtil::isWearedWeapon(entry); }
bool WeaponShopLayer::isPurchased(int entry) const { return JxCommonUtil::isPurchasedWeapon(entry); }
bool WeaponShopLayer::markPurchased(int entry) { return JxCommonUtil::purchaseWeapon(entry); }
Dictionary* WeaponShopLayer::wornDic() const { return JxCommonUtil::getWearWeaponDic(); }
void WeaponShopLayer::setWorn(const std::string& slot, int number) { JxCommonUtil::setWearedWeapon(slot, number); }
RefPtr<SpriteFrame> WeaponShopLayer::wornFrame(const std::string& slot) const {
    return JxCommonUtil::makeWeaponFrame(slot);
}

void WeaponShopLayer::makePreview(Node* board) {
    auto weapon = Sprite::createWithSpriteFrame(wornFrame(kSlot));
    weapon->setPosition(at(240, 70));
    board->addChild(weapon, 1);
    setPreview(kSlot, weapon);
}

void WeaponShopLayer::makePowerDisplay(Node* board) {
    board->addChild(abilityAnimation("attack_ability_sword_ani", at(220, 130)), 2);
    auto bonus = Sprite::createWithSpriteFrameName("attack_plus_1.png");
    bonus->setPosition(at(260, 130));
    // showAttack finds the sprite by this tag, so it must be on the board before the call below.
    board->addChild(bonus, 2, kPowerBonusTag);
    showAttack(JxCommonUtil::getWeaponDic());
}

// The power text goes into the frame name unchanged: "3" gives attack_plus_3.png, and a null entry
// gives attack_plus_0.png.
void WeaponShopLayer::showAttack(const Dictionary* entry) {
    if (auto* bonus = dynamic_cast<Sprite*>(boardLayer()->getChildByTag(kPowerBonusTag)))
        bonus->setDisplayFrameWithName("attack_plus_" + (entry ? entry->textForKey("power") : "0") + ".png");
}

// The carried weapon stays carried: a touch only carries another one.
void WeaponShopLayer::selectRow(int row) {
    int entry = entryOfRow(row);
    if (isWorn(entry)) return;
    // setWorn counts from 1 while entries count from 0, so entry 4 is worn as 5. It must precede
    // the redraws, which show what is worn.
    setWorn(kSlot, entry + 1);
    refreshPreview(kSlot);
    reloadList();
    showWorn(entryDic(entry));
}

void WeaponShopLayer::showWorn(const Dictionary* entry) {
    showAttack(entry);
    GameApplication::getInstance().playEffect(kWearSound);
}

void WeaponShopLayer::beforeLeavingWithTryOns() {
    // The index goes back as getIndexOfSelectedWeapon gave it, without the + 1 that selectRow
    // adds.
    JxCommonUtil::setIndexOfSelectedWeapon(weaponOnEntry_);
    refreshPreview(kSlot);
}

void WeaponShopLayer::tellExit(bool move) {
    if (delegate_) delegate_->weaponShopLayerExit(this, move);
}
