/*
 * create() returns the alert already built, since it calls makeScreen, whose two arguments are
 * unused.
 */
#include "ui/GoldAlert.h"

#include "engine/scene/Sprite.h"

RefPtr<GoldAlert> GoldAlert::create() {
    auto alert = makeRef<GoldAlert>();
    alert->makeScreen(nullptr, 0);
    return alert;
}

void GoldAlert::makeScreen(RefPtr<Sprite>, int) { makeLackScreen("lack_gold_board.png", "buy_gold_button"); }
