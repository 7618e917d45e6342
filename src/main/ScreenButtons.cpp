/*
 * Finds on-screen buttons by walking the scene graph in drawing order and comparing sprite frames.
 * The touchable items are collected into one list, and a place later in that list means drawn on
 * top, which is how covered buttons are told from reachable ones. Pictures are matched through the
 * frame cache, so a picture whose frame is not loaded matches nothing.
 */
#include "main/ScreenButtons.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/MenuItemToggle.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

// A hidden ancestor hides the whole branch, so the check climbs to the root.
bool visibleUpwards(const Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

// Calls `each` for the node and its descendants in drawing order (children below zero first).
template <class F>
void walk(const Node* node, const F& each) {
    // Relies on the children being sorted by z-order: those below zero are drawn before their
    // parent, the others after it. With orders -1, 0 and 2 the node itself comes second.
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) walk(children[i].get(), each);
    each(node);
    for (; i < children.size(); ++i) walk(children[i].get(), each);
}

// The menu items a touch could reach, the one drawn first first.
std::vector<const MenuItem*> touchableItems(const Scene& scene) {
    std::vector<const MenuItem*> items;
    walk(&scene, [&](const Node* node) {
        const auto* item = dynamic_cast<const MenuItem*>(node);
        // An item counts only directly under a Menu, as the menu is what passes touches on.
        const auto* menu = item ? dynamic_cast<const Menu*>(item->getParent()) : nullptr;
        if (menu && menu->isEnabled() && item->isEnabled() && visibleUpwards(item)) items.push_back(item);
    });
    return items;
}

// The sprite a button shows: a picture item's normal picture, a switch's current item's.
const Sprite* pictureOf(const MenuItem* item) {
    // A switch may hold items of any kind, so its current one is resolved by the same rules.
    if (const auto* toggle = dynamic_cast<const MenuItemToggle*>(item)) return pictureOf(toggle->selectedItem());
    if (const auto* sprite = dynamic_cast<const MenuItemSprite*>(item)) return dynamic_cast<const Sprite*>(sprite->getNormalImage());
    return nullptr;
}

Vec2 centreOf(const MenuItem& item) {
    const Size size = item.getContentSize();
    return item.convertToWorldSpace({size.width / 2, size.height / 2});
}

bool insideWindow(Vec2 point) {
    // Points exactly on the edge count as inside.
    const Size window = Director::getInstance().getWinSize();
    return point.x >= 0 && point.y >= 0 && point.x <= window.width && point.y <= window.height;
}

}  // namespace

std::vector<ScreenButtons::Button> ScreenButtons::find(const std::vector<std::string>& pictures) {
    std::vector<Button> found;
    const Scene* scene = Director::getInstance().getRunningScene();
    if (!scene) return found;
    const std::vector<const MenuItem*> items = touchableItems(*scene);
    auto reachable = [&](std::size_t index, Vec2 centre) {
        // The search starts one past the item, since the item contains its own centre. With five
        // items, number 2 is reachable only if neither 3 nor 4 covers the point.
        return insideWindow(centre) && std::none_of(items.begin() + static_cast<long>(index) + 1, items.end(),
                                                    [&](const MenuItem* above) { return above->containsWindowPoint(centre); });
    };
    const SpriteFrameCache& frames = SpriteFrameCache::getInstance();
    for (const std::string& picture : pictures) {
        const SpriteFrame* frame = frames.loadedSpriteFrame(picture + "_01.png");
        if (!frame) continue;
        // Counts down so the topmost match comes first; the test before the decrement keeps the
        // unsigned index from wrapping, also for an empty list.
        for (std::size_t i = items.size(); i-- > 0;) {
            const Sprite* shown = pictureOf(items[i]);
            if (!shown || !shown->isFrameDisplayed(frame)) continue;
            const Vec2 centre = centreOf(*items[i]);
            if (reachable(i, centre)) found.push_back({items[i], centre, picture});
        }
    }
    return found;
}

bool ScreenButtons::shows(const std::string& frameName) {
    const Scene* scene = Director::getInstance().getRunningScene();
    const SpriteFrame* frame = SpriteFrameCache::getInstance().loadedSpriteFrame(frameName);
    if (!scene || !frame) return false;
    bool shown = false;
    walk(scene, [&](const Node* node) {
        const auto* sprite = dynamic_cast<const Sprite*>(node);
        // Once a match is found the remaining nodes are still visited, but no longer tested.
        shown = shown || (sprite && sprite->isFrameDisplayed(frame) && visibleUpwards(sprite));
    });
    return shown;
}
