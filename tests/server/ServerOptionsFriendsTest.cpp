/*
 * Table test of how ServerOptions::parse sets everyoneFriends: off by default, on when the bare
 * --everyone-friends flag stands anywhere among the options, and an error when the flag is given a
 * value.
 */
#include <gtest/gtest.h>

#include "server/ServerOptions.h"

// zumblo-server is public by default (friends by code); --everyone-friends is the LAN party's.
TEST(ServerOptionsFriends, FriendsByCodeUnlessEveryoneIsAFriend) {
    struct Case {
        std::vector<std::string> arguments;
        ServerOptions::Outcome outcome;
        bool everyone;
    } cases[] = {
        {{}, ServerOptions::Outcome::Run, false},
        {{"--everyone-friends"}, ServerOptions::Outcome::Run, true},
        {{"--port", "0", "--everyone-friends", "--host", "0.0.0.0"}, ServerOptions::Outcome::Run, true},
        {{"--everyone-friends=yes"}, ServerOptions::Outcome::Error, false},
    };
    for (const Case& c : cases) {
        // A new object for each row, so a flag set by one row can't carry over into the next.
        ServerOptions options;
        ServerOptions::Result result = options.parse(c.arguments);
        EXPECT_EQ(result.outcome, c.outcome) << testing::PrintToString(c.arguments);
        if (c.outcome == ServerOptions::Outcome::Run) {
            EXPECT_EQ(options.everyoneFriends, c.everyone);
        }
    }
    EXPECT_NE(ServerOptions::helpText().find("--everyone-friends"), std::string::npos);
}
