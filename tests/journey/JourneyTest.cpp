// A new player's whole journey through the program in a window: the game service and its HTTP
// server in this process on an empty writable directory, the splash as the root scene, and every
// step taken by touching the buttons where they are shown. The bot plays the games. With
// $ZUMBLO_JOURNEY_SCREENSHOTS naming a folder, each screen is saved there as it is reached
// (scripts/journey makes the README's pictures from them).
#include <gtest/gtest.h>

#include <SDL.h>
#include <httplib.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/AgreeReadLayer.h"
#include "app/GameApplication.h"
#include "app/LoadLayer.h"
#include "app/LogoLayer.h"
#include "app/MainScene.h"
#include "bridge/GameUserInfo.h"
#include "bridge/KakaoGameMessages.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/platform/Clock.h"
#include "engine/platform/FileUtils.h"
#include "host/HostOperations.h"
#include "host/desktop/DesktopHostOperations.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/PaymentSheet.h"
#include "main/AutoPlayer.h"
#include "main/GameServiceConnection.h"
#include "main/Program.h"
#include "play/MissionLayer.h"
#include "play/PlayLayer.h"
#include "play/ReplayRecorder.h"
#include "play/ReplayUpload.h"
#include "play/ResultsLayer.h"
#include "play/SelectLayer.h"
#include "profile/JxCommonUtil.h"
#include "app/AssetsDownload.h"
#include "bridge/GameFriends.h"
#include "engine/input/TextInputDispatcher.h"
#include "engine/core/JsonMembers.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "server/StaticFiles.h"
#include "service/FriendGraph.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "social/FriendCodeLayer.h"
#include "social/FriendCodeView.h"
#include "shop/MoneyShopLayer.h"
#include "shop/MoneyShopPage.h"
#include "shop/MyRoomLayer.h"
#include "shop/MyRoomShopLayer.h"
#include "shop/WeaponShopLayer.h"
#include "social/EventNoticeLayer.h"
#include "social/IntroLayer.h"
#include "social/InvitationLayer.h"
#include "social/LastWeekRankingLayer.h"
#include "social/MessageBoxLayer.h"
#include "social/SetupLayer.h"
#include "support/GameMemory.h"
#include "support/SceneSearch.h"
#include "support/TempDirectory.h"
#include "support/WindowTestRun.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

namespace {

using testing::AssertionFailure;
using testing::AssertionResult;
using testing::AssertionSuccess;

constexpr float kFrame = 1.0f / 60;

// The player's record as the game service keeps it.
struct ServiceRecord {
    long long exp = 0;
    long long seasonScore = 0;
    int honey = 0;
    int diamonds = 0;
};

// What the game-over board showed.
struct ShownResult {
    long long score = 0;
    long long exp = 0;
    long long honey = 0;
};

long long numberIn(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? -1 : std::stoll(digits);
}

std::string typeName(const Node& node) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(node).name();
    std::free(name);
    return text;
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X display: the journey runs in an X window (xvfb-run -a, or scripts/journey)";
        if (!FileUtils::isFileExist("assets/assets/ver1.5/assets.zip")) GTEST_SKIP() << "the asset tree is not built";
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        savedDriver_ = driver ? std::optional<std::string>(driver) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        window_.useWritableDirectory(dir_.path());
        std::string error;
        if (!window_.open(error)) GTEST_SKIP() << "no window on display " << display << ": " << error;

