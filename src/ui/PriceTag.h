#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/scene/Node.h"

class AlertLayer;
class Sprite;

// What a purchase costs, as the confirmation boards show it: the currency's icon and the amount
// in the player's words ("꿀 1,000", "다이아몬드 5", "₩1,100").
class PriceTag {
public:
    enum class Currency { Gold, Diamond, Heart, Won };
    static constexpr int kTag = 60;

    // The money shop's currency keys: "gold", "dia", "heart"; none (real money) otherwise.
    static Currency ofMoneyKey(const std::string& key);

    static std::string text(Currency currency, long long amount);
    // The icon (none for money) and the text beside it, centred on the node's position.
    static RefPtr<Node> create(Currency currency, long long amount, float fontSize = 34);
    // Laid on the alert's board, by default in the band such boards keep above their buttons
    // (a place given as fractions of the board's size).
    static void addToAlert(AlertLayer& alert, Currency currency, long long amount, Point place = {0.5f, 0.27f});
    static void addToBoard(Sprite& board, Currency currency, long long amount, Point place);
};
