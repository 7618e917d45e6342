/*
 * Builds the player's room, with a row of king buttons below and an info board that slides in from
 * above, and runs the shops and alerts laid over them. The board goes up before a shop opens or
 * the scene is popped, and comes down again when a shop closes for good. Choosing a king changes
 * the profile first and then saves it; the light, the circle and the board follow when the save
 * succeeds, and a failed save is repeated without repeating the change. Buying a king can lead
 * from the buy alert through the diamond alert into the money shop and back to the same purchase.
 * The profile behind JxCommonUtil is the shared state, and the methods read it afresh instead of
 * passing it along.
 */
#include "shop/MyRoomLayer.h"

#include <algorithm>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "host/HostOperations.h"
#include "play/ReplayShelf.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MoneyShopPage.h"
#include "shop/MyRoomShopLayer.h"
#include "shop/WeaponShopLayer.h"
#include "social/FriendCodeView.h"
#include "social/ImageDownloader.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/PriceTag.h"
#include "ui/DiamondAlert.h"
#include "ui/Gauge.h"
#include "ui/PanelSlide.h"
#include "ui/RoundGauge.h"
#include "ui/TouchDownMenu.h"

namespace {

// The money shop and the unlock animation use kAlertZ + 1, because both start while an alert is
// still showing.
constexpr int kBoardZ = 10;
constexpr int kShopZ = 20;
constexpr int kAlertZ = 30;
constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kUnlockSound = "sound/unlock_character.mp3";
// Used as a tint, 100 of 255 leaves about 39 % of each colour channel.
constexpr Color3B kDark{100, 100, 100};

GameApplication& app() { return GameApplication::getInstance(); }
const Common& common() { return Common::sharedUtil(); }
Point at(float x, float y) { return Common::ccnp(x, y); }
const Array* kings() { return ContentTables::kings(); }
int kingCount() { return static_cast<int>(kings()->count()); }

RefPtr<Sprite> picture(const std::string& name, Point position, float scale = 1) {
    auto sprite = Sprite::createWithSpriteFrameName(name);
    sprite->setPosition(position);
    sprite->setScale(scale);
    return sprite;
}

// Art drawn for 640 x 960 stretched over the window.
void stretchToWindow(Node* node) {
    // The two factors differ when the window has another shape than the art, so the picture is
    // distorted to fill it instead of leaving bars.
    node->setScaleX(common().horizontalFactor());
    node->setScaleY(common().verticalFactor());
}

// Places by the corner and not by the centre, so a layer drawn on the same canvas as its base
// falls exactly over it.
void layOver(Node* base, RefPtr<Sprite> sprite) {
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition({0, 0});
    base->addChild(sprite);
}

// The dressed king; darkened (all but its colour) for the pressed look.
RefPtr<Sprite> makeCharacterSprite(bool darkened) {
    auto base = Sprite::createWithSpriteFrameName("wear_yellowcolor_" + JxCommonUtil::getKingName() + ".png");
    base->setScale(0.7f);
    // Each worn part becomes a child of the base and is tinted by itself, which is what lets WC
    // keep its colour when the rest goes dark.
    for (const char* slot : MyRoomShopLayer::kSlots) {
        auto worn = JxCommonUtil::makeAccessory(slot);
        if (darkened && std::string(slot) != "WC") worn->setColor(kDark);
        layOver(base.get(), worn);
    }
    if (darkened) base->setColor(kDark);
    return base;
}

RefPtr<Sprite> makeWeaponSprite(bool darkened) {
    auto weapon = JxCommonUtil::makeWeapon("WP");
    weapon->setScale(0.7f);
    if (darkened) weapon->setColor(kDark);
    return weapon;
}

// A button whose pressed picture is the normal one moved down a point and darkened.
RefPtr<Menu> pictureButton(RefPtr<Sprite> (*make)(bool), int itemTag, Point position, MenuItem::Callback callback) {
    // The look is made twice because a node can hang under only one parent, and the normal and
    // pressed pictures are separate children. That is why the maker is passed and not a finished
    // sprite.
    auto pressed = make(true);
    pressed->setPosition({0, -2});
    auto item = MenuItemSprite::create(make(false), pressed, std::move(callback));
    item->setTag(itemTag);
    auto menu = Menu::create(item);
    menu->setPosition(position);
    return menu;
}

// "a/m" on a gauge; nothing to reach (m = 0) shows empty.
void showPower(Node* board, int gaugeTag, int labelTag, int value, int max) {
    // The gauge is clamped but the label is not: 30 of 120 gives a rate of 0.25 and "30/120",
    // while 150 of 120 gives a full gauge and "150/120". The test for max also avoids a division
    // by zero.
    if (auto* gauge = dynamic_cast<Gauge*>(board->getChildByTag(gaugeTag)))
        gauge->setRate(max > 0 ? std::clamp(static_cast<float>(value) / static_cast<float>(max), 0.0f, 1.0f) : 0.0f);
    if (auto* label = dynamic_cast<Label*>(board->getChildByTag(labelTag)))
        label->setString(std::to_string(value) + "/" + std::to_string(max));
}

} // namespace

