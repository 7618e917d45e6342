#include <gtest/gtest.h>

#include <httplib.h>
#include <rapidjson/document.h>

#include <algorithm>

#include "engine/core/JsonMembers.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/DeviceTokenRoute.h"
#include "server/InviteCountRoute.h"
#include "server/MessageRoute.h"
#include "server/ServiceHttpServer.h"
#include "service/EconomyLedger.h"
#include "service/LocalGameService.h"
#include "service/SimulatedFriends.h"
#include "service/SqliteStore.h"
#include "support/TempDirectory.h"

namespace {

// The message and invitation servers beside the game service, over loopback HTTP, with two
// players made by logging in from two devices, each request with the player's access token.
class MakerServersTest : public ::testing::Test {
protected:
    // A fixed start makes the week arithmetic repeatable: adding 7 * 24 * 3600 = 604800 seconds
    // lands on a Tuesday again, one week on, whichever weekday a week is taken to begin with.
    static constexpr long long kStart = 1700000000;  // a Tuesday

    void SetUp() override { open({}, "game_service.db"); }

    // A service on its own database file, with its two players.
    void open(const ServiceSettings& settings, const std::string& database) {
        if (server_) server_->stop();
        server_.reset();
        service_ = LocalGameService::create(SqliteStore::open(dir_.file(database)), settings, {}, [this] { return now_; });
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        ana_ = login("device-a");
        ben_ = login("device-b");
    }

    // What a request needs to speak for a player: the id goes in the body and the token in the
    // header. Tests also mix the id of one player with the token of the other to provoke refusals.
    struct Player {
        long long id = 0;
        std::string token;  // the session's access token
    };
    // Logs in by calling the service directly, not over HTTP. The reply has several parts, and
    // only the one whose action is Token carries the access token; the others are skipped. A
    // second login from the same device gives a new token for the same account.
    Player login(const std::string& device) {
        Player player;
        for (const ServiceAnswer& part : service_->handle({"{\"action\":\"Login\"}", {}, device, device, ""})) {
            rapidjson::Document answer;
            answer.Parse(part.text.c_str());
            if (JsonMembers::text(answer, "action") != "Token") continue;
            player.token = JsonMembers::text(*JsonMembers::object(answer, "result"), "access_token");
        }
        // The Token part is read only for its token, so the id is found by asking the service who
        // owns it, at the transaction's own time.
        service_->runInTransaction([&](ServiceStore&, long long now) { player.id = service_->accessTokenOwner(player.token, now); });
        return player;
    }

