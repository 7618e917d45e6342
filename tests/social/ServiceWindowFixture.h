#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameFriends.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "host/HostAnswerRouter.h"
#include "main/GameServiceConnection.h"
#include "profile/ContentTables.h"
#include "social/RankingArt.h"
#include "support/TempDirectory.h"
#include "support/WindowTestRun.h"

// A window with the build's art, against the game service this program runs (in this process,
// over its loopback HTTP server, which also serves the maker's message and invitation servers).
// Skipped when no window can be opened.
class ServiceWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        window_.useWritableDirectory(dir_.path());
        std::string error;
        if (!window_.open(error, windowSize())) {
            GTEST_SKIP() << "no window: " << error;
        }
        art_ = std::make_unique<RankingArt>();
        GameApplication::reset();
        GameApplication::getInstance().setConfigDic(ContentTables::loadFile(RankingArt::assetDir() + "config.plist"));
        connection_ = GameServiceConnection::open({"", "", dir_.path()});
        ASSERT_FALSE(connection_->baseUrl().empty());
        GameApplication::getInstance().assetServerRoot = connection_->baseUrl();
        HostAnswerRouter::setMainThreadPoster([](std::function<void()> work) {
            Director::getInstance().runOnMainThread(std::move(work));
        });
        KakaoNativeExtension::getInstance().setTransport(connection_->transport());
    }
    void TearDown() override {
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        HostAnswerRouter::setMainThreadPoster({});
        connection_.reset();
        HttpClient::getInstance().cancelAll();
        Director::getInstance().reset();
        KakaoResponseHandler::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        GameFriends::getInstance().clear();
        GameApplication::reset();
        art_.reset();
        window_.close();
    }
    bool framesUntil(const std::function<bool()>& done, int limit = 600) { return window_.framesUntil(done, limit); }
    // The window's points; the window tests run at several.
    virtual Size windowSize() const { return {640, 960}; }

    TempDirectory dir_;
    WindowTestRun window_;
    std::unique_ptr<RankingArt> art_;
    std::unique_ptr<GameServiceConnection> connection_;
};
