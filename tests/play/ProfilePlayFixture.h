/*
 * Gives each play test a fresh engine, bridge and profile, and puts back the process-wide state it
 * replaced afterwards. SetUp redirects storage, fixes the clock and builds the harness before it
 * fills the profile, so a screen opened by a test finds all of it ready. Requests go through
 * KakaoNativeExtension to the in-process host, where the test reads them and sends the answers
 * itself. A derived SetUp has to call this one first, and a derived TearDown has to call this one
 * last.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"
#include "host/InProcessHost.h"
#include "profile/ProfileDefaults.h"
#include "support/EngineHarness.h"
#include "support/TempDirectory.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// A headless screen over a root scene with a signed-in player's default profile (id "me", 4
// hearts) and a scripted host that keeps every request.
class ProfilePlayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedWritablePath_ = FileUtils::getInstance().getWritablePath();
        FileUtils::getInstance().setWritablePath(dir_.path());
        UserDefault::getInstance().reset();
        Clock::setFixed({1700000000, 0});
        harness_ = std::make_unique<EngineHarness>(Size{640, 960});
        Common::resetShared({640, 960});
        previousAudio_ = AudioEngine::install(audio_);
        GameApplication::reset();
        // Comes before the transport and the profile values are set, because it resets
        // KakaoNativeExtension and GameUserInfo, which receive them.
        resetBridge();
        KakaoNativeExtension::getInstance().setTransport(host_);
        user().userId = "me";
        user().privateDic = ProfileDefaults::privateDic();
        user().publicDic = ProfileDefaults::publicDic(0);
        user().heart = 4;
        root_ = harness_->runScene();
    }
    void TearDown() override {
        // The scenes go first, while the audio engine, the profile and the transport are still in
        // place.
        harness_->director().reset();
        AudioEngine::install(previousAudio_);
        GameApplication::reset();
        resetBridge();
        GameFriends::getInstance().clear();
        KakaoNativeExtension::getInstance().setTransport(nullptr);
        Clock::useSystemClock();
        UserDefault::getInstance().reset();
        FileUtils::getInstance().setWritablePath(savedWritablePath_);
    }
    static void resetBridge() {
        KakaoResponseHandler::getInstance().reset();
        KakaoResponseHandler::getInstance().kakaoClear();
        KakaoGameMessages::getInstance().setActionEvent(nullptr);
        GameUserInfo::getInstance().reset();
        KakaoNativeExtension::getInstance().reset();
        HostAnswerRouter::setMainThreadPoster({});
    }
    static GameUserInfo& user() { return GameUserInfo::getInstance(); }

    // The action is inserted unescaped and there is no tag field, so a test writes out an answer
    // that needs a tag.
    static std::string error(const char* action) {
        return std::string(R"({"action":")") + action + R"(","error":{"status":-500,"message":"down"}})";
    }
    // Confirms (button 0) the alert with the tag among the node's children.
    static void confirm(Node* parent, int tag) {
        // Calls the delegate directly instead of tapping, so the alert must have one. A failed
        // ASSERT leaves only this helper, and the test goes on.
        auto* a = dynamic_cast<AlertLayer*>(parent->getChildByTag(tag));
        ASSERT_NE(a, nullptr) << tag;
        a->getDelegate()->alertButtonAction(a, AlertLayer::kYesButton);
    }

    // Declared first and so destroyed last, after the harness and the scene reference.
    TempDirectory dir_;
    std::string savedWritablePath_;
    std::unique_ptr<EngineHarness> harness_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    std::shared_ptr<InProcessHost> host_ = std::make_shared<InProcessHost>();
    RefPtr<Scene> root_;
};
