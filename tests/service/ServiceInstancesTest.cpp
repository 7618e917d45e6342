// Two zumblo-server instances on one database serve one world: whichever instance a request
// reaches (as behind a load balancer), the players, their sessions and their hearts are the same.
#include <gtest/gtest.h>

#include <httplib.h>

#include "host/desktop/HttpServiceClient.h"
#include "server/DeviceTokenRoute.h"
#include "server/InviteCountRoute.h"
#include "server/MessageRoute.h"
#include "server/ServiceHttpServer.h"
#include "service/ServiceFixture.h"
#include "service/ServiceStatus.h"
#include "service/SimulatedFriends.h"

// Instance 0 is the fixture's own service and instance 1 is second_. Each has its own store
// connection, HTTP server and client, while the database and the clock are shared, so agreement
// between them has to come from the database.
class ServiceInstancesTest : public StoreParameterisedServiceFixture {
protected:
    void SetUp() override {
        StoreParameterisedServiceFixture::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function. Without this check
        // the code below would go on with a service that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        second_ = LocalGameService::create(openStore(), {}, {}, clock());
        ASSERT_TRUE(second_);
        // The order of this loop gives the instance numbers their meaning: servers_ and clients_
        // at index 0 belong to service_, and those at index 1 to second_.
        for (LocalGameService* service : {service_.get(), second_.get()}) {
            servers_.push_back(std::make_unique<ServiceHttpServer>(*service));
            ASSERT_TRUE(servers_.back()->start("127.0.0.1", 0));
            clients_.push_back(HttpServiceClient::create(servers_.back()->baseUrl()));
        }
    }

    // One request through instance 0 or 1, keeping the tokens of a Token answer.
    Answer through(int instance, Player& player, const std::string& text) {
        // The device name is also sent as the nickname, so each player in these tests has a
        // distinct name.
        std::optional<ServiceReply> reply = clients_[instance]->exchange({text, player.tokens, player.device, player.device, {}});
        if (!reply) return {};
        Answer answer = parse(*reply);
        if (answer.token) player.tokens = *answer.token;
        return answer;
    }

    Player loginThrough(int instance, const std::string& device) {
        Player player{{}, device, 0};
        // EXPECT is used because the ASSERT macros need a function that returns void. The player's
        // id is then read with a second request, which already uses the new tokens.
        EXPECT_TRUE(through(instance, player, "{\"action\": \"Login\"}").success);
        player.id = through(instance, player, "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}").number("user_id");
        return player;
    }

    // A POST to a maker's endpoint of instance 0 or 1 with the player's access token.
    std::string post(int instance, const Player& player, const char* path, const std::string& body,
                     const char* type = "application/json") {
        httplib::Client client("127.0.0.1", servers_[instance]->port());
        httplib::Result result = client.Post(path, {{"Authorization", "Bearer " + player.tokens.access}}, body, type);
        // Status and body are joined into one text, such as "200 ok" with its newline, so one
        // comparison covers both. A connection that fails gives "unreached", which matches no
        // expected answer.
        return result ? std::to_string(result->status) + " " + result->body : "unreached";
    }

    // Members are destroyed in reverse order, so the clients and servers go before this service,
    // which one of the servers was built on.
    std::unique_ptr<LocalGameService> second_;
    std::vector<std::unique_ptr<ServiceHttpServer>> servers_;
    std::vector<std::unique_ptr<HttpServiceClient>> clients_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ServiceInstancesTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeName);

