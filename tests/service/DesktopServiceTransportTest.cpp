/*
 * Drives the bridge against a LocalGameService through DesktopServiceTransport and checks which
 * callbacks run, in what order and when. A bridge call hands its request to the transport, whose
 * worker passes it to an exchange function, either a direct call of the service or an HTTP client.
 * The answer comes back as a task in MainQueue and waits there until frame() runs it on the test's
 * thread, where the callbacks append a line to outcomes_. A test therefore sends, runs a frame and
 * compares outcomes_. The last test points the transport at a closed address instead.
 */
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "bridge/BridgeFixture.h"
#include "host/desktop/DesktopServiceTransport.h"
#include "host/desktop/HttpServiceClient.h"
#include "server/ServiceHttpServer.h"
#include "service/EconomyLedger.h"
#include "service/LocalGameService.h"
#include "service/ServiceStatus.h"
#include "service/SimulatedFriends.h"
#include "service/SqliteStore.h"

namespace {

enum class Placement { InProcess, OverHttp };

// The main thread's queue, as the director would run it: tasks posted by the transport's worker
// wait here until the test runs a "frame".
class MainQueue {
public:
    // The returned function keeps this queue's address, so the queue has to outlive the transport
    // that holds it. It locks because the worker calls it while the test's thread may be taking
    // tasks out.
    DesktopServiceTransport::Poster poster() {
        return [this](DesktopServiceTransport::Task task) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }
    // Runs tasks oldest first until the queue is empty, including those posted meanwhile. The lock
    // covers just the removal: a task run under it would block the worker's next post, and would
    // deadlock if it posted something itself.
    void runAll() {
        while (true) {
            DesktopServiceTransport::Task task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

private:
    std::mutex mutex_;
    std::deque<DesktopServiceTransport::Task> tasks_;
};

const std::string kPublic = "AD|1|1|0|17|0|8|2|1|hello|";
const std::string kPrivate = "{\"V\":\"1\",\"gold\":\"2000\",\"dia\":\"10\"}";

} // namespace

// The real bridge, records and response handler talking to the game service through the
// desktop transport, with the service in this process or behind zumblo-server's HTTP routes.
class ServiceBridgeTest : public BridgeFixture, public ::testing::WithParamInterface<Placement> {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        service_ = LocalGameService::create(SqliteStore::open(dir_.file("game_service.db")));
        ASSERT_TRUE(service_);
        DesktopServiceTransport::Exchange exchange;
        if (GetParam() == Placement::OverHttp) {
            server_ = std::make_unique<ServiceHttpServer>(*service_);
            ASSERT_TRUE(server_->start("127.0.0.1", 0));
            std::shared_ptr<HttpServiceClient> client = HttpServiceClient::create(server_->baseUrl());
            ASSERT_TRUE(client);
            exchange = [client](const ServiceRequest& request) { return client->exchange(request); };
        } else {
            // The service returns its reply by value, so the optional is never empty here; of the
            // two placements, only the HTTP one can report that nothing came back.
            exchange = [this](const ServiceRequest& request) { return std::optional(service_->handle(request)); };
        }
        transport_ = std::make_shared<DesktopServiceTransport>(exchange, "device-under-test", "tester", main_.poster());
        bridge().setTransport(transport_);
    }

    // The order follows who uses whom: the bridge lets go of the transport, the transport stops
    // using the exchange, and the server goes before the service it was built on. With the service
    // gone first, a request still on its way would reach a destroyed object.
    void TearDown() override {
        bridge().setTransport(nullptr);
        transport_.reset();
        server_.reset();
        service_.reset();
        BridgeFixture::TearDown();
    }

    // One frame of the main thread after the service has answered everything sent so far.
    void frame() {
        // The wait comes first, so that answers to what was sent so far are already queued when
        // the tasks run. A request sent by one of those tasks may need a further frame.
        transport_->waitUntilIdle();
        main_.runAll();
    }

