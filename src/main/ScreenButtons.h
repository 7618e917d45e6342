#pragma once

#include <string>
#include <vector>

#include "engine/core/Geometry.h"

class MenuItem;
class Node;

// The buttons of the running scene as a person sees them: menu items that a touch at their
// centre would reach (the item, its menu and every ancestor visible and enabled, the centre
// inside the window, no other item drawn over that point — an alert's lock covers the whole
// screen), each known by the picture it shows. Nothing here calls a screen: it only reads the
// scene graph.
class ScreenButtons {
public:
    struct Button {
        const MenuItem* item = nullptr;
        Vec2 centre;          // window points
        std::string picture;  // the base name of its picture ("x_button" for "x_button_01.png")
    };

    // The reachable buttons showing one of the pictures (base names), in the order of `pictures`
    // and, for one picture, the one drawn last first.
    static std::vector<Button> find(const std::vector<std::string>& pictures);
    // Some visible sprite of the running scene shows this frame ("lack_of_strawberry_notice_board.png").
    static bool shows(const std::string& frameName);
};