    // With `token` in an "Authorization: Bearer" header unless it is empty, and the request key
    // unless it is empty; the status is kept.
    rapidjson::Document post(const std::string& path, const std::string& body, const std::string& token,
                             const std::string& key = "") {
        rapidjson::Document answer;
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        if (!key.empty()) headers.emplace("Idempotency-Key", key);
        auto reply = client_->Post(path, headers, body, "application/json");
        status_ = reply ? reply->status : 0;
        if (reply) answer.Parse(reply->body.c_str());
        return answer;
    }
    static bool succeeded(const rapidjson::Document& answer) {
        return answer.IsObject() && answer.HasMember("success") && answer["success"].IsBool() &&
               answer["success"].GetBool();
    }
    static std::string id(long long userId) { return std::to_string(userId); }
    rapidjson::Document messages(const Player& player) {
        return post("/message/ver1.2/reqMessage.php", "{\"KakaoId\":" + id(player.id) + "}", player.token);
    }
    // The deletion of a gift of `owner`, asked with the token of `asker`.
    bool remove(const Player& owner, long long messageId, const Player& asker) {
        return succeeded(post("/message/ver1.2/deleteMessage.php",
                              "{\"KakaoId\":" + id(owner.id) + ",\"MessageId\":" + std::to_string(messageId) + "}",
                              asker.token));
    }
    long long giftCount(long long userId) {
        long long count = 0;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            count = store.queryInteger("SELECT COUNT(*) FROM event_messages WHERE user_id = ?", {userId});
        });
        return count;
    }
    // Invitations as SendInviteGameMessage records them, to messenger friends from the first on;
    // the invitation server counts no more than these.
    void recordInvitations(long long userId, int count) {
        service_->runInTransaction([&](ServiceStore& store, long long now) {
            for (int i = 0; i < count; ++i)
                store.execute("INSERT INTO invitations (sender_id, receiver_id, sent_at) VALUES (?, ?, ?)",
                              {userId, SimulatedFriends::kFirstTalkFriendId + i, now});
        });
    }
    EconomyGrants pendingGrants(long long userId) {
        EconomyGrants grants;
        service_->runInTransaction([&](ServiceStore& store, long long) { grants = EconomyLedger(store).pending(userId); });
        return grants;
    }
    void setLastSeasonScore(long long userId, long long score) {
        service_->runInTransaction([&](ServiceStore& store, long long) {
            store.execute("UPDATE accounts SET last_season_score = ? WHERE user_id = ?", {score, userId});
        });
    }

    // Members are destroyed in reverse order: the client goes first, then the server, then the
    // service it refers to, and the directory with the database file last. Keep this order when
    // adding members.
    TempDirectory dir_;
    long long now_ = kStart;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::unique_ptr<httplib::Client> client_;
    Player ana_, ben_;
    int status_ = 0;
};

} // namespace

TEST_F(MakerServersTest, MessagesCarryWelcomeGiftsAndNoticesAndAGiftIsHandedOutOnce) {
    rapidjson::Document answer = messages(ana_);
    ASSERT_TRUE(succeeded(answer));
    EXPECT_FALSE(answer["rankingReward"].GetBool());
    // A reference into answer, so the document must outlive the checks on it.
    const auto& gifts = answer["messages"];
    ASSERT_EQ(gifts.Size(), 2u);
    EXPECT_STREQ(gifts[0]["GiftType"].GetString(), "honey");
    EXPECT_EQ(gifts[0]["GiftValue"].GetInt64(), 1000);
    const auto& events = answer["event"];
    ASSERT_EQ(events.Size(), 3u);
    EXPECT_STREQ(events[0]["ImageName"].GetString(), "event_welcome.png");
    EXPECT_STREQ(events[0]["EventId"].GetString(), "welcome");

    long long first = gifts[0]["MessageId"].GetInt64();
    // Ben names himself and uses his own token, so he is let in; the refusal comes from the gift's
    // not being his.
    EXPECT_FALSE(remove(ben_, first, ben_)) << "another player's gift";
    EXPECT_TRUE(remove(ana_, first, ana_));
    EXPECT_FALSE(remove(ana_, first, ana_)) << "a second deletion hands out nothing";
    // The welcome gifts are made once: the list now holds only the second one.
    EXPECT_EQ(messages(ana_)["messages"].Size(), 1u);
    // Added behind the server's back, on the same service; the next request has to show it. One
    // welcome gift is left, so the list grows from 1 to 2.
    long long added = MessageRoute::addGift(*service_, ana_.id, "diamond", 7);
    EXPECT_GT(added, first);
    EXPECT_EQ(messages(ana_)["messages"].Size(), 2u);
}