    KakaoCallback ok(const std::string& name) {
        return [this, name] { outcomes_.push_back(name + " ok"); };
    }
    KakaoErrorCallback error(const std::string& name) {
        return [this, name](const std::string& status, const std::string&) { outcomes_.push_back(name + " " + status); };
    }
    KakaoTaggedCallback taggedOk(const std::string& name) {
        return [this, name](int tag) { outcomes_.push_back(name + " ok " + std::to_string(tag)); };
    }
    KakaoTaggedErrorCallback taggedError(const std::string& name) {
        // The tag shows which of several equal requests was refused: status -31 for tag 8 becomes
        // "SendGameMessage -31 8".
        return [this, name](const std::string& status, const std::string&, int tag) {
            outcomes_.push_back(name + " " + status + " " + std::to_string(tag));
        };
    }

    // The user info is requested before the login's callback has run; the expected list shows that
    // it still succeeds, in request order. The lines are cleared at the end so that a test starts
    // with an empty list.
    void signIn() {
        bridge().init(ok("Init"), error("Init"));
        bridge().tokenListener(ok("Token"), error("Token"));
        bridge().login(ok("Login"), error("Login"));
        bridge().loadGameUserInfo(taggedOk("LoadGameUserInfo"), taggedError("LoadGameUserInfo"), -1);
        frame();
        ASSERT_EQ(outcomes_, (std::vector<std::string>{"Init ok", "Token ok", "Login ok", "LoadGameUserInfo ok -1"}));
        outcomes_.clear();
    }