RefPtr<Scene> MyRoomLayer::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

RefPtr<MyRoomLayer> MyRoomLayer::create() {
    auto layer = makeRef<MyRoomLayer>();
    layer->makeScreen();
    return layer;
}

MyRoomLayer::~MyRoomLayer() {
    // Set only while a picture is on its way, since completionHandler clears it. Without the
    // cancel, the download could report to a layer that is gone.
    if (download_) download_->cancel();
}

// ---------------------------------------------------------------- building

void MyRoomLayer::makeScreen() {
    // The sprites below are asked for by frame name, so the sheets have to be loaded before them.
    Common::loadImage("myRoom.plist", this);
    Common::loadImage("myRoomAnimation.plist", this);
    for (const char* sheet : {"common.plist", "mainMenu.plist", "mainAccessory.plist"}) Common::loadImage(sheet, this);
    const Common& c = common();
    auto background = picture("myroom_background.png", c.ccsp(160, 240));
    stretchToWindow(background.get());
    addChild(background, -10);
    makeMenu();
    makeMyInfo();
    setKeypadEnabled(true);
}

// The state "01" is the chosen king, "02" an owned one and "02_nonsale" one still to be bought.
// For an imageName of "lion" the chosen button would be "myroom_lion_01.png".
std::string MyRoomLayer::kingButtonFrame(int king, const std::string& state) {
    const Dictionary* entry = kings()->dictionaryAtIndex(static_cast<std::size_t>(king));
    return "myroom_" + (entry ? entry->textForKey("imageName") : std::string()) + "_" + state + ".png";
}

void MyRoomLayer::makeMenu() {
    const Common& c = common();
    int current = JxCommonUtil::getKingIndex();
    auto menu = TouchDownMenu::create();
    for (int i = 0; i < kingCount(); ++i) {
        std::string state = i == current ? "01" : JxCommonUtil::isActiveKing(i) ? "02" : "02_nonsale";
        std::string frame = kingButtonFrame(i, state);
        auto item = MenuItemSprite::create(Sprite::createWithSpriteFrameName(frame), Sprite::createWithSpriteFrameName(frame));
        item->setTarget(this, menu_selector(&MyRoomLayer::itemSelectAction));
        // King 0 gets tag 1; the lookups by king add the 1 and itemSelectAction takes it off.
        item->setTag(i + 1);
        item->setScale(c.screenScale());
        menu->addChild(item, 0, i + 1);
    }
    // One pixel of the 640 wide art, scaled to the window: a width of 1280 gives a gap of 2.
    menu->alignItemsHorizontallyWithPadding(c.screenSize().width / 640);
    menu->setPosition(c.ccfp(160, 65));
    addChild(menu, 0, kKingMenuTag);

    // The beam moves 73 to the right per king: -45 for king 0, 101 for king 2. changeCharacterEnd
    // repeats this formula, so the two must be changed together.
    auto light = picture("lighting.png", c.ccfp(73.0f * current - 45, 0));
    light->setAnchorPoint({0, 0});
    stretchToWindow(light.get());
    // Adds light as 1 - (1 - a)(1 - b), which brightens without running past white: 0.5 over 0.6
    // gives 0.8.
    light->setBlendFunc({BlendFunc::OneMinusDstColor, BlendFunc::One});
    addChild(light, 1);
    lightSprite_ = light.get();
    // kingButtonPosition finds the menu by its tag and reads the laid out items, so the circle can
    // be placed only after the menu has been aligned and added.
    auto circle = picture("lighting_circle_character_bottom.png", kingButtonPosition(current));
    stretchToWindow(circle.get());
    circle->setBlendFunc({BlendFunc::OneMinusDstColor, BlendFunc::One});
    addChild(circle, -1);
    circleSprite_ = circle.get();
}

