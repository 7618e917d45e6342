#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <rapidjson/document.h>

#include "app/GameApplication.h"
#include "app/LogoLayer.h"
#include "bridge/GameFriends.h"
#include "bridge/GameUserInfo.h"
#include "engine/core/JsonMembers.h"
#include "bridge/KakaoNativeExtension.h"
#include "bridge/KakaoResponseHandler.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/director/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/null/NullBackend.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "host/HostAnswerRouter.h"
#include "host/HostOperations.h"
#include "host/desktop/DesktopHostOperations.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/HttpServiceClient.h"
#include "main/AutoPlayer.h"
#include "main/Program.h"
#include "play/PlayLayer.h"
#include "play/ReplayRecorder.h"
#include "play/ReplayUpload.h"
#include "profile/ContentTables.h"
#include "profile/JxCommonUtil.h"
#include "server/ServiceHttpServer.h"
#include "server/StaticFiles.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "social/IntroLayer.h"
#include "support/GameMemory.h"
#include "support/TempDirectory.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// The player's record: as the game service keeps it, or as the game holds it.
struct PlayerRecord {
    long long exp = 0;
    long long seasonScore = 0;
    long long heart = 0;
    int gold = 0;
    int dia = 0;
    int gift = 0;
    bool operator==(const PlayerRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlayerRecord& r) {
    return out << "{exp " << r.exp << ", season " << r.seasonScore << ", heart " << r.heart << ", gold " << r.gold
               << ", dia " << r.dia << ", gift " << r.gift << "}";
}

// The whole program headless, as `zumblo --headless --autoplay` runs it from the splash: the game
// service and its HTTP server (with the build's asset tree) in this process on an empty writable
// directory, the bot pressing every button a player presses and playing the games, under virtual
// time. Requests reach the service through `exchange`, which a test may replace (a faulty proxy,
// a service that is down); the transport's fault setting refuses requests before they leave.
// What the service keeps is read from its database, to compare with what the game holds.
class FaultJourney : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;
    // Stands in the list of actions where an alert appeared.
    static constexpr const char* kAlertShown = "(alert)";

    using Record = PlayerRecord;

    void SetUp() override {
        if (!std::filesystem::exists(assetRoot() + "/assets/ver1.5/assets.zip")) GTEST_SKIP() << "the asset tree is not built";
        savedWritable_ = FileUtils::getInstance().getWritablePath();
        savedSearchPaths_ = FileUtils::getInstance().searchPaths();
        FileUtils::getInstance().setWritablePath(dir_.path());
        FileUtils::getInstance().setSearchPaths({});
        for (const std::string& path : Program::resourceDirectories(ZUMBLO_BINARY_DIR)) FileUtils::getInstance().addSearchPath(path);
        UserDefault::getInstance().reset();
        savedAudio_ = AudioEngine::install(std::make_shared<NullAudioEngine>(false));
        savedHost_ = HostOperations::install(std::make_shared<DesktopHostOperations>());
        GameApplication::reset();
        Director::getInstance().reset();
        Director::getInstance().setWinSize({640, 960});
        Common::resetShared({640, 960});
        openService();
        exchange_ = [this](const ServiceRequest& request) -> std::optional<ServiceReply> { return service_->handle(request); };
        transport_ = makeTransport();
        // Virtual time, as under --fast: the clock moves a sixtieth of a second with each frame.
        Clock::setFixed(Clock::now());
    }

    void TearDown() override {
        if (!transport_) return;
        quitGame();
        stopService();
        HostOperations::install(savedHost_);
        AudioEngine::install(savedAudio_);
        UserDefault::getInstance().reset();
        FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
        FileUtils::getInstance().setWritablePath(savedWritable_);
        Clock::useSystemClock();
    }

    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string assetRoot() { return std::string(ZUMBLO_BINARY_DIR) + "/assets"; }
    std::string databasePath() const { return dir_.file("game_service.db"); }

    // The service on the writable directory's database (again, after a restart), with its HTTP
    // server serving the asset tree.
    void openService(int port = 0) {
        stopService();
        service_ = LocalGameService::create(SqliteStore::open(databasePath()));
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        server_->routes().set_keep_alive_max_count(1);
        // While `damagedArchive_` is set the archive arrives with its middle overwritten.
        server_->routes().Get("/assets/ver1.5/assets.zip", [this](const httplib::Request&, httplib::Response& response) {
            std::string bytes = readAll(assetRoot() + "/assets/ver1.5/assets.zip");
            if (damagedArchive_) std::fill(bytes.begin() + bytes.size() / 3, bytes.begin() + bytes.size() / 2, 'X');
            response.set_content(bytes, "application/zip");
        });
        StaticFiles::addRoutes(server_->routes(), assetRoot());
        ASSERT_TRUE(server_->start("127.0.0.1", port));
    }
    // zumblo-server goes away (its port refuses connections until openService(port)).
    void stopService() {
        server_.reset();
        service_.reset();
    }

