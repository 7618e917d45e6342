/*
 * Runs the home screen, where two panels slide in around the friend ranking and popups, alerts and
 * other scenes are opened from their buttons. Whether the screen is active is kept in one place,
 * the ranking table's touch flag: opening a popup clears it through menuLayerSetActive, and
 * setActiveWithCheckAlert sets it again once nothing covers the screen. Popups are layer children
 * found by tag, which also stops a second copy from opening. Requests come back through callbacks
 * wrapped by the guard, and a failed one raises an alert whose yes button repeats it. A game
 * starts by a chain: useHeart, the flying strawberry, startEffect, startAction, menuUp,
 * buttonRealAction, pushGame.
 */
#include "social/IntroLayer.h"

#include <algorithm>
#include <cstdlib>

#include "app/GameApplication.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoNativeExtension.h"
#include "engine/action/Actions.h"
#include "engine/director/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "play/PlayLayer.h"
#include "play/SelectLayer.h"
#include "profile/JxCommonUtil.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MyRoomLayer.h"
#include "social/FriendCodeLayer.h"
#include "social/FriendTableDataSource.h"
#include "social/SetupLayer.h"
#include "social/InvitationLayer.h"
#include "social/MessageBoxLayer.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"
#include "ui/Gauge.h"
#include "ui/StrokeLabel.h"
#include "ui/TableView.h"

namespace {

// Drawing order inside the layer: background -10, clouds -5, then panels, popups and alerts.
// Boards that need a veil behind them go to kPopupZ + 1, since the veil itself sits at kPopupZ;
// alerts at 30 stay above both.
constexpr int kPanelZ = 10;
constexpr int kPopupZ = 20;
constexpr int kAlertZ = 30;
// The icons take the tags kFirstHeartIconTag + 0 to + 4, so those five tags must stay free for
// them in the upper panel.
constexpr int kHeartIcons = 5;
constexpr const char* kMenuMusic = "sound/menu_bgm.mp3";
constexpr const char* kClick = "sound/click.mp3";
constexpr const char* kConfirmSound = "sound/use_lock_item.mp3";
// The list starts here and reaches up to design y 355, which makes it 355 - 152 = 203 design
// points high.
constexpr float kRankingListBottom = 152;  // design y of the ranking board's lower cap's upper edge
constexpr float kHeartTextRight = 238;  // design x where the heart buy button's picture begins, less a gap
// The same text as FriendTableDataSource::kStatusHint but a separate constant, so a change of
// wording has to be made in both places.
constexpr const char* kStatusHint = "원하는 글을 입력하세요.";

GameApplication& app() { return GameApplication::getInstance(); }

RefPtr<MessageBoxLayer> makeMessageBoxLayer(MessageBoxLayerDelegate* delegate) {
    auto box = MessageBoxLayer::create();
    box->setDelegate(delegate);
    return box;
}

RefPtr<InvitationLayer> makeInvitationLayer(InvitationLayerDelegate* delegate) {
    auto panel = InvitationLayer::create();
    panel->setDelegate(delegate);
    return panel;
}
const Common& common() { return Common::sharedUtil(); }

// A design point inside a panel scaled by the screen scale.
Point at(float x, float y) { return Common::ccnp(x, y); }

// A picture laid over another from its lower-left corner.
void layOver(Node* base, const std::string& name) {
    auto sprite = Sprite::createWithSpriteFrameName(name);
    sprite->setAnchorPoint({0, 0});
    base->addChild(sprite);
}

// An animation at 0.1 s a frame, forever, framed by two pauses of 0.5 or 1.5 s drawn once.
RefPtr<Action> decorationAction(const std::string& name, int frames) {
    // Two calls make two separate draws, so the pauses can differ. With 19 frames and pauses of
    // 0.5 and 1.5 s, one round takes 0.5 + 1.9 + 1.5 = 3.9 s.
    auto pause = [] { return DelayTime::create(lrand48() % 2 ? 1.5f : 0.5f); };
    return RepeatForever::create(Sequence::create(pause(), Common::createAnimate(name, frames, 0.1f), pause()));
}

} // namespace

RefPtr<Scene> IntroLayer::scene() {
    auto scene = Scene::create();
    scene->addChild(create());
    return scene;
}

RefPtr<IntroLayer> IntroLayer::create() {
    // The screen is built only after a reference holds the layer, because makeScreen hands the
    // layer out as delegate and as button target.
    auto layer = makeRef<IntroLayer>();
    layer->makeScreen();
    return layer;
}

const std::string& IntroLayer::myId() { return GameUserInfo::getInstance().userId; }

// Gives null for a negative index or one past the end. Callers must check, because an index may
// come back with a late answer, after the friend list has been replaced by a shorter one.
GameFriends::LeaderBoardFriend* IntroLayer::friendInfo(int index) const {
    Array* friends = GameFriends::getInstance().friendArray.get();
    if (index < 0 || static_cast<std::size_t>(index) >= friends->count()) return nullptr;
    return GameFriends::getInstance().friendAtIndex(static_cast<std::size_t>(index));
}

// Found by tag on each call; null while the upper panel has not been built, so callers test the
// result.
TableView* IntroLayer::table() const {
    return upper_ ? dynamic_cast<TableView*>(upper_->getChildByTag(kTableTag)) : nullptr;
}

// kStartTag names both the menu in the panel and the item inside that menu, hence the two lookups
// with one tag.
MenuItem* IntroLayer::startItem() const {
    auto* menu = upper_ ? dynamic_cast<Menu*>(upper_->getChildByTag(kStartTag)) : nullptr;
    return menu ? dynamic_cast<MenuItem*>(menu->getChildByTag(kStartTag)) : nullptr;
}

// ---------------------------------------------------------------- building

void IntroLayer::makeScreen() {
    Size win = common().screenSize();
    addChild(LayerColor::create({0, 255, 255, 255}, win.width, win.height), -10);
    app().isMiniPlay = false;
    // The data source has to exist before makeUpperPanel, which passes it to the table as both
    // source of rows and delegate.
    dataSource_ = FriendTableDataSource::create();
    dataSource_->setDelegate(this);
    dataSource_->setFriends(GameFriends::getInstance().friendArray.get());
    setKeypadEnabled(true);
    // The sheets come before the panels, whose sprites are made by frame names.
    for (const char* sheet : {"mainMenu.plist", "mainAccessory.plist", "common.plist", "myRoomAnimation.plist"})
        Common::loadImage(sheet, this);
    common().makeCloud(this, -5);
    makeUpperPanel();
    makeLowerPanel();
    // One tick a second drives the heart countdown, the week's remaining time and the row
    // counters; updateTimer itself decides whether a tick counts.
    schedule(schedule_selector(&IntroLayer::updateTimer), 1.0f);
}

// Makes an empty panel whose children are placed in design points through at(), the panel's scale
// doing the rest. The returned pointer does not own the panel: the layer does, as its parent.
Node* IntroLayer::addPanel(int tag, Point start) {
    auto panel = Node::create();
    panel->setAnchorPoint({0, 0});
    panel->setScale(common().screenScale());
    panel->setPosition(start);
    addChild(panel, kPanelZ, tag);
    return panel.get();
}