void MyRoomLayer::makeMyInfo() {
    const Common& c = common();
    // Starts a window height above its resting place of 386.5, the same point to which menuUp
    // returns it.
    auto board = picture("myroom_board.png", c.ccsp(160, c.screenSize().height + 386.5f), c.screenScale());
    addChild(board, kBoardZ, kInfoBoardTag);
    infoBoard_ = board.get();
    for (const char* rope : {"myroom_board_left_string.png", "myroom_board_right_string.png"})
        layOver(board.get(), Sprite::createWithSpriteFrameName(rope));
    auto top = menu_selector(&MyRoomLayer::topButtonAction);
    board->addChild(Common::createSingleItemMenu("myroom_shop", this, top, at(30, 325), kShopButtonTag, 1), 2,
                    kShopButtonTag);
    board->addChild(Common::createSingleItemMenu("back_button", this, top, at(260, 325), kBackTag, 1), 2, kBackTag);

    const GameUserInfo& user = GameUserInfo::getInstance();
    // A downloaded picture arrives later through completionHandler; without an address the stock
    // picture goes in at once. Either way addPicture also adds the outline.
    if (!user.profileImageUrl.empty()) download_ = ImageDownloader::creatWithUrl(user.profileImageUrl, this, guard_);
    else addPicture(Sprite::createWithSpriteFrameName("picture00.png"));

    // fittedNickname measures with the same font name and size 28. If one is changed and not the
    // other, long names no longer fit the width.
    auto nickname = Label::create(fittedNickname(user.nickname, kNicknameWidth), "", 28);
    nickname->setColor({29, 67, 99});
    nickname->setAnchorPoint({0, 0});
    nickname->setPosition(at(104, 203));
    board->addChild(nickname, 2, kNicknameTag);
    // A public server's friend code under the name, to give to friends (touched, it is copied).
    if (auto code = FriendCodeView::create(at(104, 189), 18, {29, 67, 99})) board->addChild(code, 2, kFriendCodeTag);
    auto level = Label::create(std::to_string(JxCommonUtil::getLevel()), "BradBunR.ttf", 48);
    level->setAnchorPoint({0.5f, 0});
    level->setPosition(at(226, 183));
    board->addChild(level, 2);
    auto best = Label::create(Common::formatedString(user.getBestScore()), "BradBunR.ttf", 42);
    best->setAnchorPoint({0.5f, 0});
    best->setPosition(at(195, 139));
    board->addChild(best, 2);
    // With a kept best game, the score is a button that shows its replay (a small mark says so).
    if (FileUtils::isFileExist(ReplayShelf::player().bestPath())) {
        // The item has no picture of its own: the score label lies beneath it, and the item adds
        // the mark and a touch area over both.
        auto item = MenuItem::create([this](Ref* sender) { bestReplayAction(sender); });
        auto mark = Label::create("\u25B6", "", 28);
        mark->setColor({255, 226, 140});
        mark->setAnchorPoint({0, 0.5f});
        const Size box = best->getContentSize();
        mark->setPosition({box.width + 8, box.height / 2});
        item->addChild(mark);
        item->setContentSize({box.width + 8 + mark->getContentSize().width, box.height});
        item->setAnchorPoint({0.5f, 0});
        // The item is wider than the score, so its centre moves right by half the extra width to
        // keep the left edges together. With a score 100 wide and a mark 20 wide the item is 128
        // wide and moves 14, so its left edge is at 14 - 64 = -50, like that of the score.
        item->setPosition(at(195, 139) + Vec2{(8 + mark->getContentSize().width) / 2, 0});
        auto menu = Menu::create(item);
        menu->setPosition({0, 0});
        board->addChild(menu, 3, kBestReplayTag);
    }

    // The gauges start at 0 and their labels empty; updateMyInfo finds them by these tags and
    // fills them.
    struct PowerLook {
        float x;
        Color4B color;
        const char* cap;
        int gaugeTag, labelTag;
    };
    for (const PowerLook& look : {PowerLook{78, {255, 0, 0, 255}, "attack_level_cap.png", kAttackGaugeTag, kAttackLabelTag},
                                  PowerLook{191, {0, 0, 255, 255}, "shield_level_cap.png", kDefenceGaugeTag, kDefenceLabelTag}}) {
        board->addChild(Gauge::create(Common::ccnr(look.x, 99, 47, 15), 0, look.color), 1, look.gaugeTag);
        board->addChild(picture(look.cap, at(look.x + 12, 105)), 2);
        auto label = Label::create("", "zumblo.ttf", 22);
        label->setAnchorPoint({0.5f, 0});
        label->setPosition(at(look.x + 27, 102));
        board->addChild(label, 3, look.labelTag);
    }
    // The percentage becomes a rate, 35 giving 0.35. Level, best score and this bar are read once,
    // when the layer is built; updateMyInfo does not renew them.
    board->addChild(RoundGauge::create(Common::ccnr(110, 184, 80, 10), JxCommonUtil::getLevelPointPercent() / 100.0f), 1);
    // Over the bar, under the level number that stands on its disc.
    board->addChild(picture("star_with_cap_to_level.png", at(148, 190)), 1);
}

