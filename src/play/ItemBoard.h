#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "ui/ScrollView.h"

class MoneyShopLayerDelegate;

// The parts the item selection and the item upgrade panel build their boards of: the board with
// its two strings, the money label, and the horizontal list of two item rows.
class ItemBoard {
public:
    // "<stem>.png" at the screen scale, with "<stem>_left_string.png" and "<stem>_right_string.png"
    // behind it from its lower-left corner.
    static RefPtr<Sprite> board(const std::string& stem);
    // White "zumblo.ttf" 32 with a soft shadow, standing on the point.
    static RefPtr<Label> moneyLabel(Point at);
    // A horizontal list 244 x 194 design points at the point, its content 36 x n by 190 for n items.
    static RefPtr<ScrollView> list(ScrollViewDelegate* delegate, Point at, float n);
    // Where row 0 or 1 of such a list is centred.
    static Point rowPlace(float n, int row);
    // A money shop over the screen, added to `parent` with the tag and z, showing the page of
    // `type` for the lacking amount `need` (0: none).
    static void openMoneyShop(Node& parent, MoneyShopLayerDelegate* delegate, int tag, int z, int type, int need);
};