TEST_P(ServiceInstancesTest, AHeartSentThroughOneIsReceivedThroughTheOther) {
    Player ana = loginThrough(0, "ana-phone");
    Player ben = loginThrough(1, "ben-phone");
    ASSERT_NE(ana.id, 0);
    ASSERT_NE(ben.id, ana.id) << "one sequence of player ids";

    Answer sent = through(0, ana, "{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + std::to_string(ben.id) +
                                      "\", \"gameMessage\":\"from ana\", \"heart\":\"1\", \"data\":\"\", \"tag\":3}");
    ASSERT_TRUE(sent.success) << sent.text;
    EXPECT_EQ(through(1, ana, "{\"action\":\"SendGameMessage\", \"receiver_id\":\"" + std::to_string(ben.id) +
                                  "\", \"heart\":\"1\", \"tag\":3}")
                  .status,
              ServiceStatus::kTooEarly)
        << "the other instance knows the heart went out";

    Answer box = through(1, ben, "{\"action\": \"LoadGameMessages\"}");
    std::string fromAna;
    // The box may hold messages from other senders, so Ana's is picked out by her id, compared as
    // text.
    for (const auto& message : JsonMembers::array(box.result(), "messages")->GetArray())
        if (JsonMembers::idText(message, "sender_id") == std::to_string(ana.id)) fromAna = JsonMembers::text(message, "message_id");
    ASSERT_FALSE(fromAna.empty()) << box.text;

    // Ben's session works on both instances; the heart arrives once.
    int before = static_cast<int>(through(0, ben, "{\"action\": \"LoadHeartInfo\", \"tag\":0}").number("heart"));
    // The heart is accepted through one instance, while the new count and the repeated attempt go
    // through the other. The second attempt can be refused only if the first was recorded in the
    // database.
    ASSERT_TRUE(through(0, ben, "{\"action\":\"AcceptGameMessage\", \"message_id\":\"" + fromAna + "\", \"tag\":0}").success);
    EXPECT_EQ(through(1, ben, "{\"action\": \"LoadHeartInfo\", \"tag\":0}").number("heart"), before + 1);
    EXPECT_EQ(through(1, ben, "{\"action\":\"AcceptGameMessage\", \"message_id\":\"" + fromAna + "\", \"tag\":0}").status,
              ServiceStatus::kBadRequest);
}

TEST_P(ServiceInstancesTest, TheMakersEndpointsShareTheWorldToo) {
    Player ana = loginThrough(0, "ana-phone");
    std::string id = std::to_string(ana.id);
    EXPECT_NE(post(1, ana, MessageRoute::kRequestPath, "{\"KakaoId\":" + id + "}").find("\"GiftType\":\"honey\""),
              std::string::npos);
    // The request through instance 1 has already made the gifts. Had this one made them again, a
    // message with id 3 would appear in the list.
    std::string gifts = post(0, ana, MessageRoute::kRequestPath, "{\"KakaoId\":" + id + "}");
    EXPECT_EQ(gifts.find("\"MessageId\":3"), std::string::npos) << "the welcome gifts were made once: " << gifts;
    EXPECT_EQ(post(0, ana, MessageRoute::kDeletePath, "{\"KakaoId\":" + id + ",\"MessageId\":1}"), "200 {\"success\":true}");
    EXPECT_NE(post(1, ana, MessageRoute::kDeletePath, "{\"KakaoId\":" + id + ",\"MessageId\":1}").find("false"),
              std::string::npos)
        << "a gift is handed out once";

    // Five invitations sent, through either instance; the count holds no more than those.
    int sent = 0;
    for (long long friendIndex : {0, 1, 3, 6, 7}) {
        std::string invitation = "{\"action\":\"SendInviteGameMessage\", \"receiver_id\":\"" +
                                 std::to_string(SimulatedFriends::kFirstTalkFriendId + friendIndex) + "\", \"tag\":4}";
        // The counter alternates the instances 0, 1, 0, 1, 0, so three invitations go through the
        // first and two through the second.
        ASSERT_TRUE(through(sent++ % 2, ana, invitation).success) << friendIndex;
    }
    // The count is a running total: 2 added through one instance and 3 through the other give 5,
    // exactly the number of invitations sent.
    EXPECT_NE(post(0, ana, InviteCountRoute::kAddPath, "{\"KakaoId\":" + id + ",\"AddValue\":2}").find("\"count\":2"),
              std::string::npos);
    EXPECT_NE(post(1, ana, InviteCountRoute::kAddPath, "{\"KakaoId\":" + id + ",\"AddValue\":3}").find("\"count\":5"),
              std::string::npos);

    // This endpoint takes a form body instead of JSON. The token is stored through instance 1 and
    // read back through the service of instance 0.
    EXPECT_EQ(post(1, ana, DeviceTokenRoute::kPath, "userId=" + id + "&deviceToken=push-1",
                   "application/x-www-form-urlencoded"),
              "200 ok\n");
    EXPECT_EQ(DeviceTokenRoute::storedToken(*service_, ana.id), "push-1");
}
