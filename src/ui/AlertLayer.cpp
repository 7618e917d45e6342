/*
 * Builds modal alerts from a lock, a board and a row of tagged button menus, and passes button
 * presses on to the delegate. The factory functions go through built(), which sets the delegate
 * and tag, loads the common sheet and only then calls makeScreen, since the pictures are looked up
 * by frame name. makeScreen takes its buttons from a table indexed by type and shifts them to fit
 * the board's size. The pieces are kept as children under fixed tags, and the getters and setters
 * find them again by tag. A press comes back through buttonAction, which reduces it to yes or no.
 */
#include "ui/AlertLayer.h"

#include <optional>
#include <vector>

#include "app/GameApplication.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "ui/Common.h"

namespace {

constexpr Point kBoardCentre{160, 240};

// One button of a layout: where it stands without board sizes (design points), and how it
// moves when the board's height / width (node units) are known: y = centre + heightShift * h,
// x = centre + widthShift * w.
struct ButtonPlace {
    int tag;
    const char* picture;
    Point at;
    // An empty shift leaves that axis at the point in at, whatever the board's size.
    std::optional<float> heightShift;
    std::optional<float> widthShift;
};

const std::vector<ButtonPlace>& layout(int type) {
    static const std::vector<ButtonPlace> layouts[] = {
        {{AlertLayer::kYesTag, "yes_button", {220, 155}, -0.5f, 0.22f},
         {AlertLayer::kNoTag, "no_button", {100, 155}, -0.5f, -0.22f}},
        {{AlertLayer::kYesTag, "yes_button", {220, 155}, -0.5f, {}},
         {AlertLayer::kNoTag, "x_button", {265, 155}, 0.5f, {}}},
        {{AlertLayer::kYesTag, "confirm_button", {220, 155}, -0.5f, {}}},
        {{AlertLayer::kYesTag, "yes_button", {220, 155}, -0.42f, 0.22f},
         {AlertLayer::kNoTag, "no_button", {100, 155}, -0.42f, -0.22f},
         {AlertLayer::kCloseTag, "x_button", {243, 155}, 0.44f, {}}},
    };
    static const std::vector<ButtonPlace> none;
    // The result is a reference, so an unknown type gets the static empty list, which outlives the
    // call; callers then simply loop over nothing.
    return type >= 0 && type < static_cast<int>(std::size(layouts)) ? layouts[type] : none;
}

constexpr const char* kBoardSheet = "common.plist";

// The menu's one picture item.
MenuItemSprite* itemOf(Node* menu) {
    // Null for a missing menu or one without items, so callers can pass an unchecked tag lookup
    // straight in.
    if (!menu || menu->getChildren().empty()) return nullptr;
    return dynamic_cast<MenuItemSprite*>(menu->getChildren().front().get());
}

void showFrame(Node* picture, const std::string& frameName) {
    if (auto* sprite = dynamic_cast<Sprite*>(picture)) sprite->setDisplayFrameWithName(frameName);
}

RefPtr<AlertLayer> built(RefPtr<AlertLayer> alert, const std::string& board, int type, AlertLayerDelegate* delegate, int tag) {
    alert->setDelegate(delegate);
    alert->setTag(tag);
    // Boards and buttons come from the common sheet: the alert holds it itself, so a screen that
    // draws nothing else from it (the play screen) need not keep it loaded.
    Common::loadImage(kBoardSheet, alert.get());
    // An empty name becomes a null board, which makeScreen reads as having no size.
    alert->makeScreen(board.empty() ? nullptr : Sprite::createWithSpriteFrameName(board), type);
    return alert;
}

} // namespace

AlertLayer::AlertLayer() = default;

Common& AlertLayer::common() const { return Common::sharedUtil(); }

RefPtr<AlertLayer> AlertLayer::createWithBoardName(const std::string& board, int type, AlertLayerDelegate* delegate,
                                                   int tag) {
    auto alert = built(makeRef<AlertLayer>(), board, type, delegate, tag);
    alert->setAnchorPoint({0, 0});
    alert->setPosition(alert->common().ccfp(0, 0));
    return alert;
}

RefPtr<AlertLayer> AlertLayer::createWithBoardNameAtBase(const std::string& board, int type,
                                                         AlertLayerDelegate* delegate, int tag) {
    auto alert = built(makeRef<AlertLayer>(), board, type, delegate, tag);
    alert->setAnchorPoint({0, 0});
    alert->setPosition(alert->common().ccspZero());
    alert->setScale(alert->common().screenScale());
    return alert;
}

// With no delegate set, a press only plays the click until the caller calls setDelegate.
RefPtr<AlertLayer> AlertLayer::create() { return built(makeRef<AlertLayer>(), "", 0, nullptr, kInvalidTag); }

void AlertLayer::addLock(const std::string& picture) { addChild(common().lockMenuN(picture), 0, kLockTag); }

void AlertLayer::addBoard(RefPtr<Sprite> board) {
    // An empty sprite stands in for a missing board, so getBoradSprite still finds a node under
    // the board tag.
    if (!board) board = Sprite::create();
    board->setPosition(Common::ccnp(kBoardCentre.x, kBoardCentre.y));
    addChild(board, 0, kBoardTag);
}