        savedSearchPaths_ = FileUtils::getInstance().searchPaths();
        FileUtils::getInstance().setSearchPaths({});
        for (const std::string& path : Program::resourceDirectories(std::filesystem::current_path().string()))
            FileUtils::getInstance().addSearchPath(path);
        savedAudio_ = AudioEngine::install(std::make_shared<NullAudioEngine>());
        savedHost_ = HostOperations::install(std::make_shared<DesktopHostOperations>());
        GameApplication::reset();
        connection_ = GameServiceConnection::open({"", "", dir_.path()});
        // Virtual time as under --fast: the clock moves a sixtieth of a second with each frame.
        Clock::setFixed(Clock::now());
    }

    void TearDown() override {
        if (connection_) {
            Director::getInstance().getTouchDispatcher().setObserver(nullptr);
            GameMemory::forget();
            connection_.reset();
            HostOperations::install(savedHost_);
            AudioEngine::install(savedAudio_);
            FileUtils::getInstance().setSearchPaths(savedSearchPaths_);
            Clock::useSystemClock();
        }
        window_.close();
        if (savedDriver_) setenv("SDL_VIDEODRIVER", savedDriver_->c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
    }

    // ---------------------------------------------------------------- the program

    void launch() {
        GameApplication& app = GameApplication::getInstance();
        // As the windowed program does: the sandbox store asks on its payment sheet first.
        connection_->transport()->setPurchaseConfirmation(PaymentSheet::ask);
        app.setHostTransport(connection_->transport());
        app.assetServerRoot = connection_->baseUrl();
        app.setRootSceneFactory([] {
            Common::resetShared(Director::getInstance().getWinSize());
            return LogoLayer::scene();
        });
        ASSERT_TRUE(window_.backend().launch(app));
        // The games are recorded and their replays sent beside their results, as the program does.
        Director::getInstance().getTouchDispatcher().setObserver([this](TouchDispatcher::Event event, int id, Vec2 point) {
            recorder_.touch(static_cast<GameReplay::Phase>(event), id, point.x, point.y);
        });
        if (HostOperations::getInstance().isPushAllowed()) HostOperations::getInstance().registerPushDevice();
    }

    // One frame as the program runs it: the clock, the bot while a game is played, the window.
    void frame() {
        Clock::advance(kFrame);
        if (SceneSearch::find<PlayLayer>() && !SceneSearch::find<ResultsLayer>()) bot_.beforeFrame(kFrame);
        window_.frame();
        ++frames_;
        recorder_.afterFrame(kFrame, frames_);
        if (std::optional<GameReplay> atResult = recorder_.takeAtResult()) replayUpload_.send(*atResult);
        replayUpload_.afterFrame(kFrame);
        if (recorder_.takeFinished()) replayUpload_.sendAgain();
        // Answers of the service's worker and the HTTP thread need a moment of real time.
        SDL_Delay(1);
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) frame();
    }

    // Frames until done, at most `limit` seconds of game time.
    AssertionResult waitUntil(const std::string& what, const std::function<bool()>& done, double limit = 20) {
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            if (done()) return AssertionSuccess();
            frame();
        }
        if (done()) return AssertionSuccess();
        return AssertionFailure() << what << " did not happen within " << limit << " s; the screen shows " << shownLayers();
    }
    template <class T>
    AssertionResult waitForScreen(const std::string& what, double limit = 20) {
        return waitUntil(what + " is up", [] { return SceneSearch::find<T>() != nullptr; }, limit);
    }
    template <class T>
    AssertionResult waitForScreenGone(const std::string& what, double limit = 20) {
        return waitUntil(what + " to close", [] { return SceneSearch::find<T>() == nullptr; }, limit);
    }

    // The layers of the running scene, for failure messages.
    static std::string shownLayers() {
        Scene* scene = SceneSearch::runningScene();
        if (!scene) return "no scene";
        std::string names;
        SceneSearch::forEachShown(scene, [&](Node& node) {
            if (dynamic_cast<Layer*>(&node) && !dynamic_cast<Menu*>(&node)) names += (names.empty() ? "" : ", ") + typeName(node);
        });
        return names.empty() ? "no layer" : names;
    }

    // Waits until the button showing the picture below `within` has come to rest on the window
    // and gives its centre in `at`.
    AssertionResult waitForButton(const std::function<Node*()>& within, const std::string& picture, Vec2& at,
                                  double limit = 20) {
        const Size window = Director::getInstance().getWinSize();
        auto onWindow = [&](Vec2 p) { return p.x > 0 && p.y > 0 && p.x < window.width && p.y < window.height; };
        std::optional<Vec2> last;
        int still = 0;
        AssertionResult rests = waitUntil("the button " + picture + " to rest on the window", [&] {
            MenuItem* item = search_.button(within(), picture);
            const std::optional<Vec2> now = item ? std::optional<Vec2>(SceneSearch::centre(*item)) : std::nullopt;
            still = now && last && (*now - *last).length() < 0.5f ? still + 1 : 0;
            last = now;
            return still >= 3 && onWindow(*now);
        }, limit);
        if (!rests && last && still >= 3)
            return AssertionFailure() << "the button " << picture << " rests outside the window, at (" << last->x << ", "
                                      << last->y << "), where no finger reaches it";
        if (rests) at = *last;
        return rests;
    }

    // Once screen T is up and the button on it rests (and `settle` seconds more): its picture,
    // then a touch on the button.
    template <class T>
    AssertionResult shootAndPress(const std::string& what, const std::string& shot, const std::string& button,
                                  double settle = 0) {
        Vec2 at;
        AssertionResult ready = waitForScreen<T>(what);
        if (ready) ready = waitForButton(layerOf<T>(), button, at);
        if (!ready) return ready;
        seconds(settle);
        shoot(shot);
        touchAt(at);
        return ready;
    }

    // The first of the pictures a button below `within` shows now; empty when none does.
    std::string shownButton(const std::function<Node*()>& within, std::initializer_list<const char*> pictures) {
        for (const char* picture : pictures)
            if (search_.button(within(), picture)) return picture;
        return {};
    }

    // A player's touch at a window point: down, two frames, up.
    void touchAt(Vec2 at) {
        TouchDispatcher& touches = Director::getInstance().getTouchDispatcher();
        touches.touchBegan(0, at);
        frame();
        frame();
        touches.touchEnded(0, at);
        frame();
    }

    // Touches the button showing the picture below `within` once it rests on the window.
    AssertionResult tap(const std::function<Node*()>& within, const std::string& picture, double limit = 20) {
        Vec2 at;
        AssertionResult ready = waitForButton(within, picture, at, limit);
        if (ready) touchAt(at);
        return ready;
    }
    template <class T>
    static std::function<Node*()> layerOf() {
        return [] { return static_cast<Node*>(SceneSearch::find<T>()); };
    }
    template <class T>
    AssertionResult tapOn(const std::string& picture, double limit = 20) {
        return tap(layerOf<T>(), picture, limit);
    }

    // The last frame as <name>.png in the folder $ZUMBLO_JOURNEY_SCREENSHOTS names, when set.
    void shoot(const std::string& name) {
        const char* folder = std::getenv("ZUMBLO_JOURNEY_SCREENSHOTS");
        if (!folder || !*folder) return;
        std::filesystem::create_directories(folder);
        window_.saveScreenshot(std::string(folder) + "/" + name + ".png");
    }

    // ---------------------------------------------------------------- the service's side

    // The record of the one player the service has; none when it has no player or several.
    std::optional<ServiceRecord> serviceRecord() const {
        auto store = SqliteStore::open(dir_.file(GameServiceConnection::kDatabaseName));
        auto rows = store ? store->query("SELECT exp, season_score, private_data FROM accounts WHERE kind = 0")
                          : std::vector<StoreRow>{};
        if (rows.size() != 1) return std::nullopt;
        ServiceRecord record{rows[0].integer(0), rows[0].integer(1)};
        if (auto privateDic = JsonDictionaryConverter::dictionaryFromJson(rows[0].text(2))) {
            record.honey = privateDic->intForKey("gold");
            record.diamonds = privateDic->intForKey("dia");
        }
        return record;
    }

    // The numbers on the game-over board: score, experience, honey, level bonus in that order.
    static std::optional<ShownResult> shownResult(ResultsLayer* results) {
        std::vector<long long> numbers;
        for (const std::string& text : SceneSearch::texts(results))
            if (long long n = numberIn(text); n >= 0) numbers.push_back(n);
        if (numbers.size() < 3) return std::nullopt;
        return ShownResult{numbers[0], numbers[1], numbers[2]};
    }

    // The picture name of the panel the results show after the game-over board.
    static std::string resultsPanelName(ResultsLayer* results) {
        struct Panel {
            int tag;
            const char* name;
        };
        for (Panel panel : {Panel{ResultsLayer::kLevel5GiftTag, "results_gift"}, Panel{ResultsLayer::kLevelUpPanelTag, "results_level_up"},
                            Panel{ResultsLayer::kRecordPanelTag, "results_record"}})
            if (Node* shown = results ? results->getChildByTag(panel.tag) : nullptr; shown && shown->isVisible()) return panel.name;
        return "results_panel";
    }

    TempDirectory dir_;
    WindowTestRun window_;
    SceneSearch search_;
    std::unique_ptr<GameServiceConnection> connection_;
    AutoPlayer bot_{7};
    ReplayRecorder recorder_;
    ReplayUpload replayUpload_;
    long frames_ = 0;

