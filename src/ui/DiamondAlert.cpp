/*
 * Builds a ready-made alert: create() runs makeScreen, which ignores both arguments and passes
 * fixed picture names on.
 */
#include "ui/DiamondAlert.h"

#include "engine/scene/Sprite.h"

RefPtr<DiamondAlert> DiamondAlert::create() {
    auto alert = makeRef<DiamondAlert>();
    alert->makeScreen(nullptr, 0);
    return alert;
}

void DiamondAlert::makeScreen(RefPtr<Sprite>, int) { makeLackScreen("lack_diamond_board.png", "buy_diamond_button"); }
