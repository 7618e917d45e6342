/*
 * Builds a node showing a currency icon beside a formatted amount and lays it on a board. Both
 * placing methods end in addToBoard, which gets the node from create; create takes its wording
 * from text and its picture from iconOf. No state is kept between calls: the tag number on the
 * board's child is what lets a later call find and replace the earlier price.
 */
#include "ui/PriceTag.h"

#include <algorithm>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

namespace {

constexpr float kIconSize = 44;  // node units; the icons are drawn at 80
constexpr float kGap = 8;
const Color3B kInk{90, 50, 20};

const char* iconOf(PriceTag::Currency currency) {
    switch (currency) {
    case PriceTag::Currency::Gold: return "honeypot.png";
    case PriceTag::Currency::Diamond: return "diamond_price_icon.png";
    case PriceTag::Currency::Heart: return "strawberry.png";
    case PriceTag::Currency::Won: return nullptr;
    }
    return nullptr;
}

} // namespace

PriceTag::Currency PriceTag::ofMoneyKey(const std::string& key) {
    if (key == "gold") return Currency::Gold;
    if (key == "dia") return Currency::Diamond;
    if (key == "heart") return Currency::Heart;
    return Currency::Won;
}

std::string PriceTag::text(Currency currency, long long amount) {
    const std::string number = Common::formatedString(amount);
    switch (currency) {
    case Currency::Gold: return "꿀 " + number;
    case Currency::Diamond: return "다이아몬드 " + number;
    case Currency::Heart: return "딸기 " + number;
    case Currency::Won: return "₩" + number;  // as the store's pack buttons write it
    }
    return number;
}

RefPtr<Node> PriceTag::create(Currency currency, long long amount, float fontSize) {
    auto tag = Node::create();
    auto words = Label::create(text(currency, amount), "", fontSize);
    words->setColor(kInk);
    words->setAnchorPoint({0, 0.5f});
    RefPtr<Sprite> icon;
    if (const char* picture = iconOf(currency)) {
        icon = Sprite::createWithSpriteFrameName(picture);
        icon->setAnchorPoint({0, 0.5f});
        float side = std::max(icon->getContentSize().width, icon->getContentSize().height);
        // The longer side becomes 44 units, so an 80 x 80 picture is scaled by 0.55; a picture
        // without size keeps its scale, avoiding a division by zero.
        if (side > 0) icon->setScale(kIconSize / side);
    }
    // With an icon the words start at 44 + 8 = 52, even if the picture is narrower than its slot;
    // without one they start at 0.
    const float iconWidth = icon ? kIconSize + kGap : 0;
    const float width = iconWidth + words->getContentSize().width;
    const float height = std::max(kIconSize, words->getContentSize().height);
    tag->setContentSize({width, height});
    tag->setAnchorPoint({0.5f, 0.5f});
    if (icon) {
        icon->setPosition({0, height / 2});
        tag->addChild(icon);
    }
    words->setPosition({iconWidth, height / 2});
    tag->addChild(words);
    return tag;
}

void PriceTag::addToAlert(AlertLayer& alert, Currency currency, long long amount, Point place) {
    // An alert that has no board is left as it is.
    if (Sprite* board = alert.getBoradSprite()) addToBoard(*board, currency, amount, place);
}

void PriceTag::addToBoard(Sprite& board, Currency currency, long long amount, Point place) {
    const Size size = board.getContentSize();
    auto tag = create(currency, amount);
    tag->setPosition({size.width * place.x, size.height * place.y});
    // Removing the earlier tag first keeps prices from piling up when the amount changes.
    board.removeChildByTag(kTag);
    board.addChild(tag, 5, kTag);
}
