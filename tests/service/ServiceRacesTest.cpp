// Two service instances on one database answering the same player at the same moment: the rules
// that must not race are decided by the database, whichever instance each request reaches.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "service/ServiceFixture.h"
#include "service/ServiceStatus.h"
#include "service/WeeklyReset.h"

namespace {

using S = ServiceStatus;
// Which request wins a race depends on thread scheduling, and one race may happen to run in
// sequence, so the tests repeat it to give overlaps more chances.
constexpr int kRounds = 6;

const char* kUseOneHeart = "{\"action\":\"UseHeart\", \"useHeart\":1}";

std::string accept(long long messageId) {
    return "{\"action\":\"AcceptGameMessage\", \"message_id\":\"" + std::to_string(messageId) + "\", \"tag\":0}";
}

} // namespace

// Holds two services over the same database and one logged-in player. The fixture's own service_
// is one instance and other_ the second; they share settings and clock, so a difference between
// their answers comes from the race and not from their setup.
class ServiceRacesTest : public StoreParameterisedServiceFixture {
protected:
    void SetUp() override {
        StoreParameterisedServiceFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before services are opened on a store that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        openBoth({});
    }

    // Runs once from SetUp, and again in a test that needs other settings. It replaces both
    // instances and logs in afresh, so me_ carries tokens issued under the settings now in force.
    void openBoth(const ServiceSettings& settings) {
        open(settings);
        other_ = LocalGameService::create(openStore(), settings, {}, clock());
        ASSERT_TRUE(other_);
        me_ = login();
    }

    // The same player's two requests, one through each instance, let go at the same moment (both
    // with the idempotency key, when one is given).
    std::pair<Answer, Answer> race(const std::string& first, const std::string& second, const std::string& key = {}) {
        // The latch counts two arrivals, the helper thread and the calling one, so neither request
        // is handled until both threads are ready.
        std::latch start(2);
        ServiceReply replies[2];
        auto send = [&](LocalGameService& service, const std::string& text, ServiceReply& reply) {
            start.arrive_and_wait();
            reply = service.handle({text, me_.tokens, me_.device, "tester", "http://test/", key});
        };
        // The first request goes through other_ on the new thread, the second through service_ on
        // this one. The join must come before the replies are parsed, as it is what makes the
        // other thread's write to replies[0] visible here.
        std::thread other(send, std::ref(*other_), std::cref(first), std::ref(replies[0]));
        send(*service_, second, replies[1]);
        other.join();
        return {parse(replies[0]), parse(replies[1])};
    }

    // The query must take exactly one parameter, the player's id.
    long long count(const std::string& sql) { return service_->store().queryInteger(sql, {me_.id}); }

    std::unique_ptr<LocalGameService> other_;
    Player me_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ServiceRacesTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres), storeName);

TEST_P(ServiceRacesTest, TheLastHeartIsSpentOnce) {
    // The player starts with 5 hearts, so spending 4 leaves the single heart both requests compete
    // for.
    ASSERT_TRUE(call(me_, "{\"action\":\"UseHeart\", \"useHeart\":4}").success);
    for (int round = 0; round < kRounds; ++round) {
        auto [a, b] = race(kUseOneHeart, kUseOneHeart);
        EXPECT_EQ(a.success + b.success, 1) << "round " << round;
        // Picks the answer of whichever request lost, as either instance may win.
        EXPECT_EQ((a.success ? b : a).status, S::kNotEnoughHearts) << "round " << round;
        ASSERT_EQ(hearts(me_), 0) << "round " << round;
        // Puts one heart back, so the next round starts from 1 again.
        giftHearts(me_, 1);
        ASSERT_TRUE(call(me_, "{\"action\":\"UpdateHeart\", \"additionalHeart\":1, \"currentHeart\":0}").success);
    }
}

TEST_P(ServiceRacesTest, ARequestAndItsRetryArrivingTogetherAreAppliedOnce) {
    for (int round = 0; round < 4; ++round) {
        // Both requests of a round share a key and each round has a new one; a key reused across
        // rounds would count as a retry of the earlier round and spend nothing.
        auto [a, b] = race(kUseOneHeart, kUseOneHeart, "retried-" + std::to_string(round));
        EXPECT_TRUE(a.success && b.success) << a.text << " / " << b.text;
        EXPECT_EQ(a.text, b.text) << "round " << round;
        // Counts down 4, 3, 2, 1 from the 5 hearts at the start; a retry applied twice would
        // already show 3 in round 0.
        ASSERT_EQ(hearts(me_), 4 - round) << "one heart spent, round " << round;
    }
}

TEST_P(ServiceRacesTest, AMessageIsAcceptedOnce) {
    int expected = hearts(me_);
    for (int round = 0; round < kRounds; ++round) {
        // The message is written straight into the table, and RETURNING hands back the id both
        // requests then name.
        long long id = service_->store().queryInteger(
            "INSERT INTO messages (receiver_id, sender_id, heart, sent_at) VALUES (?, 1000001, 1, ?) RETURNING message_id",
            {me_.id, now_.load()});
        auto [a, b] = race(accept(id), accept(id));
        EXPECT_EQ(a.success + b.success, 1) << "round " << round;
        EXPECT_EQ((a.success ? b : a).status, S::kBadRequest) << "round " << round;
        ASSERT_EQ(hearts(me_), ++expected) << "one heart granted, round " << round;
    }
}

TEST_P(ServiceRacesTest, TwoFinishesFinishTwoOrders) {
    const std::string request = "{\"action\":\"InAppPurchaseRequest\", \"index\":2, \"tag\":2}";
    const std::string finish = "{\"action\":\"InAppPurchaseFinish\", \"index\":2, \"tag\":2}";
    for (int round = 0; round < kRounds; ++round) {
        // Two open orders for the same pack: if both finishes settled the same one, both could
        // still report success, but an order would be left in state 0.
        ASSERT_TRUE(call(me_, request).success);
        ASSERT_TRUE(call(me_, request).success);
        auto [a, b] = race(finish, finish);
        EXPECT_TRUE(a.success && b.success) << "round " << round;
        ASSERT_EQ(count("SELECT COUNT(*) FROM orders WHERE user_id = ? AND state = 0"), 0) << "round " << round;
    }
    // Finished orders pile up over the rounds: 2 in each of 6 makes 12.
    EXPECT_EQ(count("SELECT COUNT(*) FROM orders WHERE user_id = ? AND state = 1"), 2 * kRounds);
}

TEST_P(ServiceRacesTest, AWeekIsResetOnce) {
    ServiceSettings settings;
    settings.accessTokenLifetime = 100 * WeeklyReset::kWeek;  // no renewal racing the reset
    openBoth(settings);
    WeeklyReset week(settings.scoreResetWday, settings.scoreResetHour);
    const std::string load = "{\"action\": \"LoadGameUserInfo\", \"tag\":-1}";
    for (int round = 0; round < kRounds; ++round) {
        long long score = 1000 + round;
        // Each round scores differently, 1000 to 1005, so a value left from an earlier week cannot
        // pass for this one's.
        ASSERT_TRUE(playGame(me_, score, 1).success);
        replayResults();
        now_ = week.next(now_);
        auto [a, b] = race(load, load);
        ASSERT_TRUE(a.success && b.success) << "round " << round;
        // A second reset would copy the season score the first had already cleared, leaving 0 here
        // instead of, say, 1000.
        EXPECT_EQ(count("SELECT last_season_score FROM accounts WHERE user_id = ?"), score)
            << "the week ended once, round " << round;
        EXPECT_EQ(count("SELECT season_score FROM accounts WHERE user_id = ?"), 0) << "round " << round;
    }
}
