/*
 * Puts together an item's tile and the marks laid on it, giving each mark a tag and a z order so
 * that a caller can find it later and change it in place.
 */
#include "play/ItemPicture.h"

#include <algorithm>

#include "engine/scene/Label.h"

RefPtr<Sprite> ItemPicture::tile(const std::string& stem, bool available, bool pressed) {
    auto picture = Sprite::createWithSpriteFrameName(stem + (available ? "_item_01.png" : "_item_02.png"));
    if (pressed) {
        const Size size = picture->getContentSize();
        // Hung by its lower-left corner, a tile 100 wide shrinks to 90 and starts 5 in, which
        // leaves 5 on both sides.
        picture->setScale(0.9f);
        picture->setPosition({size.width * 0.05f, size.height * 0.05f});
    }
    return picture;
}

RefPtr<Sprite> ItemPicture::addPriceCover(Sprite& tile, const std::string& cover, const std::string& price, float fontSize,
                                          Point at, int labelTag) {
    auto sprite = Sprite::createWithSpriteFrameName(cover);
    sprite->setAnchorPoint({0, 0});
    auto label = Label::create(price, "Zalderdash.ttf", fontSize);
    label->setPosition(at);
    sprite->addChild(label, 0, labelTag);
    tile.addChild(sprite, 1, kCoverTag);
    return sprite;
}

// Picture numbers start at 1: level 0 gives item_level_1 and level 2 gives item_level_3, as does
// an out-of-range 7.
std::string ItemPicture::levelIndicatorName(int level) {
    return "item_level_" + std::to_string(std::clamp(level, 0, 2) + 1) + "_indicator.png";
}

RefPtr<Sprite> ItemPicture::addLevelIndicator(Sprite& tile, int level, int tag) {
    auto indicator = Sprite::createWithSpriteFrameName(levelIndicatorName(level));
    const Size size = tile.getContentSize();
    indicator->setPosition({size.width / 2, size.height});
    // z 2 keeps the mark over the price cover, which lies at 1.
    tile.addChild(indicator, 2, tag);
    return indicator;
}