std::string MyRoomLayer::fittedNickname(const std::string& nickname, float width) {
    // Drops one character per round until the text with its dots fits. A name "ABCDE" that is too
    // wide becomes "ABCD...", then "ABC...", and so on; a name that fits comes back unchanged.
    std::string text = nickname;
    auto label = Label::create(text, "", 28);
    while (label->getContentSize().width > width && !text.empty()) {
        // The dots of the last round come off first, otherwise the next cut would take a dot
        // instead of a letter.
        if (text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0) text.resize(text.size() - 3);
        // Cuts where the last character begins, so a character of several bytes goes as a whole
        // and the text stays well-formed.
        text.resize(Common::offsetOfLastUTF8Char(text));
        text += "...";
        label->setString(text);
        // When even the dots are too wide there is nothing left to drop, and without this the loop
        // would not end.
        if (text == "...") break;
    }
    return text;
}

void MyRoomLayer::addPicture(RefPtr<Sprite> sprite) {
    // A null sprite means that no picture could be had. The outline is added regardless and lies
    // one level above the picture.
    if (sprite) {
        sprite->setPosition(at(64.5f, 204));
        sprite->setScale(0.8f);
        infoBoard_->addChild(sprite, 1, kPictureTag);
    }
    auto outline = picture("picture_outline_on_profile.png", at(0, -14));
    outline->setAnchorPoint({0, 0});
    infoBoard_->addChild(outline, 2);
}

void MyRoomLayer::completionHandler(ImageDownloader* downloader) {
    const Image* image = downloader->getImage();
    download_ = nullptr;
    // Each way out of this method calls addPicture, so the board gets its outline even when the
    // image or the texture fails.
    if (!image) {
        addPicture(nullptr);  // the outline alone
        return;
    }
    auto texture = Texture2D::createWithImage(*image, "my_room_picture");
    if (!texture) {
        Log::warning("create texture fail");
        addPicture(nullptr);
        return;
    }
    addPicture(Sprite::createWithTexture(texture));
}

// ---------------------------------------------------------------- the info board