    // The game reaches the service over HTTP at this address, as with `zumblo --server URL`.
    void useServer(const std::string& baseUrl) {
        std::shared_ptr<HttpServiceClient> client = HttpServiceClient::create(baseUrl);
        ASSERT_TRUE(client);
        exchange_ = [client](const ServiceRequest& request) { return client->exchange(request); };
    }

    // The program ends: its scenes, its host and everything the game kept in memory.
    void quitGame() {
        recorder_.stop();
        Director::getInstance().getTouchDispatcher().setObserver(nullptr);
        transport_->shutdown();
        GameMemory::forget();
        UserDefault::getInstance().reset();
    }
    // The program starts again on the same writable directory (the service keeps running).
    void restartGame() {
        quitGame();
        Director::getInstance().setWinSize({640, 960});
        transport_ = makeTransport();
        bot_ = std::make_unique<AutoPlayer>(8);
        launch();
    }
    std::shared_ptr<DesktopServiceTransport> makeTransport() {
        return std::make_shared<DesktopServiceTransport>([this](const ServiceRequest& request) { return carry(request); },
                                                         DesktopServiceTransport::deviceIdIn(dir_.path()), "tester");
    }

    void launch() {
        GameApplication& app = GameApplication::getInstance();
        app.setHostTransport(transport_);
        app.assetServerRoot = server_->baseUrl();
        app.setRootSceneFactory([] {
            Common::resetShared(Director::getInstance().getWinSize());
            return LogoLayer::scene();
        });
        ASSERT_TRUE(backend_.launch(app));
        // Every game is recorded and its replay sent with its result, as the program does.
        Director::getInstance().getTouchDispatcher().setObserver([this](TouchDispatcher::Event event, int id, Vec2 point) {
            recorder_.touch(static_cast<GameReplay::Phase>(event), id, point.x, point.y);
        });
    }