void IntroLayer::makeUpperPanel() {
    const Common& c = common();
    // Home and away positions of the upper panel. Away is 480 design points higher, and the panel
    // is created there so that menuDown can drop it in.
    upperHome_ = c.ccsp(0, 5);
    upperAway_ = c.ccsp(0, 5 + 480);
    upper_ = addPanel(kUpperPanelTag, upperAway_);
    Node* panel = upper_;

    auto board = Common::spriteAt("home_ranking_board.png", at(160, 338));
    layOver(board.get(), "home_ranking_board_left_string.png");
    layOver(board.get(), "home_ranking_board_right_string.png");
    panel->addChild(board);

    // The list ends where the board's lower cap begins, so its last row (often the player's own)
    // settles in full view above the cap instead of half under it.
    auto list = TableView::create(dataSource_.get(), c.ccss(273, 355 - kRankingListBottom));
    list->setDirection(ScrollView::Vertical);
    list->setVerticalFillOrder(TableView::TopDown);
    list->setDelegate(dataSource_.get());
    list->setPosition(at(22, kRankingListBottom));
    // Between the board at 0 and the lower cap at 2, so rows scroll over the board and disappear
    // under the cap.
    panel->addChild(list, 1, kTableTag);
    panel->addChild(Common::spriteAt("home_ranking_board_under_cap.png", at(160, 338)), 2);

    // One handler serves the three buy buttons; the item's tag tells it which page of the shop to
    // open.
    auto purchase = menu_selector(&IntroLayer::purchaseMoneyAction);
    panel->addChild(Common::createSingleItemMenu("buy_button", this, purchase, at(92, 448), kBuyDiamondTag, 1), 3,
                    kBuyDiamondTag);
    panel->addChild(Common::createSingleItemMenu("buy_button", this, purchase, at(213, 448), kBuyGoldTag, 1), 3,
                    kBuyGoldTag);
    panel->addChild(Common::createSingleItemMenu("buy_strawberry_button", this, purchase, at(256, 408), kBuyHeartTag, 1),
                    3, kBuyHeartTag);
    panel->addChild(Common::createSingleItemMenu("main_start_button", this, menu_selector(&IntroLayer::buttonAction),
                                                 at(160, 78), kStartTag, 1),
                    3, kStartTag);

    const Color3B pink{204, 2, 198}, pinkShadow{140, 1, 136};
    // The labels of this panel start empty and get their text from updateAllLabel, which onEnter
    // calls.
    addMoneyLabel(kDiamondTag, at(59, 441), 25, pink, pinkShadow);
    addMoneyLabel(kGoldTag, at(172, 441), 25, pink, pinkShadow);
    // Which number is which: the currency's picture before each.
    for (auto [picture, x] : {std::pair{"diamond_price_icon.png", 25.0f}, std::pair{"honeypot.png", 138.0f}}) {
        auto icon = Common::spriteAt(picture, at(x, 449));
        icon->setScale(0.45f);
        panel->addChild(icon, 4);
    }
    addMoneyLabel(kLevelPercentTag, at(279, 441), 25, pink, pinkShadow);
    addMoneyLabel(kWeekRemainTag, at(167, 369), 26, {0, 108, 255}, {1, 6, 50});
    addMoneyLabel(kGiftPointTag, at(269, 369), 27, {253, 60, 237}, {113, 0, 112});
    auto level = StrokeLabel::create("", "zumblo.ttf", 35, {255, 255, 255}, {129, 44, 24}, 3);
    level->setPosition(at(247, 448));
    panel->addChild(level, 6, kLevelTag);
    auto hearts = StrokeLabel::create("", "zumblo.ttf", 29, {255, 255, 255}, {255, 0, 0}, 2);
    hearts->setPosition(at(219, 406));
    panel->addChild(hearts, 6, kHeartLabelTag);

    // The gauge starts at 0 and is set by updateAllLabel, which turns the level percentage into a
    // rate, 45 becoming 0.45.
    panel->addChild(Gauge::create(Common::ccnr(249, 438, 60, 21), 0, {255, 138, 0, 255}), 4, kLevelGaugeTag);
    // The star sits behind the level number (the picture is the star alone, not a board overlay).
    panel->addChild(Common::spriteAt("level_cap_star.png", at(247, 448)), 5);
    // The icons stand 30 design points apart, at x 50, 80, 110, 140 and 170. updateHeartMoneyLabel
    // shows the first ones, as many as there are hearts.
    for (int i = 0; i < kHeartIcons; ++i)
        panel->addChild(Common::spriteAt("strawberry.png", at(50 + 30.0f * i, 411)), 4, kFirstHeartIconTag + i);
    makeGiftPointBox();
    makeDecorations();
}

// Makes a label with a drop shadow out of two labels: the shadow at tag + 1, one unit right and
// down at z 5, and the coloured front at the tag itself at z 6. Each such label therefore occupies
// two consecutive tags, and tag + 1 must not be used for anything else in the panel.
void IntroLayer::addMoneyLabel(int tag, Point position, float size, Color3B color, Color3B shadow) {
    for (int copy : {1, 0}) {
        auto label = Label::create("", "zumblo.ttf", size);
        label->setAnchorPoint({0.5f, 0});
        label->setColor(copy ? shadow : color);
        label->setPosition({position.x + copy, position.y - copy});
        upper_->addChild(label, copy ? 5 : 6, tag + copy);
    }
}

void IntroLayer::setMoneyLabel(int tag, const std::string& text) {
    // Front and shadow get the same text; setting one alone would leave the old number showing
    // behind the new one.
    for (int t : {tag, tag + 1})
        if (auto* label = dynamic_cast<Label*>(upper_->getChildByTag(t))) label->setString(text);
}

void IntroLayer::makeGiftPointBox() {
    auto normal = Sprite::createWithSpriteFrameName(Common::frameName("gift_point_box_ani", 1));
    // Nine frames at 0.05 s and a rest of 1 s give a shake every 1.45 s. updateAllLabel pauses
    // this action while there are too few gift points.
    normal->runAction(
        RepeatForever::create(Sequence::create(Common::createAnimate("gift_point_box_ani", 9, 0.05f), DelayTime::create(1))));
    // A plain pointer kept for pausing and resuming the shake; the sprite itself belongs to the
    // menu item made below.
    giftBoxSprite_ = normal.get();
    auto item = MenuItemSprite::create(normal, Sprite::createWithSpriteFrameName("gift_point_box_pushed.png"));
    item->setTarget(this, menu_selector(&IntroLayer::giftPointBoxAction));
    // The item and its menu share the tag. updateAllLabel finds the menu by it to enable or
    // disable the box.
    item->setTag(kGiftBoxTag);
    auto menu = Menu::create(item);
    menu->setPosition(at(300, 378));
    upper_->addChild(menu, 4, kGiftBoxTag);
}

void IntroLayer::makeDecorations() {
    struct Decoration {
        const char* name;
        int frames;
    };
    for (Decoration d : {Decoration{"home_ranking_board_honeypot_ani", 19}, Decoration{"home_ranking_board_diamond_ani", 12},
                         Decoration{"home_ranking_board_star_ani", 12}}) {
        // The decorations are centred on the same point as the ranking board, so moving the board
        // means moving them too.
        auto sprite = Common::spriteAt(Common::frameName(d.name, 1), at(160, 338));
        sprite->runAction(decorationAction(d.name, d.frames));
        upper_->addChild(sprite, 2);
    }
}