// A withdrawal deletes every gift of the player at once (MessageId -1), and succeeds also when
// there is none left; the other player's gifts stay.
TEST_F(MakerServersTest, MessageIdMinusOneDeletesEveryGiftOfThePlayerOnly) {
    messages(ana_);  // the welcome gifts of both
    messages(ben_);
    MessageRoute::addGift(*service_, ana_.id, "diamond", 3);
    // Two welcome gifts and the added one make 3. Without this check a later count of 0 could also
    // mean that there was nothing to delete.
    ASSERT_EQ(giftCount(ana_.id), 3);
    long long benBefore = giftCount(ben_.id);
    ASSERT_GT(benBefore, 0);

    EXPECT_TRUE(remove(ana_, MessageRoute::kAllMessages, ana_));
    EXPECT_EQ(giftCount(ana_.id), 0);
    EXPECT_EQ(giftCount(ben_.id), benBefore);
    EXPECT_TRUE(remove(ana_, MessageRoute::kAllMessages, ana_)) << "nothing left to delete";
    // The body names Ben but the token is Ana's, so this fails on the token, before the question
    // of what -1 covers.
    EXPECT_FALSE(remove(ben_, MessageRoute::kAllMessages, ana_)) << "another player's gifts";
    EXPECT_EQ(status_, 401);
    EXPECT_EQ(giftCount(ben_.id), benBefore);
    // Ben uses his own token here, so only the id is wrong. Were every negative id taken as "all",
    // his gifts would be gone and the count below would differ.
    EXPECT_FALSE(remove(ben_, -2, ben_)) << "no other negative id means all";
    EXPECT_EQ(giftCount(ben_.id), benBefore);
}

TEST_F(MakerServersTest, RankingRewardIsFlaggedOncePerWeekForAPlayerWhoScored) {
    setLastSeasonScore(ana_.id, 5000);
    // The reading itself marks the reward as shown for this week, which is why the identical
    // request on the next line answers false.
    EXPECT_TRUE(messages(ana_)["rankingReward"].GetBool());
    EXPECT_FALSE(messages(ana_)["rankingReward"].GetBool()) << "the same week";
    EXPECT_FALSE(messages(ben_)["rankingReward"].GetBool()) << "no score last week";
    // The service reads now_ through its clock, so this alone moves it one week ahead.
    now_ += 7 * 24 * 3600;
    ana_ = login("device-a");  // a week outlives the access token
    setLastSeasonScore(ana_.id, 4000);  // the login began the new week; she scored in the one before
    EXPECT_TRUE(messages(ana_)["rankingReward"].GetBool()) << "the next week";
}

// Last week's reward follows the place the game shows: among every player where everyone is a
// friend, among the player's own circle on a public server (Ben, who scored more, is no friend).
TEST_F(MakerServersTest, TheRankingRewardFollowsThePlaceInThePlayersOwnRanking) {
    const struct {
        bool everyoneFriends;
        long long anaGold;
    } cases[] = {{true, 4000}, {false, 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.everyoneFriends ? "everyone a friend" : "a public server");
        ServiceSettings settings;
        settings.everyoneFriends = c.everyoneFriends;
        open(settings, c.everyoneFriends ? "everyone.db" : "public.db");
        service_->runInTransaction([](ServiceStore& store, long long) {
            store.execute("UPDATE accounts SET last_season_score = 0 WHERE kind <> 0");
        });
        setLastSeasonScore(ana_.id, 5000);
        setLastSeasonScore(ben_.id, 9000);
        EXPECT_TRUE(messages(ana_)["rankingReward"].GetBool());
        EXPECT_EQ(pendingGrants(ana_.id).gold, c.anaGold);
        EXPECT_EQ(pendingGrants(ana_.id).hearts, 0);
    }
}

TEST_F(MakerServersTest, InvitationCountIsKeptPerPlayer) {
    auto count = [&](const Player& player) {
        rapidjson::Document answer =
            post("/invite/ver1.0/reqInviteCount.php", "{\"KakaoId\":" + id(player.id) + "}", player.token);
        return succeeded(answer) ? answer["count"].GetInt64() : -1;
    };
    auto add = [&](const std::string& body) {
        rapidjson::Document answer = post("/invite/ver1.0/addInviteCount.php", body, ana_.token);
        return succeeded(answer) ? answer["count"].GetInt64() : -1;
    };
    recordInvitations(ana_.id, 10);
    EXPECT_EQ(count(ana_), 0);
    EXPECT_EQ(add("{\"KakaoId\":" + id(ana_.id) + ",\"AddValue\":1}"), 1);
    EXPECT_EQ(add("{\"KakaoId\":" + id(ana_.id) + ",\"AddValue\":9}"), 10);
    EXPECT_EQ(count(ana_), 10);
    EXPECT_EQ(count(ben_), 0);
}

