/*
 * Runs the money shop against a game service in the same process and lets tests steer both sides.
 * A request goes from the bridge through the transport into a function that notes its action and
 * either answers with a refusal or hands it to the service; the answer is taken up in a later
 * frame. SetUp prepares the window, audio and content but no service, so a test calls startService
 * before it touches the player's money or opens a shop. The fixture is also the shop's delegate,
 * noting how each shop ended and removing it.
 */
#pragma once

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "bridge/BridgeFixture.h"
#include "engine/audio/NullAudioEngine.h"
#include "engine/core/JsonDictionaryConverter.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "profile/JxCommonUtil.h"
#include "profile/ProfileDefaults.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "shop/MoneyShopLayer.h"
#include "support/EngineHarness.h"
#include "ui/AlertLayer.h"
#include "ui/Common.h"

// The shop pages of the game's content ("moneyShopValueArray"); the honey page's first pack may
// cost a fraction.
inline RefPtr<Array> moneyShopTestPages(const std::string& firstHoneyPrice = "3") {
    // Splits at commas. For "3,6" the first pass ends at index 1 and adds "3", the next starts at
    // 2, finds no comma, ends at the text's length 3 and adds "6"; start is then 4 and the loop
    // stops. An empty text gives one empty string.
    auto list = [](const std::string& text) {
        auto array = Array::create();
        for (std::size_t start = 0, comma = 0; start <= text.size(); start = comma + 1) {
            comma = std::min(text.find(',', start), text.size());
            array->addObject(String::create(text.substr(start, comma - start)));
        }
        return array;
    };
    // The three lists run in parallel: entry i of the stems, the amounts got and the prices
    // describe one pack, so they must have equal lengths. The second strawberry pack, for
    // instance, gives 5 hearts for 2300 gold.
    auto page = [&](const char* title, const std::string& stems, const char* gotKey, const std::string& got,
                    const char* losedKey, const std::string& lost) {
        auto entry = Dictionary::create();
        entry->setText("title", title);
        entry->setObject(list(stems), "androidFileNameArray");
        entry->setText("gotKey", gotKey);
        entry->setObject(list(got), "gotValueArray");
        entry->setText("losedKey", losedKey);
        entry->setObject(list(lost), "losedValueArray");
        return entry;
    };
    auto pages = Array::create();
    pages->addObject(page("honey", "honey_3300,honey_7000,honey_15000,honey_40000,honey_100000", "gold",
                          "3300,7000,15000,40000,100000", "dia", firstHoneyPrice + ",6,12,30,70"));
    pages->addObject(page("strawberry", "strawberry_1,strawberry_5,strawberry_10,strawberry_20,strawberry_50", "heart",
                          "1,5,10,20,50", "gold", "500,2300,4500,8500,20000"));
    pages->addObject(page("diamond", "diamond_10,diamond_30,diamond_60,diamond_130,diamond_350", "dia",
                          "10,30,60,130,350", "", "1100,3300,5500,11000,33000"));
    return pages;
}

// The money shop on a headless window against the real game service and its sandbox store on a
// temp database, reached through the desktop transport (answers in a later frame). A bridge
// action named in `refuse` is answered with that status instead of reaching the service.
// `restart` stops the game and the service and starts both again on the same files, as after
// the program was closed.
class MoneyShopFixture : public BridgeFixture, public MoneyShopLayerDelegate {
protected:
    // The window and the shared screen measures must have the same size. The audio engine in use
    // before is kept, so that TearDown can put it back.
    void SetUp() override {
        BridgeFixture::SetUp();
        harness_ = std::make_unique<EngineHarness>(Size{640, 960});
        Common::resetShared({640, 960});
        previousAudio_ = AudioEngine::install(audio_);
        GameApplication::reset();
        ContentTables::setConfig(content());
    }

    void TearDown() override {
        // The scenes go first, while the bridge and service they may use still exist. The service
        // is stopped before the base TearDown, because its database lies in the directory
        // inherited from there.
        harness_->director().reset();
        stopService();
        AudioEngine::install(previousAudio_);
        GameApplication::reset();
        harness_.reset();
        BridgeFixture::TearDown();
    }

    static RefPtr<Dictionary> content(const std::string& firstHoneyPrice = "3") {
        auto config = bridgeTestContent();
        config->setObject(moneyShopTestPages(firstHoneyPrice), "moneyShopValueArray");
        return config;
    }

