/*
 * Posts push-token forms over real HTTP to a server on a local port and reads back what the store
 * kept. The fixture logs one device in to get an account and a session token, and the posts carry
 * that token whatever user id the form names. This separates malformed forms, answered 400, from
 * well-formed ones for another id, answered 401.
 */
#include "server/DeviceTokenRoute.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <string>

#include "engine/core/JsonMembers.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

// The user-info server's push-token form, served beside the game service on its store.
class DeviceTokenRouteTest : public ::testing::Test {
protected:
    // The order matters: the login creates the account whose id is then queried, and its answer
    // comes in parts, of which the one named Token carries the access token. Port 0 lets the
    // system choose a free port, which post() asks the server for.
    void SetUp() override {
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")));
        ASSERT_TRUE(service_);
        ServiceRequest login{"{\"action\":\"Login\"}", {}, "token-test-device", "tester", ""};
        for (const ServiceAnswer& part : service_->handle(login)) {
            rapidjson::Document answer;
            answer.Parse(part.text.c_str());
            if (JsonMembers::text(answer, "action") == "Token")
                access_ = JsonMembers::text(*JsonMembers::object(answer, "result"), "access_token");
        }
        ASSERT_FALSE(access_.empty());
        service_->runInTransaction([this](ServiceStore& store, long long) {
            player_ = store.queryInteger("SELECT user_id FROM accounts WHERE kind = 0", {});
        });
        ASSERT_GT(player_, 0);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
    }
    // Returns the HTTP status, or 0 when no answer came, which matches none of the expected codes.
    int post(const std::string& userId, const std::string& token) {
        httplib::Client client("127.0.0.1", server_->port());
        httplib::Params form{{"userId", userId}, {"deviceToken", token}};
        httplib::Result result = client.Post(DeviceTokenRoute::kPath, {{"Authorization", "Bearer " + access_}}, form);
        return result ? result->status : 0;
    }

    // Members are destroyed in reverse order, so the server goes before the service it refers to,
    // and the directory with the database goes last.
    TempDirectory dir_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    long long player_ = 0;
    std::string access_;  // the player's session token
};

TEST_F(DeviceTokenRouteTest, KeepsTheNewestTokenOfAKnownPlayer) {
    // The plus, slash and equals signs have to survive form encoding; a plus sent bare would be
    // decoded as a blank.
    EXPECT_EQ(post(std::to_string(player_), "first+token/=="), 200);
    EXPECT_EQ(DeviceTokenRoute::storedToken(*service_, player_), "first+token/==") << "form-decoded";
    EXPECT_EQ(post(std::to_string(player_), "second"), 200);
    EXPECT_EQ(DeviceTokenRoute::storedToken(*service_, player_), "second");
}

TEST_F(DeviceTokenRouteTest, RefusesMalformedFormsAndOtherPlayers) {
    struct Case {
        std::string userId, token;
        int status;
    };
    const std::string me = std::to_string(player_);
    for (const Case& c : {Case{"", "t", 400}, Case{"12a", "t", 400}, Case{"1; DROP TABLE accounts", "t", 400},
                          Case{me, "", 400}, Case{me, "has blank", 400}, Case{me, std::string(5000, 'x'), 400},
                          // not this player's: a simulated friend, and no one
                          Case{"1000001", "t", 401}, Case{"999", "t", 401}}) {
        EXPECT_EQ(post(c.userId, c.token), c.status) << c.userId << " / " << c.token.substr(0, 20);
    }
    // None of the refused posts may leave a token behind for the logged-in player.
    EXPECT_EQ(DeviceTokenRoute::storedToken(*service_, player_), "");
}