private:
    std::optional<std::string> savedDriver_;
    std::vector<std::string> savedSearchPaths_;
    std::shared_ptr<AudioEngine> savedAudio_;
    std::shared_ptr<HostOperations> savedHost_;
};

TEST_F(Journey, ANewPlayerFromTheSplashThroughTheTutorialAGameAndEveryScreenToTheLogout) {
    launch();
    auto home = layerOf<IntroLayer>();
    auto backAtHome = [] { return !SceneSearch::find<PlayLayer>() && SceneSearch::find<IntroLayer>(); };
    Vec2 at;

    // Splash, the terms and the login.
    ASSERT_TRUE(waitForScreen<LogoLayer>("the splash", 1));
    seconds(1);
    shoot("splash");
    ASSERT_TRUE(waitForScreen<MainScene>("the login screen", 60));
    ASSERT_TRUE(tapOn<MainScene>("game_policy_button"));
    ASSERT_TRUE(shootAndPress<AgreeReadLayer>("the terms", "terms", "policy_terms_x_button", 1));
    ASSERT_TRUE(tapOn<MainScene>("policy_terms_uncheck_status_button"));
    ASSERT_FALSE(search_.pictures(SceneSearch::runningScene(), "policy_terms_checked_status_button").empty())
        << "the terms box shows its tick";
    shoot("login");
    // The login and logout buttons come in two pictures, by the window's width.
    const std::string login = shownButton(layerOf<MainScene>(), {"kakao_login_button", "kakao_login_button_small"});
    ASSERT_FALSE(login.empty()) << "the login button is shown";
    ASSERT_TRUE(tapOn<MainScene>(login));

    // Loading: the event notices are closed one by one.
    ASSERT_TRUE(waitForScreen<LoadLayer>("the loading screen"));
    shoot("loading");
    bool noticeShot = false;
    ASSERT_TRUE(waitUntil("the loading screen to lead on", [&] {
        if (SceneSearch::find<PlayLayer>() || SceneSearch::find<IntroLayer>()) return true;
        auto* notices = SceneSearch::find<EventNoticeLayer>();
        if (notices && search_.button(notices, "x_button")) {
            if (noticeShot) EXPECT_TRUE(tapOn<EventNoticeLayer>("x_button"));
            else EXPECT_TRUE(noticeShot = shootAndPress<EventNoticeLayer>("an event notice", "event_notice", "x_button"));
        } else if (SceneSearch::find<LastWeekRankingLayer>()) {
            EXPECT_TRUE(tapOn<LastWeekRankingLayer>("confirm_wide_button"));
        }
        return false;
    }, 60));
    EXPECT_TRUE(noticeShot) << "the service's event notices were shown";

    // A new player's first game is the tutorial, which the bot plays through.
    ASSERT_TRUE(waitForScreen<PlayLayer>("the tutorial"));
    EXPECT_TRUE(GameApplication::getInstance().isTutorialPlay);
    seconds(12);
    shoot("tutorial");
    ASSERT_TRUE(waitUntil("the tutorial to end at home", backAtHome, 240));

    // Home, the item selection and the slot machine.
    ASSERT_TRUE(waitForButton(home, "setting_button", at));
    ASSERT_TRUE(waitForButton(home, "main_start_button", at));
    shoot("home");
    const auto before = serviceRecord();
    ASSERT_TRUE(before) << "the login made one player's account on the service";
    touchAt(at);
    ASSERT_TRUE(shootAndPress<SelectLayer>("the item selection", "item_selection", "select_item_start_button"));
    ASSERT_TRUE(shootAndPress<MissionLayer>("the slot machine", "slot_machine", "mission_start_button"));

    // The game, played by the bot; the results' boards are confirmed one by one.
    ASSERT_TRUE(waitForScreen<PlayLayer>("the game"));
    EXPECT_FALSE(GameApplication::getInstance().isTutorialPlay);
    ASSERT_TRUE(waitUntil("the play to start",
                          [] { return GameApplication::getInstance().playState == GameApplication::Playing; }));
    seconds(20);
    shoot("game");
    ASSERT_TRUE(waitForScreen<ResultsLayer>("the results", 120));
    ASSERT_TRUE(waitForButton(layerOf<ResultsLayer>(), "confirm_button_on_gameover_board", at));
    seconds(1.5);  // the score counts up
    const auto shown = shownResult(SceneSearch::find<ResultsLayer>());
    ASSERT_TRUE(shown) << "the game-over board shows its numbers";
    shoot("results");
    touchAt(at);
    bool climbShot = false;
    ASSERT_TRUE(waitUntil("the results to end at home", [&] {
        if (backAtHome()) return true;
        // The climb past friends in the ranking passes by itself.
        if (auto* results = SceneSearch::find<ResultsLayer>(); !climbShot && results && results->getChildByTag(ResultsLayer::kClimbTag)) {
            seconds(1.5);
            shoot("results_climb");
            climbShot = true;
        }
        for (const char* button : {"x_button", "confirm_button"}) {
            if (!search_.button(SceneSearch::find<ResultsLayer>(), button)) continue;
            EXPECT_TRUE(waitForButton(layerOf<ResultsLayer>(), button, at));
            shoot(resultsPanelName(SceneSearch::find<ResultsLayer>()));
            touchAt(at);
        }
        return false;
    }, 120));
    EXPECT_GT(bot_.movesMade(), 10);
    ASSERT_TRUE(waitForButton(home, "setting_button", at));
    shoot("home_after_game");
    const long long expAtHome = GameUserInfo::getInstance().exp;
    const int levelAtHome = JxCommonUtil::getLevel();
    Node* levelLabel = home()->getChildByTag(IntroLayer::kUpperPanelTag)->getChildByTag(IntroLayer::kLevelTag);
    ASSERT_NE(levelLabel, nullptr);
    EXPECT_EQ(numberIn(SceneSearch::texts(levelLabel).at(0)), levelAtHome) << "home shows the level";

    // My room and the two wardrobe shops.
    ASSERT_TRUE(tapOn<IntroLayer>("myroom_button"));
    ASSERT_TRUE(shootAndPress<MyRoomLayer>("my room", "my_room", "myroom_shop"));
    ASSERT_TRUE(shootAndPress<MyRoomShopLayer>("the accessory shop", "accessory_shop", "weapon_shop_button"));
    ASSERT_TRUE(shootAndPress<WeaponShopLayer>("the weapon shop", "weapon_shop", "back_button"));
    ASSERT_TRUE(waitForScreenGone<WeaponShopLayer>("the weapon shop"));
    ASSERT_TRUE(tapOn<MyRoomLayer>("back_button"));
    ASSERT_TRUE(waitUntil("home after my room", [] { return !SceneSearch::find<MyRoomLayer>() && SceneSearch::find<IntroLayer>(); }));

    // The money shop's diamond page: a pack from the sandbox store.
    const int diamondsBefore = JxCommonUtil::getDiamondMoney();
    // Of home's two buy buttons, the diamonds' is the left one.
    ASSERT_TRUE(tap([&] {
        std::vector<MenuItem*> both = search_.buttons(home(), "buy_button");
        if (both.size() != 2) return static_cast<Node*>(nullptr);
        const bool firstIsLeft = SceneSearch::centre(*both[0]).x < SceneSearch::centre(*both[1]).x;
        return static_cast<Node*>(firstIsLeft ? both[0] : both[1]);
    }, "buy_button"));
    const auto pack = MoneyShopPage::ofType(MoneyShopPage::kDiamond).pack(0);
    ASSERT_TRUE(pack) << "the content has a diamond pack";
    ASSERT_TRUE(shootAndPress<MoneyShopLayer>("the money shop", "money_shop", pack->stem + "_button"));
    // The desktop store's own payment sheet names the pack and its price before it charges.
    ASSERT_TRUE(shootAndPress<AlertLayer>("the store's payment sheet", "payment_sheet", "pay_button", 0.5));
    ASSERT_TRUE(waitUntil("the diamonds to arrive", [&] { return JxCommonUtil::getDiamondMoney() == diamondsBefore + pack->amount; }));
    // Home closes the shop once a pack is bought.
    ASSERT_TRUE(waitForScreenGone<MoneyShopLayer>("the money shop"));

    // The message box (the friends' hearts received) and the invitations.
    ASSERT_TRUE(tapOn<IntroLayer>("message_button"));
    ASSERT_TRUE(waitForScreen<MessageBoxLayer>("the message box"));
    seconds(1);
    // Receive-all takes the event gifts too: the honey among them reaches the service.
    long long giftHoney = 0;
    const Array* gifts = JxCommonUtil::getEventMessages();
    for (std::size_t i = 0; gifts && i < gifts->count(); ++i) {
        auto* gift = refCast<KakaoGameMessages::GameMessage>(gifts->objectAtIndex(i));
        if (gift && gift->eventDic && gift->eventDic->textForKey("GiftType") == "honey")
            giftHoney += gift->eventDic->intForKey("GiftValue");
    }
    ASSERT_TRUE(shootAndPress<MessageBoxLayer>("the message box", "message_box", "receive_all_strawberry_button"));
    ASSERT_TRUE(waitUntil("the hearts to be received", [&] {
        return !search_.button(SceneSearch::find<MessageBoxLayer>(), "receive_all_strawberry_button");
    }));
    ASSERT_TRUE(tapOn<MessageBoxLayer>("back_button"));
    ASSERT_TRUE(waitForScreenGone<MessageBoxLayer>("the message box"));
    ASSERT_TRUE(tapOn<IntroLayer>("inviting_friends_button"));
    ASSERT_TRUE(shootAndPress<InvitationLayer>("the invitations", "invitations", "back_button", 1));
    ASSERT_TRUE(waitForScreenGone<InvitationLayer>("the invitations"));

    // The settings, and the logout back at the login.
    ASSERT_TRUE(tapOn<IntroLayer>("setting_button"));
    ASSERT_TRUE(waitForScreen<SetupLayer>("the settings"));
    std::string logout;
    ASSERT_TRUE(waitUntil("the logout button", [&] {
        return !(logout = shownButton(layerOf<SetupLayer>(), {"logout", "logout_small"})).empty();
    }));
    ASSERT_TRUE(shootAndPress<SetupLayer>("the settings", "settings", logout));
    ASSERT_TRUE(waitUntil("the login menu after the logout", [&] {
        return !SceneSearch::find<IntroLayer>() && search_.button(SceneSearch::find<MainScene>(), login);
    }));
    shoot("logged_out");

    // What the results showed is what the service keeps.
    const auto after = serviceRecord();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->seasonScore, shown->score);
    EXPECT_EQ(after->honey, before->honey + shown->honey + giftHoney);
    EXPECT_EQ(after->exp, before->exp + shown->exp);
    EXPECT_EQ(after->exp, expAtHome);
    EXPECT_EQ(after->diamonds, before->diamonds + pack->amount);
}

