#include "social/RowParts.h"

#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/MenuItemSprite.h"
#include "ui/Common.h"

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
    if (Texture2D* texture = picture->getTexture()) texture->setSmoothFiltering(true);
}