void IntroLayer::makeLowerPanel() {
    const Common& c = common();
    float s = c.screenScale();
    // The lower panel waits 170 design points to the right of its home and slides in sideways,
    // unlike the upper one, which drops.
    lowerHome_ = c.ccsp(0, 0);
    lowerAway_ = c.ccsp(170, 0);
    lower_ = addPanel(kLowerPanelTag, lowerAway_);
    Node* panel = lower_;
    panel->addChild(Common::spriteAt("buttons_table.png", at(265, 25)));
    auto action = menu_selector(&IntroLayer::buttonAction);
    panel->addChild(Common::createSingleItemMenu("myroom_button", this, action, at(190, 32), kMyRoomTag, 1), 1, kMyRoomTag);
    panel->addChild(Common::createSingleItemMenu("message_button", this, action, at(242, 32), kMessageButtonTag, 1), 1,
                    kMessageButtonTag);
    panel->addChild(Common::createSingleItemMenu("setting_button", this, action, at(292, 32), kSettingButtonTag, 1), 1,
                    kSettingButtonTag);

    // This button is added to the layer and not to the lower panel, so it stays in place while the
    // panels slide. It therefore needs its own scale and a position in screen coordinates.
    auto invite = Common::createSingleItemMenu("inviting_friends_button", this, action,
                                               {c.ccsp(32, 0).x, 64 * s}, kInvitationButtonTag, s);
    // With the anchor in the lower-left corner, the position given above is that of the button's
    // corner.
    if (auto* item = dynamic_cast<MenuItem*>(invite->getChildByTag(kInvitationButtonTag))) item->setAnchorPoint({0, 0});
    addChild(invite, kPanelZ, kInvitationButtonTag);

    // Friends by code exist on a public server only, where the player has a code.
    if (GameUserInfo::getInstance().friendCode.empty()) return;
    // Builds a new face on each call, because the normal and the pressed picture are separate
    // nodes and each needs its own background and text.
    auto face = [] {
        auto background = NineSliceSprite::createWithSpriteFrameName("editBoxBackground.png");
        background->setPreferredSize({120, 52});
        auto text = Label::create("친구 추가", "", 22);
        text->setColor({20, 57, 90});
        text->setPosition({60, 26});
        background->addChild(text);
        return background;
    };
    auto pressed = face();
    pressed->setColor({200, 200, 200});
    auto addFriend = MenuItemSprite::create(face(), pressed, [this](Ref*) {
        app().playEffect(kClick);
        openFriendCode();
    });
    addFriend->setAnchorPoint({0, 0});
    addFriend->setTag(kFriendCodeButtonTag);
    auto menu = Menu::create(addFriend);
    // The button's lower edge is 118 units above that of the invitation button, which stands at
    // 64, both multiplied by the screen scale.
    menu->setPosition({c.ccsp(32, 0).x, (64 + 118) * s});
    menu->setScale(s);
    // The item sits at the menu's origin, so the menu's position is the position of the button.
    addFriend->setPosition({0, 0});
    addChild(menu, kPanelZ, kFriendCodeButtonTag);
}

void IntroLayer::openFriendCode() {
    // Opens nothing when the panel is already there or the player has no friend code.
    if (getChildByTag(kFriendCodeTag) || GameUserInfo::getInstance().friendCode.empty()) return;
    menuLayerSetActive(false);
    // With a new friend the list is loaded again, and its answer wakes the table. Otherwise the
    // table is woken here, which works only if the panel is no longer a child by then, since
    // setActiveWithCheckAlert looks for its tag.
    addChild(FriendCodeLayer::create(guard_.wrap([this](bool madeFriends) {
                 if (madeFriends) getGameFriendList();
                 else setActiveWithCheckAlert();
             })),
             kPopupZ, kFriendCodeTag);
}

// ---------------------------------------------------------------- entering and leaving

void IntroLayer::onEnter() {
    // Runs on first showing and again on coming back from a pushed scene, so what follows must
    // bear repeating.
    Layer::onEnter();
    // With the settings still open only the labels and the music are refreshed: the panels do not
    // drop again under the settings and no request is sent.
    if (getChildByTag(kSettingsTag)) {
        updateAllLabel();
        if (!app().isBackgroundMusicPlaying()) app().playBackgroundMusic(kMenuMusic);
        return;
    }
    if (JxCommonUtil::isFirstPlay()) {
        // The first game is the tutorial.
        app().isTutorialPlay = true;
        // The panels are left at their away positions here; a later entry that is not a first play
        // lets them down.
        Director::getInstance().pushScene(PlayLayer::scene());
    } else {
        if (!app().isBackgroundMusicPlaying()) app().playBackgroundMusic(kMenuMusic);
        menuDown();
    }
    updateAllLabel();
    // The tag -1 asks for a plain refresh: the answer goes on to load the friend list and then
    // makes the table active.
    getUserInfo(-1);
}

void IntroLayer::onExit() {
    // An editor still open when the screen leaves must not report to this layer any more, so its
    // delegate is cleared before the base class takes the children out.
    if (EditBox* box = statusEditBox()) box->setDelegate(nullptr);
    Layer::onExit();
}

void IntroLayer::menuDown() {
    // Clears moves left over from an earlier slide. Stopping the upper panel's actions also drops
    // a pending menuUp callback, which would otherwise open its scene after the panels have come
    // back.
    upper_->stopAllActions();
    lower_->stopAllActions();
    upper_->setPosition(upperAway_);
    lower_->setPosition(lowerAway_);
    // The sound falls 0.7 s into the upper panel's 1.5 s drop. The lower panel starts at 0.6 s and
    // so ends last, at 2.1 s.
    runAction(Sequence::create(DelayTime::create(0.7f),
                               CallFunc::create([] { app().playEffect("sound/board_down.mp3"); })));
    upper_->runAction(EaseElasticInOut::create(MoveTo::create(1.5f, upperHome_), 1));
    lower_->runAction(
        Sequence::create(DelayTime::create(0.6f), EaseElasticInOut::create(MoveTo::create(1.5f, lowerHome_), 1)));
}

void IntroLayer::menuUp(MenuItem* item) {
    // The reference keeps the item alive for the 0.4 s until the callback uses it. It may be null,
    // which buttonRealAction takes as the start button.
    RefPtr<MenuItem> keep(item);
    // What the button does is tied to the end of the upper panel's move, so stopping that panel's
    // actions cancels it.
    upper_->runAction(Sequence::create(MoveTo::create(0.4f, upperAway_),
                                       CallFunc::create([this, keep] { buttonRealAction(keep.get()); })));
    // Both panels take 0.4 s. The lower one goes to x 490, farther than its away position of 170;
    // menuDown puts it back to 170 before sliding it in.
    lower_->runAction(MoveTo::create(0.4f, common().ccsp(490, 0)));
}

// ---------------------------------------------------------------- active state