// The count follows the invitations the service recorded as sent: an addition beyond them raises
// nothing and pays nothing; the one that makes the tenth pays its milestone once, for the upload
// that adds it.
TEST_F(MakerServersTest, AnInvitationCountGrowsOnlyByInvitationsSentAndPaysItsMilestones) {
    auto add = [&](int value) {
        rapidjson::Document answer = post("/invite/ver1.0/addInviteCount.php",
                                          "{\"KakaoId\":" + id(ana_.id) + ",\"AddValue\":" + std::to_string(value) + "}",
                                          ana_.token);
        return succeeded(answer) ? answer["count"].GetInt64() : -1;
    };
    // One invitation sent through the service, as the game sends it.
    service_->handle({"{\"action\":\"SendInviteGameMessage\",\"receiver_id\":\"" +
                          std::to_string(SimulatedFriends::kFirstTalkFriendId) + "\",\"talkMessage\":\"t\",\"tag\":0}",
                      {ana_.token, {}}, "device-a", "device-a", ""});
    const long long invitationGold = pendingGrants(ana_.id).gold;
    ASSERT_GT(invitationGold, 0) << "the invitation's own reward";
    struct Step {
        const char* what;
        int sentBefore;  // more invitations recorded first
        int add;
        long long count;
        long long milestoneGold;  // granted so far by milestones
    } steps[] = {
        {"the one sent", 0, 1, 1, 0},
        {"a forged addition", 0, 9, 1, 0},
        {"the most that was ever sent", 0, InviteCountRoute::kMaxAdd, 1, 0},
        {"eight more sent, nine added", 8, 9, 9, 0},
        {"the tenth", 1, 1, 10, 15000},
        {"the tenth again, unsent", 0, 1, 10, 15000},
    };
    for (const Step& step : steps) {
        recordInvitations(ana_.id, step.sentBefore);
        EXPECT_EQ(add(step.add), step.count) << step.what;
        EXPECT_EQ(pendingGrants(ana_.id).gold - invitationGold, step.milestoneGold) << step.what;
    }
    EXPECT_EQ(pendingGrants(ben_.id), EconomyGrants{}) << "nothing for another player";
}

// An answer lost on the way back and the request sent again with its key: the retry gets the
// first answer and changes nothing (the gift's honey is still granted, the invitations counted once,
// the ranking reward still reported); a key sent again with another request is refused.
TEST_F(MakerServersTest, ARequestSentAgainWithItsKeyIsAppliedOnce) {
    recordInvitations(ana_.id, 7);
    long long gift = messages(ana_)["messages"][0]["MessageId"].GetInt64();
    setLastSeasonScore(ana_.id, 4000);
    std::string deletion = "{\"KakaoId\":" + id(ana_.id) + ",\"MessageId\":" + std::to_string(gift) + "}";
    std::string addition = "{\"KakaoId\":" + id(ana_.id) + ",\"AddValue\":3}";
    std::string request = "{\"KakaoId\":" + id(ana_.id) + "}";
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        std::string other;   // another request of the same route
        const char* member;  // what the answers must agree on
        const char* key;
    };
    const Case cases[] = {
        {"gift delete", "/message/ver1.2/deleteMessage.php", deletion,
         "{\"KakaoId\":" + id(ana_.id) + ",\"MessageId\":" + std::to_string(gift + 1) + "}", "success", "key-1"},
        {"invitation count", "/invite/ver1.0/addInviteCount.php", addition,
         "{\"KakaoId\":" + id(ana_.id) + ",\"AddValue\":4}", "count", "key-2"},
        {"message list", "/message/ver1.2/reqMessage.php", request, "{\"KakaoId\":" + id(ana_.id) + ",\"x\":1}",
         "rankingReward", "key-3"},
    };
    for (const Case& c : cases) {
        std::string key = c.key;
        rapidjson::Document first = post(c.path, c.body, ana_.token, key);
        rapidjson::Document again = post(c.path, c.body, ana_.token, key);
        ASSERT_TRUE(succeeded(first) && succeeded(again)) << c.name;
        EXPECT_TRUE(first[c.member] == again[c.member]) << c.name;
        EXPECT_FALSE(succeeded(post(c.path, c.other, ana_.token, key)))
            << c.name << ": the key with another request";
    }
    EXPECT_EQ(giftCount(ana_.id), 1);
    rapidjson::Document count = post("/invite/ver1.0/reqInviteCount.php", request, ana_.token);
    EXPECT_EQ(count["count"].GetInt64(), 3);
    EXPECT_TRUE(messages(ana_)["messages"].Size() == 1 && !messages(ana_)["rankingReward"].GetBool())
        << "a request with no key is a new one";
    EXPECT_FALSE(remove(ana_, gift, ana_)) << "without its key a deletion is a new one";
}

