#include <gtest/gtest.h>

#include <httplib.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bridge/GameUserInfo.h"
#include "engine/core/JsonMembers.h"
#include "engine/net/HttpResponse.h"
#include "engine/platform/UserDefault.h"
#include "profile/JxCommonUtil.h"
#include "server/ServiceHttpServer.h"
#include "service/LocalGameService.h"
#include "service/SqliteStore.h"
#include "social/EventMessageLoader.h"
#include "social/InviteLoader.h"
#include "social/RequestKeys.h"
#include "social/SessionAuthorization.h"
#include "support/EngineHarness.h"
#include "support/TempDirectory.h"

namespace {

// How the proxy spoils the first answer of the chosen route, after the server has applied it.
enum class Loss { ServerFault, CutAnswer };

// The game's loaders talk to the message and invitation servers through a proxy that passes
// requests on with their headers and spoils the first answer of one route: the server has
// applied the change while the game sees a failure.
class LostAnswerRetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        UserDefault::getInstance().reset();
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")), {}, {});
        ASSERT_TRUE(service_);
        server_ = std::make_unique<ServiceHttpServer>(*service_);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        login();
        proxy_.set_keep_alive_max_count(1);
        proxy_.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            httplib::Client upstream("127.0.0.1", server_->port());
            httplib::Headers headers;
            for (const char* name : {"Authorization", "Idempotency-Key"})
                if (request.has_header(name)) headers.emplace(name, request.get_header_value(name));
            auto answer = upstream.Post(request.path, headers, request.body, "application/json");
            std::string body = answer ? answer->body : "";
            int status = answer ? answer->status : 502;
            if (request.path == spoiled_ && !spent_.exchange(true)) {
                if (loss_ == Loss::ServerFault) status = 502, body = "Bad Gateway";
                else body.resize(body.size() / 2);
            }
            response.status = status;
            response.set_content(body, "application/json");
        });
        proxyPort_ = proxy_.bind_to_any_port("127.0.0.1");
        proxyThread_ = std::thread([this] { proxy_.listen_after_bind(); });
        std::string base = "http://127.0.0.1:" + std::to_string(proxyPort_);
        UserDefault::getInstance().setStringForKey("message_server_url", base + "/message/ver1.2/");
        UserDefault::getInstance().setStringForKey("invite_server_url", base + "/invite/ver1.0/");
    }
    void TearDown() override {
        proxy_.stop();
        proxyThread_.join();
        UserDefault::getInstance().reset();
    }

    void login() {
        std::string token;
        for (const ServiceAnswer& part : service_->handle({"{\"action\":\"Login\"}", {}, "device-a", "device-a", ""})) {
            rapidjson::Document answer;
            answer.Parse(part.text.c_str());
            if (JsonMembers::text(answer, "action") == "Token")
                token = JsonMembers::text(*JsonMembers::object(answer, "result"), "access_token");
        }
        long long id = 0;
        service_->runInTransaction([&](ServiceStore&, long long now) { id = service_->accessTokenOwner(token, now); });
        UserDefault::getInstance().setStringForKey("access_token", token);
        GameUserInfo::getInstance().userId = std::to_string(id);
        userId_ = id;
    }
    void spoilFirst(const std::string& path, Loss loss) {
        spoiled_ = path;
        loss_ = loss;
        spent_ = false;
    }
    // Steps frames until the loader's delegate was told (a bounded wait).
    template <typename Loader, typename Send>
    void await(Loader& loader, Send send) {
        told_ = false;
        loader.setDelegate(&delegate_, guard_);
        send(loader);
        for (int frame = 0; frame < 500 && !told_; ++frame) {
            harness_.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(told_);
    }
    long long stored(const char* sql) {
        long long value = 0;
        service_->runInTransaction([&](ServiceStore& store, long long) { value = store.queryInteger(sql, {userId_}); });
        return value;
    }

    struct Delegate : EventMessageLoaderDelegate, InviteLoaderDelegate {
        explicit Delegate(std::atomic<bool>& told) : told(told) {}
        void completionHandler(EventMessageLoader*) override { told = true; }
        void resInviteCount(InviteLoader*) override { told = true; }
        void completionAddInvite(InviteLoader*) override { told = true; }
        std::atomic<bool>& told;
    };

    EngineHarness harness_;
    TempDirectory dir_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    long long userId_ = 0;
    httplib::Server proxy_;
    std::thread proxyThread_;
    int proxyPort_ = 0;
    std::string spoiled_;
    Loss loss_ = Loss::ServerFault;
    std::atomic<bool> spent_{false};
    std::atomic<bool> told_{false};
    Delegate delegate_{told_};
    CallbackGuard guard_;
};

