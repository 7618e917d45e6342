/*
 * Sends the game service requests it has already answered and checks, by the answer's text and the
 * heart count, that they are not applied a second time. The first fixture calls the service
 * directly with keys the test picks, on SQLite and Postgres. The second goes through the HTTP
 * client and server and cuts answer bodies on the way back, so there the client itself has to
 * recognise the retry. Hearts serve as the measure because one request moves them by a known
 * amount.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>

#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "service/AnsweredRequests.h"
#include "service/ServiceFixture.h"

namespace {

const char* kUseHeart = "{\"action\":\"UseHeart\", \"useHeart\":1}";
// After a game that levels up (its start spent one of the five).
const char* kLevelUpHearts = "{\"action\":\"UpdateHeart\", \"additionalHeart\":5, \"currentHeart\":4, \"tag\":7}";
const char* kBlock = "{\"action\":\"BlockMessage\", \"block\":\"false\"}";

} // namespace

// Requests sent again with the key of one the service already answered, as a client does when
// the first answer was lost on the way.
class AnsweredRequestsTest : public StoreParameterisedServiceFixture {
protected:
    // Passes the key as the request's last member and takes over a token if the answer carries
    // one, so the player's next call goes out with the current session.
    Answer keyed(Player& player, const std::string& text, const std::string& key) {
        Answer answer = parse(service_->handle({text, player.tokens, player.device, "tester", "http://test/", key}));
        if (answer.token) player.tokens = *answer.token;
        return answer;
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, AnsweredRequestsTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         storeName);

TEST_P(AnsweredRequestsTest, ARepeatedKeyGetsTheFirstAnswerAndIsAppliedOnce) {
    struct Case {
        const char* name;
        const char* text;
        // Hearts after both sendings: 5 - 1 = 4 for UseHeart, where a second spending would leave
        // 3, and 4 + 5 = 9 for the level-up.
        int heartsAfter;
        long long expBefore;  // a game before it, that levels up from 300
    } cases[] = {
        {"UseHeart", kUseHeart, 4, 0},
        {"level-up UpdateHeart", kLevelUpHearts, 9, 400},
    };
    for (const Case& c : cases) {
        // A device of its own per case gives a new account, so the hearts start afresh and the key
        // both cases use does not meet its earlier use.
        Player me = login(std::string("device-") + c.name);
        if (c.expBefore > 0) {
            ASSERT_TRUE(playGame(me, 1000, c.expBefore).success) << c.name;
        }
        Answer first = keyed(me, c.text, "0123456789abcdef0123456789abcdef");
        ASSERT_TRUE(first.success) << c.name << ": " << first.text;
        Answer again = keyed(me, c.text, "0123456789abcdef0123456789abcdef");
        EXPECT_EQ(again.text, first.text) << c.name;
        EXPECT_EQ(hearts(me), c.heartsAfter) << c.name << ": applied once";
        // The same text under a new key is the player doing it again.
        EXPECT_NE(keyed(me, c.text, "fedcba9876543210fedcba9876543210").text, first.text) << c.name;
    }
}

TEST_P(AnsweredRequestsTest, AKeyBelongsToItsAccountAndUnusableKeysProtectNothing) {
    Player me = login("device-a");
    Player other = login("device-b");
    const std::string key = "00112233445566778899aabbccddeeff";
    ASSERT_TRUE(keyed(me, kUseHeart, key).success);
    Answer theirs = keyed(other, kUseHeart, key);
    EXPECT_TRUE(theirs.success) << theirs.text;
    EXPECT_EQ(hearts(other), 4) << "another account's key is a new request";
    EXPECT_EQ(hearts(me), 4);

    for (std::string bad : {std::string("a'; DELETE FROM accounts; --"), std::string(AnsweredRequests::kMaxKeyLength + 1, 'a')}) {
        // Read again for each bad key, as a round spends two hearts: 4 to 2, then 2 to 0. A third
        // bad key in the list would find none left.
        int before = hearts(me);
        ASSERT_TRUE(keyed(me, kUseHeart, bad).success);
        ASSERT_TRUE(keyed(me, kUseHeart, bad).success);
        EXPECT_EQ(hearts(me), before - 2) << "an unusable key is no key: " << bad;
    }
}

TEST_P(AnsweredRequestsTest, KeptAnswersAreBoundedInNumberAndAge) {
    Player me = login();
    ASSERT_TRUE(keyed(me, kUseHeart, "first").success);
    // Starts at 1 because "first" already takes one place, so the account ends exactly at the
    // limit. BlockMessage leaves the hearts alone.
    for (long long i = 1; i < AnsweredRequests::kKeptPerAccount; ++i)
        ASSERT_TRUE(keyed(me, kBlock, "later-" + std::to_string(i)).success);
    EXPECT_EQ(keyed(me, kUseHeart, "first").number("heart"), 4) << "still kept";
    // One answer over the limit pushes out "first", although it was repeated just before: a repeat
    // does not renew its place.
    ASSERT_TRUE(keyed(me, kBlock, "one-more").success);
    EXPECT_EQ(keyed(me, kUseHeart, "first").number("heart"), 3) << "the oldest answer was dropped";

    ASSERT_TRUE(keyed(me, kUseHeart, "today").success);
    advance(AnsweredRequests::kKeptSeconds + 1);
    ASSERT_TRUE(keyed(me, kBlock, "tomorrow").success);
    // Hearts regenerated over the day: a new spending leaves four, the kept answer said two.
    EXPECT_EQ(keyed(me, kUseHeart, "today").number("heart"), 4) << "a day-old answer was dropped";
    // The rows left are "tomorrow" and the newly applied "today"; the older ones are deleted, not
    // merely passed over.
    EXPECT_EQ(service_->store().queryInteger("SELECT COUNT(*) FROM answered_requests WHERE user_id = ?", {me.id}), 2);
}

// The game's client over HTTP, answers cut in half on the way back while `cut` is set: the
// service applied the request, the client saw no complete answer.
class LostAnswerTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        server_->routes().set_post_routing_handler([this](const httplib::Request&, httplib::Response& response) {
            if (!cut_) return;
            response.body.resize(response.body.size() / 2);
            // Response headers are a multimap to which set_header adds, so the old length has to
            // go first. With the length matching the halved body, the client receives a formally
            // whole HTTP response around an incomplete answer.
            response.headers.erase("Content-Length");
            response.set_header("Content-Length", std::to_string(response.body.size()));
        });
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        client_ = HttpServiceClient::create(server_->baseUrl());
        ASSERT_TRUE(client_);
        me_ = login();
    }

    std::optional<Answer> send(const std::string& text) {
        std::optional<ServiceReply> reply = client_->exchange({text, me_.tokens, me_.device, "tester", {}});
        if (!reply) return std::nullopt;
        return parse(*reply);
    }

    // Read by the server's handler on another thread, hence atomic. It is declared before server_
    // so that it is destroyed after it.
    std::atomic<bool> cut_{false};
    std::unique_ptr<ServiceHttpServer> server_;
    std::unique_ptr<HttpServiceClient> client_;
    Player me_;
};

TEST_F(LostAnswerTest, TheRetryOfARequestWhoseAnswerWasLostIsAnsweredNotAppliedAgain) {
    cut_ = true;
    ASSERT_FALSE(send(kUseHeart)) << "the answer was cut";
    cut_ = false;
    EXPECT_EQ(hearts(me_), 4) << "the service applied it";
    // The client must still remember the unanswered request after a different one has been
    // answered completely.
    ASSERT_TRUE(send("{\"action\": \"LoadHeartInfo\"}")) << "another action in between";
    std::optional<Answer> retry = send(kUseHeart);
    ASSERT_TRUE(retry && retry->success);
    EXPECT_EQ(retry->number("heart"), 4);
    EXPECT_EQ(hearts(me_), 4) << "the retry spent no second heart";

    std::optional<Answer> next = send(kUseHeart);
    ASSERT_TRUE(next && next->success);
    EXPECT_EQ(next->number("heart"), 3) << "after a complete answer the same text is a new request";
}
