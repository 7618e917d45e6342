#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApplication.h"
#include "app/LoadLayer.h"
#include "bridge/BridgeFixture.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "host/HostOperations.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "profile/ProfileDefaults.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "social/IntroLayer.h"
#include "support/EngineHarness.h"
#include "support/TestContent.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// A host whose application version the test sets.
class VersionedHost : public HostOperations {
public:
    float version = HostOperations::versionFloat(ZUMBLO_VERSION);
    float getAppVersionFloat() override { return version; }
    std::string getDeviceVersionStr() override { return "test"; }
    bool isPushAllowed() override { return true; }
    void registerPushDevice() override {}
    void unRegisterPushDevice() override {}
    // The pages asked for (the desktop host opens them in the browser).
    std::vector<std::string> opened;
    bool openUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    // The replays asked to be shown.
    std::vector<std::string> replaysShown;
    bool playReplay(const std::string& file) override {
        replaysShown.push_back(file);
        return true;
    }
};

// The loading and home screens on a headless window, against the real game service on a temp
// database (reached through the desktop transport, answers in a later frame) and its HTTP server
// on loopback (the user-info endpoint, a stand-in message server whose answer the test sets). A
// bridge action named in `failures` is answered with that status instead of reaching the service.
class HomeFixture : public BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        harness_ = std::make_unique<EngineHarness>(windowSize(), TimeValue{kNow, 0});
        Common::resetShared(windowSize());
        previousAudio_ = AudioEngine::install(audio_);
        previousHost_ = HostOperations::install(host_);
        GameApplication::reset();
        app().setConfigDic(content());
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")), serviceSettings(), {},
                                            [] { return static_cast<long long>(Clock::now().toSeconds()); });
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        server_->routes().Post("/message/ver1.2/reqMessage.php",
                               [this](const httplib::Request& request, httplib::Response& response) {
                                   std::unique_lock<std::mutex> lock(mutex_);
                                   // A held answer waits (10 s at most) for the test to release it.
                                   messageReleased_.wait_for(lock, std::chrono::seconds(10),
                                                             [this] { return !holdMessages_; });
                                   messageRequests_.push_back(request.body);
                                   messageAuthorizations_.push_back(request.get_header_value("Authorization"));
                                   response.set_content(messageAnswer_, "application/json");
                               });
        // No kept-alive connections: the server stops at once when the test ends.
        server_->routes().set_keep_alive_max_count(1);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        app().assetServerRoot = server_->baseUrl();
        auto exchange = [this](const ServiceRequest& request) -> std::optional<ServiceReply> {
            rapidjson::Document document;
            document.Parse(request.text.c_str());
            std::string action = document.IsObject() && document.HasMember("action") && document["action"].IsString()
                                     ? document["action"].GetString()
                                     : "";
            std::lock_guard<std::mutex> lock(mutex_);
            actions_.push_back(action);
            auto failure = failures_.find(action);
            if (failure == failures_.end()) return service_->handle(request);
            std::string tag = document.HasMember("tag") && document["tag"].IsInt()
                                  ? ",\"tag\":" + std::to_string(document["tag"].GetInt())
                                  : "";
            return ServiceReply{{false, "{\"action\":\"" + action + "\"" + tag + ",\"error\":{\"status\":" +
                                            std::to_string(failure->second) + ",\"message\":\"refused by the test\"}}"}};
        };
        transport_ = std::make_shared<DesktopServiceTransport>(exchange, "home-test-device", "tester");
        bridge().setTransport(transport_);
        bridge().init({}, {});
        bridge().tokenListener({}, {});
        bridge().login({}, {});
        frames(3);
        clearActions();
    }

    void TearDown() override {
        releaseMessages();
        harness_->director().reset();
        bridge().setTransport(nullptr);
        transport_->shutdown();
        transport_.reset();
        server_.reset();
        service_.reset();
        HostOperations::install(previousHost_);
        AudioEngine::install(previousAudio_);
        app().setConfigDic(Dictionary::create());
        GameApplication::reset();
        harness_.reset();
        BridgeFixture::TearDown();
    }

    // The service's rules (a public server's friends, for one).
    virtual ServiceSettings serviceSettings() const { return {}; }
    // The window's points; the layout tests run the screens at several.
    virtual Size windowSize() const { return {640, 960}; }

    static constexpr long long kNow = 1'700'000'000;  // a Tuesday
    static GameApplication& app() { return GameApplication::getInstance(); }

    // One king, one weapon and the doctor: enough for the ranking rows and a game.
    static RefPtr<Dictionary> content() {
        auto config = TestContent::withKingWeaponAndDoctor(bridgeTestContent());
        config->setObject(Array::create(), "itemArray");
        return config;
    }

    // The player's stored profile and hearts, as if earlier games had left them.
    void setPlayer(int gold, int dia, int gift, int hearts, long long exp = 0) {
        // This changes the database and not the game's own copy, so the new values show up with
        // the next load of the player's record. The profile is stored as JSON text, while hearts
        // and experience have columns of their own.
        auto privateDic = ProfileDefaults::privateDic();
        privateDic->setText("first", "0");
        privateDic->setInt("gold", gold);
        privateDic->setInt("dia", dia);
        privateDic->setInt("gift", gift);
        std::string text = JsonDictionaryConverter::toCompactJson(privateDic.get());
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long now) {
            // The values fill the question marks in order. Regeneration starts at the
            // transaction's `now`, so time that passed before the call earns no heart.
            store.execute("UPDATE accounts SET private_data = ?, heart = ?, heart_regen_starts_at = ?, exp = ?"
                          " WHERE kind = 0",
                          {text, static_cast<long long>(hearts), now, exp});
        }));
    }

    // One frame after the service has answered everything sent so far (HTTP answers may need more).
    void frame() {
        // Waiting first makes the result independent of how fast the transport works: its answers
        // are ready before the engine steps.
        transport_->waitUntilIdle();
        harness_->step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // At most `limit` frames, and beyond them while an answer over HTTP may still be on its way on a
    // busy machine (up to 10 s of wall time in all).
    template <class Pred>
    bool framesUntil(Pred done, int limit = 600) {
        const auto started = std::chrono::steady_clock::now();
        // The loop gives up only when both the frames and the ten seconds are used up. A `done`
        // that stays false therefore costs at least ten seconds, even with a small `limit`.
        for (int i = 0; i < limit || std::chrono::steady_clock::now() - started < std::chrono::seconds(10); ++i) {
            if (done()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Looks once more, because the last frame may have brought what was awaited.
        return done();
    }
    void seconds(double s) {
        // Counts engine time in steps of kFrame, not wall time, and rounds up to whole frames.
        for (double t = 0; t < s; t += EngineHarness::kFrame) frame();
    }

    // Leaves the harness's scene at the bottom of the stack with loading above it, which the scene
    // counts in tests rely on. A frame runs before the running scene is looked at.
    LoadLayer* startLoading() {
        harness_->runScene();
        harness_->director().pushScene(LoadLayer::scene());
        frame();
        return loadLayer();
    }
    LoadLayer* loadLayer() const { return topLayer<LoadLayer>(); }
    IntroLayer* home() const { return topLayer<IntroLayer>(); }
    template <class T>
    T* topLayer() const {
        // The layer is expected as the scene's first child. A null result means no scene, an empty
        // one or a layer of another type, so home() also tells whether home is the screen now
        // running.
        Scene* scene = Director::getInstance().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene->getChildren().front().get());
    }
    // Loading, then home, as after a login.
    IntroLayer* reachHome() {
        startLoading();
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. The result
        // can be null and callers have to check it.
        EXPECT_TRUE(framesUntil([this] { return home() != nullptr; })) << "home was not reached";
        frames(2);
        return home();
    }
    // Gives null both when no child has the tag and when that child is no AlertLayer.
    static AlertLayer* alert(Node* layer, int tag) { return dynamic_cast<AlertLayer*>(layer->getChildByTag(tag)); }

    void fail(const std::string& action, int status = -500) {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_[action] = status;
    }
    void heal() {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.clear();
    }
    std::vector<std::string> actions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return actions_;
    }
    int count(const std::string& action) {
        auto all = actions();
        return static_cast<int>(std::count(all.begin(), all.end(), action));
    }
    void clearActions() {
        std::lock_guard<std::mutex> lock(mutex_);
        actions_.clear();
    }
    // The message server's answers wait until released, so a test can order them after another answer.
    void holdMessages() {
        std::lock_guard<std::mutex> lock(mutex_);
        holdMessages_ = true;
    }
    void releaseMessages() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            holdMessages_ = false;
        }
        messageReleased_.notify_all();
    }
    void setMessageAnswer(std::string json) {
        std::lock_guard<std::mutex> lock(mutex_);
        messageAnswer_ = std::move(json);
    }
    std::vector<std::string> messageRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messageRequests_;
    }
    // The Authorization header of each message request, "" for none.
    std::vector<std::string> messageAuthorizations() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messageAuthorizations_;
    }

    std::unique_ptr<EngineHarness> harness_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    std::shared_ptr<VersionedHost> host_ = std::make_shared<VersionedHost>();
    std::shared_ptr<HostOperations> previousHost_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::shared_ptr<DesktopServiceTransport> transport_;

private:
    std::mutex mutex_;
    std::vector<std::string> actions_;
    std::map<std::string, int> failures_;
    std::string messageAnswer_ = "{\"success\":true}";
    bool holdMessages_ = false;
    std::condition_variable messageReleased_;
    std::vector<std::string> messageRequests_;
    std::vector<std::string> messageAuthorizations_;
};