bool IntroLayer::isActive() const {
    // There is no separate flag: the screen counts as active exactly while the table takes
    // touches. The timer, the week label and the back key rely on this.
    TableView* list = table();
    return list && list->isTouchEnabled();
}

void IntroLayer::menuLayerSetActive(bool active) {
    // The one place where the table's touch flag is changed. Whoever passes false must make sure
    // that setActiveWithCheckAlert, or a call with true, follows later, or the timer stands still
    // and the back key does nothing.
    if (TableView* list = table()) list->setTouchEnabled(active);
    reloadTable();
}

void IntroLayer::setActiveWithCheckAlert() {
    // Wakes the table only when nothing is open. The gift board, the friend's info board and the
    // status editor are not listed, because the veil put up with each of them stands for them;
    // their closing code must remove the veil before calling this.
    for (int tag : {kVeilTag, kInvitationTag, kSettingsTag, kMessageBoxTag, kFriendCodeTag})
        if (getChildByTag(tag)) return;
    // Alerts and shops are recognised by type, as each can stand under several different tags.
    for (const RefPtr<Node>& child : getChildren())
        if (dynamic_cast<AlertLayer*>(child.get()) || dynamic_cast<MoneyShopLayer*>(child.get())) return;
    menuLayerSetActive(true);
}

void IntroLayer::reloadTable() {
    // The records may have replaced the array since the last reload.
    dataSource_->setFriends(GameFriends::getInstance().friendArray.get());
    if (TableView* list = table()) list->reloadData();
}

// ---------------------------------------------------------------- the service

void IntroLayer::getUserInfo(int tag) {
    // The tag travels with the request and comes back with the answer. Tag 2 goes on to spend a
    // heart, other tags load the friend list. After a failure it is stored in the alert, so that a
    // retry goes the same way.
    JxCommonUtil::getUserInfo(guard_.wrap([this](int answeredTag) {
                                  if (answeredTag == 2) useHeart();
                                  else getGameFriendList();
                                  updateAllLabel();
                                  // After useHeart this changes nothing while the veil is up, so
                                  // the table stays off until the game starts or the spending
                                  // fails.
                                  setActiveWithCheckAlert();
                              }),
                              guard_.wrap([this](const std::string& status, const std::string& message, int failedTag) {
                                  Log::info("onLoadGameUserInfoErrorComplete : %s, %s", status.c_str(), message.c_str());
                                  // The failed tag becomes the alert's user value, which
                                  // alertButtonAction passes to getUserInfo again.
                                  showAlert(kConnectionBoard, 2, kUserInfoAlert, failedTag);
                              }),
                              tag);
}

void IntroLayer::getGameFriendList() {
    KakaoNativeExtension::getInstance().loadGameFriends(
        guard_.wrap([this] {
            setActiveWithCheckAlert();
            // setActiveWithCheckAlert reloads the rows only if nothing is open. This second reload
            // brings in the new list even under a popup.
            reloadTable();
        }),
        guard_.wrap([this](const std::string& status, const std::string& message) {
            Log::info("onLoadGameFriendsErrorComplete : %s, %s", status.c_str(), message.c_str());
            showAlert(kConnectionBoard, 2, kFriendsAlert);
        }));
}

void IntroLayer::getGameInfo() {
    // Flag and time are set before the request leaves, so the retry interval counts from sending,
    // not from the answer. Both callbacks clear the flag; if either did not, updateWeekRemainLabel
    // would never ask again.
    gameInfoInFlight_ = true;
    lastGameInfoRequest_ = Clock::now().toSeconds();
    JxCommonUtil::getGameInfo(guard_.wrap([this] {
                                  gameInfoInFlight_ = false;
                                  setActiveWithCheckAlert();
                                  // A new week changes the player's record and the ranking too, so
                                  // this goes on to the user info, whose answer loads the friends.
                                  getUserInfo(-1);
                              }),
                              guard_.wrap([this](const std::string& status, const std::string& message) {
                                  gameInfoInFlight_ = false;
                                  Log::info("onLoadGameInfoErrorComplete : %s, %s", status.c_str(), message.c_str());
                                  showAlert(kConnectionBoard, 2, kGameInfoAlert);
                              }));
}

void IntroLayer::useHeart() {
    menuLayerSetActive(false);
    // Clearing the tag first keeps it to one veil. This one stays up through the request, the
    // flight and the effect, and is taken away by buttonRealAction or, on failure, by
    // onUseHeartErrorComplete.
    removeChildByTag(kVeilTag);
    addChild(common().lockMenu("clearBackground"), kPopupZ, kVeilTag);
    KakaoNativeExtension::getInstance().useHeart(
        guard_.wrap([this] { onUseHeartComplete(); }),
        guard_.wrap([this](const std::string& status, const std::string& message) {
            onUseHeartErrorComplete(status, message);
        }),
        1);
}

void IntroLayer::onUseHeartComplete() {
    // The count left is also the index of the first icon without a heart. With 3 left, icons 0 to
    // 2 remain and icon 3, the fourth, flies off. The index is held within 0 to 4, so with 7 left
    // the last icon flies.
    int left = JxCommonUtil::getHeartMoney();
    int icon = kFirstHeartIconTag + std::min(std::max(left, 0), kHeartIcons - 1);
    Node* from = upper_->getChildByTag(icon);
    Point start = from ? from->getPosition() : at(160, 411);
    // Hidden so that the strawberry seems to leave its place; updateHeartMoneyLabel later sets the
    // icon's visibility from the real count.
    if (from) from->setVisible(false);
    auto flying = Common::spriteAt("strawberry.png", start);
    upper_->addChild(flying, 7);
    Node* heart = flying.get();
    // The callback belongs to the flying sprite's own action, so the captured pointer is still
    // valid when it runs.
    flying->runAction(Sequence::create(JumpTo::create(1, at(160, 75), 420, 1),
                                       CallFunc::create([this, heart] { startEffect(heart); })));
    app().playEffect("sound/strawberry_use.mp3");
}

void IntroLayer::startEffect(Node* flyingHeart) {
    flyingHeart->removeFromParent();
    auto using_ = Common::createSingleAnimateSprite("using_strawberry_ani", 5, 0.1f);
    using_->setPosition(at(160, 78));
    upper_->addChild(using_, 7);
    Node* effect = using_.get();
    // The wait of 0.5 s matches five frames at 0.1 s. It runs on the layer and not on the effect,
    // because its callback removes the effect.
    runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([this, effect] {
                                   effect->removeFromParent();
                                   startAction();
                               })));
}

void IntroLayer::startAction() {
    // Normally the panels rise first and the game opens after them. Without a start item it opens
    // at once, a null sender being read as the start button.
    if (MenuItem* item = startItem()) menuUp(item);
    else buttonRealAction(nullptr);
}

void IntroLayer::onUseHeartErrorComplete(const std::string& status, const std::string& message) {
    Log::info("onUseHeartErrorComplete : %s, %s", status.c_str(), message.c_str());
    // The veil must go before the alert is answered, otherwise setActiveWithCheckAlert would find
    // it and leave the table off.
    removeChildByTag(kVeilTag);
    // Code -42 is treated as having no hearts: the alert's yes button gets the strawberry picture
    // and leads to the heart shop. Other codes, and text without a number, which atoi turns into
    // 0, offer another try.
    if (std::atoi(status.c_str()) == -42) {
        showAlert("lack_of_strawberry_notice_board.png", 1, kNoHeartAlert);
        if (auto* alert = dynamic_cast<AlertLayer*>(getChildByTag(kNoHeartAlert)))
            alert->setYesMenuSpriteWithCStr("alert_strawberry_button");
    } else {
        showAlert(kConnectionBoard, 2, kUseHeartAlert);
    }
}