    // Declared ahead of transport_ and so destroyed after it, since the poster points into it.
    MainQueue main_;
    std::unique_ptr<LocalGameService> service_;
    std::unique_ptr<ServiceHttpServer> server_;
    std::shared_ptr<DesktopServiceTransport> transport_;
    std::vector<std::string> outcomes_;
};

INSTANTIATE_TEST_SUITE_P(Placements, ServiceBridgeTest, ::testing::Values(Placement::InProcess, Placement::OverHttp),
                         [](const auto& info) { return info.param == Placement::InProcess ? "InProcess" : "OverHttp"; });

TEST_P(ServiceBridgeTest, EveryActionIsAnsweredThroughTheBridge) {
    bridge().auth([this](bool authorized) { outcomes_.push_back(authorized ? "yes" : "no"); }, error("Authorized"));
    frame();
    EXPECT_EQ(outcomes_, std::vector<std::string>{"no"});
    outcomes_.clear();
    signIn();
    EXPECT_FALSE(UserDefault::getInstance().getStringForKey("access_token").empty()) << "the Token answer was stored";
    EXPECT_FALSE(GameUserInfo::getInstance().userId.empty());
    const std::string talkFriend = std::to_string(SimulatedFriends::kFirstTalkFriendId);
    const std::string player = std::to_string(SimulatedFriends::kFirstPlayerId);

    // The hearts of an event gift the message server handed out, just before the request that adds
    // them: the cause the service allows them by.
    auto giftHearts = [&](long long hearts) {
        long long user = std::stoll(GameUserInfo::getInstance().userId);
        // Writes the grant directly through the service's transaction, not through the bridge. It
        // has to be committed before the matching request is sent, or the request would add hearts
        // with no cause.
        ASSERT_TRUE(service_->runInTransaction([&](ServiceStore& store, long long now) {
            EconomyLedger(store).grantEventGift(user, "strawberry", hearts, now);
        }));
    };
    struct Step {
        const char* expected;
        std::function<void()> send;
    };
    KakaoNativeExtension& b = bridge();
    // One session runs through the list, so the order matters: a UseHeart starts the game before
    // either result, the messages are loaded before one of them is accepted, and "no" is expected
    // because Logout came just before. The steps that end the account stand last.
    const std::vector<Step> steps = {
        {"yes", [&] { b.auth([this](bool a) { outcomes_.push_back(a ? "yes" : "no"); }, error("Authorized")); }},
        {"LocalUser ok", [&] { b.localUser(ok("LocalUser"), error("LocalUser")); }},
        {"Friends ok", [&] { b.friends(ok("Friends"), error("Friends")); }},
        {"SendMessage ok", [&] { b.sendMessage(ok("SendMessage"), error("SendMessage"), "m", player, "x"); }},
        {"SendImageMessage ok",
         [&] { b.sendImageMessage(ok("SendImageMessage"), error("SendImageMessage"), "1", player, "i", "x", "{}"); }},
        {"SendInviteImageMessage ok",
         [&] { b.sendInviteImageMessage(ok("SendInviteImageMessage"), error("SendInviteImageMessage"), "1", talkFriend, "x", "{}"); }},
        {"PostToKakaoStory ok", [&] { b.postToKakaoStory(ok("PostToKakaoStory"), error("PostToKakaoStory"), "m", "i", "x"); }},
        {"LoadGameInfo ok", [&] { b.loadGameInfo(ok("LoadGameInfo"), error("LoadGameInfo")); }},
        {"UseHeart ok", [&] { b.useHeart(ok("UseHeart"), error("UseHeart"), 1); }},
        {"UpdateResult ok",
         [&] { b.updateResult(ok("UpdateResult"), error("UpdateResult"), "DEFAULT", 120000, 116, kPublic, kPrivate); }},
        {"UseHeart ok", [&] { b.useHeart(ok("UseHeart"), error("UseHeart"), 1); }},
        {"UpdateMultipleResults ok",
         [&] { b.updateMultipleResults(ok("UpdateMultipleResults"), error("UpdateMultipleResults"), {{"DEFAULT", 130000}}, 1, kPublic, kPrivate); }},
        {"LoadLeaderboard ok", [&] { b.loadLeaderBoard(ok("LoadLeaderboard"), error("LoadLeaderboard"), "DEFAULT"); }},
        {"LoadGameFriends ok", [&] { b.loadGameFriends(ok("LoadGameFriends"), error("LoadGameFriends")); }},
        {"LoadGameMessages ok", [&] { b.loadGameMessages(ok("LoadGameMessages"), error("LoadGameMessages")); }},
        {"AcceptGameMessage ok 0", [&] {
             // Looked up when the step runs, from the box LoadGameMessages has just filled. If the
             // cast yields null, an empty id is sent rather than a null pointer followed.
             auto* first = refCast<KakaoGameMessages::GameMessage>(KakaoGameMessages::getInstance().messages->objectAtIndex(0));
             b.acceptGameMessage(taggedOk("AcceptGameMessage"), taggedError("AcceptGameMessage"), first ? first->messageId : "", 0);
         }},
        {"AcceptAllGameMessages ok", [&] { b.acceptAllGameMessages(ok("AcceptAllGameMessages"), error("AcceptAllGameMessages")); }},
        {"BlockMessage ok", [&] { b.blockGameMessage(ok("BlockMessage"), error("BlockMessage"), false); }},
        {"LoadGameUserInfo ok 1", [&] { b.loadGameUserInfo(taggedOk("LoadGameUserInfo"), taggedError("LoadGameUserInfo"), 1); }},
        {"LoadHeartInfo ok 2", [&] { b.loadHeartInfo(taggedOk("LoadHeartInfo"), taggedError("LoadHeartInfo"), 2); }},
        {"UpdateUser ok 3", [&] {
             giftHearts(3);
             b.updateUser(taggedOk("UpdateUser"), taggedError("UpdateUser"), 3, kPublic, kPrivate, 3); }},
        // The record still holds the count before the 3 hearts: refused with -18, reloaded, resent.
        {"UpdatePrivateData ok 4", [&] { b.updatePrivateData(taggedOk("UpdatePrivateData"), taggedError("UpdatePrivateData"), kPrivate, 4); }},
        {"UpdatePublicData ok 5", [&] { b.updatePublicData(taggedOk("UpdatePublicData"), taggedError("UpdatePublicData"), kPublic, 5); }},
        {"UpdateHeart ok 6", [&] {
             giftHearts(1);
             b.updateHeart(taggedOk("UpdateHeart"), taggedError("UpdateHeart"), 1, 6); }},
        {"SendGameMessage ok 7", [&] {
             b.sendGameMessage(taggedOk("SendGameMessage"), taggedError("SendGameMessage"), player, "t", "g", 1, "x", "d", 7);
         }},
        {"SendGameMessage -31 8", [&] {
             // The same receiver straight after tag 7: the second heart is refused with -31, and
             // the tag comes back with the error.
             b.sendGameMessage(taggedOk("SendGameMessage"), taggedError("SendGameMessage"), player, "t", "g", 1, "x", "d", 8);
         }},
        {"SendInviteGameMessage ok 9", [&] {
             b.sendInviteGameMessage(taggedOk("SendInviteGameMessage"), taggedError("SendInviteGameMessage"), talkFriend, "t", "x", 9);
         }},
        {"InAppPurchaseCheckInventory ok -1", [&] {
             b.inAppPurchaseCheckInventory(taggedOk("InAppPurchaseCheckInventory"), taggedError("InAppPurchaseCheckInventory"), -1);
         }},
        {"InAppPurchaseRequest ok 1", [&] { b.inAppPurchaseRequest(taggedOk("InAppPurchaseRequest"), taggedError("InAppPurchaseRequest"), 1, 1); }},
        {"InAppPurchaseFinish ok 1", [&] { b.inAppPurchaseFinish(taggedOk("InAppPurchaseFinish"), taggedError("InAppPurchaseFinish"), 1, 1); }},
        {"WebView ok 0", [&] { b.webView(taggedOk("WebView"), taggedError("WebView"), "\"http://127.0.0.1/page\"", 0); }},
        {"Logout ok", [&] { b.logout(ok("Logout"), error("Logout")); }},
        {"no", [&] { b.auth([this](bool a) { outcomes_.push_back(a ? "yes" : "no"); }, error("Authorized")); }},
        {"LoginWebview ok", [&] { b.loginWebView(ok("LoginWebview"), error("LoginWebview")); }},
        {"DeleteUser ok", [&] { b.deleteUserInfo(ok("DeleteUser"), error("DeleteUser")); }},
        // Unregister also sends DeleteUser, whose answer reaches the DeleteUser slots.
        {"DeleteUser ok", [&] { b.unregister(ok("Unregister"), error("Unregister")); }},
    };
    for (const Step& step : steps) {
        outcomes_.clear();
        step.send();
        // Callbacks must not run inside the bridge call, with either placement: the direct call of
        // the service happens on the worker too, and its answer waits in the queue.
        EXPECT_TRUE(outcomes_.empty()) << "answered inside the request call: " << step.expected;
        for (int i = 0; i < 3; ++i) frame();  // a -18 answer, the heart reload, the resend's answer
        ASSERT_FALSE(outcomes_.empty()) << step.expected;
        // The last line is compared, as a step can leave several: Unregister leaves three, checked
        // in full after the loop.
        EXPECT_EQ(outcomes_.back(), step.expected);
    }
    // Still the lines of the last step, since they are cleared before each one. "Token ok" comes
    // from the listener signIn registered, which also hears of tokens being cleared.
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"Token ok", "Unregister ok", "DeleteUser ok"}));
    // The records saw the data: InAppPurchaseGetInventory has no dispatch, so only its request is checked.
    b.inAppPurchaseGetInventory(taggedOk("InAppPurchaseGetInventory"), taggedError("InAppPurchaseGetInventory"), 0);
    frame();
    EXPECT_TRUE(UserDefault::getInstance().getStringForKey("access_token").empty()) << "unregistering cleared the tokens";
}