void AlertLayer::addButton(int tag, const std::string& picture, Point position) {
    // The tag goes on both levels: on the item here, where buttonAction reads it from the sender,
    // and on the menu in addChild, where getYesMenu and its siblings look it up.
    auto menu = Common::createSingleItemMenu(picture, this, menu_selector(&AlertLayer::buttonAction), position, tag, 1);
    addChild(menu, 0, tag);
}

void AlertLayer::makeScreen(RefPtr<Sprite> board, int type) {
    // Built again (create() builds an empty screen first): the earlier pieces go, so there is one
    // board for getBoradSprite and one set of buttons.
    for (int tag : {kLockTag, kBoardTag, kYesTag, kNoTag, kCloseTag}) removeChildByTag(tag);
    addLock(kLockPicture);
    // A picture that is not loaded has no size of its own: the buttons keep their places.
    Size size = board && !board->isPlaceholder() ? board->getContentSize() : Size{};
    // The move empties board, so its size has to be read before this call.
    addBoard(std::move(board));
    Point centre = Common::ccnp(kBoardCentre.x, kBoardCentre.y);
    for (const ButtonPlace& place : layout(type)) {
        Point at = Common::ccnp(place.at.x, place.at.y);
        // Each axis moves only when its size is known and the table gives a shift. For type 3 on a
        // board 500 wide and 300 high, yes lands 110 right of the centre and 126 below it, while
        // close rises 132 above the centre and keeps its x from the table.
        if (size.height > 0 && place.heightShift) at.y = centre.y + *place.heightShift * size.height;
        if (size.width > 0 && place.widthShift) at.x = centre.x + *place.widthShift * size.width;
        addButton(place.tag, place.picture, at);
    }
}

// Uses fixed places instead of the table and, unlike makeScreen, removes nothing first, so call it
// on an alert that has no pieces yet.
void AlertLayer::makeLackScreen(const std::string& board, const std::string& buyButton) {
    Common::loadImage(kBoardSheet, this);
    addLock(kLockPicture);
    addBoard(Sprite::createWithSpriteFrameName(board));
    addButton(kYesTag, buyButton, Common::ccnp(220, 170));
    addButton(kNoTag, "x_button", Common::ccnp(265, 315));
}

void AlertLayer::setYesMenuPosition(Point position) {
    // Does nothing when the type has no yes button, as for a type outside the table.
    if (Node* menu = getYesMenu()) menu->setPosition(position);
}

void AlertLayer::setNoMenuPosition(Point position) {
    if (Node* menu = getNoMenu()) menu->setPosition(position);
}

namespace {

void showButton(Node* menu, const std::string& baseName) {
    MenuItemSprite* item = itemOf(menu);
    if (!item) return;
    // Only the two pictures are exchanged; the item keeps its tag, so buttonAction still tells yes
    // from no.
    item->setNormalImage(Sprite::createWithSpriteFrameName(Common::frameName(baseName, 1)));
    item->setSelectedImage(Sprite::createWithSpriteFrameName(Common::frameName(baseName, 2)));
}

} // namespace

void AlertLayer::setYesMenuSpriteWithCStr(const std::string& baseName) { showButton(getYesMenu(), baseName); }

void AlertLayer::setNoMenuSpriteWithCStr(const std::string& baseName) { showButton(getNoMenu(), baseName); }

Sprite* AlertLayer::getBoradSprite() const { return dynamic_cast<Sprite*>(getChildByTag(kBoardTag)); }

Menu* AlertLayer::getYesMenu() const { return dynamic_cast<Menu*>(getChildByTag(kYesTag)); }

Menu* AlertLayer::getNoMenu() const { return dynamic_cast<Menu*>(getChildByTag(kNoTag)); }

void AlertLayer::setButtonEnabled(bool enabled) {
    // The lock is not in this list, so its menu stays enabled while the buttons are off.
    for (int tag : {kYesTag, kNoTag, kCloseTag})
        if (auto* menu = dynamic_cast<Menu*>(getChildByTag(tag))) menu->setEnabled(enabled);
}

void AlertLayer::setLockScreen(const std::string& frameName) {
    MenuItemSprite* item = itemOf(getChildByTag(kLockTag));
    if (!item) return;
    // Changes the frame of the sprites already there instead of building a new lock, so the item
    // keeps the scale that makes it cover the screen.
    showFrame(item->getNormalImage(), frameName);
    showFrame(item->getSelectedImage(), frameName);
}

void AlertLayer::buttonAction(Ref* sender) {
    RefPtr<AlertLayer> keep(this);  // the delegate usually removes the alert
    GameApplication::getInstance().playEffect(kClickSound);
    auto* node = dynamic_cast<Node*>(sender);
    // Only the yes tag reports yes; the no button, the close button and a sender that is not a
    // node all report no.
    int button = node && node->getTag() == kYesTag ? kYesButton : kNoButton;
    if (delegate_) delegate_->alertButtonAction(this, button);
}