void IntroLayer::pushGame() {
    // The item selection starts the game; the game's two pops come back here.
    app().isTutorialPlay = false;
    app().isMiniPlay = false;
    Director::getInstance().pushScene(SelectLayer::scene());
}

void IntroLayer::sendHeart(int index) {
    // The row may be gone by the time an alert is confirmed or a retry chosen; then nothing is
    // sent.
    GameFriends::LeaderBoardFriend* friendRecord = friendInfo(index);
    if (!friendRecord) return;
    std::string talk = GameUserInfo::getInstance().nickname +
                       "님이 맛있는 딸기를 선물했어요.\n당황하지 말고 손가락으로 빡! 끝!\n스트레스도 끝!\n신개념 액션 퍼즐 줌블로!";
    // The row index goes along as the last argument and comes back as the tag in both callbacks,
    // to mark the row on success or to retry it on failure.
    KakaoNativeExtension::getInstance().sendGameMessage(
        guard_.wrap([this](int tag) { onSendGameMessageComplete(tag); }),
        guard_.wrap([this](const std::string& status, const std::string& message, int tag) {
            onSendGameMessageErrorComplete(status, message, tag);
        }),
        friendRecord->userId, talk, "Zumblo 딸기 받아라 이거는 Game 내부... ", 1, "test=300", "data_test", index);
}

void IntroLayer::onSendGameMessageComplete(int tag) {
    // The counter drops by one with each timer tick that counts, so it is back at 0 after four of
    // them.
    if (GameFriends::LeaderBoardFriend* friendRecord = friendInfo(tag)) friendRecord->remainTimeCounter = 4;
    reloadTable();
    // The points are added before updateGiftMoney, which is given no amount. A retry after a
    // failed upload repeats the upload alone and does not add the points again.
    JxCommonUtil::addGiftMoney(kGiftPointsPerHeartSent);
    Log::info("giftPont = %d", JxCommonUtil::getGiftMoney());
    updateAllLabel();
    updateGiftMoney();
    setActiveWithCheckAlert();
}

void IntroLayer::onSendGameMessageErrorComplete(const std::string& status, const std::string& message, int tag) {
    Log::info("onSendGameMessageErrorComplete : %s, %s", status.c_str(), message.c_str());
    // Codes -31 and -32 show the one-hour notice and -16 the cannot-send notice, and the yes
    // button of these merely closes them. With other codes it sends again to the same row, whose
    // index is kept in the alert.
    int code = std::atoi(status.c_str());
    if (code == -31 || code == -32) showAlert("send_strawberry_after_1_hour_notice_board.png", 2, kTooEarlyAlert);
    else if (code == -16) showAlert("cannot_send_strawberry_notice_board.png", 2, kCannotSendAlert);
    else showAlert(kConnectionBoard, 2, kSendFailedAlert, tag);
}

void IntroLayer::updateGiftMoney() {
    // Success needs no reaction because the labels were already brought up to date from the local
    // values; a failure offers to upload again.
    JxCommonUtil::updatePrivateData(guard_.wrap([](int) {}),
                                    guard_.wrap([this](const std::string& status, const std::string& message, int) {
                                        Log::info("upload fail : %s, %s", status.c_str(), message.c_str());
                                        showAlert(kConnectionBoard, 2, kGiftMoneyAlert);
                                    }),
                                    -1);
}

void IntroLayer::updateStatusMessage() {
    // Works like updateGiftMoney but for the public data, to which the status message belongs; the
    // local text is already set when this is called.
    JxCommonUtil::updatePublicData(guard_.wrap([](int) {}),
                                   guard_.wrap([this](const std::string& status, const std::string& message, int) {
                                       Log::info("upload fail : %s, %s", status.c_str(), message.c_str());
                                       showAlert(kConnectionBoard, 2, kPublicDataAlert);
                                   }),
                                   -1);
}

void IntroLayer::updateUser(int heart) {
    // The amount is sent twice, as the value and as the tag, so that each callback gets it back.
    // The hearts are added locally only on success, and a failure stores the amount in the alert
    // for the retry.
    JxCommonUtil::updateUser(guard_.wrap([this](int tag) {
                                 JxCommonUtil::addHeartMoney(tag);
                                 updateAllLabel();
                             }),
                             guard_.wrap([this](const std::string& status, const std::string& message, int tag) {
                                 Log::info("onUpdateUserErrorComplete : %s, %s", status.c_str(), message.c_str());
                                 showAlert(kConnectionBoard, 2, kUpdateUserAlert, tag);
                             }),
                             heart, heart);
}

// ---------------------------------------------------------------- labels and the timer

void IntroLayer::updateTimer(float) {
    // While a popup is open or the player is logged out the tick is skipped whole, so the row
    // counters pause as well.
    if (!isActive() || JxCommonUtil::isLogout()) return;
    TableView* list = table();
    // Reloading would rebuild the rows under the player's finger, so the tick is dropped and its
    // second is not made up for.
    if (list && (list->isDragging() || list->isTouchMoved())) {
        Log::info("home: the ranking is being dragged; this tick waits");
        return;
    }
    updateHeartMoneyLabel();
    updateWeekRemainLabel();
    for (const RefPtr<Ref>& object : *GameFriends::getInstance().friendArray)
        if (auto* friendRecord = dynamic_cast<GameFriends::LeaderBoardFriend*>(object.get()))
            friendRecord->remainTimeCounter = std::max(0, friendRecord->remainTimeCounter - 1);
    // One reload after the loop shows all changed counters together.
    reloadTable();
}

void IntroLayer::updateHeartMoneyLabel() {
    auto* label = dynamic_cast<StrokeLabel*>(upper_->getChildByTag(kHeartLabelTag));
    std::optional<std::string> countdown;
    // Below the rechargeable maximum the label shows the time to the next heart; at or above it,
    // the formatted count.
    if (JxCommonUtil::getHeartMoney() < JxCommonUtil::maxRechargeableHeart()) countdown = JxCommonUtil::getHeartGenTimeStr();
    if (label) {
        label->setString(countdown ? *countdown : JxCommonUtil::getFormatedMoneyStr("heart_plus"));
        // Centred where it fits, but never running into the buy button however long it grows.
        const float halfWidth = label->getFrontLabel()->getContentSize().width / 2;
        // The centre stays at design x 219 until half the text is wider than the 19 design points
        // left before 238; beyond that the label moves left and its right edge stays at 238.
        label->setPositionX(std::min(at(219, 406).x, at(kHeartTextRight, 406).x - halfWidth));
    }
    int hearts = JxCommonUtil::getHeartMoney();
    // With 3 hearts, icons 0 to 2 are shown and 3 and 4 hidden. The loop also stops at the
    // rechargeable maximum, so if that is below five the remaining icons are left as they are.
    for (int i = 0; i < kHeartIcons && i < JxCommonUtil::maxRechargeableHeart(); ++i)
        if (Node* icon = upper_->getChildByTag(kFirstHeartIconTag + i)) icon->setVisible(i < hearts);
}