void MyRoomLayer::updateMyInfo() {
    auto top = [this](Ref* sender) { topButtonAction(sender); };
    // The king and weapon buttons are rebuilt and not altered, because their pictures are put
    // together from what is worn now. The old ones go first so that the tags stay unique.
    infoBoard_->removeChildByTag(kCharacterMenuTag);
    infoBoard_->addChild(pictureButton(&makeCharacterSprite, kCharacterItemTag, at(98, 78), top), 2, kCharacterMenuTag);
    infoBoard_->removeChildByTag(kWeaponMenuTag);
    infoBoard_->addChild(pictureButton(&makeWeaponSprite, kWeaponItemTag, at(218, 63), top), 2, kWeaponMenuTag);
    showPower(infoBoard_, kAttackGaugeTag, kAttackLabelTag, JxCommonUtil::getCurrentAttackPower(),
              JxCommonUtil::getMaxAttackPower());
    showPower(infoBoard_, kDefenceGaugeTag, kDefenceLabelTag, JxCommonUtil::getCurrentDefencePower(true),
              JxCommonUtil::getMaxDefencePower());
}

void MyRoomLayer::bestReplayAction(Ref*) {
    if (!HostOperations::getInstance().playReplay(ReplayShelf::player().bestPath()))
        Log::info("my room: this device cannot show the replay of the best game");
}

void MyRoomLayer::onEnter() {
    Layer::onEnter();
    // Done on entering and not in makeScreen, so a return to this scene shows the current
    // equipment and drops the board again.
    updateMyInfo();
    menuDown();
}

void MyRoomLayer::menuDown() {
    infoBoard_->stopAllActions();
    PanelSlide::dropIn(infoBoard_, common().ccsp(160, 386.5f));
}

void MyRoomLayer::menuUp(std::function<void()> then) {
    // Stopping the running actions also discards the callback of an earlier slide. After a quick
    // double tap only the last request is carried out, and a menuDown in between cancels it.
    infoBoard_->stopAllActions();
    infoBoard_->runAction(Sequence::create(MoveTo::create(0.4f, common().ccsp(160, common().screenSize().height + 386.5f)),
                                           CallFunc::create(std::move(then))));
}

bool MyRoomLayer::boardIsDown() const {
    // Both conditions are needed: the height must equal the target used in menuDown, and nothing
    // may still be moving the board. The heights are compared exactly, so the 386.5 has to stay
    // the same in both places.
    return infoBoard_->getPosition().y == common().ccsp(0, 386.5f).y && infoBoard_->numberOfRunningActions() == 0;
}

void MyRoomLayer::topButtonAction(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    app().playEffect(kClick);
    switch (item->getTag()) {
    case kShopButtonTag:  // also the character button
    case kWeaponItemTag: {
        // The tag is copied for the callback, which runs after the slide; by then updateMyInfo may
        // have replaced the button.
        int which = item->getTag();
        menuUp([this, which] { openShop(which); });
        break;
    }
    case kBackTag: backButtonAction(sender); break;
    default: break;
    }
}

void MyRoomLayer::openShop(int which) {
    // Both shops share kShopTag, so one can be open at a time. Anything but kWeaponItemTag opens
    // the accessory shop.
    if (shop()) return;
    RefPtr<Layer> layer;
    if (which == kWeaponItemTag) {
        auto weapons = WeaponShopLayer::create();
        weapons->setDelegate(this);
        layer = weapons;
    } else {
        auto accessories = MyRoomShopLayer::create();
        accessories->setDelegate(this);
        layer = accessories;
    }
    layer->setScale(common().screenScale());
    layer->setAnchorPoint({0, 0});
    layer->setPosition(common().ccspZero());
    addChild(layer, kShopZ, kShopTag);
}

void MyRoomLayer::myRoomShopLayerExit(MyRoomShopLayer* shop, bool move) {
    // The shop has to be gone before openShop is called, which does nothing while one is present.
    // When the player moves to the other shop the board stays up; otherwise it comes down with the
    // renewed equipment.
    shop->removeFromParent();
    updateMyInfo();
    if (move) openShop(kWeaponItemTag);
    else menuDown();
}

void MyRoomLayer::weaponShopLayerExit(WeaponShopLayer* shop, bool move) {
    shop->removeFromParent();
    updateMyInfo();
    if (move) openShop(kShopButtonTag);
    else menuDown();
}