TEST_P(ServiceBridgeTest, AnswersArriveInRequestOrderOnTheMainThread) {
    signIn();
    for (int tag : {1, 2, 3}) bridge().loadGameUserInfo(taggedOk("User"), taggedError("User"), tag);
    bridge().loadHeartInfo(taggedOk("Heart"), taggedError("Heart"), 4);
    // More hearts than the player has, so this one is refused; the error has to keep its place
    // behind the four successes.
    bridge().useHeart(ok("Use"), error("Use"), 99);
    // The first half of frame() alone: the answers are ready and queued, yet no callback has run.
    transport_->waitUntilIdle();
    EXPECT_TRUE(outcomes_.empty()) << "nothing runs before the main thread's next frame";
    main_.runAll();
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"User ok 1", "User ok 2", "User ok 3", "Heart ok 4",
                                                   "Use " + std::to_string(ServiceStatus::kNotEnoughHearts)}));
    // The record still holds the full number: the refused 99 took nothing.
    EXPECT_EQ(GameUserInfo::getInstance().heart, service_->settings().rechargeableHeart);
}

TEST_P(ServiceBridgeTest, TheSessionOutlivesTheProgramThroughTheStoredTokens) {
    signIn();
    std::string user = GameUserInfo::getInstance().userId;
    // A new run: a new host with no session; the game's Init hands it the stored tokens.
    auto fresh = std::make_shared<DesktopServiceTransport>(
        [this](const ServiceRequest& r) { return std::optional(service_->handle(r)); }, "device-under-test", "", main_.poster());
    bridge().setTransport(fresh);
    // frame() waits on transport_, so the member has to follow the bridge to the new transport;
    // waiting on the old one would say nothing about the answers still to come.
    transport_ = fresh;
    // No login is sent in this run. Authorization and the same user id therefore have to come from
    // the tokens signIn stored, under the same device id. The new transport calls the service
    // directly, whichever placement is under test.
    bridge().init(ok("Init"), error("Init"));
    bridge().auth([this](bool a) { outcomes_.push_back(a ? "yes" : "no"); }, error("Authorized"));
    bridge().loadGameUserInfo(taggedOk("User"), taggedError("User"), 1);
    frame();
    EXPECT_EQ(outcomes_, (std::vector<std::string>{"Init ok", "yes", "User ok 1"}));
    EXPECT_EQ(GameUserInfo::getInstance().userId, user);
}