void IntroLayer::updateWeekRemainLabel() {
    // Keeps a new request, and the alert it may raise, from starting while something covers the
    // screen.
    if (!isActive()) return;
    if (std::optional<std::string> remain = JxCommonUtil::getFormatedWeekReaminStr()) {
        setMoneyLabel(kWeekRemainTag, *remain);
        return;
    }
    // The week has ended: ask for the new week's end, one request at a time and not more often
    // than once a minute.
    if (gameInfoInFlight_ || Clock::now().toSeconds() - lastGameInfoRequest_ < kGameInfoRetrySeconds) return;
    // Until the answer arrives the label keeps its last text.
    getGameInfo();
}

// Copies the local money, level and gift values to the screen without asking the service, so it
// has to be called after each change to them.
void IntroLayer::updateAllLabel() {
    setMoneyLabel(kDiamondTag, JxCommonUtil::getFormatedMoneyStr("dia"));
    setMoneyLabel(kGoldTag, JxCommonUtil::getFormatedMoneyStr("gold"));
    updateHeartMoneyLabel();
    if (auto* level = dynamic_cast<StrokeLabel*>(upper_->getChildByTag(kLevelTag)))
        level->setString(JxCommonUtil::getFormatedMoneyStr("level"));
    setMoneyLabel(kLevelPercentTag, JxCommonUtil::getFormatedMoneyStr("level_percent"));
    setMoneyLabel(kGiftPointTag, JxCommonUtil::getFormatedMoneyStr("gift"));
    if (std::optional<std::string> remain = JxCommonUtil::getFormatedWeekReaminStr())
        setMoneyLabel(kWeekRemainTag, *remain);
    if (auto* gauge = dynamic_cast<Gauge*>(upper_->getChildByTag(kLevelGaugeTag)))
        gauge->setRate(JxCommonUtil::getLevelPointPercent() / 100.0f);
    // The box can be opened only with enough points for one, and its shaking tells the player so:
    // the picture's action is paused below that and resumed from there on.
    bool giftReady = JxCommonUtil::getGiftMoney() >= kGiftPointsPerBox;
    auto* box = dynamic_cast<Menu*>(upper_->getChildByTag(kGiftBoxTag));
    if (box) box->setEnabled(giftReady);
    if (giftBoxSprite_) {
        if (giftReady) giftBoxSprite_->resumeSchedulerAndActions();
        else giftBoxSprite_->pauseSchedulerAndActions();
    }
}

// ---------------------------------------------------------------- buttons

void IntroLayer::buttonAction(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    app().playEffect(kClick);
    switch (item->getTag()) {
    // The start button opens nothing by itself; the game follows only after the service has
    // accepted the heart.
    case kStartTag: useHeart(); break;
    case kMyRoomTag: menuUp(item); break;  // the panels rise before my room opens
    // The remaining buttons open popups over the panels, so nothing has to slide away first.
    default: buttonRealAction(item); break;
    }
}

void IntroLayer::buttonRealAction(Ref* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    // A null sender stands for the start button; startAction depends on this when it finds no
    // item.
    int tag = item ? item->getTag() : kStartTag;
    switch (tag) {
    case kStartTag:
        // Takes away the veil that useHeart put up and wakes the table before the scene changes,
        // so the screen is usable when the game is left.
        removeChildByTag(kVeilTag);
        menuLayerSetActive(true);
        pushGame();
        break;
    case kInvitationButtonTag:
        // The tag check stops a second panel if the button is pressed again while one is open; the
        // message box and the settings do the same.
        if (getChildByTag(kInvitationTag)) break;
        menuLayerSetActive(false);
        addChild(makeInvitationLayer(this), kPopupZ, kInvitationTag);
        break;
    case kMessageButtonTag:
        if (getChildByTag(kMessageBoxTag)) break;
        menuLayerSetActive(false);
        addChild(makeMessageBoxLayer(this), kPopupZ, kMessageBoxTag);
        break;
    case kSettingButtonTag: openSettings(); break;
    case kMyRoomTag: Director::getInstance().pushScene(MyRoomLayer::scene()); break;
    default: break;
    }
}

void IntroLayer::openSettings() {
    if (getChildByTag(kSettingsTag)) return;
    menuLayerSetActive(false);
    auto settings = SetupLayer::create();
    settings->setScale(common().screenScale());
    settings->setAnchorPoint({0, 0});
    settings->setPosition(common().ccspZero());
    settings->setDelegate(this);
    // The tag does more than prevent a second copy: onEnter and setActiveWithCheckAlert both look
    // for it to learn that the settings are open.
    addChild(settings, kPopupZ, kSettingsTag);
}

void IntroLayer::setupLayerExit(SetupLayer* layer) {
    layer->removeFromParent();
    setActiveWithCheckAlert();
}

// Home and the loading screen lie above the login screen.
void IntroLayer::setupLayerLogout(SetupLayer* layer) {
    layer->removeFromParent();
    Director::getInstance().popScene();
    Director::getInstance().popScene();
}

void IntroLayer::purchaseMoneyAction(Ref* sender) {
    auto* item = dynamic_cast<Node*>(sender);
    // The pressed item's tag selects the page; a sender that is no node opens the gold page.
    openMoneyShop(item ? item->getTag() : kBuyGoldTag);
    app().playEffect(kClick);
}

void IntroLayer::openMoneyShop(int tag) {
    menuLayerSetActive(false);
    // The shop is a child of the layer under the tag it was opened with. The buy menus with the
    // same tags are children of the upper panel, so they are not found here.
    if (getChildByTag(tag)) return;
    auto shop = MoneyShopLayer::create();
    shop->setScale(common().screenScale());
    shop->setAnchorPoint({0, 0});
    shop->setPosition(common().ccspZero());
    shop->setDelegate(this);
    addChild(shop, kPopupZ, tag);
    // Two tags lead to the heart page: the buy button's and the one used by the no-hearts alert.
    // Keeping them apart lets moneyShopLayerSelect know where the purchase began.
    const bool hearts = tag == kHeartShopTag || tag == kBuyHeartTag;
    shop->setType(hearts ? MoneyShopPage::kHeart : tag == kBuyDiamondTag ? MoneyShopPage::kDiamond : MoneyShopPage::kGold);
}

void IntroLayer::moneyShopLayerExit(MoneyShopLayer* shop) {
    shop->removeFromParent();
    setActiveWithCheckAlert();
}

void IntroLayer::moneyShopLayerSelect(MoneyShopLayer* shop, int) {
    // Read before the shop is removed, since removal may release it.
    const int shopTag = shop->getTag();
    updateAllLabel();
    shop->removeFromParent();
    setActiveWithCheckAlert();
    // A shop opened by the no-hearts alert passes its own tag on, so that getUserInfo can tell
    // this case from the plain refresh of -1.
    getUserInfo(shopTag == kHeartShopTag ? kHeartShopTag : -1);
}

