#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "profile/ContentTables.h"
#include "ui/Common.h"

// The generated art and content the ranking rows draw from (the build's asset tree), a one-hour
// heart interval and a fresh player record; everything put back afterwards.
class RankingArt {
public:
    static std::string assetDir() { return std::string(ZUMBLO_BINARY_DIR) + "/assets/assets/ver1.5/"; }

    RankingArt() : savedSearchPaths_(FileUtils::getInstance().searchPaths()) {
        Common::resetShared(Director::getInstance().getWinSize());
        FileUtils::getInstance().addSearchPath(assetDir(), true);
        FileUtils::getInstance().addSearchPath(std::string(ZUMBLO_BINARY_DIR) + "/res/");  // fonts
        for (const char* sheet : {"mainMenu.plist", "mainAccessory.plist"})
            EXPECT_TRUE(SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheet)) << sheet;
        ContentTables::setConfig(ContentTables::loadFile(assetDir() + "config.plist"));
        savedInterval_ = GameInfo::getInstance().gameMessageInterval;
        GameInfo::getInstance().gameMessageInterval = 3600;
        GameUserInfo::getInstance().reset();
    }
    ~RankingArt() {
        GameUserInfo::getInstance().reset();
        GameInfo::getInstance().gameMessageInterval = savedInterval_;
        ContentTables::setConfig(nullptr);
        SpriteFrameCache::getInstance().removeAllSpriteFrames();
        FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
    }
    RankingArt(const RankingArt&) = delete;
    RankingArt& operator=(const RankingArt&) = delete;

    // The frame a sprite shows is the named one of the sheets.
    static bool shows(const Node* node, const std::string& frame) {
        auto* sprite = dynamic_cast<const Sprite*>(node);
        return sprite && SpriteFrameCache::getInstance().hasSpriteFrame(frame) &&
               sprite->isFrameDisplayed(SpriteFrameCache::getInstance().spriteFrameByName(frame).get());
    }

    // What a node draws, as a box in the space of `space` (the window when null): a sprite's
    // picture without its empty margins, a label's text, and what its shown children draw.
    static Rect drawnBox(const Node* node, const Node* space = nullptr) {
        Rect box;
        bool any = false;
        auto add = [&](const Rect& r) {
            if (r.size.width <= 0 || r.size.height <= 0) return;
            if (any) {
                const float x0 = std::min(box.minX(), r.minX()), y0 = std::min(box.minY(), r.minY());
                box = {x0, y0, std::max(box.maxX(), r.maxX()) - x0, std::max(box.maxY(), r.maxY()) - y0};
            } else {
                box = r;
            }
            any = true;
        };
        AffineTransform toSpace = node->nodeToWorldTransform();
        if (space) toSpace = space->worldToNodeTransform().concat(toSpace);
        if (auto* sprite = dynamic_cast<const Sprite*>(node); sprite && sprite->displayFrame())
            add(toSpace.applyToRect(sprite->displayFrame()->trimmedRectInOriginal()));
        else if (dynamic_cast<const Label*>(node))
            add(toSpace.applyToRect({0, 0, node->getContentSize().width, node->getContentSize().height}));
        for (const RefPtr<Node>& child : node->getChildren())
            if (child->isVisible()) add(drawnBox(child.get(), space));
        return box;
    }

private:
    std::vector<std::string> savedSearchPaths_;
    int savedInterval_ = 0;
};