// The body names the player; only that player's own access token opens the endpoint. Every
// refusal is a 401 that leaves the store as it was.
TEST_F(MakerServersTest, OnlyThePlayersOwnAccessTokenOpensTheirEndpoints) {
    setLastSeasonScore(ana_.id, 5000);  // a first reading would flag the week's reward
    long long gift = MessageRoute::addGift(*service_, ana_.id, "honey", 10);
    // Prepare the tables, so that only the endpoints' own changes show.
    DeviceTokenRoute::storedToken(*service_, ana_.id);
    recordInvitations(ana_.id, 3);
    post("/invite/ver1.0/reqInviteCount.php", "{\"KakaoId\":" + id(ana_.id) + "}", ana_.token);
    auto state = [&] {
        std::string text;
        service_->runInTransaction([&](ServiceStore& store, long long) {
            auto count = [&](const std::string& sql) { return std::to_string(store.queryInteger(sql, {ana_.id})) + "/"; };
            text = count("SELECT COUNT(*) FROM event_messages WHERE user_id = ?") +
                   count("SELECT COUNT(*) FROM message_seeds WHERE user_id = ?") +
                   count("SELECT COUNT(*) FROM ranking_rewards WHERE user_id = ?") +
                   count("SELECT COUNT(*) FROM device_tokens WHERE user_id = ?") +
                   count("SELECT COALESCE(SUM(count), 0) FROM invite_counts WHERE user_id = ?");
        });
        return text;
    };
    std::string ana = id(ana_.id);
    struct Endpoint {
        const char* path;
        std::string body;
        bool changes;  // a served request changes the store
    } endpoints[] = {
        {"/message/ver1.2/reqMessage.php", "{\"KakaoId\":" + ana + "}", true},
        {"/message/ver1.2/deleteMessage.php", "{\"KakaoId\":" + ana + ",\"MessageId\":" + std::to_string(gift) + "}", true},
        {"/invite/ver1.0/reqInviteCount.php", "{\"KakaoId\":" + ana + "}", false},
        {"/invite/ver1.0/addInviteCount.php", "{\"KakaoId\":" + ana + ",\"AddValue\":3}", true},
        {"/user_info/device_token.php", "userId=" + ana + "&deviceToken=push-1", true},
    };
    struct Attempt {
        const char* what;
        std::string token;
    } refused[] = {{"no token", ""}, {"a wrong token", "not-a-token"}, {"another player's token", ben_.token}};
    auto send = [&](const Endpoint& endpoint, const std::string& token) {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        bool form = std::string(endpoint.path).starts_with("/user_info/");
        auto reply = client_->Post(endpoint.path, headers, endpoint.body,
                                   form ? "application/x-www-form-urlencoded" : "application/json");
        return reply ? reply->status : 0;
    };
    for (const Endpoint& endpoint : endpoints) {
        std::string before = state();
        for (const Attempt& attempt : refused) {
            EXPECT_EQ(send(endpoint, attempt.token), 401) << endpoint.path << " with " << attempt.what;
            EXPECT_EQ(state(), before) << endpoint.path << " with " << attempt.what;
        }
        EXPECT_EQ(send(endpoint, ana_.token), 200) << endpoint.path << " with the player's own token";
        EXPECT_EQ(state() != before, endpoint.changes) << endpoint.path;
    }
    EXPECT_EQ(DeviceTokenRoute::storedToken(*service_, ana_.id), "push-1");
}

