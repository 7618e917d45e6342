/*
 * Creates and updates the sprites, labels, boards and lists that panels share. A panel takes a
 * stage from addStage, hangs a board on it with addBoard, then calls dropIn to bring the board to
 * boardHome; rows are filled with sprite and label, and later changed through buttonItem,
 * showFrames and showPicture. The class holds no state of its own besides constants.
 */
#include "social/RowParts.h"

#include "app/GameApplication.h"
#include "engine/action/Actions.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "ui/Common.h"
#include "ui/PanelSlide.h"
#include "ui/TableView.h"

const Color3B RowParts::kTextColor{20, 57, 90};

RefPtr<Sprite> RowParts::sprite(const std::string& frame, Point position, Point anchor) {
    auto picture = Sprite::createWithSpriteFrameName(frame);
    picture->setAnchorPoint(anchor);
    picture->setPosition(position);
    return picture;
}

RefPtr<Label> RowParts::label(Point position) {
    auto text = Label::create("", "", kTextSize);
    text->setColor(kTextColor);
    text->setAnchorPoint({0, 0});
    text->setPosition(position);
    return text;
}

// Looks at the menu's first child only. The result is also null when that child is another kind of
// node, so test it before calling showFrames, which uses its item unchecked.
MenuItemSprite* RowParts::buttonItem(Node* cell, int tag) {
    Node* menu = cell ? cell->getChildByTag(tag) : nullptr;
    if (!menu || menu->getChildren().empty()) return nullptr;
    return dynamic_cast<MenuItemSprite*>(menu->getChildren().front().get());
}

void RowParts::showFrames(MenuItemSprite* item, const std::string& stem) {
    SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    if (auto* normal = dynamic_cast<Sprite*>(item->getNormalImage()))
        normal->setDisplayFrame(frames.spriteFrameOrPlaceholder(Common::frameName(stem, 1)));
    if (auto* pressed = dynamic_cast<Sprite*>(item->getSelectedImage()))
        pressed->setDisplayFrame(frames.spriteFrameOrPlaceholder(Common::frameName(stem, 2)));
}

void RowParts::showPicture(Sprite* picture, RefPtr<SpriteFrame> frame) {
    picture->setDisplayFrame(frame ? std::move(frame)
                                   : SpriteFrameCache::getInstance().spriteFrameOrPlaceholder("picture00.png"));
    // Smoothing belongs to the texture, and a new frame can bring another texture, so this follows
    // setDisplayFrame.
    if (Texture2D* texture = picture->getTexture()) texture->setSmoothFiltering(true);
}

// The layer owns the stage; the returned pointer holds no reference and lasts only while the stage
// stays in the scene.
Node* RowParts::addStage(Node* layer, int veilTag) {
    const Common& common = Common::sharedUtil();
    auto stage = Node::create();
    stage->setAnchorPoint({0, 0});
    stage->setPosition(common.ccspZero());
    stage->setScale(common.screenScale());
    layer->addChild(stage);
    stage->addChild(common.lockMenuN("screenLockGray"), 0, veilTag);
    return stage.get();
}

Sprite* RowParts::addBoard(Node* stage, const std::string& stem, int tag) {
    // The board starts 480 points above boardHome (330 + 480 = 810) at the same x of 160, so
    // dropIn moves it straight down.
    auto board = sprite(stem + ".png", Common::ccnp(160, 330 + 480), {0.5f, 0.5f});
    board->addChild(sprite(stem + "_left_string.png", {0, 0}));
    board->addChild(sprite(stem + "_right_string.png", {0, 0}));
    stage->addChild(board, 1, tag);
    return board.get();
}

Point RowParts::boardHome() { return Common::ccnp(160, 330); }

Size RowParts::cellSize() { return Common::sharedUtil().ccss(273, 62); }

void RowParts::dropIn(Node*, Node* board) {
    PanelSlide::dropIn(board, boardHome());
}

// The table comes back without a parent: the caller must add it to a node or hold the reference,
// or it is freed.
RefPtr<TableView> RowParts::makeTable(TableViewDataSource* source, TableViewDelegate* delegate, Size size,
                                      Point position) {
    // A list measures its view and rows in window points (inside the panel's scale).
    auto table = TableView::create(source, Common::sharedUtil().ccss(size.width, size.height));
    table->setDirection(ScrollView::Vertical);
    table->setVerticalFillOrder(TableView::TopDown);
    table->setDelegate(delegate);
    table->setPosition(Common::ccnp(position.x, position.y));
    return table;
}
