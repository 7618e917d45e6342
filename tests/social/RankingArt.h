#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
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

private:
    std::vector<std::string> savedSearchPaths_;
    int savedInterval_ = 0;
};