TEST_F(MakerServersTest, MalformedOrForeignRequestsAreRefused) {
    std::string ana = id(ana_.id);
    // All cases are sent with Ana's valid token, so a refusal comes from the body: broken JSON, an
    // id given as a string, someone else's id, a missing or non-numeric MessageId, or an AddValue
    // of 0, 31, -5 or 1.5. Other tests here have 1, 3 and 9 accepted.
    struct Case {
        const char* path;
        std::string body;
    } cases[] = {
        {"/message/ver1.2/reqMessage.php", "not json"},
        {"/message/ver1.2/reqMessage.php", "{\"KakaoId\":\"" + ana + "\"}"},
        {"/message/ver1.2/reqMessage.php", "{\"KakaoId\":424242}"},
        {"/message/ver1.2/deleteMessage.php", "{\"KakaoId\":" + ana + "}"},
        {"/message/ver1.2/deleteMessage.php", "{\"KakaoId\":" + ana + ",\"MessageId\":\"1 OR 1=1\"}"},
        {"/invite/ver1.0/reqInviteCount.php", "[1]"},
        {"/invite/ver1.0/reqInviteCount.php", "{\"KakaoId\":424242}"},
        {"/invite/ver1.0/addInviteCount.php", "{\"KakaoId\":" + ana + ",\"AddValue\":0}"},
        {"/invite/ver1.0/addInviteCount.php", "{\"KakaoId\":" + ana + ",\"AddValue\":31}"},
        {"/invite/ver1.0/addInviteCount.php", "{\"KakaoId\":" + ana + ",\"AddValue\":-5}"},
        {"/invite/ver1.0/addInviteCount.php", "{\"KakaoId\":" + ana + ",\"AddValue\":1.5}"},
    };
    for (const Case& c : cases) {
        rapidjson::Document answer = post(c.path, c.body, ana_.token);
        // A refusal must still be a JSON object. Without this check a dropped connection would
        // pass too, since succeeded() is false for a null document.
        ASSERT_TRUE(answer.IsObject()) << c.path << " " << c.body;
        EXPECT_FALSE(succeeded(answer)) << c.path << " " << c.body;
    }
}

