/*
 * Gives the bridge tests a common starting point: a private directory, a fixed clock, emptied
 * singletons and a host that records requests and plays back answers. A test sends through
 * bridge(), reads the text with lastRequest() and feeds a reply with answer() or answerError().
 * Since the singletons outlive each test, SetUp and TearDown both clear them, and tests that loop
 * over cases call resetBridge() themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bridge/GameFriends.h"
#include "bridge/GameInfo.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoFriends.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoLeaderBoards.h"
#include "bridge/KakaoLocalUser.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/core/String.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"
#include "host/InProcessHost.h"
#include "profile/ContentTables.h"
#include "support/TempDirectory.h"

// Content whose first colour accessory sits at position 2: the default colour index is 3.
inline RefPtr<Dictionary> bridgeTestContent() {
    auto accessories = Array::create();
    // Two other categories come first, so the first WC is at position 2 and the index counted from
    // one is 3. kTestDefaultColorIndex must follow a change to this order.
    for (const char* category : {"WW", "WT", "WC", "WC"}) {
        auto entry = Dictionary::create();
        entry->setText("category", category);
        accessories->addObject(entry);
    }
    auto config = Dictionary::create();
    config->setObject(accessories, "accessoryArray");
    return config;
}

inline constexpr int kTestDefaultColorIndex = 3;

// Fresh records, slots and settings in a private writable directory, with a scripted host that
// keeps every request text.
class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedWritablePath_ = FileUtils::getInstance().getWritablePath();
        // The path changes before UserDefault is reset, so settings are read and written in the
        // test's own directory.
        FileUtils::getInstance().setWritablePath(dir_.path());
        UserDefault::getInstance().reset();
        // With the device clock held at 1700000000, a server_time of 1700000500 gives an offset of
        // exactly 500.
        Clock::setFixed({1700000000, 0});
        resetBridge();
        host_ = std::make_shared<InProcessHost>();
        KakaoNativeExtension::getInstance().setTransport(host_);
        ContentTables::setConfig(bridgeTestContent());
    }

    void TearDown() override {
        resetBridge();
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        ContentTables::setConfig(nullptr);
        Clock::useSystemClock();
        UserDefault::getInstance().reset();
        // Comes after the UserDefault reset and while dir_ still exists, as members are destroyed
        // only after TearDown.
        FileUtils::getInstance().setWritablePath(savedWritablePath_);
    }

    static void resetBridge() {
        KakaoResponseHandler::getInstance().reset();
        KakaoResponseHandler::getInstance().kakaoClear();
        // kakaoClear keeps the action events and the profile dictionaries, so these are emptied
        // separately here and by GameUserInfo's own reset.
        KakaoGameMessages::getInstance().setActionEvent(nullptr);
        GameUserInfo::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        HostAnswerRouter::setMainThreadPoster({});
    }

    KakaoNativeExtension& bridge() { return KakaoNativeExtension::getInstance(); }
    InProcessHost& host() { return *host_; }
    const std::string& lastRequest() const { return host_->lastRequest(); }
    void answer(const std::string& text) { host_->answerSuccess(text); }
    void answerError(const std::string& text) { host_->answerError(text); }

    TempDirectory dir_;
    std::shared_ptr<InProcessHost> host_;

private:
    std::string savedWritablePath_;
};