    // One frame as the program runs it under --fast --autoplay. Outside a game the service's
    // worker and the HTTP threads get a moment of real time.
    void frame() {
        // Each answer in the frame after its request, however slow the machine (a sanitizer build):
        // for a test whose steps must not depend on when answers happen to arrive.
        if (answersEveryFrame_) transport_->waitUntilIdle();
        Clock::advance(kFrame);
        bot_->beforeFrame(kFrame);
        backend_.step(kFrame);
        ++frames_;
        recorder_.afterFrame(kFrame, frames_);
        if (std::optional<GameReplay> atResult = recorder_.takeAtResult(); atResult && ReplayUpload::posted(*atResult)) {
            replaySeed_ = atResult->seed;
            replayUpload_.send(*atResult);
            awaitReplay();
        }
        if (replayUpload_.afterFrame(kFrame)) awaitReplay();
        if (recorder_.takeFinished()) {
            replayUpload_.sendAgain();
            awaitReplay();
        }
        awaitReplayCheck();
        noteAlerts();
        if (!shown<PlayLayer>()) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // How many games the service holds that match `condition` (0 when it is away).
    long long ticketsWhere(const std::string& condition, std::vector<StoreValue> parameters = {}) {
        long long found = 0;
        if (service_)
            service_->runInTransaction([&](ServiceStore& store, long long) {
                found = store.queryInteger("SELECT COUNT(*) FROM game_tickets WHERE " + condition, parameters);
            });
        return found;
    }
    // What the game's record loads show must not depend on how fast the replay travels and is
    // checked beside the result: the replay sent has arrived (or the service is away) ...
    void awaitReplay() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (service_ && std::chrono::steady_clock::now() < deadline &&
               ticketsWhere("seed = ? AND state IN (0, 1) AND replay = ''", {static_cast<long long>(replaySeed_)}) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // ... and a game whose result and replay are both in has been checked.
    void awaitReplayCheck() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && ticketsWhere("state = 2") > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Frames until done, at most `limit` seconds of game time.
    bool playUntil(const std::function<bool()>& done, double limit) {
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            if (done()) return true;
            if (Director::getInstance().isEndRequested()) return false;
            frame();
        }
        return done();
    }

    // Plays until `games` games (the tutorial not counted) have ended back at home.
    bool playGames(int games, double limit = 1800) {
        int ended = 0;
        bool inGame = false;
        return playUntil([&] {
            bool playing = shown<PlayLayer>() != nullptr && !GameApplication::getInstance().isTutorialPlay;
            if (inGame && !playing && shown<IntroLayer>()) ++ended;
            inGame = playing;
            return ended >= games && shown<IntroLayer>() && transportIdle();
        }, limit) && settle();
    }

    // A second at home without an alert (a minute at most): the record home reloads after a game
    // has arrived, also when the bot had to confirm the alert over a failed reload to retry it.
    bool settle() {
        for (int i = 0, quiet = 0; i < 60 * 60 && quiet < 60; ++i) {
            transport_->waitUntilIdle();
            frame();
            quiet = shown<AlertLayer>() ? 0 : quiet + 1;
        }
        return shown<IntroLayer>() != nullptr;
    }

    bool transportIdle() {
        transport_->waitUntilIdle();
        return true;
    }

    // The first node of type T in the running scene, depth first; null when none is shown.
    template <class T>
    static T* shown() {
        Scene* scene = Director::getInstance().getRunningScene();
        return scene ? find<T>(scene) : nullptr;
    }
    template <class T>
    static T* find(Node* node) {
        if (auto* hit = dynamic_cast<T*>(node)) return hit;
        for (const auto& child : node->getChildren())
            if (T* hit = find<T>(child.get())) return hit;
        return nullptr;
    }

    // ---------------------------------------------------------------- requests and faults

    std::optional<ServiceReply> carry(const ServiceRequest& request) {
        rapidjson::Document document;
        document.Parse(request.text.c_str());
        std::string action = JsonMembers::text(document, "action");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            actions_.push_back(action);
            if (failOnce_.erase(action)) {
                refused_.push_back(action);
                return ServiceReply{DesktopServiceTransport::errorAnswer(request.text, failStatus_, "refused by the test")};
            }
        }
        return exchange_(request);
    }
    // The first request of each of these actions is refused with the status.
    void failFirstOf(std::set<std::string> actions, int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        failOnce_ = std::move(actions);
        failStatus_ = status;
    }
    std::vector<std::string> refused() {
        std::lock_guard<std::mutex> lock(mutex_);
        return refused_;
    }
    std::vector<std::string> actions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return actions_;
    }

    // Alerts as they appear (each new AlertLayer counted once).
    void noteAlerts() {
        AlertLayer* alert = shown<AlertLayer>();
        if (alert && alert != lastAlert_) {
            ++alertsShown_;
            std::lock_guard<std::mutex> lock(mutex_);
            actions_.push_back(kAlertShown);
        }
        lastAlert_ = alert;
    }

    // ---------------------------------------------------------------- the service's record

    Record serviceRecord() {
        Record record;
        if (!service_) return record;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            auto rows = store.query("SELECT exp, season_score, heart, private_data FROM accounts WHERE kind = 0");
            if (rows.size() != 1) return;
            record.exp = rows[0].integer(0);
            record.seasonScore = rows[0].integer(1);
            record.heart = rows[0].integer(2);
            if (auto privateDic = JsonDictionaryConverter::dictionaryFromJson(rows[0].text(3))) {
                record.gold = privateDic->intForKey("gold");
                record.dia = privateDic->intForKey("dia");
                record.gift = privateDic->intForKey("gift");
            }
        });
        return record;
    }
    // The same numbers as the game holds them.
    static Record gameRecord() {
        return {GameUserInfo::getInstance().exp, JxCommonUtil::getSeasonScore(), JxCommonUtil::getHeartMoney(),
                JxCommonUtil::getGoldMoney(), JxCommonUtil::getDiamondMoney(), JxCommonUtil::getGiftMoney()};
    }

    TempDirectory dir_;
    NullBackend backend_{{640, 960}};
    std::unique_ptr<AutoPlayer> bot_ = std::make_unique<AutoPlayer>(7);
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::shared_ptr<DesktopServiceTransport> transport_;
    DesktopServiceTransport::Exchange exchange_;
    long frames_ = 0;
    ReplayRecorder recorder_;
    ReplayUpload replayUpload_;
    std::uint32_t replaySeed_ = 0;
    bool answersEveryFrame_ = false;
    int alertsShown_ = 0;
    std::atomic<bool> damagedArchive_{false};

private:
    std::mutex mutex_;
    std::vector<std::string> actions_;
    std::set<std::string> failOnce_;
    int failStatus_ = 0;
    std::vector<std::string> refused_;
    AlertLayer* lastAlert_ = nullptr;
    std::string savedWritable_;
    std::vector<std::string> savedSearchPaths_;
    std::shared_ptr<AudioEngine> savedAudio_;
    std::shared_ptr<HostOperations> savedHost_;
};