    // The service with its store set to fail as given, the session opened and the player's
    // record loaded (`setPlayer` when the money matters).
    void startService(SandboxStore::Failure failure = {}) {
        // The file name is fixed, so a later call in the same test opens the data an earlier one
        // stored.
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")), {}, failure);
        ASSERT_TRUE(service_);
        auto exchange = [this](const ServiceRequest& request) -> std::optional<ServiceReply> {
            rapidjson::Document document;
            document.Parse(request.text.c_str());
            // A request that is no JSON object, or has no text as its action, is noted under an
            // empty name.
            const std::string action = document.IsObject() && document.HasMember("action") && document["action"].IsString()
                                           ? document["action"].GetString()
                                           : "";
            // Held until the answer is made, so requests are handled one at a time, and refuse,
            // heal and count wait for one in progress.
            std::lock_guard<std::mutex> lock(mutex_);
            // Noted before the refusal is looked up, so count() includes refused requests.
            actions_.push_back(action);
            auto refused = refusals_.find(action);
            if (refused == refusals_.end()) return service_->handle(request);
            const int tag = document.HasMember("tag") && document["tag"].IsInt() ? document["tag"].GetInt() : 0;
            // The refusal repeats the request's action and tag, with 0 for a tag that is missing
            // or no integer, and carries the chosen status in its error.
            return ServiceReply{{false, "{\"action\":\"" + action + "\",\"tag\":" + std::to_string(tag) +
                                            ",\"error\":{\"status\":" + std::to_string(refused->second) +
                                            ",\"message\":\"refused by the test\"}}"}};
        };
        transport_ = std::make_shared<DesktopServiceTransport>(exchange, "shop-test-device", "tester");
        // The bridge needs its transport before the first call, and the login must be answered
        // before the player's record is asked for; the three frames let those answers arrive.
        bridge().setTransport(transport_);
        bridge().init({}, {});
        bridge().tokenListener({}, {});
        bridge().login({}, {});
        frames(3);
        loadPlayer();
    }

    void stopService() {
        // Without a transport there is nothing to stop, so a second call does no harm.
        if (!transport_) return;
        // The bridge lets go of the transport and the transport is shut down before the service is
        // destroyed, because the exchange function calls service_.
        bridge().setTransport(nullptr);
        transport_->shutdown();
        transport_.reset();
        service_.reset();
    }

    void loadPlayer() {
        bool loaded = false;
        bridge().loadGameInfo([] {}, {});
        // The flag is set by the success callback; if the record is refused or does not arrive
        // within the three frames, the assertion below fails.
        JxCommonUtil::getUserInfo([&](int) { loaded = true; }, {}, -1);
        frames(3);
        ASSERT_TRUE(loaded) << "the player's record did not load";
    }

    // The game's memory goes, the service stops; both start again on the same files.
    void restart(SandboxStore::Failure failure = {}) {
        // The old scenes are dropped and a new one runs before the service stops. The harness and
        // audio engine stay; the bridge and the stored defaults start afresh.
        harness_->director().reset();
        harness_->runScene();
        stopService();
        resetBridge();
        UserDefault::getInstance().reset();  // read again from the file
        startService(failure);
    }