const struct {
    const char* name;
    Loss loss;
} kLosses[] = {{"server fault", Loss::ServerFault}, {"cut answer", Loss::CutAnswer}};

} // namespace

// The gift is deleted on the server but its answer is lost: the deletion sent again carries
// the first key, is answered as the first, and hands the gift out once.
TEST_F(LostAnswerRetryTest, AGiftDeletionWhoseAnswerIsLostIsGrantedOnceWhenSentAgain) {
    for (const auto& c : kLosses) {
        SCOPED_TRACE(c.name);
        auto list = EventMessageLoader::create();
        await(*list, [](EventMessageLoader& loader) { loader.startDownload(); });
        ASSERT_TRUE(list->isSuccess());
        Dictionary* gift = JxCommonUtil::getEventMessage(0);
        ASSERT_TRUE(gift);
        std::string id = gift->textForKey("MessageId");
        long long giftsBefore = stored("SELECT COUNT(*) FROM event_messages WHERE user_id = ?");

        spoilFirst("/message/ver1.2/deleteMessage.php", c.loss);
        auto first = EventMessageLoader::create();
        await(*first, [&](EventMessageLoader& loader) { loader.startDelete(id); });
        EXPECT_FALSE(first->deletedMessage());
        EXPECT_EQ(stored("SELECT COUNT(*) FROM event_messages WHERE user_id = ?"), giftsBefore - 1);

        auto again = EventMessageLoader::create();
        await(*again, [&](EventMessageLoader& loader) { loader.startDelete(id); });
        EXPECT_EQ(again->requestKey(), first->requestKey());
        EXPECT_TRUE(again->isSuccess());
        EXPECT_TRUE(again->deletedMessage()) << "the gift is handed out by the answer sent again";
        EXPECT_TRUE(RequestKeys::unsettled("deleteMessage " + id).empty()) << "the success drops the key";

        auto late = EventMessageLoader::create();
        await(*late, [&](EventMessageLoader& loader) { loader.startDelete(id); });
        EXPECT_NE(late->requestKey(), first->requestKey());
        EXPECT_FALSE(late->isSuccess()) << "a new deletion of a gift handed out is refused";
        EXPECT_TRUE(RequestKeys::unsettled("deleteMessage " + id).empty()) << "a clear refusal drops the key";
    }
}

// The week's ranking reward is flagged by the message list's answer, and that answer is lost:
// the list asked for again (by a new loader, as the next screen does) carries the first key and
// gets the flag, once.
TEST_F(LostAnswerRetryTest, ARankingRewardWhoseAnswerIsLostIsFlaggedWhenTheListIsAskedForAgain) {
    auto seeding = EventMessageLoader::create();  // the message server's tables and welcome gifts
    await(*seeding, [](EventMessageLoader& loader) { loader.startDownload(); });
    ASSERT_TRUE(seeding->isSuccess());
    for (const auto& c : kLosses) {
        SCOPED_TRACE(c.name);
        service_->runInTransaction([&](ServiceStore& store, long long) {
            store.execute("DELETE FROM ranking_rewards WHERE user_id = ?", {userId_});
            store.execute("UPDATE accounts SET last_season_score = 5000 WHERE user_id = ?", {userId_});
        });
        spoilFirst("/message/ver1.2/reqMessage.php", c.loss);
        auto first = EventMessageLoader::create();
        await(*first, [](EventMessageLoader& loader) { loader.startDownload(); });
        EXPECT_FALSE(first->isSuccess());

        auto again = EventMessageLoader::create();
        await(*again, [](EventMessageLoader& loader) { loader.startDownload(); });
        EXPECT_EQ(again->requestKey(), first->requestKey());
        ASSERT_TRUE(again->isSuccess());
        EXPECT_TRUE(again->isRankingReward()) << "the reward the lost answer flagged";

        auto next = EventMessageLoader::create();
        await(*next, [](EventMessageLoader& loader) { loader.startDownload(); });
        EXPECT_NE(next->requestKey(), first->requestKey()) << "a settled list is asked for with a new key";
        EXPECT_FALSE(next->isRankingReward()) << "once a week";
    }
}

