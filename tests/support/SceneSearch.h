#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/PropertyList.h"
#include "engine/director/Director.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

// Looks at the running screen as a player does: the layers it shows, the pictures on it by
// their frame names, the buttons carrying them and the texts of its labels. Only what is shown
// counts (a node whose ancestors are all visible); nothing here calls into a screen. An instance
// keeps the frame places of the sheets it has read.
class SceneSearch {
public:
    static Scene* runningScene() { return Director::getInstance().getRunningScene(); }

    // Every shown node below root (root included), parents before children.
    static void forEachShown(Node* root, const std::function<void(Node&)>& visit) {
        if (!root || !root->isVisible()) return;
        visit(*root);
        for (const RefPtr<Node>& child : root->getChildren()) forEachShown(child.get(), visit);
    }

    // The first shown node of the kind below root (the running scene by default).
    template <class T>
    static T* find(Node* root = runningScene()) {
        T* found = nullptr;
        forEachShown(root, [&](Node& node) {
            if (!found) found = dynamic_cast<T*>(&node);
        });
        return found;
    }

    // The frame a picture name stands for: "name.png" itself, a button stem "name" its normal
    // picture "name_01.png".
    static std::string frameNameOf(const std::string& picture) {
        return picture.ends_with(".png") ? picture : picture + "_01.png";
    }

    // The sprite shows the named frame. Judged by the sheet its texture comes from, not by the
    // frame cache: several sheets carry the same picture, and the cache's entry for a name
    // changes as screens load and drop their sheets.
    bool shows(const Sprite& sprite, const std::string& frameName) {
        const SpriteFrame* frame = sprite.displayFrame();
        if (!frame || !frame->texture()) return false;
        const std::string& texture = frame->texture()->name();
        if (texture == frameName || texture.ends_with("/" + frameName)) return true;  // a picture file
        const auto& origins = sheetOrigins(texture);
        const auto found = origins.find(frameName);
        return found != origins.end() && found->second == frame->rectInPixels().origin;
    }

    // The shown sprites below root that show the picture.
    std::vector<Sprite*> pictures(Node* root, const std::string& picture) {
        const std::string frameName = frameNameOf(picture);
        std::vector<Sprite*> found;
        forEachShown(root, [&](Node& node) {
            if (auto* sprite = dynamic_cast<Sprite*>(&node); sprite && shows(*sprite, frameName)) found.push_back(sprite);
        });
        return found;
    }

    // The enabled buttons below root that show the picture, in menus that take touches now.
    std::vector<MenuItem*> buttons(Node* root, const std::string& picture) {
        std::vector<MenuItem*> found;
        for (Sprite* sprite : pictures(root, picture)) {
            MenuItem* item = itemHolding(sprite);
            auto* menu = item ? dynamic_cast<Menu*>(item->getParent()) : nullptr;
            if (item && item->isEnabled() && menu && menu->isEnabled() && menu->isVisibleOnScreen()) found.push_back(item);
        }
        return found;
    }
    MenuItem* button(Node* root, const std::string& picture) {
        std::vector<MenuItem*> found = buttons(root, picture);
        return found.empty() ? nullptr : found.front();
    }

    // The centre of a node's content in window points.
    static Vec2 centre(const Node& node) {
        const Size size = node.getContentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }

    // The texts of the shown labels below root, parents before children.
    static std::vector<std::string> texts(Node* root) {
        std::vector<std::string> found;
        forEachShown(root, [&](Node& node) {
            if (auto* label = dynamic_cast<Label*>(&node)) found.push_back(label->getString());
        });
        return found;
    }

private:
    // Where each frame of the sheet drawn on this texture ("name.pvr.ccz" or "name.png" beside
    // "name.plist") starts in it, read once per sheet.
    const std::map<std::string, Vec2>& sheetOrigins(const std::string& texturePath) {
        auto known = sheets_.find(texturePath);
        if (known != sheets_.end()) return known->second;
        std::map<std::string, Vec2>& origins = sheets_[texturePath];
        std::string plist = texturePath;
        for (const char* extension : {".pvr.ccz", ".png"})
            if (plist.ends_with(extension)) plist = plist.substr(0, plist.size() - std::strlen(extension)) + ".plist";
        const RefPtr<Dictionary> sheet = plist.ends_with(".plist") ? PropertyList::dictionaryFromFile(plist) : nullptr;
        const Dictionary* frames = sheet ? sheet->dictionaryForKey("frames") : nullptr;
        for (const std::string& name : frames ? frames->allKeys() : std::vector<std::string>{}) {
            const Dictionary* entry = frames->dictionaryForKey(name);
            float x = 0, y = 0;
            if (entry && std::sscanf(entry->textForKey("frame").c_str(), "{{%f,%f}", &x, &y) == 2) origins[name] = {x, y};
        }
        return origins;
    }

    // The menu item a picture belongs to (a toggle's own item, when it sits in one).
    static MenuItem* itemHolding(Node* node) {
        MenuItem* item = nullptr;
        for (Node* up = node; up && !dynamic_cast<Menu*>(up); up = up->getParent())
            if (auto* candidate = dynamic_cast<MenuItem*>(up)) item = candidate;
        return item;
    }

    std::map<std::string, std::map<std::string, Vec2>> sheets_;  // by texture path
};