void MyRoomLayer::backButtonAction(Ref*) {
    app().playEffect(kClick);
    // The scene is popped in the callback, so the board is seen leaving before the room does.
    menuUp([] { Director::getInstance().popScene(); });
}

void MyRoomLayer::keyBackClicked() {
    // The key is ignored under a shop and while the board slides, so it cannot cut off an opening
    // shop or start a second exit. The null sender is fine because backButtonAction does not use
    // it.
    if (shop() || !boardIsDown()) return;
    backButtonAction(nullptr);
}

// ---------------------------------------------------------------- kings

Menu* MyRoomLayer::kingMenu() const { return dynamic_cast<Menu*>(getChildByTag(kKingMenuTag)); }

bool MyRoomLayer::kingButtonShows(int king, const std::string& state) const {
    // Compares the picture on display with the frame of the asked state, so it tells what the
    // player sees and not what the profile holds. A king without a button gives false.
    auto* item = kingMenu() ? dynamic_cast<MenuItemSprite*>(kingMenu()->getChildByTag(king + 1)) : nullptr;
    auto* normal = item ? dynamic_cast<Sprite*>(item->getNormalImage()) : nullptr;
    return normal && normal->isFrameDisplayed(SpriteFrameCache::getInstance().spriteFrameByName(kingButtonFrame(king, state)).get());
}

Point MyRoomLayer::kingButtonPosition(int king) const {
    Menu* menu = kingMenu();
    Node* item = menu ? menu->getChildByTag(king + 1) : nullptr;
    // Items are placed relative to their menu, so the two positions are added to get a point in
    // the layer, where the circle and the unlock animation are placed. Without the button the
    // menu's position serves, and without the menu the origin.
    if (!item) return menu ? menu->getPosition() : Point{};
    return {menu->getPosition().x + item->getPosition().x, menu->getPosition().y + item->getPosition().y};
}

void MyRoomLayer::setKingButton(int king, const std::string& state) {
    auto* item = kingMenu() ? dynamic_cast<MenuItemSprite*>(kingMenu()->getChildByTag(king + 1)) : nullptr;
    if (item) item->setNormalImage(Sprite::createWithSpriteFrameName(kingButtonFrame(king, state)));
}

void MyRoomLayer::itemSelectAction(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    // The buttons lie beneath the alerts and shops, so a tap is dropped while one of these is
    // open; otherwise a second purchase could begin over the first.
    if (!item || shop() || getChildByTag(kBuyKingAlert) || getChildByTag(kKingInfoAlert)) return;
    int king = item->getTag() - 1;
    Log::info("tag = %d", item->getTag());
    app().playEffect(kClick);
    // Three cases: the chosen king shows his info, an owned one is put on at once, and one not
    // owned brings the buy alert. The king's index travels as the alert's value.
    if (king == JxCommonUtil::getKingIndex()) {
        auto alert = AlertLayer::createWithBoardNameAtBase("character_info_board.png", 2, this, kKingInfoAlert);
        auto info = Sprite::createWithSpriteFrameName("character_info_board_of_" + JxCommonUtil::getKingName() + ".png");
        layOver(alert->getBoradSprite(), info);
        alert->setYesMenuPosition(at(205, 158));
        showAlert(alert, kKingInfoAlert, king);
    } else if (JxCommonUtil::isActiveKing(king)) {
        changeCharacterBegin(king);
    } else {
        auto alert = AlertLayer::createWithBoardNameAtBase("buy_character_board.png", 0, this, kBuyKingAlert);
        const Dictionary* entry = kings()->dictionaryAtIndex(static_cast<std::size_t>(king));
        if (entry) {
            // The king stands between the question and its price, both left readable.
            Sprite* board = alert->getBoradSprite();
            auto look = Sprite::createWithSpriteFrameName("character_" + entry->textForKey("imageName") + "_at_shopboard.png");
            look->setScale(0.7f);
            look->setPosition({board->getContentSize().width / 2, board->getContentSize().height * 0.52f});
            board->addChild(look);
            PriceTag::addToAlert(*alert, PriceTag::Currency::Diamond, entry->intForKey("price"), {0.5f, 0.2f});
        }
        showAlert(alert, kBuyKingAlert, king);
    }
}