// The addition is counted on the server but its answer is lost; meanwhile one more invitation
// was sent. The lost addition goes again alone with its key, then the new one with a fresh key:
// the server counts each invitation once.
TEST_F(LostAnswerRetryTest, AnInvitationCountWhoseAnswerIsLostIsCountedOnceWhenSentAgain) {
    // The invitations the additions below count, as the service recorded them when they were sent.
    const long long player = std::stoll(GameUserInfo::getInstance().userId);
    ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long now) {
        for (std::size_t i = 0; i < 3 * std::size(kLosses); ++i)
            store.execute("INSERT INTO invitations (sender_id, receiver_id, sent_at) VALUES (?, 0, ?)", {player, now});
    }));
    int expected = 0;
    for (const auto& c : kLosses) {
        SCOPED_TRACE(c.name);
        spoilFirst("/invite/ver1.0/addInviteCount.php", c.loss);
        auto first = InviteLoader::create();
        await(*first, [](InviteLoader& loader) { loader.addInviteCount(2); });
        EXPECT_FALSE(first->isSuccess());
        expected += 2;

        auto again = InviteLoader::create();
        await(*again, [](InviteLoader& loader) { loader.addInviteCount(3); });
        EXPECT_TRUE(again->isSuccess());
        EXPECT_EQ(again->added(), 2) << "the lost addition goes again first, alone";
        EXPECT_EQ(again->count(), expected);

        auto rest = InviteLoader::create();
        await(*rest, [](InviteLoader& loader) { loader.addInviteCount(1); });
        EXPECT_EQ(rest->added(), 1);
        expected += 1;
        EXPECT_EQ(rest->count(), expected) << "a new addition is a new request";
    }
    EXPECT_EQ(stored("SELECT count FROM invite_counts WHERE user_id = ?"), expected);
}

// Only an answer the server clearly gave settles a change; whatever may hide an applied change
// keeps its key.
TEST(RequestKeysTest, OnlyAWholeAnswerOrAClientErrorSettlesAChange) {
    const struct {
        const char* name;
        bool completed;
        long status;
        const char* body;
        bool settles;
    } cases[] = {
        {"success", true, 200, "{\"success\":true}", true},
        {"refusal", true, 200, "{\"success\":false}", true},
        {"no token", true, 401, "{\"success\":false}", true},
        {"no answer", false, 0, "", false},
        {"cut transfer", false, 200, "{\"succ", false},
        {"cut body", true, 200, "{\"succ", false},
        {"server fault", true, 502, "Bad Gateway", false},
        {"not JSON", true, 200, "<html></html>", false},
    };
    for (const auto& c : cases) {
        HttpResponse response;
        response.completed = c.completed;
        response.status = c.status;
        response.data.assign(c.body, c.body + std::char_traits<char>::length(c.body));
        EXPECT_EQ(RequestKeys::settles(response), c.settles) << c.name;
    }
}

// A late answer to an older request of a kind settles that one only: the key of the newer
// request, still unanswered, stays for sending it again.
TEST(RequestKeysTest, ALateAnswerToAnOlderRequestKeepsTheNewerOnesKey) {
    UserDefault::getInstance().reset();
    auto sent = [](const std::string& key) {
        HttpResponse response;
        response.completed = true;
        response.status = 200;
        const std::string body = "{\"success\":true}";
        response.data.assign(body.begin(), body.end());
        response.request = HttpRequest::create(HttpRequest::Type::Post, "http://127.0.0.1:1/");
        SessionAuthorization::sign(*response.request, key);
        return response;
    };
    std::string older = RequestKeys::keyFor("reqMessage", "{\"KakaoId\":1}");
    std::string newer = RequestKeys::keyFor("reqMessage", "{\"KakaoId\":2}");
    ASSERT_NE(older, newer);
    RequestKeys::answered("reqMessage", sent(older));
    EXPECT_EQ(RequestKeys::unsettled("reqMessage"), "{\"KakaoId\":2}");
    RequestKeys::answered("reqMessage", sent(newer));
    EXPECT_EQ(RequestKeys::unsettled("reqMessage"), "");
    UserDefault::getInstance().reset();
}
