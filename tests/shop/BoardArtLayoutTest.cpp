/*
 * Opens my room, both shops and the settings panel in turn, waits until their boards have come
 * down, and measures in screen coordinates where things lie. Labels and menu items are gathered
 * from a parent node as parts, to which the shops add their list. Each part is then compared with
 * the rectangle of the board's picture, and that rectangle with the 640 x 960 screen. The panels
 * are opened over the same room, one shop being removed before the next panel is added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "shop/MyRoomLayer.h"
#include "shop/MyRoomShopLayer.h"
#include "shop/RoomFixture.h"
#include "shop/WeaponShopLayer.h"
#include "social/SetupLayer.h"
#include "ui/TableView.h"

// The generated boards of my room, the two shops and the settings panel, once lowered at
// 640 x 960: the board's picture lies on the screen, and every button, label and the list the
// screen places on it lie on it, at the places the screen gives them.
namespace {

constexpr float kTrim = 1.5f;  // a trimmed picture keeps a pixel of margin round what is drawn

// The part of the screen a node covers: a sprite's (trimmed) picture, else its content box.
Rect onScreen(const Node* node) {
    // A sprite without a display frame falls back to its content box, like any other node.
    auto* sprite = dynamic_cast<const Sprite*>(node);
    Rect local = sprite && sprite->displayFrame() ? sprite->displayFrame()->trimmedRectInOriginal()
                                                  : Rect{{0, 0}, node->getContentSize()};
    return node->nodeToWorldTransform().applyToRect(local);
}

// A menu item is measured by its normal image, so that the trimmed picture counts and not the
// item's own box. Without such an image the node itself is measured.
const Node* shownPicture(const Node* node) {
    auto* item = dynamic_cast<const MenuItemSprite*>(node);
    return item && item->getNormalImage() ? item->getNormalImage() : node;
}

// The node is a plain pointer, good only while its parent keeps it; the text names the part in a
// failure message.
struct Part {
    std::string what;
    const Node* node;
};

// Every item of the menus among `parents`' children, and their labels.
std::vector<Part> partsOf(const Node* parent) {
    std::vector<Part> parts;
    // Looks at direct children and at the items of direct menus; anything nested deeper, or of
    // another type, is not collected.
    for (const RefPtr<Node>& child : parent->getChildren()) {
        if (dynamic_cast<const Label*>(child.get()))
            parts.push_back({"label \"" + dynamic_cast<const Label*>(child.get())->getString() + "\"", child.get()});
        if (!dynamic_cast<const Menu*>(child.get())) continue;
        for (const RefPtr<Node>& item : child->getChildren())
            parts.push_back({"item " + std::to_string(item->getTag()) + " of menu " + std::to_string(child->getTag()),
                             shownPicture(item.get())});
    }
    return parts;
}

// Gives the first match, or null, which expectOnTheBoard reports as a failure under the screen's
// name.
const Node* childShowing(const Node* parent, const std::string& frame) {
    for (const RefPtr<Node>& child : parent->getChildren())
        if (RankingArt::shows(child.get(), frame)) return child.get();
    return nullptr;
}

void expectOnTheBoard(const std::string& screen, const Node* board, const std::vector<Part>& parts) {
    ASSERT_NE(board, nullptr) << screen;
    Rect panel = onScreen(board);
    // The board may pass the screen's edge by kTrim, so a right edge at 641.5 still fits and one
    // at 642 does not. The parts get no such margin against the board.
    EXPECT_GE(panel.minX(), -kTrim) << screen;
    EXPECT_GE(panel.minY(), -kTrim) << screen;
    EXPECT_LE(panel.maxX(), 640 + kTrim) << screen << ": the board's right edge";
    EXPECT_LE(panel.maxY(), 960 + kTrim) << screen << ": the board's top is cut off";
    for (const Part& part : parts) {
        Rect r = onScreen(part.node);
        bool inside = r.minX() >= panel.minX() && r.maxX() <= panel.maxX() && r.minY() >= panel.minY() &&
                      r.maxY() <= panel.maxY();
        EXPECT_TRUE(inside) << screen << ": " << part.what << " at (" << r.minX() << ", " << r.minY() << ") - ("
                            << r.maxX() << ", " << r.maxY() << ") is not inside the board (" << panel.minX() << ", "
                            << panel.minY() << ") - (" << panel.maxX() << ", " << panel.maxY() << ")";
    }
}

} // namespace

class BoardArtLayoutTest : public RoomFixture {
protected:
    // The room is looked up after a frame has passed since the push, and the wait that follows
    // gives its board time to come down.
    MyRoomLayer* enterRoom() {
        enter(12000, 10);
        harness_->director().pushScene(MyRoomLayer::scene());
        frame();
        MyRoomLayer* room = topLayer<MyRoomLayer>();
        seconds(2.5);
        return room;
    }
    template <typename Shop>
    Shop* openOver(MyRoomLayer* room) {
        auto shop = Shop::create();
        room->addChild(shop, 50);
        seconds(2.5);
        // The plain pointer outlives the local reference because the room now holds the shop as
        // its child; it must not be used once the shop is removed.
        return shop.get();
    }
    static std::vector<Part> shopParts(WardrobeShopLayer* shop) {
        std::vector<Part> parts = partsOf(shop->boardLayer());
        // The list is neither a label nor a menu, so partsOf would pass over it.
        parts.push_back({"the list", shop->list()});
        return parts;
    }
};

TEST_F(BoardArtLayoutTest, MyRoomTheShopsAndTheSettingsPutEveryPartOnTheirLoweredBoard) {
    MyRoomLayer* room = enterRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->boardIsDown());
    expectOnTheBoard("my room", room->infoBoard(), partsOf(room->infoBoard()));

    auto* accessories = openOver<MyRoomShopLayer>(room);
    // Here the board's picture is a sibling of the parts inside boardLayer, so it is found by its
    // frame name.
    expectOnTheBoard("accessory shop", childShowing(accessories->boardLayer(), "myroom_shop_board.png"),
                     shopParts(accessories));
    accessories->removeFromParent();
    auto* weapons = openOver<WeaponShopLayer>(room);
    expectOnTheBoard("weapon shop", childShowing(weapons->boardLayer(), "weapon_shop_board.png"), shopParts(weapons));
    weapons->removeFromParent();

    auto* settings = openOver<SetupLayer>(room);
    // The settings' board is a node found by tag, with both the picture and the parts as its
    // children.
    Node* board = settings->getChildByTag(SetupLayer::kBoardTag);
    ASSERT_NE(board, nullptr);
    expectOnTheBoard("settings", childShowing(board, "setting_board.png"), partsOf(board));
}