class UnreachableServiceTest : public BridgeFixture {};

TEST_F(UnreachableServiceTest, ARequestTheServiceCannotTakeIsAnsweredWithAnError) {
    std::string closedAddress;
    {
        auto service = LocalGameService::create(SqliteStore::open(dir_.file("s.db")));
        ServiceHttpServer server(*service);
        ASSERT_TRUE(server.start("127.0.0.1", 0));
        // A real server is started to get an address that was valid a moment ago; leaving the
        // block destroys the server first, then the service it refers to.
        closedAddress = server.baseUrl();
    }
    std::shared_ptr<HttpServiceClient> client = HttpServiceClient::create(closedAddress);
    // Creating a client succeeds although the server is gone: the address is judged by its form,
    // and the failure shows with the first exchange.
    ASSERT_TRUE(client);
    MainQueue main;
    auto transport = std::make_shared<DesktopServiceTransport>(
        [client](const ServiceRequest& r) { return client->exchange(r); }, "d", "", main.poster());
    bridge().setTransport(transport);
    std::string outcome;
    bridge().loadGameUserInfo([&](int) { outcome = "ok"; },
                              [&](const std::string& status, const std::string&, int tag) {
                                  outcome = status + " " + std::to_string(tag);
                              },
                              12);
    transport->waitUntilIdle();
    main.runAll();
    // An empty reply from the exchange becomes kUnreachable, and the caller's tag 12 still comes
    // back with it, so the caller can tell which request failed.
    EXPECT_EQ(outcome, std::to_string(ServiceStatus::kUnreachable) + " 12");

    // No client is created for the ftp scheme or for an address without a host.
    EXPECT_FALSE(HttpServiceClient::create("ftp://host/"));
    EXPECT_FALSE(HttpServiceClient::create("http://"));
    // Done before the locals go: the transport's poster points at main, which must not be reached
    // through the bridge afterwards.
    bridge().setTransport(nullptr);
}