// The journey's beginning on a public server, zumblo-server's default: this game talks to a server
// of its own (not the in-process service), and a player on another machine, reached over the same
// HTTP, befriends this one by code from both sides; the friend's heart then reaches the message box.
class PublicServerJourney : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ServiceSettings rules;
        rules.everyoneFriends = false;
        rules.contentFile = StaticFiles::defaultRoot() + "/" + AssetsDownload::kServerPath + "config.plist";
        service_ = LocalGameService::create(SqliteStore::open(serverDir_.file("game_service.db")), rules);
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        StaticFiles::addRoutes(server_->routes(), StaticFiles::defaultRoot());
        server_->routes().set_keep_alive_timeout(1);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        connection_.reset();
        connection_ = GameServiceConnection::open({server_->baseUrl(), "", dir_.path()});
        other_ = HttpServiceClient::create(server_->baseUrl());
        ASSERT_TRUE(other_);
    }
    void TearDown() override {
        Journey::TearDown();
        other_.reset();
        server_.reset();
        service_.reset();
    }

    // The other machine's request; its answer's "result" (an empty object when refused).
    rapidjson::Document otherSends(const std::string& text) {
        rapidjson::Document result(rapidjson::kObjectType);
        std::optional<ServiceReply> reply = other_->exchange({text, otherTokens_, "other-machine", "Friend", {}});
        for (const ServiceAnswer& part : reply ? *reply : ServiceReply{}) {
            rapidjson::Document answer;
            answer.Parse(part.text.c_str());
            const rapidjson::Value* r = JsonMembers::object(answer, "result");
            if (!r) continue;
            if (JsonMembers::text(answer, "action") == "Token") {
                otherTokens_ = {JsonMembers::text(*r, "access_token"), JsonMembers::text(*r, "refresh_token")};
                continue;
            }
            result.CopyFrom(*r, result.GetAllocator());
        }
        return result;
    }
    long long count(const std::string& sql) {
        long long n = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) { n = store.queryInteger(sql, {}); });
        return n;
    }
    static bool ranked(const std::string& id) {
        const Array* friends = GameFriends::getInstance().friendArray.get();
        for (std::size_t i = 0; friends && i < friends->count(); ++i)
            if (auto* f = refCast<GameFriends::LeaderBoardFriend>(friends->objectAtIndex(i)); f && f->userId == id)
                return true;
        return false;
    }

    TempDirectory serverDir_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::unique_ptr<HttpServiceClient> other_;
    TokenPair otherTokens_;
};

