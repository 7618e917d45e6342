/*
 * Turns the player's friend code into a touchable label and copies the same dashed text to the
 * clipboard through the host.
 */
#include "social/FriendCodeView.h"

#include "bridge/GameUserInfo.h"
#include "engine/platform/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "host/HostOperations.h"

namespace {

constexpr std::size_t kShownHalf = 4;
const Color3B kPressed{255, 200, 0};

} // namespace

std::string FriendCodeView::shown(const std::string& code) {
    // "ABCDEFGH" has 2 * 4 characters and becomes "ABCD-EFGH"; a text of seven or nine is returned
    // unchanged.
    if (code.size() != 2 * kShownHalf) return code;
    return code.substr(0, kShownHalf) + "-" + code.substr(kShownHalf);
}

RefPtr<Menu> FriendCodeView::create(Point position, float fontSize, Color3B colour) {
    const std::string& code = GameUserInfo::getInstance().friendCode;
    if (code.empty()) return nullptr;
    std::string text = "친구 코드 " + shown(code);
    auto normal = Label::create(text, "", fontSize);
    normal->setColor(colour);
    auto pressed = Label::create(text, "", fontSize);
    pressed->setColor(kPressed);
    // The callback captures nothing and copy reads the code afresh, so the item needs no owner
    // kept alive.
    auto item = MenuItemSprite::create(normal, pressed, [](Ref*) { copy(); });
    item->setAnchorPoint({0, 0});
    auto menu = Menu::create(item);
    menu->setPosition(position);
    item->setPosition({0, 0});
    return menu;
}

bool FriendCodeView::copy() {
    const std::string& code = GameUserInfo::getInstance().friendCode;
    // Without a code this returns false before the host is asked, and logs nothing.
    if (code.empty()) return false;
    if (HostOperations::getInstance().copyText(shown(code))) {
        Log::info("friend code copied to the clipboard");
        return true;
    }
    Log::info("friend code: this host has no clipboard");
    return false;
}
