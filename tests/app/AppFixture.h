/*
 * Isolates a test from process-wide state. SetUp() resets the application singleton, then swaps in
 * an audio engine and a search path while keeping the old ones; TearDown() puts those back and
 * drops the observers and the token receiver. SetUp() launches nothing, so a test can first write
 * a default settings file or preset tokens and then call launch().
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "bridge/BridgeFixture.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/NotificationCenter.h"
#include "host/HostAnswerRouter.h"
#include "support/EngineHarness.h"

// A fresh application over a headless engine, a scripted host, a recording audio engine and a
// private writable directory; the application's own files (the default "status.plist") come from
// a private resource directory.
class AppFixture : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        GameApplication::reset();
        previousAudio_ = AudioEngine::install(audio_);
        savedSearchPaths_ = FileUtils::getInstance().searchPaths();
        FileUtils::createDirectory(resources_.path());
        FileUtils::getInstance().setSearchPaths({resources_.path() + "/"});
    }
    void TearDown() override {
        // Observers registered with the fixture as their key may capture it, so they must go
        // before it does.
        NotificationCenter::getInstance().removeAllObservers(this);
        HostAnswerRouter::setDeviceTokenReceiver({});
        FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
        AudioEngine::install(previousAudio_);
        GameApplication::reset();
        BridgeFixture::TearDown();
    }

    GameApplication& app() { return GameApplication::getInstance(); }
    void writeDefaultStatus(const std::string& text) { FileUtils::writeText(resources_.file("status.plist"), text); }
    std::string savedStatusPath() const { return dir_.path() + "/status.plist"; }

    // Launches the application the way the program does, with the root scene given.
    void launch(RefPtr<Scene> root = Scene::create()) {
        // Both must be in place before the launch, which sends the Init request and runs the root
        // scene.
        app().setHostTransport(host_);
        app().setRootSceneFactory([root] { return root; });
        ASSERT_TRUE(harness_.backend().launch(app()));
        harness_.step(0);
    }

    EngineHarness harness_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    TempDirectory resources_;

private:
    std::shared_ptr<AudioEngine> previousAudio_;
    std::vector<std::string> savedSearchPaths_;
};

// The settings tests compare saved files with this text byte for byte and flip fFxMute by
// replacing the first zero string, so that key must stay first.
inline constexpr const char* kStatusBothOff =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "<key>fFxMute</key>\n"
    "<string>0</string>\n"
    "<key>fBgmMute</key>\n"
    "<string>0</string>\n"
    "</dict>\n"
    "</plist>\n";
