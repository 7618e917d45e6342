// The game service failing, over whole autoplay journeys: each failure shows its retry path, the
// bot takes it, and the games' results reach the service whole.
#include "fault/FaultJourney.h"

namespace {

// Every action a journey of the login, the tutorial and two games sends.
const std::set<std::string> kJourneyActions = {
    "Init",         "Authorized",      "Login",          "LoadGameInfo", "LoadGameUserInfo", "LoadGameFriends",
    "UseHeart",     "UpdatePrivateData", "UpdateResult", "UpdateHeart",  "LoadHeartInfo"};

class ServiceFaultJourney : public FaultJourney {
protected:
    // For each refused action: was it sent again (its retry), and did an alert come before?
    struct Retry {
        bool resent = false;
        bool alerted = false;
    };
    std::map<std::string, Retry> retries() {
        std::map<std::string, Retry> out;
        std::vector<std::string> sent = actions();
        for (const std::string& action : refused()) {
            auto first = std::find(sent.begin(), sent.end(), action);
            auto again = std::find(std::next(first), sent.end(), action);
            out[action] = {again != sent.end(), std::find(first, again, std::string(kAlertShown)) != again};
        }
        return out;
    }
};

TEST_F(ServiceFaultJourney, ACleanJourneySendsTheActionsTheFaultsCoverAndTheServiceKeepsWhatTheGameHolds) {
    launch();
    ASSERT_TRUE(playGames(2));
    EXPECT_EQ(serviceRecord(), gameRecord());
    EXPECT_GT(serviceRecord().exp, 0);
    std::vector<std::string> sent = actions();
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(),
              kJourneyActions.size() + (std::count(sent.begin(), sent.end(), kAlertShown) ? 1 : 0));
    for (const std::string& action : kJourneyActions) EXPECT_NE(std::find(sent.begin(), sent.end(), action), sent.end()) << action;
}

TEST_F(ServiceFaultJourney, EachActionFailingOnceTakesItsRetryPathAndNothingIsLost) {
    // Each action's way on after its first request failed: the connection alert whose confirm
    // sends it again, or (login) the menu the bot presses again. Init and the heart count asked
    // after a heart spent from a full stock are not repeated: the login's Token answer and the
    // next record load bring the same.
    struct Path {
        bool alert;
        bool resent;
    };
    const std::map<std::string, Path> expected = {
        {"Init", {false, false}},          {"Authorized", {false, true}},      {"Login", {false, true}},
        {"LoadGameInfo", {true, true}},    {"LoadGameUserInfo", {true, true}}, {"UseHeart", {true, true}},
        {"UpdatePrivateData", {true, true}}, {"UpdateResult", {true, true}},   {"UpdateHeart", {true, true}},
        {"LoadHeartInfo", {false, false}}};
    std::set<std::string> failing;
    for (const auto& [action, path] : expected) failing.insert(action);
    failFirstOf(failing, -500);
    launch();
    ASSERT_TRUE(playGames(2));
    EXPECT_EQ(serviceRecord(), gameRecord());
    const std::map<std::string, Retry> taken = retries();
    EXPECT_EQ(taken.size(), expected.size());
    for (const auto& [action, retry] : taken) {
        SCOPED_TRACE(action);
        EXPECT_EQ(retry.resent, expected.at(action).resent);
        if (expected.at(action).alert) {
            EXPECT_TRUE(retry.alerted);
        }
    }
}

TEST_F(ServiceFaultJourney, EveryFifthRequestFailingStillPlaysBothGamesAndLosesNothing) {
    transport_->setFault(*ServiceFault::parse("every:5:-503"));
    launch();
    ASSERT_TRUE(playGames(2));
    EXPECT_EQ(serviceRecord(), gameRecord());
    EXPECT_GT(serviceRecord().exp, 0);
}

// The event notices that arrive while the friends step's alert stands wait for its confirm.
TEST_F(ServiceFaultJourney, TheFriendsStepFailingDuringLoadingCanBeRetried) {
    failFirstOf({"LoadGameFriends"}, -500);
    launch();
    ASSERT_TRUE(playGames(1, 300));
    EXPECT_EQ(serviceRecord(), gameRecord());
}

} // namespace
