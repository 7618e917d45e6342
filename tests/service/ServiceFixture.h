#pragma once

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/JsonMembers.h"
#include "service/EconomyLedger.h"
#include "service/GameTickets.h"
#include "service/LocalGameService.h"
#include "service/PostgresStore.h"
#include "service/SqliteStore.h"
#include "support/PostgresServer.h"
#include "support/ServiceContent.h"
#include "support/TempDirectory.h"

enum class StoreKind { Sqlite, Postgres };

inline std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// A game service on a database of its own (a file, or a new database on this process's scratch
// PostgreSQL server, skipped with the reason when there is none), with a clock the test moves,
// driven with raw request texts as a host would send them.
class ServiceFixture : public ::testing::Test {
protected:
    static constexpr long long kStart = 1700000000;  // a Tuesday, 22:13:20 UTC
    static constexpr long long kGameSeconds = 60;     // a game's time

    struct Player {
        TokenPair tokens;
        std::string device;
        long long id = 0;
    };

    // What came back for one request: the action's own answer, parsed, and any Token answer.
    struct Answer {
        bool success = false;
        int status = 0;
        std::optional<int> tag;
        std::string text;
        rapidjson::Document document;
        std::optional<TokenPair> token;
        const rapidjson::Value& result() const {
            static const rapidjson::Value none(rapidjson::kObjectType);
            const rapidjson::Value* r = JsonMembers::object(document, "result");
            return r ? *r : none;
        }
        long long number(const char* name) const { return JsonMembers::int64(result(), name); }
        std::string textOf(const char* name) const { return JsonMembers::text(result(), name); }
    };

    void SetUp() override {
        if (storeKind() == StoreKind::Postgres) {
            std::string whyNot;
            PostgresServer* server = PostgresServer::shared(whyNot);
            if (!server) GTEST_SKIP() << whyNot;
            postgresAddress_ = server->createDatabase();
            ASSERT_FALSE(postgresAddress_.empty()) << "cannot make a database on the scratch server";
        }
        open();
    }

    // The store the test runs on; SQLite unless the test is parameterised by store.
    virtual StoreKind storeKind() const { return StoreKind::Sqlite; }

    std::string databasePath() const { return dir_.file("game_service.db"); }

    // A new connection to the test's database (another instance's, when a service already runs).
    std::unique_ptr<ServiceStore> openStore() {
        if (storeKind() == StoreKind::Postgres) return PostgresStore::open(postgresAddress_);
        return SqliteStore::open(databasePath());
    }

    void open(ServiceSettings settings = {}, SandboxStore::Failure failure = {}) {
        if (settings.contentFile.empty()) settings.contentFile = builtContentFile();
        service_.reset();
        service_ = LocalGameService::create(openStore(), settings, failure, clock());
        ASSERT_TRUE(service_);
    }

    void advance(long long seconds) { now_ += seconds; }
    LocalGameService::TimeSource clock() {
        return [this] { return now_.load(); };
    }

    ServiceReply raw(const std::string& text, const TokenPair& tokens = {}, const std::string& device = {}) {
        return service_->handle({text, tokens, device, "tester", "http://test/"});
    }

    // As the host does, the player keeps the tokens of a Token answer.
    Answer call(Player& player, const std::string& text) {
        Answer answer = parse(raw(text, player.tokens, player.device));
        if (answer.token) player.tokens = *answer.token;
        return answer;
    }

    static Answer parse(const ServiceReply& reply) {
        Answer answer;
        for (const ServiceAnswer& part : reply) {
            rapidjson::Document document;
            document.Parse(part.text.c_str());
            if (JsonMembers::text(document, "action") == "Token") {
                const rapidjson::Value* r = JsonMembers::object(document, "result");
                answer.token = TokenPair{JsonMembers::text(*r, "access_token"), JsonMembers::text(*r, "refresh_token")};
                continue;
            }
            answer.success = part.success;
            answer.text = part.text;
            answer.document.Parse(part.text.c_str());
            if (const rapidjson::Value* error = JsonMembers::object(answer.document, "error"))
                answer.status = JsonMembers::int32(*error, "status");
            if (JsonMembers::find(answer.document, "tag")) answer.tag = JsonMembers::int32(answer.document, "tag");
        }
        return answer;
    }

    Player login(const std::string& device = "device-1") {
        Player player;
        player.device = device;
        Answer answer = parse(raw("{\"action\": \"Login\"}", {}, device));
        EXPECT_TRUE(answer.success) << answer.text;
        if (answer.token) player.tokens = *answer.token;
        player.id = call(player, "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}").number("user_id");
        return player;
    }

    int hearts(Player& player) {
        return static_cast<int>(call(player, "{\"action\": \"LoadHeartInfo\", \"tag\":0}").number("heart"));
    }

    // Hearts the message server hands out as an event gift (strawberries), the cause that lets the
    // player's next UpdateHeart add them.
    void giftHearts(Player& player, long long count) {
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long now) {
            EconomyLedger(store).grantEventGift(player.id, "strawberry", count, now);
        }));
    }
    // The gift's hearts added, as the game adds them.
    void addGiftedHearts(Player& player, int count) {
        giftHearts(player, count);
        Answer answer = call(player, "{\"action\":\"UpdateHeart\", \"additionalHeart\":" + std::to_string(count) +
                                         ", \"currentHeart\":" + std::to_string(hearts(player)) + "}");
        ASSERT_TRUE(answer.success) << answer.text;
    }

    // One game as the game posts it: the start that spends its heart, then its result when the
    // game's time is over.
    Answer playGame(Player& player, long long score, long long exp, const std::string& privateData = "{}") {
        Answer start = call(player, "{\"action\":\"UseHeart\", \"useHeart\":1}");
        if (!start.success) return start;
        advance(kGameSeconds);
        return call(player, "{\"action\":\"UpdateResult\", \"leaderboardKey\":\"DEFAULT\", \"score\":" +
                                std::to_string(score) + ", \"exp\":" + std::to_string(exp) +
                                ", \"public_data\":\"\", \"private_data\":" + privateData + "}");
    }

    // Every posted result counts, as its replay would make it count (the replays' check is tested
    // in ReplayedScoresTest).
    void replayResults() {
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long now) {
            EconomyLedger ledger(store);
            GameTickets tickets(store, ledger, service_->settings());
            for (const StoreRow& row : store.query("SELECT ticket_id, score FROM game_tickets WHERE state IN (1, 2)"))
                tickets.settle(row.integer(0), {true, row.integer(1), ""}, now);
        }));
    }

    TempDirectory dir_;
    std::string postgresAddress_;
    std::atomic<long long> now_{kStart};
    std::unique_ptr<LocalGameService> service_;
};

// The same tests on every store.
class StoreParameterisedServiceFixture : public ServiceFixture, public ::testing::WithParamInterface<StoreKind> {
protected:
    StoreKind storeKind() const override { return GetParam(); }
};