TEST_F(PublicServerJourney, TwoPlayersBefriendEachOtherByCodeAndAHeartArrives) {
    launch();
    auto home = layerOf<IntroLayer>();
    auto backAtHome = [] { return !SceneSearch::find<PlayLayer>() && SceneSearch::find<IntroLayer>(); };
    Vec2 at;

    // The login, the loading screen's notices and the tutorial, as in the journey above.
    ASSERT_TRUE(waitForScreen<MainScene>("the login screen", 60));
    ASSERT_TRUE(tapOn<MainScene>("policy_terms_uncheck_status_button"));
    const std::string login = shownButton(layerOf<MainScene>(), {"kakao_login_button", "kakao_login_button_small"});
    ASSERT_FALSE(login.empty()) << "the login button is shown";
    ASSERT_TRUE(tapOn<MainScene>(login));
    ASSERT_TRUE(waitUntil("the loading screen to lead on", [&] {
        if (SceneSearch::find<PlayLayer>() || SceneSearch::find<IntroLayer>()) return true;
        if (auto* notices = SceneSearch::find<EventNoticeLayer>(); notices && search_.button(notices, "x_button")) {
            EXPECT_TRUE(tapOn<EventNoticeLayer>("x_button"));
        } else if (SceneSearch::find<LastWeekRankingLayer>()) {
            EXPECT_TRUE(tapOn<LastWeekRankingLayer>("confirm_wide_button"));
        }
        return false;
    }, 60));
    ASSERT_TRUE(waitUntil("the tutorial to end at home", backAtHome, 240));
    ASSERT_TRUE(waitForButton(home, "setting_button", at));

    // This player has a code; the other player asks for this one's friendship with it.
    const std::string mine = GameUserInfo::getInstance().friendCode;
    ASSERT_EQ(mine.size(), FriendGraph::kCodeLength) << "a public server gives every player a friend code";
    otherSends("{\"action\": \"Login\"}");
    rapidjson::Document other = otherSends("{\"action\": \"LoadGameUserInfo\", \"tag\":-1}");
    const std::string otherId = JsonMembers::idText(other, "user_id"), otherCode = JsonMembers::text(other, "friend_code");
    ASSERT_EQ(otherCode.size(), FriendGraph::kCodeLength);
    ASSERT_TRUE(JsonMembers::find(otherSends("{\"action\":\"RequestFriend\", \"friend_code\":\"" + mine + "\"}"), "friends"));
    EXPECT_FALSE(ranked(otherId)) << "a stranger is not in the ranking";

    // Home's button opens the friend code panel; the other's code typed into its edit box makes
    // the two friends, and the ranking shows the friend once the panel is closed.
    auto button = [&]() -> Node* {
        Node* menu = home() ? home()->getChildByTag(IntroLayer::kFriendCodeButtonTag) : nullptr;
        return menu && !menu->getChildren().empty() ? menu->getChildren().front().get() : nullptr;
    };
    ASSERT_TRUE(waitUntil("home's add-friend button", [&] { return button() != nullptr; }));
    touchAt(SceneSearch::centre(*button()));
    ASSERT_TRUE(waitForScreen<FriendCodeLayer>("the friend code panel"));
    auto* panel = SceneSearch::find<FriendCodeLayer>();
    ASSERT_TRUE(panel->editBox() && panel->editBox()->isEditing()) << "the panel's edit box takes the keyboard";
    TextInputDispatcher& keyboard = Director::getInstance().getTextInputDispatcher();
    keyboard.insertText(FriendCodeView::shown(otherCode));
    keyboard.returnPressed();
    ASSERT_TRUE(waitUntil("the friendship", [&] {
        auto* shown = SceneSearch::find<FriendCodeLayer>();
        return shown && shown->outcome() == FriendCodeLayer::outcomeText(0, true);
    }));
    shoot("friend_code");
    EXPECT_EQ(count("SELECT COUNT(*) FROM friendships"), 2);
    ASSERT_TRUE(tapOn<FriendCodeLayer>("x_button"));
    ASSERT_TRUE(waitForScreenGone<FriendCodeLayer>("the friend code panel"));
    ASSERT_TRUE(waitUntil("the friend in home's ranking", [&] { return ranked(otherId); }));

    // The friend's heart reaches this player's message box and is received.
    rapidjson::Document sent = otherSends("{\"action\":\"SendGameMessage\", \"receiver_id\":\"" +
                                          GameUserInfo::getInstance().userId +
                                          "\", \"talkMessage\":\"t\", \"gameMessage\":\"g\", \"heart\":\"1\","
                                          " \"executeUrl\":\"x\", \"data\":\"d\",\"tag\":0}");
    ASSERT_TRUE(JsonMembers::find(sent, "receiver_id"));
    ASSERT_TRUE(tapOn<IntroLayer>("message_button"));
    ASSERT_TRUE(waitForScreen<MessageBoxLayer>("the message box"));
    auto heartFromFriend = [&] {
        const Array* messages = JxCommonUtil::getMessages();
        for (std::size_t i = 0; messages && i < messages->count(); ++i)
            if (auto* m = refCast<KakaoGameMessages::GameMessage>(messages->objectAtIndex(i)); m && m->senderId == otherId)
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil("the friend's heart in the box", heartFromFriend));
    ASSERT_TRUE(tapOn<MessageBoxLayer>("receive_all_strawberry_button"));
    ASSERT_TRUE(waitUntil("the hearts to be received", [&] { return !heartFromFriend(); }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE receiver_id = " + GameUserInfo::getInstance().userId), 0);
    ASSERT_TRUE(tapOn<MessageBoxLayer>("back_button"));
    ASSERT_TRUE(waitForScreenGone<MessageBoxLayer>("the message box"));
}

}  // namespace