// Two game instances on one server, each through its own service client (as two programs with
// --server would be): each sends the other a heart and sees the other's in its messages, and
// each invites a messenger friend, whose count the invitation server keeps per player.
TEST_F(MakerServersTest, TwoInstancesSendEachOtherAHeartAndCountTheirInvitations) {
    // Plays one running game: it keeps its own tokens between requests, as a separate program
    // would.
    struct Instance {
        std::unique_ptr<HttpServiceClient> client;
        std::string device;
        TokenPair tokens;
        // Returns the first part that isn't a Token answer. A Token part before it replaces the
        // stored tokens, so the next request goes out with the new pair. With no reply the loop
        // has nothing to run over and the document stays null.
        rapidjson::Document send(const std::string& text) {
            rapidjson::Document answer;
            std::optional<ServiceReply> reply = client->exchange({text, tokens, device, device, {}});
            for (const ServiceAnswer& part : reply ? *reply : ServiceReply{}) {
                answer.Parse(part.text.c_str());
                if (JsonMembers::text(answer, "action") != "Token") return answer;
                const rapidjson::Value* r = JsonMembers::object(answer, "result");
                tokens = {JsonMembers::text(*r, "access_token"), JsonMembers::text(*r, "refresh_token")};
            }
            return answer;
        }
    };
    // The device names are those of the fixture's logins, so these instances act for the accounts
    // of ana_ and ben_, and their ids can be used below.
    Instance a{HttpServiceClient::create(server_->baseUrl()), "device-a", {}};
    Instance b{HttpServiceClient::create(server_->baseUrl()), "device-b", {}};
    a.send("{\"action\":\"Login\"}");
    b.send("{\"action\":\"Login\"}");
    auto heartTo = [](long long id) {
        return "{\"action\":\"SendGameMessage\",\"receiver_id\":\"" + std::to_string(id) +
               "\",\"talkMessage\":\"t\",\"gameMessage\":\"g\",\"heart\":\"1\",\"executeUrl\":\"x\",\"data\":\"d\",\"tag\":0}";
    };
    EXPECT_TRUE(JsonMembers::object(a.send(heartTo(ben_.id)), "result"));
    EXPECT_TRUE(JsonMembers::object(b.send(heartTo(ana_.id)), "result"));
    // Collects the sender ids as text, the form in which id() gives them for the comparison. A box
    // without a messages array gives an empty list, and the checks below then fail instead of
    // crashing.
    auto senders = [](Instance& instance) {
        std::vector<std::string> ids;
        rapidjson::Document box = instance.send("{\"action\":\"LoadGameMessages\"}");
        if (const rapidjson::Value* list = JsonMembers::array(*JsonMembers::object(box, "result"), "messages"))
            for (const auto& m : list->GetArray()) ids.push_back(JsonMembers::idText(m, "sender_id"));
        return ids;
    };
    std::vector<std::string> toAna = senders(a), toBen = senders(b);
    EXPECT_NE(std::find(toAna.begin(), toAna.end(), id(ben_.id)), toAna.end());
    EXPECT_NE(std::find(toBen.begin(), toBen.end(), id(ana_.id)), toBen.end());

    // The messenger friends (not playing) are the ones invited; both instances see the same circle.
    long long invitee = 0;
    service_->runInTransaction([&](ServiceStore& store, long long) {
        // MIN picks the same account on each run. Both players invite this one friend, which shows
        // that one player's invitation doesn't block the other's.
        invitee = store.queryInteger("SELECT MIN(user_id) FROM accounts WHERE kind = 2 AND supported_device = 1", {});
    });
    for (Instance* instance : {&a, &b}) {
        rapidjson::Document sent = instance->send("{\"action\":\"SendInviteGameMessage\",\"receiver_id\":\"" +
                                                  std::to_string(invitee) + "\",\"talkMessage\":\"t\",\"executeUrl\":\"x\",\"tag\":0}");
        EXPECT_TRUE(JsonMembers::object(sent, "result")) << instance->device;
    }
    // Each instance with its own session's token.
    for (Instance* instance : {&a, &b}) {
        std::string me = id(instance == &a ? ana_.id : ben_.id);
        post("/invite/ver1.0/addInviteCount.php", "{\"KakaoId\":" + me + ",\"AddValue\":1}", instance->tokens.access);
        rapidjson::Document count =
            post("/invite/ver1.0/reqInviteCount.php", "{\"KakaoId\":" + me + "}", instance->tokens.access);
        ASSERT_TRUE(succeeded(count)) << instance->device;
        // Still 1 after an invitation and one addition of 1: sending the invitation doesn't raise
        // this count, and the other instance's addition isn't mixed in.
        EXPECT_EQ(count["count"].GetInt64(), 1) << instance->device;
    }
}
