#pragma once

#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

class Menu;

// The player's friend code as the screens show it (settings, my room, the friend code panel):
// "친구 코드 ABCD-EFGH", put on the clipboard when touched so that it can be pasted into a chat.
class FriendCodeView {
public:
    // "ABCD-EFGH" for a code of eight characters; any other text as it is.
    static std::string shown(const std::string& code);
    // A one-item menu at the position (its label's lower left) showing the player's code; null
    // when the player has none (every player is a friend already).
    static RefPtr<Menu> create(Point position, float fontSize, Color3B colour);
    // Copies the player's code; false (logged) when the host has no clipboard.
    static bool copy();
};
