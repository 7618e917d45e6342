/*
 * Opens my room, the two shops and the settings panel at each window size and compares rectangles
 * in world coordinates. One test lets each board settle, then checks that its picture fits the
 * window and that the labels, menu items and shop list fit inside the picture. The other looks at
 * the slide itself, sampling the board's position and the recorded sounds at two moments on either
 * side of the landing sound. Panels are opened over a live room scene, so the room has to finish
 * its own slide before theirs is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
#include "support/WindowSizes.h"
#include "ui/TableView.h"

// The generated boards of my room, the two shops and the settings panel, once lowered, at each
// window size: the board's picture lies on the screen, and every button, label and the list the
// screen places on it lie on it, at the places the screen gives them.
namespace {

constexpr float kTrim = 1.5f;  // a trimmed picture keeps a pixel of margin round what is drawn

// The part of the screen a node covers: a sprite's (trimmed) picture, else its content box.
Rect onScreen(const Node* node) {
    // A sprite's content box can include the transparent border trimmed off its picture, so the
    // trimmed rectangle is used where there is a frame; a box counted whole would report parts
    // sticking out that nobody can see.
    auto* sprite = dynamic_cast<const Sprite*>(node);
    Rect local = sprite && sprite->displayFrame() ? sprite->displayFrame()->trimmedRectInOriginal()
                                                  : Rect{{0, 0}, node->getContentSize()};
    return node->nodeToWorldTransform().applyToRect(local);
}

// Measures a sprite button by its normal image instead of the item's own box; other nodes, and
// items without an image, stand for themselves.
const Node* shownPicture(const Node* node) {
    auto* item = dynamic_cast<const MenuItemSprite*>(node);
    return item && item->getNormalImage() ? item->getNormalImage() : node;
}

// A name for failure messages and the node to measure. The pointer does not own the node, so a
// Part must be used while its panel is still in the scene.
struct Part {
    std::string what;
    const Node* node;
};

// Every item of the menus among `parents`' children, and their labels.
std::vector<Part> partsOf(const Node* parent) {
    // Looks only at the parent's direct children: labels are taken as they are, menus are opened
    // one level to reach their items, and other nodes are left out. Anything else that needs
    // checking has to be added by the caller.
    std::vector<Part> parts;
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

// Returns the first direct child showing the named frame, or null when there is none, which
// expectOnTheBoard turns into a failure naming the screen.
const Node* childShowing(const Node* parent, const std::string& frame) {
    for (const RefPtr<Node>& child : parent->getChildren())
        if (RankingArt::shows(child.get(), frame)) return child.get();
    return nullptr;
}

// The board is checked against the window with kTrim of slack, the parts against the board with
// none. A null board ends only this function, so the calling test goes on to the next screen.
void expectOnTheBoard(const std::string& screen, const Node* board, const std::vector<Part>& parts, Size window) {
    ASSERT_NE(board, nullptr) << screen;
    Rect panel = onScreen(board);
    EXPECT_GE(panel.minX(), -kTrim) << screen;
    EXPECT_GE(panel.minY(), -kTrim) << screen;
    EXPECT_LE(panel.maxX(), window.width + kTrim) << screen << ": the board's right edge";
    EXPECT_LE(panel.maxY(), window.height + kTrim) << screen << ": the board's top is cut off";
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

class BoardArtLayoutTest : public AtWindowSize<RoomFixture> {
protected:
    // Gives the room 2.5 seconds, by which time its board has come down. The result may be null if
    // the room is not the top layer, so callers check it.
    MyRoomLayer* enterRoom() {
        enter(12000, 10);
        harness_->director().pushScene(MyRoomLayer::scene());
        frame();
        MyRoomLayer* room = topLayer<MyRoomLayer>();
        seconds(2.5);
        return room;
    }
    // The panel as its opener places it: at the design origin, at the screen scale.
    template <typename Panel>
    Panel* openOver(MyRoomLayer* room, double settle = 2.5) {
        // The room's child list keeps the panel alive after this local reference goes, so the
        // returned pointer holds only until the panel is removed from its parent. A settle of 0
        // hands the panel back at the start of its slide.
        auto panel = Panel::create();
        panel->setScale(Common::sharedUtil().screenScale());
        panel->setAnchorPoint({0, 0});
        panel->setPosition(Common::sharedUtil().ccspZero());
        room->addChild(panel, 50);
        seconds(settle);
        return panel.get();
    }
    static std::vector<Part> shopParts(WardrobeShopLayer* shop) {
        std::vector<Part> parts = partsOf(shop->boardLayer());
        // The list is neither a Label nor a Menu, so partsOf skips it and it is added by hand.
        parts.push_back({"the list", shop->list()});
        return parts;
    }
};

INSTANTIATE_TEST_SUITE_P(Windows, BoardArtLayoutTest, ::testing::ValuesIn(layoutWindowSizes()), windowSizeName);

TEST_P(BoardArtLayoutTest, MyRoomTheShopsAndTheSettingsPutEveryPartOnTheirLoweredBoard) {
    MyRoomLayer* room = enterRoom();
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->boardIsDown());
    expectOnTheBoard("my room", room->infoBoard(), partsOf(room->infoBoard()), windowSize());

    auto* accessories = openOver<MyRoomShopLayer>(room);
    // The shop's board layer is a container; the picture to fit inside is its child, found by
    // frame name. In my room the info board itself is measured.
    expectOnTheBoard("accessory shop", childShowing(accessories->boardLayer(), "myroom_shop_board.png"),
                     shopParts(accessories), windowSize());
    accessories->removeFromParent();
    auto* weapons = openOver<WeaponShopLayer>(room);
    expectOnTheBoard("weapon shop", childShowing(weapons->boardLayer(), "weapon_shop_board.png"), shopParts(weapons),
                     windowSize());
    weapons->removeFromParent();

    auto* settings = openOver<SetupLayer>(room);
    // The settings board is reached by tag. Its picture and its controls are siblings under that
    // node, so the same node serves for both lookups.
    Node* board = settings->getChildByTag(SetupLayer::kBoardTag);
    ASSERT_NE(board, nullptr);
    expectOnTheBoard("settings", childShowing(board, "setting_board.png"), partsOf(board), windowSize());
}

// Every panel's board starts down at once; its sound follows 0.7 s later, as it arrives.
TEST_P(BoardArtLayoutTest, MyRoomTheShopsAndTheSettingsStartTheirSlideAtOnce) {
    // A panel's name and how to open it; open returns the node whose position is watched.
    struct Case {
        const char* panel;
        std::function<const Node*(MyRoomLayer*)> open;  // the board that slides
    };
    const std::vector<Case> cases = {
        {"my room", [](MyRoomLayer* room) { return static_cast<const Node*>(room->infoBoard()); }},
        {"accessory shop", [this](MyRoomLayer* room) { return openOver<MyRoomShopLayer>(room, 0)->boardLayer(); }},
        {"weapon shop", [this](MyRoomLayer* room) { return openOver<WeaponShopLayer>(room, 0)->boardLayer(); }},
        {"settings", [this](MyRoomLayer* room) { return openOver<SetupLayer>(room, 0)->getChildByTag(SetupLayer::kBoardTag); }},
    };
    enter(12000, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        harness_->director().pushScene(MyRoomLayer::scene());
        frame();
        MyRoomLayer* room = topLayer<MyRoomLayer>();
        ASSERT_NE(room, nullptr);
        // The room's own board slides and sounds on entry. The other panels wait for that to end,
        // or its sound would be counted as theirs; for my room that first slide is the one under
        // test, so there is no wait.
        if (std::string(c.panel) != "my room") seconds(2.5);
        // Marks where the recorded calls stand, so sounds from earlier cases and from the room are
        // not counted.
        const std::size_t soundsBefore = audio_->calls().size();
        const Node* board = c.open(room);
        ASSERT_NE(board, nullptr);
        const Point start = board->getPosition();
        seconds(0.3);
        EXPECT_NE(board->getPosition(), start) << "the board still waits where it started";
        auto downSounds = [&] {
            // Fetched anew on each call, since the recording grows between the two checks.
            const auto& calls = audio_->calls();
            return std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(soundsBefore), calls.end(),
                                 [](const AudioCall& call) { return call.file == "sound/board_down.mp3"; });
        };
        EXPECT_EQ(downSounds(), 0);
        // Brings the time to 0.3 + 0.5 = 0.8 s, just past the sound at 0.7 s, whereas the first
        // check at 0.3 s was well before it.
        seconds(0.5);
        EXPECT_EQ(downSounds(), 1);
        // Drops the room together with the panel on it, so the next case starts from a fresh room.
        harness_->director().popScene();
        frame();
    }
}