    // The stored profile's money and hearts, then the record loaded again.
    void setPlayer(int gold, int dia, int hearts) {
        // Built from the default profile, so whatever else the stored private data held is
        // replaced too.
        auto privateDic = ProfileDefaults::privateDic();
        privateDic->setInt("gold", gold);
        privateDic->setInt("dia", dia);
        const std::string text = JsonDictionaryConverter::toCompactJson(privateDic.get());
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long) {
            store.execute("UPDATE accounts SET private_data = ?, heart = ? WHERE kind = 0",
                          {text, static_cast<long long>(hearts)});
        }));
        // The update went past the game straight into the database, so the game's own copy is
        // stale until the record is loaded again.
        loadPlayer();
    }

    // What the service has stored for the player.
    int storedMoney(const std::string& key) {
        std::string text;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            auto rows = store.query("SELECT private_data FROM accounts WHERE kind = 0", {});
            if (!rows.empty()) text = rows.front().text(0);
        });
        auto dic = JsonDictionaryConverter::dictionaryFromJson(text);
        // Gives -1 when the stored text cannot be read as a dictionary.
        return dic ? dic->intForKey(key) : -1;
    }
    int storedHearts() {
        // Stays -1 when there is no such account, which cannot be mistaken for a player with 0
        // hearts.
        long long hearts = -1;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            auto rows = store.query("SELECT heart FROM accounts WHERE kind = 0", {});
            if (!rows.empty()) hearts = rows.front().integer(0);
        });
        return static_cast<int>(hearts);
    }

    MoneyShopLayer* openShop(int type, int need = 0) {
        // Uses the running scene and starts one if there is none, as when a test opens the shop
        // first.
        Scene* scene = harness_->director().getRunningScene();
        if (!scene) scene = harness_->runScene().get();
        auto shop = MoneyShopLayer::create();
        shop->setScale(Common::sharedUtil().screenScale());
        shop->setAnchorPoint({0, 0});
        shop->setPosition(Common::sharedUtil().ccspZero());
        shop->setDelegate(this);
        scene->addChild(shop, 0, kShopTag);
        // The page is chosen after the shop has its delegate and stands in the scene. The pointer
        // returned below is owned by the scene and ends with the shop's removal.
        shop->setType(type, need);
        frames(2);
        return shop.get();
    }
    void buy(MoneyShopLayer* shop, int pack) { shop->itemAction(packItem(shop, pack)); }
    static MenuItemSprite* packItem(MoneyShopLayer* shop, int pack) {
        // Packs are counted from 0 but their tags from 1, so buy(shop, 1) presses the item with
        // tag 2. The result is null if no such item exists.
        return dynamic_cast<MenuItemSprite*>(shop->packMenu()->getChildByTag(pack + 1));
    }
    // Presses the alert's first (0) or second (1) button.
    void press(MoneyShopLayer* shop, int alertTag, int button = AlertLayer::kYesButton) {
        AlertLayer* alert = shop->alert(alertTag);
        // A missing alert fails the test but returns only from this helper; the calling test goes
        // on.
        ASSERT_NE(alert, nullptr) << "no alert " << alertTag;
        shop->alertButtonAction(alert, button);
    }
    // The alerts standing on the shop, by tag.
    static std::vector<int> alerts(MoneyShopLayer* shop) {
        std::vector<int> tags;
        for (const auto& child : shop->getChildren())
            if (dynamic_cast<AlertLayer*>(child.get())) tags.push_back(child->getTag());
        return tags;
    }

    void moneyShopLayerExit(MoneyShopLayer* shop) override {
        // The type is read before the removal, which may destroy the shop.
        exits_.push_back(shop->getType());
        shop->removeFromParent();
    }
    void moneyShopLayerSelect(MoneyShopLayer* shop, int tag) override {
        selects_.push_back(tag);
        shop->removeFromParent();
    }

    void frame() {
        // Waiting for the transport first means that answers to earlier requests are ready when
        // the frame steps, so tests can count in frames and not in real time.
        if (transport_) transport_->waitUntilIdle();
        harness_->step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void seconds(double s) {
        // Runs whole frames until their sum reaches s, so a part of a frame is rounded up and 0
        // runs none.
        for (double t = 0; t < s; t += EngineHarness::kFrame) frame();
    }

    void refuse(const std::string& action, int status) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Lasts until heal(); refusing the same action again replaces its status.
        refusals_[action] = status;
    }
    void heal() {
        std::lock_guard<std::mutex> lock(mutex_);
        refusals_.clear();
    }
    int count(const std::string& action) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts from the start of the test, as neither heal nor restart clears the list; compare
        // with an earlier count to see what one step sent.
        return static_cast<int>(std::count(actions_.begin(), actions_.end(), action));
    }

    static constexpr int kShopTag = 77;
    std::unique_ptr<EngineHarness> harness_;
    std::shared_ptr<NullAudioEngine> audio_ = std::make_shared<NullAudioEngine>();
    std::shared_ptr<AudioEngine> previousAudio_;
    std::unique_ptr<LocalGameService> service_;
    std::shared_ptr<DesktopServiceTransport> transport_;
    // Page types of the shops that closed through their exit, in order; selects_ holds the tags
    // from the other way out.
    std::vector<int> exits_;
    std::vector<int> selects_;

private:
    // Guards actions_ and refusals_, which the exchange function and the test both use.
    std::mutex mutex_;
    std::vector<std::string> actions_;
    std::map<std::string, int> refusals_;
};