void IntroLayer::MessageBoxLayerFinishAction(MessageBoxLayer* box) {
    // A friend accepted there joins the ranking.
    if (box && box->friendsChanged()) getGameFriendList();
    // The box is not removed here. While it is still a child, setActiveWithCheckAlert, reached
    // through this call, leaves the table off.
    getUserInfo(-1);
}

void IntroLayer::invitationFinishAction(InvitationLayer* panel) {
    panel->removeFromParent();
    // The table is not woken here but when this request is answered or, after a failure, when the
    // alert is closed.
    getUserInfo(-1);
}

void IntroLayer::addVeil(const std::string& pictureName) {
    // Replaces a veil already there, so one removal by tag is enough to clear the screen.
    removeChildByTag(kVeilTag);
    addChild(common().lockMenu(pictureName), kPopupZ, kVeilTag);
}

void IntroLayer::showAlert(const char* board, int type, int tag, int value) {
    menuLayerSetActive(false);
    // One alert per tag: a request that fails again while its alert is open does not stack a
    // second one. The open alert keeps its old value.
    if (getChildByTag(tag)) return;
    auto alert = AlertLayer::createWithBoardNameAtBase(board, type, this, tag);
    // The value is whatever the yes button needs to repeat the action: a row index, a request tag
    // or a number of hearts.
    alert->setUserValue(value);
    addChild(alert, kAlertZ, tag);
}

void IntroLayer::alertButtonAction(AlertLayer* alert, int button) {
    // Tag and value are taken first, as the alert may be released by its removal.
    int tag = alert->getTag();
    int value = alert->getUserValue();
    alert->removeFromParent();
    // Comes before the switch, because the chosen action may open the next popup and turn the
    // table off again; done afterwards, this could undo that.
    setActiveWithCheckAlert();
    if (button != AlertLayer::kYesButton) {
        app().playEffect(kClick);
        return;
    }
    // Most cases repeat the request that failed, with the stored value where there is one. Notices
    // that only inform, such as kTooEarlyAlert, have no case and simply close.
    switch (tag) {
    case kSendHeartAlert: sendHeart(value); break;
    case kUserInfoAlert: getUserInfo(value); break;
    case kFriendsAlert: getGameFriendList(); break;
    case kSendFailedAlert: sendHeart(value); break;
    case kUseHeartAlert: useHeart(); break;
    case kPublicDataAlert: updateStatusMessage(); break;
    case kGiftMoneyAlert: updateGiftMoney(); break;
    case kUpdateUserAlert: updateUser(value); break;
    case kGameInfoAlert: getGameInfo(); break;
    case kNoHeartAlert: openMoneyShop(kHeartShopTag); break;
    case kQuitAlert: Director::getInstance().end(); break;
    default: break;
    }
    app().playEffect(kConfirmSound);
}

void IntroLayer::keyBackClicked() {
    // With a popup or an alert open the back key does nothing; it never closes them.
    if (!isActive()) return;
    showAlert("game_out_notice_board.png", 0, kQuitAlert);
}

// ---------------------------------------------------------------- friend rows

void IntroLayer::heartButtonAction(FriendTableDataSource*, int index) {
    GameFriends::LeaderBoardFriend* friendRecord = friendInfo(index);
    if (!friendRecord) return;
    app().playEffect(kClick);
    // On the player's own row the heart button edits the status message, so this check has to come
    // before those about sending.
    if (friendRecord->userId == myId()) {
        showStatusEditor();
        return;
    }
    if (friendRecord->messageBlocked) {
        // The locked heart says why it does nothing (the service would refuse it the same way).
        Log::info("message blocked ...");
        showAlert("cannot_send_strawberry_notice_board.png", 2, kCannotSendAlert);
        return;
    }
    // The heart is not sent yet: the row index waits in the alert, and alertButtonAction sends it
    // after a yes.
    if (JxCommonUtil::canSentHeart(friendRecord->lastMessageSentAt)) {
        showAlert("send_strawberry_notice_board.png", 0, kSendHeartAlert, index);
        return;
    }
    // Too early for another heart: no alert, only the row's counter set to 4, which updateTimer
    // brings back to 0.
    friendRecord->remainTimeCounter = 4;
    reloadTable();
}

void IntroLayer::cellButtonAction(FriendTableDataSource*, int, Sprite* infoBoard) {
    if (!infoBoard) return;
    menuLayerSetActive(false);
    addVeil("screenLockDarkBrown");
    // An earlier board is dropped, so one board at most is open.
    removeChildByTag(kFriendInfoTag);
    auto close = Common::createSingleItemMenu("x_button", this, menu_selector(&IntroLayer::friendInfoExitAction),
                                              at(220, 160), 0, 1);
    infoBoard->addChild(close, 5);
    // The data source hands over a bare pointer; wrapping it and adding it makes the layer its
    // owner until friendInfoExitAction removes it. It goes one level above the veil.
    addChild(RefPtr<Sprite>(infoBoard), kPopupZ + 1, kFriendInfoTag);
    app().playEffect(kClick);
}

void IntroLayer::friendInfoExitAction(Ref*) {
    removeChildByTag(kFriendInfoTag);
    removeChildByTag(kVeilTag);
    setActiveWithCheckAlert();
    app().playEffect(kClick);
}

// ---------------------------------------------------------------- gift boxes

IntroLayer::GiftPrize IntroLayer::giftPrizeFor(int draw) {
    // The draw runs from 0 to 99, so the limits are percentages: 87 for 4000 gold, 10 for 6000, 2
    // for five strawberries and 1 for five diamonds. A draw of 96 gives 6000 gold, 97 strawberries
    // and 99 diamonds. A null currency marks the strawberries, which are credited in another way.
    if (draw < 87) return {"gift_honey_4000.png", "gold", 4000};
    if (draw < 97) return {"gift_honey_6000.png", "gold", 6000};
    if (draw < 99) return {"gift_strawberry.png", nullptr, 5};
    return {"gift_diamond.png", "dia", 5};
}

void IntroLayer::giftPointBoxAction(Ref*) {
    // Besides the points, the tag is checked, so a second press cannot put another board over the
    // first.
    if (JxCommonUtil::getGiftMoney() < kGiftPointsPerBox || getChildByTag(kGiftBoardTag)) return;
    menuLayerSetActive(false);
    addVeil("screenLockDarkBrown");
    auto board = Sprite::createWithSpriteFrameName("highscore_choicegift_levelup_board.png");
    board->setScale(common().screenScale());
    board->setPosition(common().centerPoint());
    layOver(board.get(), "choice_gift_title.png");
    const Point places[] = {at(90, 68), at(90, 158), at(186, 68), at(186, 158)};
    // Menu and item both take the tag i + 1. openGiftBox finds the four menus by the tags 1 to 4.
    for (int i = 0; i < 4; ++i) {
        auto normal = Sprite::createWithSpriteFrameName(Common::frameName("choice_giftbox_ani", 1));
        // The pause is 4 + 0.4 * (0 to 9 - 5), that is 2.0 to 5.6 s in steps of 0.4, drawn for
        // each box so that they seldom shake together.
        float pause = 4 + 0.4f * (static_cast<float>(lrand48() % 10) - 5);
        normal->runAction(RepeatForever::create(
            Sequence::create(DelayTime::create(pause), Common::createAnimate("choice_giftbox_ani", 6, 0.05f))));
        auto item = MenuItemSprite::create(normal, Sprite::createWithSpriteFrameName(Common::frameName("choice_giftbox_ani", 1)));
        item->setTarget(this, menu_selector(&IntroLayer::giftBoxAction));
        item->setTag(i + 1);
        auto menu = Menu::create(item);
        menu->setPosition(places[i]);
        board->addChild(menu, 1, i + 1);
    }
    addChild(board, kPopupZ + 1, kGiftBoardTag);
    app().playEffect(kClick);
}

