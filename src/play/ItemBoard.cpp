/*
 * Builds board parts as static helpers that keep no state: the node builders return new nodes for
 * the caller to add, while the money shop is added to the given parent here. A list and its row
 * places must get the same item count, or the rows miss the middle of the content.
 */
#include "play/ItemBoard.h"

#include <algorithm>

#include "engine/scene/Layer.h"
#include "shop/MoneyShopLayer.h"
#include "ui/Common.h"

RefPtr<Sprite> ItemBoard::board(const std::string& stem) {
    auto board = Sprite::createWithSpriteFrameName(stem + ".png");
    // The strings get no scale of their own: as children they take on the board's.
    for (const char* side : {"_left_string.png", "_right_string.png"}) {
        auto string = Sprite::createWithSpriteFrameName(stem + side);
        string->setAnchorPoint({0, 0});
        board->addChild(string, -1);
    }
    board->setScale(Common::sharedUtil().screenScale());
    return board;
}

RefPtr<Label> ItemBoard::moneyLabel(Point at) {
    auto label = Label::create("", "zumblo.ttf", 32);
    label->setColor(Color3B::white());
    label->setAnchorPoint({0.5f, 0});
    label->enableShadow({2, -2}, 0.5f, 1.5f);
    label->setPosition(at);
    return label;
}

RefPtr<ScrollView> ItemBoard::list(ScrollViewDelegate* delegate, Point at, float n) {
    const Common& common = Common::sharedUtil();
    auto scroll = ScrollView::create(common.ccss(244, 194), Layer::create());
    scroll->setDirection(ScrollView::Horizontal);
    scroll->setContentSize(common.ccss(36 * n, 190));
    scroll->setPosition(at);
    scroll->setDelegate(delegate);
    return scroll;
}

// 18 x n is half the list's content width: for n = 8 the content is 288 wide and both rows centre
// on 144, at heights 145 and 50.
Point ItemBoard::rowPlace(float n, int row) { return Common::ccnp(18 * n, 145 - 95 * static_cast<float>(row)); }

void ItemBoard::openMoneyShop(Node& parent, MoneyShopLayerDelegate* delegate, int tag, int z, int type, int need) {
    auto shop = MoneyShopLayer::create();
    shop->setAnchorPoint({0, 0});
    shop->setPosition(Common::sharedUtil().ccspZero());
    shop->setScale(Common::sharedUtil().screenScale());
    shop->setDelegate(delegate);
    parent.addChild(shop, z, tag);
    // A surplus counts as no need: -20 becomes 0.
    shop->setType(type, std::max(0, need));
}
