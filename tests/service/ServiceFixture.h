#pragma once

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <atomic>
#include <memory>
#include <string>

#include "bridge/JsonMembers.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

// A game service on a database file of its own, with a clock the test moves, driven with raw
// request texts as a host would send them.
class ServiceFixture : public ::testing::Test {
protected:
    static constexpr long long kStart = 1700000000;  // a Tuesday, 22:13:20 UTC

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

    void SetUp() override { open(); }

    std::string databasePath() const { return dir_.file("game_service.db"); }

    void open(ServiceSettings settings = {}, SandboxStore::Failure failure = {}) {
        service_.reset();
        service_ = LocalGameService::create(SqliteStore::open(databasePath()), settings, failure, clock());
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

    TempDirectory dir_;
    std::atomic<long long> now_{kStart};
    std::unique_ptr<LocalGameService> service_;
};