// The prize is drawn here and passed in, so openGiftBox gives a fixed result for a given draw.
// Which of the four boxes was touched has no influence.
void IntroLayer::giftBoxAction(Ref* sender) { openGiftBox(dynamic_cast<MenuItem*>(sender), static_cast<int>(lrand48() % 100)); }

void IntroLayer::openGiftBox(MenuItem* chosen, int draw) {
    Node* board = getChildByTag(kGiftBoardTag);
    if (!chosen || !board) return;
    // All four boxes are disabled, so a board gives one prize, and their shaking stops.
    for (int i = 1; i <= 4; ++i) {
        auto* menu = dynamic_cast<Menu*>(board->getChildByTag(i));
        if (!menu) continue;
        menu->setEnabled(false);
        for (const RefPtr<Node>& item : menu->getChildren())
            if (auto* box = dynamic_cast<MenuItemSprite*>(item.get()))
                if (Node* image = box->getNormalImage()) image->stopAllActions();
    }
    chosen->setVisible(false);
    // The place is read from the item's parent, since the menu carries the position on the board.
    Point place = chosen->getParent() ? chosen->getParent()->getPosition() : Point{};
    auto ray = Common::spriteAt("choice_giftbox_ray.png", place);
    ray->setScale(2);
    ray->setOpacity(0);
    ray->runAction(RepeatForever::create(RotateBy::create(3, 360)));
    ray->runAction(FadeIn::create(3));
    // Depth on the board: ray 0, boxes 1, prize 2, flash 3 and the closing button 4.
    board->addChild(ray, 0);

    GiftPrize prize = giftPrizeFor(draw);
    int hearts = 0;
    // Gold and diamonds are added at once. For strawberries only the possible number is worked out
    // here; they are credited when updateUser succeeds.
    if (prize.money) JxCommonUtil::addCurrentMoney(prize.money, prize.amount);
    else hearts = JxCommonUtil::getPossibleHeartMoney(prize.amount);
    board->addChild(Common::spriteAt(prize.picture, place), 2);

    auto flash = Common::createAnimateAndSpriteWithStartNo("unlock_character_ani", 25, 0.05f, 15);
    flash->setPosition(place);
    flash->setScale(2);
    flash->setBlendFunc({BlendFunc::OneMinusDstColor, BlendFunc::One});
    // The sprite carries its own animation as user object. When it ends, the flash is removed and
    // the closing button appears, so the board cannot be closed with that button before the prize
    // has been shown.
    if (auto* animate = dynamic_cast<Action*>(flash->getUserObject())) {
        Node* flashNode = flash.get();
        flash->runAction(Sequence::create(RefPtr<Action>(animate), CallFunc::create([this, flashNode, board, place] {
                                              flashNode->removeFromParent();
                                              giftBoxEndAnimaion(board, place);
                                          })));
    }
    board->addChild(flash, 3);

    // The price is taken before the labels are refreshed, so that the points shown and the gift
    // box's state already reflect it.
    JxCommonUtil::addGiftMoney(-kGiftPointsPerBox);
    updateAllLabel();
    // Sent for gold and diamonds too, with 0 hearts, in which case the answer adds nothing.
    updateUser(hearts);
    app().playEffect("sound/select_gift.mp3");
}

void IntroLayer::giftBoxEndAnimaion(Node* board, Point) {
    board->addChild(Common::createSingleItemMenu("x_button", this, menu_selector(&IntroLayer::giftBoxXAction),
                                                 at(250, 280), 0, 1),
                    4);
}

void IntroLayer::giftBoxXAction(Ref*) {
    removeChildByTag(kGiftBoardTag);
    // Board and veil both go before the check below, which would otherwise keep the table off.
    removeChildByTag(kVeilTag);
    setActiveWithCheckAlert();
    app().playEffect(kClick);
}

// ---------------------------------------------------------------- the status message

EditBox* IntroLayer::statusEditBox() const {
    // Null when no editor is open. The box has the tag 1 inside the editor layer, as set in
    // showStatusEditor.
    Node* layer = getChildByTag(kStatusEditTag);
    return layer ? dynamic_cast<EditBox*>(layer->getChildByTag(1)) : nullptr;
}

void IntroLayer::showStatusEditor() {
    if (getChildByTag(kStatusEditTag)) return;
    menuLayerSetActive(false);
    addVeil("screenLockGray");
    const Common& c = common();
    auto layer = Layer::create();
    layer->setAnchorPoint({0, 0});
    layer->setScale(c.screenScale());
    layer->setPosition(c.ccspZero());
    layer->addChild(Common::spriteAt("status_words_background.png", at(160, 400)));
    auto box = EditBox::create({480, 60}, NineSliceSprite::createWithSpriteFrameName("editBoxBackground.png"));
    box->setPosition(at(167, 400));
    box->setPlaceHolder(kStatusHint);
    // Without a stored message the box stays empty and shows the hint.
    if (String* current = JxCommonUtil::getStatusMessage()) box->setText(current->str());
    box->setMaxLength(kStatusMessageLength);
    box->setFontColor({10, 10, 10});
    box->setReturnType(EditBox::ReturnType::Done);
    box->setDelegate(this);
    layer->addChild(box, 1, 1);
    addChild(layer, kPopupZ + 1, kStatusEditTag);
    // Opened last, when the box is in the scene and its delegate set, so the first events already
    // reach this layer.
    box->openKeyboard();
}

void IntroLayer::editBoxEditingDidBegin(EditBox*) {}

void IntroLayer::editBoxTextChanged(EditBox*, const std::string& text) {
    // Each change is stored locally and the rows reloaded, so the player's own row follows the
    // typing; nothing is uploaded until editing ends.
    JxCommonUtil::setStatusMessage(text);
    reloadTable();
}

void IntroLayer::editBoxEditingDidEnd(EditBox* editBox) {
    JxCommonUtil::setStatusMessage(editBox->getText());
    // One upload for the whole edit, after the final text has been stored.
    updateStatusMessage();
}

void IntroLayer::editBoxReturn(EditBox* editBox) {
    // The veil goes first, so that the table wakes at once although the editor layer is still
    // there for a moment.
    removeChildByTag(kVeilTag);
    setActiveWithCheckAlert();
    editBox->setDelegate(nullptr);
    // This is called by the edit box itself, so removing it here could destroy it in the middle of
    // its own call. The delegate is cleared now and the layer is removed 0.1 s later.
    scheduleOnce([this](float) { closeStatusEditor(); }, "closeStatusEditor", 0.1f);
}

void IntroLayer::closeStatusEditor() { removeChildByTag(kStatusEditTag); }