void MyRoomLayer::showAlert(RefPtr<AlertLayer> alert, int tag, int value) {
    // Set here as well because DiamondAlert::create is not given a delegate, and its buttons have
    // to reach alertButtonAction.
    alert->setDelegate(this);
    alert->setUserValue(value);
    removeChildByTag(tag);
    addChild(alert, kAlertZ, tag);
}

void MyRoomLayer::changeCharacterBegin(int king) {
    // Must come before setKingIndex, since the profile is the only record of which button was the
    // chosen one. The new button gets its "01" in changeCharacterEnd, after the save.
    setKingButton(JxCommonUtil::getKingIndex(), "02");
    JxCommonUtil::setKingIndex(king);
    updateKingIndex();
}

void MyRoomLayer::updateKingIndex() {
    // Only sends what the profile holds. The retry comes here and not to changeCharacterBegin,
    // which would take the new king for the old one and mark his button "02".
    JxCommonUtil::updatePublicData(guard_.wrap([this](int) { changeCharacterEnd(); }),
                                   guard_.wrap([this](const std::string&, const std::string&, int) {
                                       showAlert(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this,
                                                                                        kKingSaveAlert),
                                                 kKingSaveAlert, 0);
                                   }),
                                   -1);
}

void MyRoomLayer::changeCharacterEnd() {
    // Reads the king from the profile and not from the request. If kings 1 and 3 are picked before
    // the first answer arrives, both answers mark king 3 and put the light at 73 * 3 - 45 = 174.
    int king = JxCommonUtil::getKingIndex();
    setKingButton(king, "01");
    lightSprite_->setPosition(common().ccfp(73.0f * king - 45, 0));
    circleSprite_->setPosition(kingButtonPosition(king));
    updateMyInfo();
}

void MyRoomLayer::characterPurchaseAction(int king) {
    const Dictionary* entry = kings()->dictionaryAtIndex(static_cast<std::size_t>(king));
    if (!entry) return;
    int price = entry->intForKey("price");
    int diamonds = JxCommonUtil::getDiamondMoney();
    Log::info("diaMoney = %d, price = %d", diamonds, price);
    // Having exactly the price is enough. When it is not reached, nothing has been changed yet,
    // and the buy alert stays beneath the diamond alert so the purchase can go on after the money
    // shop.
    if (diamonds < price) {
        auto alert = DiamondAlert::create();
        alert->setScale(common().screenScale());
        alert->setAnchorPoint({0, 0});
        alert->setPosition(common().ccspZero());
        showAlert(alert, kDiamondAlert, king);
        return;
    }
    // The old king's button is reset while getKingIndex still names him. Payment, unlocking and
    // choice then all take place before the save, so one request carries them together.
    setKingButton(JxCommonUtil::getKingIndex(), "02");
    JxCommonUtil::payMoney("dia", price);
    JxCommonUtil::activeIndexedKing(king);
    JxCommonUtil::setKingIndex(king);
    // The buy alert stays up until the unlock animation ends; with its buttons on, another yes
    // would pay the price again.
    if (auto* buy = dynamic_cast<AlertLayer*>(getChildByTag(kBuyKingAlert))) buy->setButtonEnabled(false);
    app().playEffect(kUnlockSound);
    kingPurchase();
}

void MyRoomLayer::kingPurchase() {
    // Sends and nothing else, so a retry after a failure does not take the diamonds a second time.
    JxCommonUtil::updateBothData(guard_.wrap([this](int) { onKingPurchaseComplete(); }),
                                 guard_.wrap([this](const std::string&, const std::string&, int) {
                                     showAlert(AlertLayer::createWithBoardNameAtBase(kConnectionBoard, 2, this,
                                                                                      kPurchaseSaveAlert),
                                               kPurchaseSaveAlert, 0);
                                 }),
                                 -1);
}

