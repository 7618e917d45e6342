// zumblo-server down, slow, cutting its answers or answering garbage, over whole autoplay
// journeys that reach it over HTTP: every failure shows the connection alert, its retry goes
// through once the server answers again, and the service keeps what the game holds.
#include "fault/FaultJourney.h"
#include "fault/FaultyProxy.h"

namespace {

class ServerFaultJourney : public FaultJourney {};

struct HarmCase {
    const char* name;
    FaultyProxy::Harm harm;
    int every;
};

class HarmedAnswers : public ServerFaultJourney, public ::testing::WithParamInterface<HarmCase> {};

TEST_P(HarmedAnswers, EveryHarmedAnswerIsRetriedAndNothingIsLost) {
    FaultyProxy proxy(server_->port());
    proxy.passKeys(true);
    useServer(proxy.baseUrl());
    proxy.harm(GetParam().harm, GetParam().every);
    launch();
    ASSERT_TRUE(playGames(2));
    EXPECT_GT(proxy.harmed(), 3);
    EXPECT_EQ(serviceRecord(), gameRecord());
    EXPECT_GT(serviceRecord().exp, 0);
}

INSTANTIATE_TEST_SUITE_P(Proxy, HarmedAnswers,
                         // Periods other than 3: a heart repair's three requests would meet the harm every time.
                         ::testing::Values(HarmCase{"Slow", FaultyProxy::Harm::Slow, 2},
                                           HarmCase{"Truncated", FaultyProxy::Harm::Truncate, 4},
                                           HarmCase{"Garbage", FaultyProxy::Harm::Garbage, 4},
                                           HarmCase{"ErrorPage", FaultyProxy::Harm::Status, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerFaultJourney, TheServerGoneDuringAGameIsWaitedForAndTheResultArrivesAfterItsRestart) {
    const int port = server_->port();
    useServer(server_->baseUrl());
    launch();
    ASSERT_TRUE(playUntil([] { return shown<PlayLayer>() && !GameApplication::getInstance().isTutorialPlay; }, 600));
    stopService();
    int alertsBefore = alertsShown_;
    // The results' upload fails and its alert is confirmed again and again while the server is away.
    ASSERT_TRUE(playUntil([&] { return alertsShown_ >= alertsBefore + 3; }, 300));
    openService(port);
    ASSERT_TRUE(playGames(1));
    EXPECT_EQ(serviceRecord(), gameRecord());
    EXPECT_GT(serviceRecord().seasonScore, 0);
}

// A request the service applied but whose answer was lost is not applied again when the player's
// retry sends it again: the retry carries the first one's Idempotency-Key and the service answers
// it with the answer it kept.
TEST_F(ServerFaultJourney, ALostUseHeartAnswerSpendsOneHeartForOneGame) {
    FaultyProxy proxy(server_->port());
    proxy.passKeys(true);
    // A retry is recognised by its unchanged text; answers arriving late could change the heart
    // count it carries in between (then the service's count check, not the key, decides).
    answersEveryFrame_ = true;
    useServer(proxy.baseUrl());
    launch();
    ASSERT_TRUE(playGames(1));
    const int spent = proxy.applied("UseHeart");
    proxy.only("UseHeart");
    proxy.harm(FaultyProxy::Harm::Truncate, 1);
    ASSERT_TRUE(playUntil([&] { return proxy.harmed() == 1; }, 120));
    proxy.harm(FaultyProxy::Harm::None, 1);
    ASSERT_TRUE(playGames(1));
    EXPECT_EQ(proxy.applied("UseHeart"), spent + 1) << "one game, one heart";
}

} // namespace