void MyRoomLayer::onKingPurchaseComplete() {
    int king = JxCommonUtil::getKingIndex();
    auto unlock = Sprite::createWithSpriteFrameName(Common::frameName("unlock_character_ani", 1));
    unlock->setPosition(kingButtonPosition(king));
    unlock->setScale(1.3f * common().screenScale());
    unlock->setBlendFunc({BlendFunc::OneMinusDstColor, BlendFunc::One});
    unlock->runAction(Sequence::create(Common::createAnimate("unlock_character_ani", 40, 0.05f),
                                       CallFunc::create([this] {
                                           // The new king is shown as chosen only after the
                                           // animation. The buy alert goes last, and until then
                                           // its presence keeps itemSelectAction from reacting.
                                           removeChildByTag(kUnlockAnimationTag);
                                           changeCharacterEnd();
                                           removeChildByTag(kBuyKingAlert);
                                       })));
    addChild(unlock, kAlertZ + 1, kUnlockAnimationTag);
}

void MyRoomLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Holds the alert through the switch, since removing it may drop the last other reference
    // while its button is still being handled.
    RefPtr<AlertLayer> keep = alert;
    int value = alert->getUserValue();
    bool yes = button == AlertLayer::kYesButton;
    switch (alert->getTag()) {
    case kBuyKingAlert:
        // A yes leaves the alert in place: it is removed when the king is unlocked or the purchase
        // is given up.
        if (yes) characterPurchaseAction(value);
        else alert->removeFromParent();
        break;
    // For this alert and kKingSaveAlert the button makes no difference: whatever the answer, the
    // alert goes and the save is tried again, because the profile already holds the change.
    case kPurchaseSaveAlert:
        alert->removeFromParent();
        kingPurchase();
        break;
    case kKingSaveAlert:
        alert->removeFromParent();
        updateKingIndex();
        break;
    // A yes keeps the alert beneath the money shop, which removes it on its way out. A no gives up
    // the whole purchase, so the buy alert goes too.
    case kDiamondAlert:
        if (yes) {
            openMoneyShop(value);
        } else {
            alert->removeFromParent();
            removeChildByTag(kBuyKingAlert);
        }
        break;
    default: alert->removeFromParent(); break;
    }
}

// ---------------------------------------------------------------- the money shop

void MyRoomLayer::openMoneyShop(int king) {
    if (getChildByTag(kMoneyShopTag)) return;
    const Dictionary* entry = kings()->dictionaryAtIndex(static_cast<std::size_t>(king));
    // The shortfall: at price 50 with 20 diamonds the need is 30, and the shop locks packs that
    // give less. A king without an entry counts as price 0, so nothing is required of a pack.
    int need = (entry ? entry->intForKey("price") : 0) - JxCommonUtil::getDiamondMoney();
    auto shop = MoneyShopLayer::create();
    shop->setScale(common().screenScale());
    shop->setAnchorPoint({0, 0});
    shop->setPosition(common().ccspZero());
    shop->setDelegate(this);
    shop->setPendingIndex(king);
    addChild(shop, kAlertZ + 1, kMoneyShopTag);
    shop->setType(MoneyShopPage::kDiamond, need);
}

void MyRoomLayer::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    RefPtr<MoneyShopLayer> keep = shop;
    // The purchase is tried again from the start for the king kept in the shop, with a fresh look
    // at the balance. Should it still fall short, a new diamond alert appears.
    int king = shop->getPendingIndex();
    shop->removeFromParent();
    removeChildByTag(kDiamondAlert);
    Log::info("diaMoney = %d", JxCommonUtil::getDiamondMoney());
    characterPurchaseAction(king);
    Log::info("~~~~~~~select");
}

void MyRoomLayer::moneyShopLayerExit(MoneyShopLayer* shop) {
    shop->removeFromParent();
    removeChildByTag(kDiamondAlert);
    // Leaving without diamonds gives up the king. If the buy alert stayed, itemSelectAction would
    // keep ignoring the king buttons.
    removeChildByTag(kBuyKingAlert);
    Log::info("~~~~~~~exit");
}
